// Byte-stream files, the way the DOS file services behaved for the callers:
// no text translation, short reads and writes reported by the byte count,
// failures returned, never fatal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct DosFile {
    int fd = -1;
};

enum class SeekFrom { Start, Current, End };

// Open an existing regular file for reading (readWrite = false), or any
// file but a directory for reading and writing. Returns false when the file
// cannot be opened or is refused (for reading: a FIFO, a device, a
// directory); the open never blocks.
bool DosOpen(DosFile& file, const char* path, bool readWrite = false);
// Create or truncate a file for writing. An existing FIFO is opened for
// writing as it is; it waits for a reader only while a stall handler is
// set (without one, a FIFO nobody reads cannot be created).
bool DosCreate(DosFile& file, const char* path);
// Writes into a FIFO or a pipe wait while it is full; a signal that asks
// to stop (StopRequested) ends the wait and the write returns short. When
// a wait has lasted `afterMilliseconds`, the handler is called (again on
// each further wait) with the time waited so far; false gives the write
// up. Without a handler a wait of `afterMilliseconds` (30 s unless set)
// gives the write up, so nothing hangs silently.
using WriteStallHandler = bool (*)(int waitedMilliseconds);
void SetWriteStallHandler(WriteStallHandler handler, int afterMilliseconds);
void ResetWriteStallHandler();
// Returns the number of bytes actually transferred (0 on error or end).
size_t DosRead(DosFile& file, void* buffer, size_t count);
size_t DosWrite(DosFile& file, const void* buffer, size_t count);
// Returns the new position, or -1 on error.
int64_t DosSeek(DosFile& file, int64_t offset, SeekFrom from);
int64_t DosTell(DosFile& file);
int64_t DosFileLength(DosFile& file);
void DosClose(DosFile& file);
bool DosDelete(const char* path);  // also called for files that may not exist
bool DosRename(const char* from, const char* to);
bool DosFileExists(const char* path);
// Whether something other than a regular file has this name (a FIFO, a
// device, a directory): what DosOpen refuses though the name exists.
bool DosNotRegularFile(const char* path);

// A file opened for reading for the length of a scope.
class ScopedDosFile {
public:
    explicit ScopedDosFile(const char* path) { open_ = DosOpen(file_, path); }
    ~ScopedDosFile() {
        if (open_) DosClose(file_);
    }
    ScopedDosFile(const ScopedDosFile&) = delete;
    ScopedDosFile& operator=(const ScopedDosFile&) = delete;
    bool IsOpen() const { return open_; }
    DosFile& File() { return file_; }

private:
    DosFile file_;
    bool open_ = false;
};

}  // namespace platform
