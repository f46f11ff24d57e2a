#include "render/mix_conversion.h"

#include <algorithm>
#include <cmath>

namespace {

// The loops are written in 32-bit lanes without branches so that the
// compiler turns them into vector code: the shift's direction is chosen
// once per call, not per value.

// Sums shifted right by `shift` and clipped.
void ShiftDown(const int32_t* sums, int32_t* out, size_t values, int shift, int32_t lowest, int32_t highest,
               int up) {
    for (size_t i = 0; i < values; ++i) {
        const int32_t value = std::clamp(sums[i] >> shift, lowest, highest);
        out[i] = static_cast<int32_t>(static_cast<uint32_t>(value) << up);
    }
}

// Sums shifted left by `shift` and clipped, without leaving 32 bits: a sum
// above highest >> shift clips to highest (whose low bits the shift would
// not give), one below lowest >> shift (lowest is a multiple of 1 << shift)
// to lowest.
void ShiftUp(const int32_t* sums, int32_t* out, size_t values, int shift, int32_t lowest, int32_t highest, int up) {
    const int32_t top = highest >> shift;
    const int32_t bottom = lowest >> shift;
    for (size_t i = 0; i < values; ++i) {
        const int32_t kept = static_cast<int32_t>(static_cast<uint32_t>(std::max(sums[i], bottom)) << shift);
        const int32_t value = sums[i] > top ? highest : kept;
        out[i] = static_cast<int32_t>(static_cast<uint32_t>(value) << up);
    }
}

}  // namespace

void ConvertSumsToIntegers(const int32_t* sums, int32_t* out, size_t values, int fullScaleShift, int bits) {
    // A sum of 1 << fullScaleShift is 1 << (bits - 1) at this width.
    const int shift = fullScaleShift + 1 - bits;
    const int32_t highest = static_cast<int32_t>((int64_t{1} << (bits - 1)) - 1);
    const int32_t lowest = static_cast<int32_t>(-(int64_t{1} << (bits - 1)));
    const int up = 32 - bits;
    if (shift >= 0)
        ShiftDown(sums, out, values, std::min(shift, 31), lowest, highest, up);
    else
        ShiftUp(sums, out, values, std::min(-shift, bits - 1), lowest, highest, up);
}

void ConvertSumsToFloats(const int32_t* sums, float* out, size_t values, int fullScaleShift) {
    // The scale is a power of two: rounding the sum to a float and then
    // scaling it gives exactly the rounded scaled sum, in single precision.
    const float scale = std::ldexp(1.0f, -fullScaleShift);
    for (size_t i = 0; i < values; ++i) out[i] = static_cast<float>(sums[i]) * scale;
}
