// What the monitor windows show of each voice, taken in one piece under the
// interrupt lock so that position, sample and volume belong together. The
// play position is an offset into the voice's sample, never an address.
#pragma once

#include <cstdint>

struct Sample;
struct Instrument;

struct VoiceSnapshot {
    uint8_t active = 0;      // the device voice is sounding
    uint8_t is16Bit = 0;
    int32_t volume = 0;      // device volume 0..64
    int32_t frequency = 0;   // Hz
    int32_t panning = 0;     // -64..64, -128 for surround
    const Instrument* instrument = nullptr;  // the player's voice record
    const Sample* sample = nullptr;
    uint8_t playerVolume = 0;
    // Bytes from the start of the sample's data; -1 when the device tells
    // no position or the sample has no data.
    int64_t offset = -1;
};

// Fills one snapshot per voice 0..count-1 (count at most 32).
void TakeVoiceSnapshots(VoiceSnapshot* out, int count);
