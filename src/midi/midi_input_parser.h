// Turns the bytes received from a MIDI port into channel messages for a
// sink. Running status is kept across messages; real-time bytes
// (0xF8..0xFF, such as the active sensing keyboards send every 300 ms) may
// arrive anywhere, even between the data bytes of a message, and are
// ignored without touching the message in progress. System common and
// exclusive bytes (0xF0..0xF7) end running status: their data, a whole
// SysEx body included, is dropped until the next channel status byte.
#pragma once

#include <cstdint>

class MIDIEventSink;

class MIDIInputParser {
public:
    explicit MIDIInputParser(MIDIEventSink* sink) : sink(sink) {}
    void Feed(uint8_t byte);

    MIDIEventSink* sink;
    int32_t expectedCount = 1;  // data bytes that complete a message of the current kind
    int32_t count = 0;          // data bytes received for the current message
    uint8_t kind = 0;           // high nibble of the last status byte; 0 before any
    uint8_t channel = 0;
    uint8_t data[16] = {};

private:
    void Dispatch();
};
