#include "platform/dos_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/terminal.h"

namespace platform {

bool DosOpen(DosFile& file, const char* path, bool readWrite) {
    // Opened without blocking, since opening a FIFO nobody writes waits
    // forever; only a regular file is kept, and then reads block as usual.
    file.fd = ::open(path, (readWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0) return false;
    struct stat info {};
    const bool known = ::fstat(file.fd, &info) == 0;
    const bool refused = !known || (readWrite ? S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode));
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (refused || flags < 0 ||
        ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        DosClose(file);
        return false;
    }
    return true;
}

namespace {

// Without a handler, a write that has waited this long is given up.
constexpr int kGiveUpMilliseconds = 30000;

WriteStallHandler stallHandler = nullptr;
int stallAfterMilliseconds = kGiveUpMilliseconds;

// One wait for a write that cannot go on (fd < 0: for a FIFO to get a
// reader). Waits in short slices so that a stop request or the stall
// handler can end it; false when the write is to be given up.
bool WaitToWrite(int fd, int& waitedMilliseconds) {
    constexpr int kSliceMilliseconds = 100;
    if (StopRequested()) return false;
    int timeout = kSliceMilliseconds;
    if (waitedMilliseconds < stallAfterMilliseconds)
        timeout = std::min(timeout, stallAfterMilliseconds - waitedMilliseconds);
    pollfd output{fd, POLLOUT, 0};
    const int ready = ::poll(&output, fd >= 0 ? 1 : 0, timeout);
    if (ready < 0) return errno == EINTR && !StopRequested();
    if (ready > 0) return true;
    waitedMilliseconds += timeout;
    if (waitedMilliseconds < stallAfterMilliseconds) return true;
    return stallHandler ? stallHandler(waitedMilliseconds) : false;
}

// A FIFO is opened for writing only, so that its reader's end shows as a
// failed write, and without blocking, so that waiting for a reader and for
// room in the pipe can be stopped.
bool OpenFifoForWriting(DosFile& file, const char* path) {
    int waited = 0;
    for (;;) {
        file.fd = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (file.fd >= 0) return true;
        if (errno != ENXIO && errno != EINTR) return false;
        // Only a caller that tells the user what it waits for waits for a
        // reader (the command line's renderer); a settings file that is a
        // FIFO is not written.
        if (!stallHandler) return false;
        if (!WaitToWrite(-1, waited)) return false;
    }
}

}  // namespace

void SetWriteStallHandler(WriteStallHandler handler, int afterMilliseconds) {
    stallHandler = handler;
    stallAfterMilliseconds = std::max(0, afterMilliseconds);
}

void ResetWriteStallHandler() {
    stallHandler = nullptr;
    stallAfterMilliseconds = kGiveUpMilliseconds;
}

bool DosCreate(DosFile& file, const char* path) {
    struct stat info {};
    if (::stat(path, &info) == 0 && S_ISFIFO(info.st_mode)) return OpenFifoForWriting(file, path);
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
    int waited = 0;
    auto* bytes = static_cast<const unsigned char*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(file.fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            waited = 0;
            continue;
        }
        // A full pipe, or a signal: wait on, unless a stop was asked for.
        if (n < 0 && (errno == EINTR || errno == EAGAIN) && WaitToWrite(file.fd, waited)) continue;
        break;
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

bool DosNotRegularFile(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace platform
