#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace platform {

namespace {

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions a newly created file would get.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool FlushToDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

void FlushDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: some file systems refuse it on directories
    ::close(fd);
}

}  // namespace

std::string ResolveSaveTarget(const std::string& path) {
    std::string target = path;
    // A bounded walk: a loop of links ends here and the rename fails later.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), buffer, sizeof buffer - 1);
        if (length <= 0) break;
        std::string link(buffer, static_cast<size_t>(length));
        target = link[0] == '/' ? link : DirectoryOf(target) + "/" + link;
    }
    return target;
}

bool SaveFileSafely(const std::string& path, const std::function<bool(const std::string& temporaryPath)>& write) {
    if (path.empty()) return false;
    const std::string target = ResolveSaveTarget(path);
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        // A directory is never replaced. A device or a FIFO (/dev/null, a
        // pipe to a player) holds nothing to lose and must stay what it is:
        // renaming a file over it would replace the device itself.
        if (S_ISDIR(existing.st_mode)) return false;
        return write(target);
    }
    const std::string directory = DirectoryOf(target);
    std::string pattern = directory + "/." + BaseNameOf(target) + ".saving-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    ::close(fd);
    const std::string temporary = pattern;

    struct stat old;
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    // Flushed before the old permissions are given: a file without read
    // permission could not be opened for the flush any more.
    bool ok = write(temporary) && FlushToDisk(temporary) && ::chmod(temporary.c_str(), mode) == 0 &&
              ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    FlushDirectory(directory);
    return true;
}

}  // namespace platform
