#include "render/mix_conversion.h"

#include <algorithm>
#include <cmath>

void ConvertSumsToIntegers(const int32_t* sums, int32_t* out, size_t values, int fullScaleShift, int bits) {
    // A sum of 1 << fullScaleShift is 1 << (bits - 1) at this width.
    const int shift = fullScaleShift + 1 - bits;
    const int64_t highest = (int64_t{1} << (bits - 1)) - 1;
    const int64_t lowest = -(int64_t{1} << (bits - 1));
    const int up = 32 - bits;
    for (size_t i = 0; i < values; ++i) {
        const int64_t value = shift >= 0 ? (sums[i] >> shift) : (static_cast<int64_t>(sums[i]) << -shift);
        out[i] = static_cast<int32_t>(static_cast<uint32_t>(std::clamp(value, lowest, highest)) << up);
    }
}

void ConvertSumsToFloats(const int32_t* sums, float* out, size_t values, int fullScaleShift) {
    const double scale = std::ldexp(1.0, -fullScaleShift);
    for (size_t i = 0; i < values; ++i) out[i] = static_cast<float>(sums[i] * scale);
}
