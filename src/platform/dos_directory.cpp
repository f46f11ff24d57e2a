/*
 * Maps DOS-style directory services onto POSIX calls and turns errno into a DirectoryResult. A
 * listing starts in DosFindFirst, which splits the path at its last '/' into a directory and a
 * pattern, opens the directory and hands over to DosFindNext. Each DosFindNext call reads entries
 * until one passes the case-blind wildcard match and the attribute filter, then stores its name,
 * attributes and size in the DosFindData. The open DIR handle stays in that DosFindData between
 * calls and is closed when the entries run out, by DosFindClose, or by the destructor.
 */
#include "platform/dos_directory.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Any errno not listed here, such as ENOSPC or ENAMETOOLONG, becomes Failed.
DirectoryResult FromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return DirectoryResult::NotFound;
    case EACCES:
    case EPERM:
    case EROFS: return DirectoryResult::AccessDenied;
    case ENOTEMPTY: return DirectoryResult::NotEmpty;
    case EEXIST: return DirectoryResult::AlreadyExists;
    default: return DirectoryResult::Failed;
    }
}

bool EqualIgnoringCase(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// On a mismatch after a '*', the pattern restarts just past the last star, and that star swallows
// one more name character. Example: "*.xm" against "a.b.xm": '.' fails on 'a', so the star takes
// "a"; 'x' then fails on 'b', so it takes "a.", then "a.b", and ".xm" lines up with the end.
bool MatchFrom(const char* pattern, const char* name) {
    // Iterative matching with one backtrack point: linear enough for any
    // pattern a user types.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern && EqualIgnoringCase(*pattern, *name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

// Anything that is not a directory is marked Archive, and no entry gets System or VolumeLabel
// here. Read-only follows only the owner's write bit. "." is one character long, so it is not
// hidden, and ".." is excluded by name.
uint8_t AttributesOf(const std::string& name, const struct stat& info) {
    uint8_t attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= AttributeDirectory;
    else attributes |= AttributeArchive;
    if (!(info.st_mode & S_IWUSR)) attributes |= AttributeReadOnly;
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= AttributeHidden;
    return attributes;
}

// An entry is dropped when it carries a selective bit that the mask lacks; ReadOnly and Archive
// never exclude it. Example: a hidden directory (0x12) with mask 0x10 leaves 0x02, so it is
// skipped; with mask 0x12 it is listed.
bool Wanted(uint8_t attributes, uint8_t mask) {
    constexpr uint8_t kSelective = AttributeHidden | AttributeSystem | AttributeDirectory | AttributeVolumeLabel;
    return (attributes & kSelective & ~mask) == 0;
}

}  // namespace

DirectoryResult DosMakeDirectory(const char* path) {
    if (::mkdir(path, 0777) == 0) return DirectoryResult::Ok;
    return FromErrno(errno);
}

DirectoryResult DosRemoveDirectory(const char* path) {
    if (::rmdir(path) == 0) return DirectoryResult::Ok;
    // Some systems answer EEXIST for a directory that is not empty.
    return errno == EEXIST ? DirectoryResult::NotEmpty : FromErrno(errno);
}

DirectoryResult DosChangeDirectory(const char* path) {
    if (::chdir(path) == 0) return DirectoryResult::Ok;
    return FromErrno(errno);
}

// An empty string means the working directory could not be read, which includes one longer than
// the buffer.
std::string DosGetCurrentDirectory() {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return std::string();
    return buffer;
}

bool DosDirectoryExists(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool MatchWildcard(const char* pattern, const char* name) {
    // MatchFrom alone would demand a dot for "*.*", so names without an extension would be missed
    // without this shortcut.
    if (std::string(pattern) == "*.*") return true;
    return MatchFrom(pattern, name);
}

DosFindData::~DosFindData() { DosFindClose(*this); }

// Any search still open in find is closed first, so a DosFindData can be reused. A path without
// '/' searches the working directory, "/x" keeps "/" as its directory, and an empty last component
// becomes "*.*".
bool DosFindFirst(const char* pathPattern, uint8_t attributeMask, DosFindData& find) {
    DosFindClose(find);
    std::string full = pathPattern ? pathPattern : "";
    size_t slash = full.rfind('/');
    if (slash == std::string::npos) {
        find.directory = std::string(1, '.');  // not a literal: GCC 12 -O3 misreports -Wrestrict on it
        find.pattern = full;
    } else {
        find.directory = slash == 0 ? "/" : full.substr(0, slash);
        find.pattern = full.substr(slash + 1);
    }
    if (find.pattern.empty()) find.pattern = "*.*";
    find.attributeMask = attributeMask;
    find.handle = ::opendir(find.directory.c_str());
    if (!find.handle) return false;
    return DosFindNext(find);
}

bool DosFindNext(DosFindData& find) {
    auto* directory = static_cast<DIR*>(find.handle);
    if (!directory) return false;
    // Entries come in readdir's order, and "." and ".." are listed when they match and the mask
    // allows directories.
    while (dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (!MatchWildcard(find.pattern.c_str(), name.c_str())) continue;
        // The root is handled apart so that paths read "/name" and not "//name".
        std::string path = find.directory == "/" ? "/" + name : find.directory + "/" + name;
        struct stat info {};
        // A dangling link still shows, as an empty file.
        if (::stat(path.c_str(), &info) != 0 && ::lstat(path.c_str(), &info) != 0) continue;
        uint8_t attributes = AttributesOf(name, info);
        if (!Wanted(attributes, find.attributeMask)) continue;
        find.name = name;
        find.attributes = attributes;
        // Directories and other entries that are not regular files report size 0.
        find.size = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
        return true;
    }
    // The handle is null after this, so further DosFindNext calls return false at once.
    DosFindClose(find);
    return false;
}

void DosFindClose(DosFindData& find) {
    if (find.handle) ::closedir(static_cast<DIR*>(find.handle));
    find.handle = nullptr;
}

}  // namespace platform
