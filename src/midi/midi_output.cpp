/*
 * Sending goes through SendMessage, which queues whole messages under the lock and passes on what
 * the transmitter takes; FlushOutput and Poll pass on the rest. MIDIOutput builds each message
 * from a status and data bytes, caching program and bend per channel so repeats are skipped.
 */
#include "midi/midi_output.h"

#include "midi/midi_input_parser.h"
#include "midi/midi_notes.h"
#include "platform/interrupt_lock.h"

MIDIInterface* midiInterface = nullptr;
MIDIOutput* midiOutput = nullptr;

void MIDIInterface::Poll() {
    while (DataAvailable()) {
        uint8_t byte = ReadByte();
        if (parser) parser->Feed(byte);
    }
    FlushOutput();
}

// Returns true when it passed most bytes or emptied the queue, false only when the transmitter
// refused with bytes left.
bool MIDIInterface::PassOn(int32_t most) {
    for (; most > 0 && output.count > 0; --most) {
        if (!TransmitterReady()) return false;
        WriteData(MidiQueueFront(output));
        MidiQueuePop(output);
    }
    return true;
}

void MIDIInterface::FlushOutput() {
    for (;;) {
        // The lock is dropped between chunks so interrupts can run while a long queue drains.
        platform::InterruptGuard guard;
        if (!PassOn(kMidiPassOnChunk) || output.count == 0) return;
    }
}

bool MIDIInterface::SendMessage(const uint8_t* bytes, int32_t count) {
    platform::InterruptGuard guard;
    if (error != 0) return false;
    if (!MidiQueuePut(output, bytes, count)) {
        PassOn(kMidiPassOnChunk);  // the transmitter may have made room since
        if (!MidiQueuePut(output, bytes, count)) {
            ++droppedMessages;
            return false;
        }
    }
    // Passes on the new message plus a chunk of backlog: with 3 new bytes, up to 67.
    PassOn(count + kMidiPassOnChunk);
    return true;
}

bool MIDIInterface::SendByte(uint8_t byte) { return SendMessage(&byte, 1); }

bool MIDIInterface::Send2Bytes(uint8_t a, uint8_t b) {
    const uint8_t message[] = {a, b};
    return SendMessage(message, 2);
}

bool MIDIInterface::Send3Bytes(uint8_t a, uint8_t b, uint8_t c) {
    const uint8_t message[] = {a, b, c};
    return SendMessage(message, 3);
}

uint32_t DroppedMidiMessages() {
    platform::InterruptGuard guard;
    return midiInterface ? midiInterface->droppedMessages : 0;
}

namespace {

// Status(0x90, 3) gives 0x93; Data(200) keeps 72.
uint8_t Status(int kind, int channel) { return static_cast<uint8_t>(kind | (channel & 15)); }
uint8_t Data(int value) { return static_cast<uint8_t>(value & 0x7F); }

}  // namespace

// With an output to send through, the player's channels can play MIDI.
MIDIOutput::MIDIOutput(MIDIInterface* interface) : interface(interface) { InstallChannelMidi(); }

bool MIDIOutput::IsChannelIgnored(int) { return false; }

void MIDIOutput::NoteOff(int channel, int key, int velocity) {
    if (interface) interface->Send3Bytes(Status(0x80, channel), Data(key), Data(velocity));
}

// A note on of velocity 0 from the parser sends nothing here.
void MIDIOutput::ReleaseNote(int, int) {}

void MIDIOutput::NoteOn(int channel, int key, int velocity) {
    if (interface) interface->Send3Bytes(Status(0x90, channel), Data(key), Data(velocity));
}

void MIDIOutput::ProgramChange(int channel, int program) {
    platform::InterruptGuard guard;  // the cache and the port change together
    MIDIChannelCache& cache = channelCache[channel & 15];
    if (cache.lastProgram == static_cast<uint8_t>(program)) return;
    // A null interface still updates the cache; a dropped message leaves it, so the next request
    // retries.
    if (interface && !interface->Send2Bytes(Status(0xC0, channel), Data(program))) return;
    cache.lastProgram = static_cast<uint8_t>(program);
}

void MIDIOutput::PitchBend(int channel, int value) {
    platform::InterruptGuard guard;
    MIDIChannelCache& cache = channelCache[channel & 15];
    if (cache.lastBend == static_cast<int16_t>(value)) return;
    // The low byte keeps the low seven bits, the high one adds 64 to value >> 7: -1 gives 127 and
    // 63, 0 gives 0 and 64.
    if (interface && !interface->Send3Bytes(Status(0xE0, channel), Data(value),
                                            static_cast<uint8_t>(((value >> 7) + 64) & 0xFF)))
        return;
    cache.lastBend = static_cast<int16_t>(value);
}

void MIDIOutput::Controller(int channel, int number, int value) { SendController(channel, number, value); }

bool MIDIOutput::SendController(int channel, int number, int value) {
    return !interface || interface->Send3Bytes(Status(0xB0, channel), Data(number), Data(value));
}
