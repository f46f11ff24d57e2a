// The far end of a named pipe the tracker's MIDI output goes to: a thread
// that reads until the bytes end with a given message (a host that takes
// bytes again after it had stopped).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class FifoReader {
public:
    FifoReader(const std::string& path, std::vector<uint8_t> last) : last_(std::move(last)) {
        // The card holds the pipe open for writing, so this does not wait.
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ >= 0) thread_ = std::thread([this] { Read(); });
    }
    ~FifoReader() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool Open() const { return fd_ >= 0; }
    // Waits until the last message has come.
    std::vector<uint8_t> Bytes() {
        if (thread_.joinable()) thread_.join();
        return bytes_;
    }

private:
    void Read() {
        uint8_t buffer[4096];
        while (!EndsWithLast()) {
            ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got <= 0) return;
            bytes_.insert(bytes_.end(), buffer, buffer + got);
        }
    }
    bool EndsWithLast() const {
        return bytes_.size() >= last_.size() && std::equal(last_.rbegin(), last_.rend(), bytes_.rbegin());
    }

    std::vector<uint8_t> last_;
    std::vector<uint8_t> bytes_;
    int fd_ = -1;
    std::thread thread_;
};
