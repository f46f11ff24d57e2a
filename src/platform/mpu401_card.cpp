#include "platform/mpu401_card.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/interrupt_lock.h"
#include "platform/mpu401_host_link.h"
#include "platform/port_io.h"
#include "platform/sdl_input.h"

namespace platform {
namespace {

constexpr uint8_t kStatusBusy = 0x40;
constexpr uint8_t kStatusEmpty = 0x80;
constexpr uint8_t kStatusIdleBits = 0x3F;  // unused bits read high
constexpr uint8_t kCommandReset = 0xFF;
constexpr uint8_t kCommandUart = 0x3F;
constexpr uint8_t kAcknowledge = 0xFE;
constexpr uint32_t kTransmitMax = 65536;
constexpr uint32_t kReceiveBytes = 4096;
constexpr size_t kChunk = 256;

// One producer and one consumer each: the program's port accesses (under
// the interrupt lock) on one side, a host thread on the other, so neither
// side ever waits for the other.
struct Card {
    Mpu401Config config;
    bool plugged = false;
    bool ownPorts = false;         // the MPU-401's ports are claimed
    HostMidiInput lent = nullptr;  // another card's port takes the input
    bool hasOutput = false;
    uint8_t acknowledgements = 0;
    uint8_t lastRead = 0;
    std::atomic<bool> uart{false};
    std::atomic<bool> stopping{false};
    uint8_t transmit[kTransmitMax];
    std::atomic<uint32_t> transmitHead{0}, transmitTail{0};
    uint8_t receive[kReceiveBytes];
    std::atomic<uint32_t> receiveHead{0}, receiveTail{0};
    // Host side.
    std::mutex mutex;
    std::condition_variable changed;
    bool writerHolds = false;
    bool inputEnded = false;
    uint32_t received = 0;
    int inputFd = -1, outputFd = -1;
    int wake[2] = {-1, -1};
    std::thread reader, writer;
    bool sequencerLink = false;
};

Card card;

void Notify() {
    { std::lock_guard<std::mutex> lock(card.mutex); }
    card.changed.notify_all();
}

uint32_t Transmitting() { return card.transmitHead.load() - card.transmitTail.load(); }
bool ReceiveEmpty() { return card.receiveHead.load() == card.receiveTail.load(); }

uint8_t ReadPort(uint16_t port) {
    if (port != card.config.port) {
        uint8_t status = kStatusIdleBits;
        if (card.uart && Transmitting() >= card.config.transmitBytes) status |= kStatusBusy;
        if (card.acknowledgements == 0 && (!card.uart || ReceiveEmpty())) status |= kStatusEmpty;
        return status;
    }
    if (card.acknowledgements != 0) {
        --card.acknowledgements;
        card.lastRead = kAcknowledge;
    } else if (card.uart && !ReceiveEmpty()) {
        uint32_t tail = card.receiveTail.load();
        card.lastRead = card.receive[tail % kReceiveBytes];
        card.receiveTail.store(tail + 1);
    }
    return card.lastRead;
}

void WriteCommand(uint8_t value) {
    if (value == kCommandReset) {
        card.uart = false;
        card.receiveTail.store(card.receiveHead.load());
        card.acknowledgements = 1;
        Notify();
        return;
    }
    if (card.uart) return;  // UART mode hears only the reset
    card.acknowledgements = 1;
    if (value == kCommandUart) {
        card.uart = true;
        Notify();
    }
}

// The writer waits only on an empty buffer, so only the byte that finds it
// empty (judged after the byte is in, so that a writer emptying it meanwhile
// is not missed) has to wake it; the program's port writes take the
// writer's mutex no more than that.
void QueueOutput(uint8_t value) {
    if (!card.hasOutput) return;
    if (Transmitting() >= card.config.transmitBytes) return;  // the program ignored busy
    uint32_t head = card.transmitHead.load();
    card.transmit[head % kTransmitMax] = value;
    card.transmitHead.store(head + 1);
    if (Transmitting() == 1) Notify();
}

void WriteData(uint8_t value) {
    if (card.uart) QueueOutput(value);
}

void WritePort(uint16_t port, uint8_t value) {
    if (port == card.config.port) {
        WriteData(value);
    } else {
        WriteCommand(value);
    }
}

// Waits for the fd or the wake pipe; false when woken to stop.
bool WaitFor(int fd, short events) {
    pollfd fds[2] = {{fd, events, 0}, {card.wake[0], POLLIN, 0}};
    while (true) {
        int result = poll(fds, 2, -1);
        if (result < 0) continue;
        if (fds[1].revents) return false;
        if (fds[0].revents) return true;
    }
}

void ReadStream() {
    uint8_t buffer[kChunk];
    while (WaitFor(card.inputFd, POLLIN)) {
        ssize_t got = read(card.inputFd, buffer, sizeof buffer);
        if (got < 0 && errno == EAGAIN) continue;
        if (got <= 0) break;
        if (!mpu401::PutInput(buffer, static_cast<size_t>(got))) return;
    }
    mpu401::InputEnded();
}

// At unplugging what is buffered still goes out, as far as the stream takes
// it without waiting.
void WriteStream() {
    uint8_t buffer[kChunk];
    while (size_t count = mpu401::TakeOutput(buffer, sizeof buffer)) {
        size_t done = 0;
        while (done < count) {
            ssize_t written = write(card.outputFd, buffer + done, count - done);
            if (written > 0) {
                done += static_cast<size_t>(written);
            } else if (written < 0 && errno == EAGAIN) {
                if (mpu401::Stopping() || !WaitFor(card.outputFd, POLLOUT)) break;
            } else {
                break;  // the stream failed: these bytes are lost
            }
        }
        mpu401::OutputDelivered();
        if (done < count && mpu401::Stopping()) return;
    }
}

// A named pipe is opened for reading and writing, so that it never reads as
// ended when writers come and go, and opening it never waits for the other
// end.
int OpenStream(const std::string& path, bool output) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode))
        return open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (!output) return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void Disconnect() {
    card.stopping = true;
    Notify();
    if (card.wake[1] >= 0) {
        uint8_t byte = 1;
        [[maybe_unused]] ssize_t ignored = write(card.wake[1], &byte, 1);
    }
    if (card.reader.joinable()) card.reader.join();
    if (card.writer.joinable()) card.writer.join();
    if (card.sequencerLink) mpu401::StopSequencerLink();
    card.sequencerLink = false;
    CloseFd(card.inputFd);
    CloseFd(card.outputFd);
    CloseFd(card.wake[0]);
    CloseFd(card.wake[1]);
}

bool ConnectStreams() {
    const Mpu401Config& config = card.config;
    if (!config.inputPath.empty() && (card.inputFd = OpenStream(config.inputPath, false)) < 0) return false;
    if (!config.outputPath.empty() && (card.outputFd = OpenStream(config.outputPath, true)) < 0) return false;
    if (pipe2(card.wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    card.hasOutput = card.outputFd >= 0;
    if (card.inputFd >= 0) {
        card.reader = std::thread(ReadStream);
    } else {
        card.inputEnded = true;
    }
    if (card.hasOutput) card.writer = std::thread(WriteStream);
    return true;
}

}  // namespace

Mpu401Config Mpu401ConfigFromEnvironment() {
    Mpu401Config config;
    if (const char* in = std::getenv("VEXO_MIDI_IN")) config.inputPath = in;
    if (const char* out = std::getenv("VEXO_MIDI_OUT")) config.outputPath = out;
    return config;
}

namespace {

bool Plug(const Mpu401Config& config, HostMidiInput lent) {
    if (card.plugged) return false;
    card.lent = lent;
    card.ownPorts = lent == nullptr;
    card.config = config;
    if (card.config.transmitBytes == 0 || card.config.transmitBytes > kTransmitMax)
        card.config.transmitBytes = kTransmitMax;
    card.stopping = false;
    card.uart = false;
    card.acknowledgements = 0;
    card.lastRead = 0;
    card.transmitHead = card.transmitTail = 0;
    card.receiveHead = card.receiveTail = 0;
    card.writerHolds = false;
    card.inputEnded = false;
    card.received = 0;
    card.hasOutput = false;
    bool streams = !config.inputPath.empty() || !config.outputPath.empty();
    bool connected = false;
    if (streams) {
        connected = ConnectStreams();
    } else if (config.sequencer) {
        connected = card.sequencerLink = mpu401::StartSequencerLink();
        card.hasOutput = connected;
    }
    if (!connected || (card.ownPorts && !ClaimPorts(config.port, 2, ReadPort, WritePort))) {
        Disconnect();
        return false;
    }
    card.plugged = true;
    return true;
}

}  // namespace

bool PlugMpu401(const Mpu401Config& config) { return Plug(config, nullptr); }

bool ConnectHostMidi(const Mpu401Config& config, HostMidiInput input) {
    return input != nullptr && Plug(config, input);
}

void SendHostMidi(uint8_t byte) {
    if (card.plugged && card.lent) QueueOutput(byte);
}

bool HostMidiTakesByte() { return !card.plugged || !card.lent || !card.hasOutput || Transmitting() < card.config.transmitBytes; }

void UnplugMpu401() {
    if (!card.plugged) return;
    if (card.ownPorts) ReleasePorts(card.config.port);
    Disconnect();
    card.plugged = false;
}

bool Mpu401Plugged() { return card.plugged; }

void WaitMpu401InputEnd() {
    std::unique_lock<std::mutex> lock(card.mutex);
    card.changed.wait(lock, [] { return card.inputEnded || card.stopping; });
}

void WaitMpu401OutputDrained() {
    std::unique_lock<std::mutex> lock(card.mutex);
    card.changed.wait(lock, [] { return (Transmitting() == 0 && !card.writerHolds) || card.stopping; });
}

void WaitMpu401Received(uint32_t count) {
    std::unique_lock<std::mutex> lock(card.mutex);
    card.changed.wait(lock, [count] { return card.received >= count || card.stopping; });
}

namespace mpu401 {

// A transmitter that was busy takes bytes again: the program's output queue
// is passed on by its main loop, which may be resting.
size_t TakeOutput(uint8_t* out, size_t capacity) {
    size_t count;
    bool wasBusy;
    {
        std::unique_lock<std::mutex> lock(card.mutex);
        card.changed.wait(lock, [] { return Transmitting() != 0 || card.stopping; });
        if (Transmitting() == 0) return 0;  // unplugged with nothing left
        wasBusy = Transmitting() >= card.config.transmitBytes;
        uint32_t tail = card.transmitTail.load();
        count = std::min<size_t>(capacity, Transmitting());
        for (size_t i = 0; i < count; ++i) out[i] = card.transmit[(tail + i) % kTransmitMax];
        card.writerHolds = true;
        card.transmitTail.store(tail + static_cast<uint32_t>(count));
    }
    if (wasBusy) WakeRestingLoop();
    return count;
}

void OutputDelivered() {
    {
        std::lock_guard<std::mutex> lock(card.mutex);
        card.writerHolds = false;
    }
    card.changed.notify_all();
}

bool PutInput(const uint8_t* bytes, size_t count) {
    if (HostMidiInput lent = card.lent) {
        if (card.stopping) return false;
        for (size_t i = 0; i < count; ++i) lent(bytes[i]);
        WakeRestingLoop();  // the card holds them for polling, or its interrupt queued them
        {
            std::lock_guard<std::mutex> lock(card.mutex);
            card.received += static_cast<uint32_t>(count);
        }
        card.changed.notify_all();
        return true;
    }
    {
        std::unique_lock<std::mutex> lock(card.mutex);
        card.changed.wait(lock, [] { return card.uart || card.stopping; });
        if (card.stopping) return false;
    }
    for (size_t i = 0; i < count; ++i) {
        uint32_t head = card.receiveHead.load();
        if (head - card.receiveTail.load() >= kReceiveBytes) break;  // overrun: the rest is lost
        card.receive[head % kReceiveBytes] = bytes[i];
        card.receiveHead.store(head + 1);
    }
    WakeRestingLoop();  // the program polls the port from its main loop
    {
        std::lock_guard<std::mutex> lock(card.mutex);
        card.received += static_cast<uint32_t>(count);
    }
    card.changed.notify_all();
    return true;
}

void InputEnded() {
    {
        std::lock_guard<std::mutex> lock(card.mutex);
        card.inputEnded = true;
    }
    card.changed.notify_all();
}

bool Stopping() { return card.stopping; }

}  // namespace mpu401
}  // namespace platform
