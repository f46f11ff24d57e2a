// Interpolated runs eight frames at a time with AVX2. Within a run the
// position is kept relative to the run's first sample, so each lane's
// position fits 32 bits; one 32-bit gather fetches a value and the one after
// it. The arithmetic is that of the plain loops, lane by lane.
#include <immintrin.h>

#include "sound/mixer_routines.h"

namespace {

// Lanes hold 32-bit relative positions: the run must not carry them past
// 32 bits.
bool FitsLanes(const InterpolatedRun& run, uint32_t frames) {
    const uint64_t last = (run.position & 0xFFFF) + static_cast<uint64_t>(frames) * run.step;
    return last < (uint64_t{1} << 32) - (uint64_t{1} << 16);
}

template <bool Sixteen>
__attribute__((target("avx2"))) void VectorRun(InterpolatedRun& run, int32_t* out, uint32_t frames) {
    if (!FitsLanes(run, frames)) {
        if (Sixteen)
            MixInterpolatedRun16(run, out, frames);
        else
            MixInterpolatedRun8(run, out, frames);
        return;
    }
    const uint32_t vectorFrames = frames & ~7u;
    const uint64_t first = run.position >> 16;
    const int8_t* base = run.data + (Sixteen ? 2 * first : first);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const uint32_t step32 = static_cast<uint32_t>(run.step);
    __m256i relative = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(run.position & 0xFFFF)),
                                        _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32_t>(step32))));
    const __m256i relativeStep = _mm256_set1_epi32(static_cast<int32_t>(step32 * 8));
    __m256i left = _mm256_add_epi32(_mm256_set1_epi32(run.left), _mm256_mullo_epi32(lane, _mm256_set1_epi32(run.leftStep)));
    __m256i right =
        _mm256_add_epi32(_mm256_set1_epi32(run.right), _mm256_mullo_epi32(lane, _mm256_set1_epi32(run.rightStep)));
    const __m256i leftStep = _mm256_set1_epi32(run.leftStep * 8);
    const __m256i rightStep = _mm256_set1_epi32(run.rightStep * 8);
    const __m256i fractionMask = _mm256_set1_epi32(0xFFFF);
    for (uint32_t i = 0; i < vectorFrames; i += 8) {
        const __m256i index = _mm256_srli_epi32(relative, 16);
        const __m256i fraction = _mm256_and_si256(relative, fractionMask);
        __m256i x;
        if (Sixteen) {
            const __m256i pair = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), index, 2);
            const __m256i s = _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16);
            const __m256i s1 = _mm256_srai_epi32(pair, 16);
            const __m256i half = _mm256_srai_epi32(_mm256_sub_epi32(s1, s), 1);
            x = _mm256_add_epi32(s, _mm256_srai_epi32(_mm256_mullo_epi32(half, fraction), 15));
        } else {
            const __m256i pair = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), index, 1);
            const __m256i a = _mm256_slli_epi32(_mm256_srai_epi32(_mm256_slli_epi32(pair, 24), 24), 7);
            const __m256i b = _mm256_slli_epi32(_mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 24), 7);
            x = _mm256_add_epi32(a, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(b, a), fraction), 16));
        }
        const __m256i l = _mm256_mullo_epi32(x, left);
        const __m256i r = _mm256_mullo_epi32(x, right);
        const __m256i low = _mm256_unpacklo_epi32(l, r);
        const __m256i high = _mm256_unpackhi_epi32(l, r);
        __m256i* destination = reinterpret_cast<__m256i*>(out + 2 * i);
        const __m256i first4 = _mm256_permute2x128_si256(low, high, 0x20);
        const __m256i last4 = _mm256_permute2x128_si256(low, high, 0x31);
        _mm256_storeu_si256(destination, _mm256_add_epi32(_mm256_loadu_si256(destination), first4));
        _mm256_storeu_si256(destination + 1, _mm256_add_epi32(_mm256_loadu_si256(destination + 1), last4));
        relative = _mm256_add_epi32(relative, relativeStep);
        left = _mm256_add_epi32(left, leftStep);
        right = _mm256_add_epi32(right, rightStep);
    }
    run.position += static_cast<uint64_t>(vectorFrames) * run.step;
    run.left += run.leftStep * static_cast<int32_t>(vectorFrames);
    run.right += run.rightStep * static_cast<int32_t>(vectorFrames);
    if (frames > vectorFrames) {
        if (Sixteen)
            MixInterpolatedRun16(run, out + 2 * vectorFrames, frames - vectorFrames);
        else
            MixInterpolatedRun8(run, out + 2 * vectorFrames, frames - vectorFrames);
    }
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace

InterpolatedRunMixer VectorInterpolatedRun8() { return HasAvx2() ? VectorRun<false> : nullptr; }
InterpolatedRunMixer VectorInterpolatedRun16() { return HasAvx2() ? VectorRun<true> : nullptr; }
