#include "midi/mpu401_interface.h"

#include "platform/port_io.h"

namespace {

constexpr uint8_t kBusy = 0x40;     // cannot take a byte yet
constexpr uint8_t kNoData = 0x80;   // no received byte waiting
constexpr uint8_t kReset = 0xFF;
constexpr uint8_t kUartMode = 0x3F;
constexpr uint8_t kAcknowledge = 0xFE;
constexpr int kShortWait = 30000;
constexpr int kAcknowledgeWait = 60000;

}  // namespace

uint8_t MPU401Interface::Status() const { return platform::inportb(static_cast<uint16_t>(port + 1)); }

bool MPU401Interface::WaitReady(int reads) const {
    for (int i = 0; i < reads; ++i)
        if (!(Status() & kBusy)) return true;
    return false;
}

bool MPU401Interface::WaitData(int reads) const {
    for (int i = 0; i < reads; ++i)
        if (!(Status() & kNoData)) return true;
    return false;
}

MPU401Interface::MPU401Interface(MIDIInputParser* inputParser, uint16_t basePort) {
    parser = inputParser;
    port = basePort;
    bool ready = false;
    for (int attempt = 0; attempt < 2 && !ready; ++attempt) {
        ready = WaitReady(kShortWait);
        platform::outportb(static_cast<uint16_t>(port + 1), kReset);
        if (ready) continue;
        for (int i = 0; i < kAcknowledgeWait && !ready; ++i) {
            if (Status() & kNoData) continue;
            ready = platform::inportb(port) == kAcknowledge;
        }
    }
    error = ready ? 0 : 1;
    // The acknowledgement of UART mode stays in the port; the parser drops
    // it as a real-time byte.
    WaitReady(kShortWait);
    platform::outportb(static_cast<uint16_t>(port + 1), kUartMode);
    WaitData(kShortWait);
}

// What waits in the queue goes as far as the port takes it now.
MPU401Interface::~MPU401Interface() {
    FlushOutput();
    platform::outportb(static_cast<uint16_t>(port + 1), kReset);
}

bool MPU401Interface::TransmitterReady() { return !(Status() & kBusy); }

void MPU401Interface::WriteData(uint8_t byte) { platform::outportb(port, byte); }

uint8_t MPU401Interface::ReadByte() {
    if (!WaitData(kShortWait)) return 0;
    return platform::inportb(port);
}

bool MPU401Interface::DataAvailable() { return !(Status() & kNoData); }
