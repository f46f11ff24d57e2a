// MIDI output as the player uses it: a port that sends bytes
// (MIDIInterface), and MIDIOutput, the sink that turns channel messages into
// bytes and remembers per MIDI channel what it last sent so repeats can be
// skipped. A MIDIOutput over no interface is the null output: every message
// is accepted and nothing goes anywhere.
#pragma once

#include <cstdint>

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

// A MIDI port. The send side is all the player needs; the port drivers add
// reception (a port without it never has data).
class MIDIInterface {
public:
    virtual ~MIDIInterface() = default;
    // Feeds every byte waiting at the port to the parser.
    virtual void Poll();
    virtual void SendByte(uint8_t byte) = 0;
    virtual uint8_t ReadByte() { return 0; }
    // Both send their message whole under the interrupt lock, so that a
    // message from the tick never lands between the bytes of another.
    virtual void Send3Bytes(uint8_t a, uint8_t b, uint8_t c);
    virtual void Send2Bytes(uint8_t a, uint8_t b);
    virtual bool DataAvailable() { return false; }

    // 0 working; 1 did not answer at start; 2 a byte was not taken in time.
    // While not 0 nothing is sent.
    uint8_t error = 0;
    MIDIInputParser* parser = nullptr;
    uint16_t port = 0;
};

// What was last sent on one MIDI channel; 0xFF (-1 for the bend) = nothing yet.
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

    MIDIInterface* interface;
    MIDIChannelCache channelCache[kMidiChannels];
};

// The application's MIDI port and output; both null while MIDI is off.
extern MIDIInterface* midiInterface;
extern MIDIOutput* midiOutput;
