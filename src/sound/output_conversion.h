// The mixer's sums turned into its output samples: each sum shifted right
// and clipped to the output's width, unsigned 8-bit (128 is silence) or
// signed 16-bit little-endian. The sums read are left at 0, so the
// accumulation buffer is all zeros again after each request without a
// separate clearing pass.
//
// Sixteen or thirty-two values at a time with AVX2 where the processor has
// it, eight or sixteen with SSE2 otherwise: saturating packs are exactly the
// clipping, so every path gives the same bytes.
#pragma once

#include <cstdint>

// shift: 1 to 31.
void ConvertSumsTo8Bit(int32_t* sums, uint8_t* out, uint32_t values, int shift);
// shift: -31 to 31; a negative one shifts left (the plain loop's way).
void ConvertSumsTo16Bit(int32_t* sums, uint8_t* out, uint32_t values, int shift);

// Whether the AVX2 loops are used (where the processor has AVX2). Switching
// them off leaves the SSE2 and plain loops, which give the same bytes: the
// tests compare them.
bool OutputConversionVectorAvailable();
void UseOutputConversionVector(bool on);
