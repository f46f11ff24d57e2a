#include "platform/safe_file.h"

#include "platform/file_name_limit.h"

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

bool BeginSafeSave(const std::string& path, PendingSave& save) {
    save = PendingSave{};
    if (path.empty()) return false;
    save.target = ResolveSaveTarget(path);
    struct stat existing;
    // What the name leads to, through any links: /dev/stdout leads to a
    // descriptor's link whose text ("pipe:[...]") names no file.
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        // A directory is never replaced. A device or a FIFO (/dev/null, a
        // pipe to a player) holds nothing to lose and must stay what it is:
        // renaming a file over it would replace the device itself. It is
        // opened by the name given, which the system resolves.
        if (S_ISDIR(existing.st_mode)) return false;
        save.target = path;
        save.writePath = path;
        save.direct = true;
        save.stream = S_ISFIFO(existing.st_mode) || S_ISSOCK(existing.st_mode);
        return true;
    }
    // The temporary name fits the file system's limit however long the
    // target's is: its start is enough to tell what it is.
    constexpr char kSuffix[] = ".saving-XXXXXX";
    const std::string base = CutUtf8(BaseNameOf(save.target), kMaxFileNameBytes - 1 - (sizeof kSuffix - 1));
    std::string pattern = DirectoryOf(save.target) + "/." + base + kSuffix;
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    ::close(fd);
    save.writePath = pattern;
    struct stat old;
    save.mode = ::stat(save.target.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    return true;
}

bool FinishSafeSave(const PendingSave& save, bool written) {
    if (save.direct) return written;
    if (save.writePath.empty()) return false;
    // Flushed before the old permissions are given: a file without read
    // permission could not be opened for the flush any more.
    const bool ok = written && FlushToDisk(save.writePath) &&
                    ::chmod(save.writePath.c_str(), static_cast<mode_t>(save.mode)) == 0 &&
                    ::rename(save.writePath.c_str(), save.target.c_str()) == 0;
    if (!ok) {
        ::unlink(save.writePath.c_str());
        return false;
    }
    FlushDirectory(DirectoryOf(save.target));
    return true;
}

bool SaveFileSafely(const std::string& path, const std::function<bool(const std::string& temporaryPath)>& write) {
    PendingSave save;
    if (!BeginSafeSave(path, save)) return false;
    const bool written = write(save.writePath);
    return FinishSafeSave(save, written);
}

}  // namespace platform
