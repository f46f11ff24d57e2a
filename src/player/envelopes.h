// A voice's progress through an instrument envelope: set up at note start,
// advanced by one tick position per tick.
#pragma once

#include <cstdint>

struct Envelope;

// The voice-side fields of one envelope.
struct EnvelopeCursor {
    uint16_t& flags;
    int32_t& position;
    int32_t& end;
    int32_t& sustain;
    int32_t& loopEnd;
};

// Starts the cursor at tick 0 when the envelope is on and has a table;
// otherwise leaves it inactive. Returns whether it is active.
bool StartEnvelope(const Envelope& envelope, EnvelopeCursor cursor);
// Switches the cursor on for an envelope that has a table, whatever its own
// switch says, keeping the cursor's position (held at the last point).
// Returns whether it is active.
bool ResumeEnvelope(const Envelope& envelope, EnvelopeCursor cursor);
// Moves on by one tick: past the sustain tick only once released, and back
// to the loop start on reaching the loop end.
void AdvanceEnvelope(const Envelope& envelope, EnvelopeCursor cursor, bool released);
