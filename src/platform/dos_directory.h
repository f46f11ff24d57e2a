// Directories: create, remove, change, and listing with find-first/next.
//
// Listing works as the DOS services did for the file dialogs: a pattern of
// '*' and '?' matched without regard to case ("*.*" is every name), and an
// attribute mask that decides whether directories and hidden entries are
// listed besides plain files. Paths themselves stay case-sensitive.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum DosAttribute : uint8_t {
    AttributeReadOnly = 0x01,
    AttributeHidden = 0x02,  // names starting with '.', except "." and ".."
    AttributeSystem = 0x04,
    AttributeVolumeLabel = 0x08,
    AttributeDirectory = 0x10,
    AttributeArchive = 0x20,
};

enum class DirectoryResult {
    Ok,
    NotFound,
    AccessDenied,
    NotEmpty,
    AlreadyExists,
    Failed,
};

DirectoryResult DosMakeDirectory(const char* path);
// A directory that still holds entries is refused with NotEmpty.
DirectoryResult DosRemoveDirectory(const char* path);
DirectoryResult DosChangeDirectory(const char* path);
std::string DosGetCurrentDirectory();
bool DosDirectoryExists(const char* path);

// True when name matches the wildcard pattern ('*' any run, '?' one
// character), letters compared without case; "*.*" matches every name.
bool MatchWildcard(const char* pattern, const char* name);

struct DosFindData {
    // The entry found.
    std::string name;
    uint8_t attributes = 0;
    uint64_t size = 0;
    // Search state.
    void* handle = nullptr;
    std::string directory;
    std::string pattern;
    uint8_t attributeMask = 0;

    DosFindData() = default;
    ~DosFindData();
    DosFindData(const DosFindData&) = delete;
    DosFindData& operator=(const DosFindData&) = delete;
};

// pathPattern is a directory path and a final wildcard component
// ("/home/x/*.xm", "*.*"). Plain files are always listed; directories,
// hidden entries only when their attribute bit is in
// attributeMask. Returns false when nothing (more) matches.
bool DosFindFirst(const char* pathPattern, uint8_t attributeMask, DosFindData& find);
bool DosFindNext(DosFindData& find);
// Ends a search early (also done by the destructor and at the last entry).
void DosFindClose(DosFindData& find);

}  // namespace platform
