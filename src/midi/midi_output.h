// MIDI output as the player uses it: a port that sends bytes
// (MIDIInterface), and MIDIOutput, the sink that turns channel messages into
// bytes and remembers per MIDI channel what it last sent so repeats can be
// skipped. A MIDIOutput over no interface is the null output: every message
// is accepted and nothing goes anywhere.
#pragma once

#include <cstdint>

#include "midi/midi_byte_queue.h"

// Everything that consumes MIDI channel messages (channel 0..15; keys,
// velocities, programs and controller values 0..127).
class MIDIEventSink {
public:
    virtual ~MIDIEventSink() = default;
    virtual bool IsChannelIgnored(int channel) = 0;
    virtual void NoteOff(int channel, int key, int velocity) = 0;
    virtual void ReleaseNote(int channel, int key) = 0;  // a note on of velocity 0
    virtual void NoteOn(int channel, int key, int velocity) = 0;
    virtual void ProgramChange(int channel, int program) = 0;
    virtual void PitchBend(int channel, int value) = 0;  // -8192..8191, 0 = centre
    virtual void Controller(int channel, int number, int value) = 0;
};

class MIDIInputParser;

// Queued bytes passed on per hold of the lock, beyond the message being
// sent: a port that takes bytes again after a stall catches up over a few
// sends and main-loop turns instead of holding the tick for the whole queue.
constexpr int32_t kMidiPassOnChunk = 64;

// A MIDI port. The send side is all the player needs; the port drivers add
// reception (a port without it never has data).
//
// Sending never waits, so the player's tick may send: each message goes
// whole, under the interrupt lock, into the port's output queue behind what
// already waits there, and the queue is passed on as far as the transmitter
// takes bytes at that moment (one status read when it takes none). What is
// left goes with the next message or the next Poll (a host transmitter that
// gets ready again wakes the resting main loop for it). A message that does not
// fit in the full queue is dropped and counted; once the transmitter takes
// bytes again the queue empties and the port carries on.
class MIDIInterface {
public:
    virtual ~MIDIInterface() = default;
    // On the main loop: feeds every byte waiting at the port to the parser,
    // then passes on what the output queue holds.
    virtual void Poll();
    virtual uint8_t ReadByte() { return 0; }
    virtual bool DataAvailable() { return false; }
    // True when the message went into the queue (false: dropped, or the
    // port did not answer at start).
    bool SendByte(uint8_t byte);
    bool Send2Bytes(uint8_t a, uint8_t b);
    bool Send3Bytes(uint8_t a, uint8_t b, uint8_t c);
    // Passes queued bytes to the transmitter while it takes them, taking
    // the lock for a few at a time.
    void FlushOutput();

    // 0 working; 1 did not answer at start, and nothing is sent.
    uint8_t error = 0;
    MIDIInputParser* parser = nullptr;
    uint16_t port = 0;
    MidiByteQueue output;          // sent, not yet taken by the transmitter
    uint32_t droppedMessages = 0;  // refused by the full queue

protected:
    // One look at the port: the transmitter takes a byte now.
    virtual bool TransmitterReady() { return true; }
    // Puts a byte on the wire, after TransmitterReady said yes.
    virtual void WriteData(uint8_t byte) = 0;

private:
    bool SendMessage(const uint8_t* bytes, int32_t count);
    // Passes on at most `most` queued bytes, the lock held; false when the
    // transmitter stopped taking them.
    bool PassOn(int32_t most);
};

// What was last sent on one MIDI channel; 0xFF (-1 for the bend) = nothing
// yet. Only what went into the port's queue is remembered: a message the
// full queue dropped is sent again the next time it is asked for.
struct MIDIChannelCache {
    uint8_t lastVolume = 0xFF;
    uint8_t lastProgram = 0xFF;
    int16_t lastBend = -1;
    uint8_t lastBendRange = 0xFF;
    uint8_t lastPan = 0xFF;
};

constexpr int kMidiChannels = 16;

// Every message goes out whole under the interrupt lock: the player's tick
// and the main loop both send.
class MIDIOutput : public MIDIEventSink {
public:
    explicit MIDIOutput(MIDIInterface* interface);

    bool IsChannelIgnored(int channel) override;
    void NoteOff(int channel, int key, int velocity) override;
    void ReleaseNote(int channel, int key) override;
    void NoteOn(int channel, int key, int velocity) override;
    // Sent only when it differs from the last program of the channel.
    void ProgramChange(int channel, int program) override;
    // Sent only when it differs from the last bend of the channel.
    void PitchBend(int channel, int value) override;
    // Never cached.
    void Controller(int channel, int number, int value) override;
    // As Controller; true when it went into the queue (or there is no
    // port), for callers that remember what they sent.
    bool SendController(int channel, int number, int value);

    MIDIInterface* interface;
    MIDIChannelCache channelCache[kMidiChannels];
};

// The application's MIDI port and output; both null while MIDI is off.
extern MIDIInterface* midiInterface;
extern MIDIOutput* midiOutput;

// Messages the application's port has dropped since MIDI started because
// its transmitter stopped taking bytes; 0 while MIDI is off.
uint32_t DroppedMidiMessages();
