// What a sample file may hold, whichever reader reads it: a length and a
// rate beyond these are the reader's error, found before anything is
// allocated for the data.
#pragma once

#include <cstdint>

// Frames per channel: two minutes at 192 kHz and more, 64 MB of 16-bit
// mono data. A file that states more (or holds more, for raw data) is
// refused with LoadNoMemory and kSampleTooLong; the program's own sample
// files, whose editor makes longer ones, are not held to it.
constexpr uint32_t kMaxSampleFileFrames = 32u << 20;
constexpr char kSampleTooLong[] = "sample longer than 33,554,432 frames";

// Rates from 1 Hz to 1 MHz; anything else (0, a NaN read as a huge whole
// number) is refused with LoadCorrupted and kSampleRateImpossible.
constexpr uint64_t kLowestSampleFileRate = 1;
constexpr uint64_t kHighestSampleFileRate = 1000000;
constexpr char kSampleRateImpossible[] = "sample rate outside 1 Hz to 1 MHz";

inline bool SampleFileRateUsable(uint64_t rate) {
    return rate >= kLowestSampleFileRate && rate <= kHighestSampleFileRate;
}
