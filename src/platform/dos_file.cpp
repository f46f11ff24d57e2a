#include "platform/dos_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool DosOpen(DosFile& file, const char* path, bool readWrite) {
    file.fd = ::open(path, (readWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (file.fd < 0) return false;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        DosClose(file);
        return false;
    }
    return true;
}

bool DosCreate(DosFile& file, const char* path) {
    file.fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return file.fd >= 0;
}

size_t DosRead(DosFile& file, void* buffer, size_t count) {
    size_t done = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(file.fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t DosWrite(DosFile& file, const void* buffer, size_t count) {
    size_t done = 0;
    auto* bytes = static_cast<const unsigned char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(file.fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

int64_t DosSeek(DosFile& file, int64_t offset, SeekFrom from) {
    int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    off_t result = ::lseek(file.fd, static_cast<off_t>(offset), whence);
    return result < 0 ? -1 : static_cast<int64_t>(result);
}

int64_t DosTell(DosFile& file) { return DosSeek(file, 0, SeekFrom::Current); }

int64_t DosFileLength(DosFile& file) {
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

void DosClose(DosFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
}

bool DosDelete(const char* path) { return ::unlink(path) == 0; }
bool DosRename(const char* from, const char* to) { return ::rename(from, to) == 0; }

bool DosFileExists(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace platform
