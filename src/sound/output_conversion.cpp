/*
 * Turns the mixer's 32-bit sums into output bytes in up to three passes over one buffer: an AVX2
 * pass over whole blocks, an SSE2 pass over the whole blocks left after it, and a plain loop over
 * the rest. Each vector pass returns how many values it consumed, and the next pass starts there.
 * Whether AVX2 is used depends on a single flag, set at startup from a cached processor check and
 * changed later only through UseOutputConversionVector. Built without SSE2, only the plain loops
 * exist.
 */
#include "sound/output_conversion.h"

#include <algorithm>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

#if defined(__SSE2__)

// Checked once and kept in a function-local static, so the flag's initialiser below and every
// later caller share one processor query.
bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();  // may run from a static initialiser
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// Read on each conversion call; it is on by default wherever the processor has AVX2.
bool avx2InUse = HasAvx2();

// packs and packus work within each 128-bit half; these put the halves'
// pieces back in order.
__attribute__((target("avx2"))) uint32_t Avx2To16Bit(int32_t* sums, uint8_t* out, uint32_t values, int shift) {
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m256i zero = _mm256_setzero_si256();
    // Each block is 16 values: two 8-value loads packed into one 32-byte store. Values past the
    // last whole block are left to the caller, which learns how many were done from the returned
    // count.
    const uint32_t blocks = values / 16;
    auto* in = reinterpret_cast<__m256i*>(sums);
    auto* to = reinterpret_cast<__m256i*>(out);
    for (uint32_t block = 0; block < blocks; ++block, in += 2, ++to) {
        const __m256i a = _mm256_sra_epi32(_mm256_loadu_si256(in), count);
        const __m256i b = _mm256_sra_epi32(_mm256_loadu_si256(in + 1), count);
        // packs gives the halves [a0-3 b0-3 | a4-7 b4-7]; 0xD8 picks the 64-bit pieces in the
        // order 0, 2, 1, 3, giving a0-7 and then b0-7.
        _mm256_storeu_si256(to, _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8));
        _mm256_storeu_si256(in, zero);
        _mm256_storeu_si256(in + 1, zero);
    }
    return blocks * 16;
}

__attribute__((target("avx2"))) uint32_t Avx2To8Bit(int32_t* sums, uint8_t* out, uint32_t values, int shift) {
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m256i offset = _mm256_set1_epi16(128);
    const __m256i zero = _mm256_setzero_si256();
    // After packus, lane 0's 4-byte groups hold in0 0-3, in1 0-3, in2 0-3 and in3 0-3, and lane
    // 1's groups hold the 4-7 parts, so taking groups 0, 4, 1, 5, 2, 6, 3, 7 restores the input
    // order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const uint32_t blocks = values / 32;
    auto* in = reinterpret_cast<__m256i*>(sums);
    auto* to = reinterpret_cast<__m256i*>(out);
    for (uint32_t block = 0; block < blocks; ++block, in += 4, ++to) {
        const __m256i low = _mm256_packs_epi32(_mm256_sra_epi32(_mm256_loadu_si256(in), count),
                                               _mm256_sra_epi32(_mm256_loadu_si256(in + 1), count));
        const __m256i high = _mm256_packs_epi32(_mm256_sra_epi32(_mm256_loadu_si256(in + 2), count),
                                                _mm256_sra_epi32(_mm256_loadu_si256(in + 3), count));
        const __m256i bytes = _mm256_packus_epi16(_mm256_adds_epi16(low, offset), _mm256_adds_epi16(high, offset));
        _mm256_storeu_si256(to, _mm256_permutevar8x32_epi32(bytes, order));
        for (int k = 0; k < 4; ++k) _mm256_storeu_si256(in + k, zero);
    }
    return blocks * 32;
}

// Saturating to 16 bits first keeps every value that clips to 0 or 255
// clipping the same way.
uint32_t Sse2To8Bit(int32_t* sums, uint8_t* out, uint32_t values, int shift) {
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m128i offset = _mm_set1_epi16(128);
    const __m128i zero = _mm_setzero_si128();
    uint32_t i = 0;
    // 128-bit packs cross no lane, so the 16 bytes come out in input order; the returned count is
    // a multiple of 16.
    for (; i + 16 <= values; i += 16) {
        __m128i* in = reinterpret_cast<__m128i*>(sums + i);
        const __m128i low = _mm_packs_epi32(_mm_sra_epi32(_mm_loadu_si128(in), count),
                                            _mm_sra_epi32(_mm_loadu_si128(in + 1), count));
        const __m128i high = _mm_packs_epi32(_mm_sra_epi32(_mm_loadu_si128(in + 2), count),
                                             _mm_sra_epi32(_mm_loadu_si128(in + 3), count));
        const __m128i bytes = _mm_packus_epi16(_mm_adds_epi16(low, offset), _mm_adds_epi16(high, offset));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        for (int k = 0; k < 4; ++k) _mm_storeu_si128(in + k, zero);
    }
    return i;
}

// x86 stores the words little-endian, as the output wants them.
uint32_t Sse2To16Bit(int32_t* sums, uint8_t* out, uint32_t values, int shift) {
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m128i zero = _mm_setzero_si128();
    uint32_t i = 0;
    for (; i + 8 <= values; i += 8) {
        __m128i* in = reinterpret_cast<__m128i*>(sums + i);
        const __m128i words = _mm_packs_epi32(_mm_sra_epi32(_mm_loadu_si128(in), count),
                                              _mm_sra_epi32(_mm_loadu_si128(in + 1), count));
        // Each value takes two bytes, so the output is written at byte 2 i.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), words);
        _mm_storeu_si128(in, zero);
        _mm_storeu_si128(in + 1, zero);
    }
    return i;
}

#endif

}  // namespace

void ConvertSumsTo8Bit(int32_t* sums, uint8_t* out, uint32_t values, int shift) {
    uint32_t i = 0;
#if defined(__SSE2__)
    // With 50 values, AVX2 converts 32, SSE2 converts 16 of the remaining 18, and the plain loop
    // converts the last 2; without AVX2, SSE2 takes 48.
    if (avx2InUse) i = Avx2To8Bit(sums, out, values, shift);
    i += Sse2To8Bit(sums + i, out + i, values - i, shift);
#endif
    for (; i < values; ++i) {
        // (v + 128 << shift) >> shift, without overflowing at shift 24.
        const int32_t value = (sums[i] >> shift) + 128;
        out[i] = static_cast<uint8_t>(std::clamp(value, 0, 255));
        sums[i] = 0;
    }
}

void ConvertSumsTo16Bit(int32_t* sums, uint8_t* out, uint32_t values, int shift) {
    uint32_t i = 0;
#if defined(__SSE2__)
    // sra only shifts right, so a negative shift leaves every value to the plain loop.
    if (shift >= 0) {
        if (avx2InUse) i = Avx2To16Bit(sums, out, values, shift);
        i += Sse2To16Bit(sums + i, out + 2 * i, values - i, shift);
    }
#endif
    for (; i < values; ++i) {
        // Left shifts are done in 64 bits and then clamped: shift -2 turns 10000 into 40000, which
        // is clipped to 32767 and stored as 0xFF, 0x7F.
        const int64_t value = shift >= 0 ? (sums[i] >> shift) : (static_cast<int64_t>(sums[i]) << -shift);
        const int16_t clipped = static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
        out[2 * i] = static_cast<uint8_t>(clipped & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>((clipped >> 8) & 0xFF);
        sums[i] = 0;
    }
}

bool OutputConversionVectorAvailable() {
#if defined(__SSE2__)
    return HasAvx2();
#else
    return false;
#endif
}

void UseOutputConversionVector(bool on) {
#if defined(__SSE2__)
    // Asking for AVX2 on a processor without it leaves the flag off, so the AVX2 loops never run
    // there.
    avx2InUse = on && HasAvx2();
#else
    (void)on;
#endif
}
