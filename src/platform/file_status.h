// What the file dialogs and the long-name cache ask the host about files:
// their kind, size and modification time, a few bytes of a regular file
// read without ever blocking, and the places a user keeps files in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct FileStatus {
    bool regular = false;
    bool directory = false;
    uint64_t size = 0;
    // The full modification time.
    int64_t modifiedSeconds = 0;
    int32_t modifiedNanoseconds = 0;
};

// Follows symbolic links; false when nothing is there.
bool GetFileStatus(const char* path, FileStatus& status);
// Whether a directory can be listed and entered.
bool DirectoryReadable(const char* path);
// Whether anything has this name, a dangling symbolic link included.
bool PathExists(const char* path);

// Reads up to `count` bytes at `offset` of a regular file. FIFOs, devices
// and directories are never opened, and the open never blocks. Returns the
// bytes read, or -1 when the file is not a regular file or cannot be read.
long ReadFileBytes(const char* path, uint64_t offset, void* buffer, size_t count);

// How many names a directory holds, "." and ".." left out (0 when it
// cannot be read). Only the names are read, no file's status.
uint64_t CountDirectoryNames(const char* path);

// The user's home directory ("" when unknown).
std::string UserHomeDirectory();
// Where the program keeps caches: $XDG_CACHE_HOME/vexo, else
// ~/.cache/vexo ("" when neither can be found). Not created here.
std::string UserCacheDirectory();
// Creates a directory and its missing parents, readable by the user only.
bool MakeDirectoryPath(const std::string& path);

// The places a file dialog offers in place of drives: the root, the home
// directory and the volumes mounted under /media, /mnt and /run/media
// (one or two levels down: /media/disk, /media/user/disk).
std::vector<std::string> FilePlaces();

// The absolute path of an existing directory, links resolved ("" when it
// cannot be resolved).
std::string CanonicalDirectory(const std::string& path);

}  // namespace platform
