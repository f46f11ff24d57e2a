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

// Open an existing file for reading (readWrite = false) or reading and
// writing. Returns false when the file cannot be opened.
bool DosOpen(DosFile& file, const char* path, bool readWrite = false);
// Create or truncate a file for writing.
bool DosCreate(DosFile& file, const char* path);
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
