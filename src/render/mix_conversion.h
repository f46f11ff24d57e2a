// The mixer's sums (MixVoicesInto) turned into output frames: integers of
// 8, 16 or 24 bits at the top of 32 (what the sound file service writes)
// or floats. Each width shows the sums cut to its own step: an 8- or
// 16-bit value is exactly what the mixer's own output of that width holds,
// and a 24-bit value shifted right by 8 is the 16-bit one. Float keeps
// everything, unclipped.
#pragma once

#include <cstddef>
#include <cstdint>

// fullScaleShift: MixerFullScaleShift() of the mixing.
void ConvertSumsToIntegers(const int32_t* sums, int32_t* out, size_t values, int fullScaleShift, int bits);
void ConvertSumsToFloats(const int32_t* sums, float* out, size_t values, int fullScaleShift);
