#include "midi/gus_midi_interface.h"

#include "midi/midi_input_parser.h"
#include "platform/bios_ticks.h"
#include "platform/interrupt_lock.h"
#include "platform/port_io.h"
#include "platform/sdl_input.h"
#include "sound/drivers/ultrasound.h"

GUSMIDIInterface* activeGUSMIDI = nullptr;

namespace {

constexpr uint8_t kReceived = 0x01;
constexpr uint8_t kTransmitReady = 0x02;
constexpr uint8_t kErrors = 0x30;  // framing error, overrun
constexpr uint8_t kReset = 0x03;
constexpr uint8_t kReceiveInterrupt = 0x80;
constexpr uint8_t kOff = 0x00;
constexpr int32_t kParseChunk = 64;
// Where bytes were lost, the queue holds an undefined system common byte:
// the parser takes it, as any system byte, as the end of running status, so
// it waits for the next status byte instead of reading the bytes after the
// gap as data of the message before it.
constexpr uint8_t kGapMark = 0xF4;

void ResetDelay() { platform::DelayMilliseconds(1); }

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
    FlushOutput();  // as far as the card takes it now
    {
        platform::InterruptGuard guard;
        platform::outportb(port, kReset);
        if (activeGUSMIDI == this) activeGUSMIDI = nullptr;
    }
    ResetDelay();
}

// The parser runs outside the lock, on the foreground; bytes the interrupt
// queues meanwhile are parsed by the same call.
void GUSMIDIInterface::Poll() {
    uint8_t bytes[kParseChunk];
    for (;;) {
        int32_t count;
        {
            platform::InterruptGuard guard;
            ReadCard();
            count = MidiQueueTake(received, bytes, kParseChunk);
        }
        if (count == 0) break;
        for (int32_t i = 0; i < count; ++i)
            if (parser) parser->Feed(bytes[i]);
    }
    FlushOutput();
}

void GUSMIDIInterface::ReadCard() {
    if (interruptReception) return;
    while (DataAvailable()) Queue(ReadByte());
}

void GUSMIDIInterface::Queue(uint8_t byte) {
    if (gapPending) {
        if (!MidiQueuePut(received, &kGapMark, 1)) {
            ++lostBytes;
            return;
        }
        gapPending = 0;
    }
    if (MidiQueuePut(received, &byte, 1)) return;
    ++lostBytes;
    gapPending = 1;
}

bool GUSMIDIInterface::TransmitterReady() { return (platform::inportb(port) & kTransmitReady) != 0; }

void GUSMIDIInterface::WriteData(uint8_t byte) { platform::outportb(static_cast<uint16_t>(port + 1), byte); }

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
    interruptReception = 1;
    Queue(byte);
    platform::WakeRestingLoop();
}

void GUSMIDIInterface::DisableReceive() {
    receiveInterruptOn = 0;
    interruptReception = 0;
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
