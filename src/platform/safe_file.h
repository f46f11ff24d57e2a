// Replacing a file so that a failure never loses what was there: the new
// contents go to a temporary file in the same directory, which is flushed
// to disk and renamed over the old file only once it is complete.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Calls write(temporaryPath), which creates and fills that file and returns
// true when it succeeded. Then the temporary file gets the old file's
// permissions (or the usual ones for a new file), is flushed and renamed
// over `path`. A symbolic link at `path` keeps pointing where it did: the
// file it names is replaced. On any failure the temporary file is removed,
// the old file is left exactly as it was and false is returned. A device
// or FIFO at `path` is written directly; a directory is refused.
bool SaveFileSafely(const std::string& path, const std::function<bool(const std::string& temporaryPath)>& write);

// The same in two steps, for several files written together (a
// rendering's stems): BeginSafeSave names the file to write (a new
// temporary file, or the device at `path`), FinishSafeSave renames it over
// `path` when `written`, or removes it. Each Begin that succeeded needs its
// Finish.
struct PendingSave {
    std::string target;
    std::string writePath;
    uint32_t mode = 0;
    bool direct = false;
    // A FIFO or a socket: written from start to end, never sought.
    bool stream = false;
};
bool BeginSafeSave(const std::string& path, PendingSave& save);
bool FinishSafeSave(const PendingSave& save, bool written);

// Where SaveFileSafely writes: `path` itself, or the file a symbolic link
// at `path` names (relative links resolved against the link's directory).
std::string ResolveSaveTarget(const std::string& path);

}  // namespace platform
