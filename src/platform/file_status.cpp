/*
 * Wraps stat, directory reading and environment lookups into small queries that report failure
 * through their return value: false, -1, 0 or an empty string. FilePlaces puts them together. It
 * starts with the root and the home directory. It then walks /media, /mnt and /run/media for
 * sub-directories on a different device from their parent, and takes those to be mounted volumes.
 */
#include "platform/file_status.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {
namespace {

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The sub-directories of a directory, sorted, without hidden ones.
std::vector<std::string> SubDirectories(const std::string& directory) {
    std::vector<std::string> found;
    DIR* handle = ::opendir(directory.c_str());
    if (!handle) return found;
    while (dirent* entry = ::readdir(handle)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        const std::string path = directory + "/" + name;
        // stat follows links, so a link to a directory is listed as well.
        if (IsDirectory(path)) found.push_back(path);
    }
    ::closedir(handle);
    // Sorting gives a fixed order, since readdir's order is not defined.
    std::sort(found.begin(), found.end());
    return found;
}

// A directory on a different device from its ".." is taken as the root of a mounted file system; a
// path that cannot be stat'ed never is.
bool IsMountPoint(const std::string& path) {
    struct stat self {}, parent {};
    if (::stat(path.c_str(), &self) != 0 || ::stat((path + "/..").c_str(), &parent) != 0) return false;
    return self.st_dev != parent.st_dev;
}

// Descends at most depth levels and does not search below a mount point it finds. With depth 2
// under /media, both /media/disk and /media/user/disk are found.
void AddVolumesUnder(const std::string& root, int depth, std::vector<std::string>& places) {
    for (const std::string& path : SubDirectories(root)) {
        if (IsMountPoint(path)) places.push_back(path);
        else if (depth > 1) AddVolumesUnder(path, depth - 1, places);
    }
}

}  // namespace

bool GetFileStatus(const char* path, FileStatus& status) {
    status = FileStatus{};
    struct stat info {};
    // A null or failing path leaves status with all its default values.
    if (!path || ::stat(path, &info) != 0) return false;
    status.regular = S_ISREG(info.st_mode);
    status.directory = S_ISDIR(info.st_mode);
    // Only a regular file reports its size; anything else reports 0.
    status.size = status.regular ? static_cast<uint64_t>(info.st_size) : 0;
    status.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    status.modifiedNanoseconds = static_cast<int32_t>(info.st_mtim.tv_nsec);
    return true;
}

bool DirectoryReadable(const char* path) {
    // R_OK lets the names be read, and X_OK is needed to reach the entries inside.
    return path && IsDirectory(path) && ::access(path, R_OK | X_OK) == 0;
}

bool PathExists(const char* path) {
    struct stat info {};
    // lstat is used, so a dangling link still counts as existing.
    return path && ::lstat(path, &info) == 0;
}

// Reads up to count bytes from offset and returns how many were read, fewer at the end of the
// file, or -1 when the path is not a regular file or cannot be opened.
long ReadFileBytes(const char* path, uint64_t offset, void* buffer, size_t count) {
    struct stat info {};
    // A first look keeps devices from being opened at all (some act on open).
    if (!path || ::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    // The name may have been replaced between the two looks.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    size_t done = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (done < count) {
        // pread leaves the descriptor's offset alone, and each call asks at offset + done.
        const ssize_t got = ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    return static_cast<long>(done);
}

// Counts every entry except "." and "..", hidden ones included; it also gives 0 when the directory
// cannot be opened.
uint64_t CountDirectoryNames(const char* path) {
    DIR* handle = path ? ::opendir(path) : nullptr;
    if (!handle) return 0;
    uint64_t count = 0;
    while (dirent* entry = ::readdir(handle)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ++count;
    }
    ::closedir(handle);
    return count;
}

std::string UserHomeDirectory() {
    const char* home = std::getenv("HOME");
    // A HOME that is not an absolute path is ignored and gives an empty string.
    return home && home[0] == '/' ? std::string(home) : std::string();
}

std::string UserCacheDirectory() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Only an absolute path counts, as the base directory rules say.
    if (cache && cache[0] == '/') return std::string(cache) + "/vexo";
    const std::string home = UserHomeDirectory();
    // Falls back to .cache under the home directory, and gives an empty string when neither
    // variable is an absolute path.
    return home.empty() ? std::string() : home + "/.cache/vexo";
}

bool MakeDirectoryPath(const std::string& path) {
    if (path.empty()) return false;
    if (IsDirectory(path)) return true;
    // Each prefix ending before a '/' is created in turn. The search starts at 1, so a leading '/'
    // gives no empty prefix. Example: "/a/b/c" tries "/a", then "/a/b", and the final mkdir makes
    // "/a/b/c".
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!IsDirectory(part) && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is accepted, but the final IsDirectory check rejects a last part that exists as
    // something other than a directory.
    return (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) && IsDirectory(path);
}

std::vector<std::string> FilePlaces() {
    std::vector<std::string> places{"/"};
    const std::string home = UserHomeDirectory();
    // Home is skipped when it is the root itself, which is already first.
    if (!home.empty() && home != "/" && IsDirectory(home)) places.push_back(home);
    AddVolumesUnder("/media", 2, places);
    AddVolumesUnder("/mnt", 1, places);
    AddVolumesUnder("/run/media", 2, places);
    return places;
}

std::string CanonicalDirectory(const std::string& path) {
    char buffer[PATH_MAX];
    // An empty path resolves the working directory. Links, "." and ".." are resolved, and a result
    // that is not a directory gives an empty string.
    if (!::realpath(path.empty() ? "." : path.c_str(), buffer)) return std::string();
    return IsDirectory(buffer) ? std::string(buffer) : std::string();
}

}  // namespace platform
