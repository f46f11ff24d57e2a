#include "midi/gus_midi_interface.h"

#include "midi/midi_input_parser.h"
#include "platform/bios_ticks.h"
#include "platform/interrupt_lock.h"
#include "platform/port_io.h"
#include "sound/drivers/ultrasound.h"

GUSMIDIInterface* activeGUSMIDI = nullptr;

namespace {

constexpr uint8_t kReceived = 0x01;
constexpr uint8_t kTransmitReady = 0x02;
constexpr uint8_t kErrors = 0x30;  // framing error, overrun
constexpr uint8_t kReset = 0x03;
constexpr uint8_t kReceiveInterrupt = 0x80;
constexpr uint8_t kOff = 0x00;
constexpr int kSendWait = 30000;

void ResetDelay() { platform::DelayMilliseconds(1); }

void FeedParser(void* context, uint8_t byte) {
    MIDIInputParser* parser = static_cast<GUSMIDIInterface*>(context)->parser;
    if (parser) parser->Feed(byte);
}

}  // namespace

GUSMIDIInterface::GUSMIDIInterface(MIDIInputParser* inputParser, uint16_t controlPort) {
    parser = inputParser;
    port = controlPort;
    receiveInterruptOn = 1;
    platform::outportb(port, kReset);
    ResetDelay();
    {
        platform::InterruptGuard guard;
        platform::outportb(port, kReceiveInterrupt);
        activeGUSMIDI = this;
        SetGusMidiReceiver(GUSMIDIInterrupt);
    }
    error = 0;
}

GUSMIDIInterface::~GUSMIDIInterface() {
    {
        platform::InterruptGuard guard;
        platform::outportb(port, kReset);
        if (activeGUSMIDI == this) activeGUSMIDI = nullptr;
    }
    ResetDelay();
}

void GUSMIDIInterface::Poll() {
    // The handlers run under the lock, as they do from the interrupt, so a
    // byte taken by the interrupt never reaches the parser mid-message.
    platform::InterruptGuard guard;
    if (ring.interruptReception) return;
    MIDIInterface::Poll();
}

void GUSMIDIInterface::SendByte(uint8_t byte) {
    if (error != 0) return;
    bool ready = false;
    for (int i = 0; i < kSendWait && !ready; ++i) ready = (platform::inportb(port) & kTransmitReady) != 0;
    if (!ready) error = 2;
    platform::outportb(static_cast<uint16_t>(port + 1), byte);
}

uint8_t GUSMIDIInterface::ReadByte() {
    platform::InterruptGuard guard;
    if (!receiveInterruptOn) {
        receiveInterruptOn = 1;
        platform::outportb(port, kReceiveInterrupt);
        activeGUSMIDI = this;
    }
    return platform::inportb(static_cast<uint16_t>(port + 1));
}

bool GUSMIDIInterface::DataAvailable() {
    platform::InterruptGuard guard;
    const uint8_t status = platform::inportb(port);
    if (status & kErrors) {
        platform::inportb(static_cast<uint16_t>(port + 1));
        return false;
    }
    return (status & kReceived) != 0;
}

void GUSMIDIInterface::ReceiveByte(uint8_t byte) {
    const GusMidiRingHooks hooks{FeedParser, this, platform::EnableInterrupts, platform::DisableInterrupts};
    GusMidiReceiveByte(ring, byte, hooks);
}

void GUSMIDIInterface::DisableReceive() {
    receiveInterruptOn = 0;
    ring.interruptReception = 0;
    platform::outportb(port, kOff);
    activeGUSMIDI = nullptr;
}

void GUSMIDIInterrupt(uint8_t status, uint8_t byte) {
    platform::InterruptGuard guard;
    GUSMIDIInterface* active = activeGUSMIDI;
    if (!active) return;
    if (status & kErrors) {
        active->DisableReceive();
        return;
    }
    active->ReceiveByte(byte);
}
