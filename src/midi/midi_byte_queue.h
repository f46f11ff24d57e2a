// A bounded queue of MIDI bytes between interrupt code and the foreground:
// the UltraSound's receive interrupt leaves what arrives in one for the main
// loop, and every port keeps in one what is sent until its transmitter takes
// it. It never allocates and never waits: bytes that do not fit are refused
// whole, and the caller counts them. Both sides hold the interrupt lock
// while they use it.
#pragma once

#include <cstdint>

constexpr int32_t kMidiQueueBytes = 4096;

struct MidiByteQueue {
    uint8_t bytes[kMidiQueueBytes] = {};
    int32_t first = 0;  // index of the oldest byte
    int32_t count = 0;
};

// Appends all `count` bytes, or nothing when they do not fit.
bool MidiQueuePut(MidiByteQueue& queue, const uint8_t* bytes, int32_t count);
// The oldest byte; the queue must not be empty.
uint8_t MidiQueueFront(const MidiByteQueue& queue);
void MidiQueuePop(MidiByteQueue& queue);
// Moves up to `capacity` of the oldest bytes to `out`; returns how many.
int32_t MidiQueueTake(MidiByteQueue& queue, uint8_t* out, int32_t capacity);
