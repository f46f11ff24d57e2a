// Interpolated runs eight frames at a time with AVX2. The arithmetic is that
// of the plain loops, lane by lane, so both give the same values.
//
// Each block of eight frames fetches its sample values in one of three
// ways. Below a step of 2.0 the eight frames and the values after them lie
// within 16 consecutive values of the block's first one: one or two plain
// loads and a shuffle fetch them, much cheaper than a gather. For 8-bit
// data below 4.0 each half of the block (four frames) has such a window of
// its own. Higher steps gather a value and its neighbour with one 32-bit
// gather per frame. Either way loads may reach up to 32 bytes past the last
// value the plain loop would read; the loop tail lies there.
//
// The products are formed directly in the output's left/right interleaving:
// each interpolated value is duplicated into a left and a right lane and
// multiplied by a vector of alternating left and right multipliers.
#include <immintrin.h>

#include <cstdint>

#include "sound/mixer_routines.h"

namespace {

// Steps below this keep a block of eight frames and their following values
// within 16 values (7 steps plus a fraction stay below 15 values).
constexpr uint64_t kWindowStepLimit = 2 << 16;
// 16-bit data at steps up to 1.0 keeps eight frames and the values after
// them within two 8-value windows a value apart (see WideWindowBlocks16).
constexpr uint64_t kWideStepLimit16 = (1 << 16) + 1;

// Gather lanes hold 32-bit positions relative to the run's first value: the
// run must not carry them past 32 bits.
bool FitsLanes(const InterpolatedRun& run, uint32_t frames) {
    const uint64_t last = (run.position & 0xFFFF) + static_cast<uint64_t>(frames) * run.step;
    return last < (uint64_t{1} << 32) - (uint64_t{1} << 16);
}

template <bool Sixteen>
void PlainRun(InterpolatedRun& run, int32_t* out, uint32_t frames) {
    if (Sixteen)
        MixInterpolatedRun16(run, out, frames);
    else
        MixInterpolatedRun8(run, out, frames);
}

// Left and right multipliers of eight frames, interleaved as the output is.
// Packed: each lane holds the multiplier as a 16-bit value in its low half
// and 0 in its high half, for a 16-bit multiply-add (the multipliers of the
// whole run and the interpolated values must then fit 16 bits).
template <bool Packed>
struct Multipliers {
    __m256i low;   // frames 0..3: left, right, left, right, ...
    __m256i high;  // frames 4..7
    __m256i step;  // per block of eight frames

    __attribute__((target("avx2"))) explicit Multipliers(const InterpolatedRun& run) {
        const __m256i pairIndex = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
        const __m256i start = _mm256_setr_epi32(run.left, run.right, run.left, run.right, run.left, run.right,
                                                run.left, run.right);
        const __m256i perFrame = _mm256_setr_epi32(run.leftStep, run.rightStep, run.leftStep, run.rightStep,
                                                   run.leftStep, run.rightStep, run.leftStep, run.rightStep);
        low = _mm256_add_epi32(start, _mm256_mullo_epi32(pairIndex, perFrame));
        high = _mm256_add_epi32(low, _mm256_slli_epi32(perFrame, 2));
        step = _mm256_slli_epi32(perFrame, 3);
        if (Packed) {
            const __m256i lowHalves = _mm256_set1_epi32(0xFFFF);
            low = _mm256_and_si256(low, lowHalves);
            high = _mm256_and_si256(high, lowHalves);
            step = _mm256_and_si256(step, lowHalves);
        }
    }
};

// Whether every multiplier of the run and every product fits the packed
// form. Interpolated 8-bit values (128 x s) always fit 16 bits; 16-bit ones
// can reach -32769.
bool MultipliersFit16(const InterpolatedRun& run, uint32_t frames) {
    auto fits = [](int64_t value) { return value >= INT16_MIN && value <= INT16_MAX; };
    const int64_t last = frames == 0 ? 0 : int64_t{frames} - 1;
    return fits(run.left) && fits(run.right) && fits(run.left + last * run.leftStep) &&
           fits(run.right + last * run.rightStep);
}

// Adds x_k x multiplier to the left and right values of eight frames.
// Runs at a steady volume (the common case) skip moving the multipliers.
template <bool Ramps, bool Packed>
__attribute__((target("avx2"))) inline void Accumulate(int32_t* out, __m256i x, Multipliers<Packed>& m) {
    const __m256i xLow = _mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
    const __m256i xHigh = _mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
    // Packed: the high halves of the multipliers are 0, so the multiply-add
    // gives the low halves' product, x_k x multiplier exactly.
    const __m256i productLow = Packed ? _mm256_madd_epi16(xLow, m.low) : _mm256_mullo_epi32(xLow, m.low);
    const __m256i productHigh = Packed ? _mm256_madd_epi16(xHigh, m.high) : _mm256_mullo_epi32(xHigh, m.high);
    __m256i* destination = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(destination, _mm256_add_epi32(_mm256_loadu_si256(destination), productLow));
    _mm256_storeu_si256(destination + 1, _mm256_add_epi32(_mm256_loadu_si256(destination + 1), productHigh));
    if (Ramps) {
        // 16-bit adds keep the packed high halves at 0.
        m.low = Packed ? _mm256_add_epi16(m.low, m.step) : _mm256_add_epi32(m.low, m.step);
        m.high = Packed ? _mm256_add_epi16(m.high, m.step) : _mm256_add_epi32(m.high, m.step);
    }
}

// pair: each lane holds a value in its low half (the low byte for 8-bit
// data) and the following value above it.
template <bool Sixteen>
__attribute__((target("avx2"))) inline __m256i Interpolate(__m256i pair, __m256i fraction) {
    if (Sixteen) {
        const __m256i s = _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16);
        const __m256i s1 = _mm256_srai_epi32(pair, 16);
        const __m256i half = _mm256_srai_epi32(_mm256_sub_epi32(s1, s), 1);
        return _mm256_add_epi32(s, _mm256_srai_epi32(_mm256_mullo_epi32(half, fraction), 15));
    }
    const __m256i a = _mm256_slli_epi32(_mm256_srai_epi32(_mm256_slli_epi32(pair, 24), 24), 7);
    const __m256i b = _mm256_slli_epi32(_mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 24), 7);
    return _mm256_add_epi32(a, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(b, a), fraction), 16));
}

// Interpolated 8-bit values (128 x s) of eight frames from the window of
// 16 values each 128-bit half of `bytes` holds; relative holds each frame's
// position in its half's window (16.16, below 15 values), fraction its low
// half. Bytes local and local+1 of the window go to bytes 1 and 3 of the
// lane (0x80 clears bytes 0 and 2), ready for the shifts that give 128 x s
// and 128 x s1: local is byte 2 of the lane's relative position, copied
// there by a shuffle.
__attribute__((target("avx2"))) inline __m256i Interpolate8InWindow(__m256i bytes, __m256i relative,
                                                                    __m256i fraction) {
    const __m256i localBytes = _mm256_setr_epi32(0x02800280, 0x06800680, 0x0A800A80, 0x0E800E80, 0x02800280,
                                                 0x06800680, 0x0A800A80, 0x0E800E80);
    const __m256i control =
        _mm256_add_epi32(_mm256_shuffle_epi8(relative, localBytes), _mm256_set1_epi32(0x01800080));
    const __m256i pair = _mm256_shuffle_epi8(bytes, control);
    const __m256i a = _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 17);
    const __m256i b = _mm256_srai_epi32(pair, 17);
    return _mm256_add_epi32(a, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(b, a), fraction), 16));
}

// Steps below 2.0: the block's values come from a window of 16 values
// starting at the block's lowest position: its first frame's, or its last
// one's for a run going back (a ping-pong loop's return), whose frames then
// lie at decreasing offsets in the window.
template <bool Sixteen, bool Ramps, bool Packed>
__attribute__((target("avx2"))) void WindowBlocks(InterpolatedRun& run, int32_t* out, uint32_t blocks) {
    const int8_t* const data = run.data;
    const bool back = (run.step >> 63) != 0;
    const uint32_t step = static_cast<uint32_t>(back ? uint64_t{0} - run.step : run.step);
    const __m256i laneOrder = back ? _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0) : _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i laneOffsets = _mm256_mullo_epi32(laneOrder, _mm256_set1_epi32(static_cast<int32_t>(step)));
    const uint64_t windowBack = back ? 7 * uint64_t{step} : 0;
    const __m256i fractionMask = _mm256_set1_epi32(0xFFFF);
    Multipliers<Packed> m(run);
    uint64_t lowest = run.position - windowBack;
    for (uint32_t block = 0; block < blocks; ++block, out += 16, lowest += 8 * run.step) {
        const uint64_t position = lowest;
        const __m256i relative =
            _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(position & 0xFFFF)), laneOffsets);
        const __m256i local = _mm256_srli_epi32(relative, 16);  // 0..14
        const __m256i fraction = _mm256_and_si256(relative, fractionMask);
        __m256i x;
        if (Sixteen) {
            // Dword j of `even` holds values 2j and 2j+1, of `odd` 2j+1 and
            // 2j+2: a value and its neighbour are dword local/2 of one.
            const int8_t* window = data + 2 * (position >> 16);
            const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window));
            const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 2));
            const __m256i dword = _mm256_srli_epi32(local, 1);
            const __m256 pick = _mm256_castsi256_ps(_mm256_slli_epi32(local, 31));
            const __m256i pair = _mm256_castps_si256(
                _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(even, dword)),
                                 _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(odd, dword)), pick));
            x = Interpolate<true>(pair, fraction);
        } else {
            // Bytes local and local+1 of the window go to bytes 1 and 3 of
            // the lane (0x80 clears bytes 0 and 2), ready for the shifts
            // that give 128 x s and 128 x s1.
            const int8_t* window = data + (position >> 16);
            const __m256i bytes =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window)));
            x = Interpolate8InWindow(bytes, relative, fraction);
        }
        Accumulate<Ramps, Packed>(out, x, m);
    }
}

// 8-bit data at steps from 2.0 to 4.0, forward: each half of the block (four
// frames) takes its values from a window of 16 values of its own, starting
// at its first frame's, instead of a gather (three steps and a fraction
// stay below 13 values).
constexpr uint64_t kHalfWindowStepLimit = 4 << 16;

template <bool Ramps, bool Packed>
__attribute__((target("avx2"))) void HalfWindowBlocks8(InterpolatedRun& run, int32_t* out, uint32_t blocks) {
    const int8_t* const data = run.data;
    const uint64_t step = run.step;
    const uint32_t step32 = static_cast<uint32_t>(step);
    const __m256i laneOffsets =
        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3), _mm256_set1_epi32(static_cast<int32_t>(step32)));
    const __m256i fractionMask = _mm256_set1_epi32(0xFFFF);
    Multipliers<Packed> m(run);
    uint64_t position = run.position;
    for (uint32_t block = 0; block < blocks; ++block, out += 16, position += 8 * step) {
        const uint64_t middle = position + 4 * step;
        const __m256i starts = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_set1_epi32(static_cast<int32_t>(position & 0xFFFF))),
            _mm_set1_epi32(static_cast<int32_t>(middle & 0xFFFF)), 1);
        const __m256i relative = _mm256_add_epi32(starts, laneOffsets);
        const __m256i fraction = _mm256_and_si256(relative, fractionMask);
        const __m256i bytes = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + (position >> 16)))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + (middle >> 16))), 1);
        Accumulate<Ramps, Packed>(out, Interpolate8InWindow(bytes, relative, fraction), m);
    }
}

// Any step the lanes hold: one gather per block fetches each frame's value
// and its neighbour.
template <bool Sixteen, bool Ramps, bool Packed>
__attribute__((target("avx2"))) void GatherBlocks(InterpolatedRun& run, int32_t* out, uint32_t blocks) {
    const uint64_t first = run.position >> 16;
    const int8_t* base = run.data + (Sixteen ? 2 * first : first);
    const uint32_t step32 = static_cast<uint32_t>(run.step);
    __m256i relative =
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(run.position & 0xFFFF)),
                         _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                            _mm256_set1_epi32(static_cast<int32_t>(step32))));
    const __m256i relativeStep = _mm256_set1_epi32(static_cast<int32_t>(step32 * 8));
    const __m256i fractionMask = _mm256_set1_epi32(0xFFFF);
    Multipliers<Packed> m(run);
    for (uint32_t block = 0; block < blocks; ++block, out += 16) {
        const __m256i index = _mm256_srli_epi32(relative, 16);
        const __m256i fraction = _mm256_and_si256(relative, fractionMask);
        const __m256i pair = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), index, Sixteen ? 2 : 1);
        Accumulate<Ramps, Packed>(out, Interpolate<Sixteen>(pair, fraction), m);
        relative = _mm256_add_epi32(relative, relativeStep);
    }
}

// Sixteen bytes from each address, the first in the low half.
__attribute__((target("avx2"))) inline __m256i TwoWindows(const int8_t* low, const int8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Multipliers of frames k .. k + 3 (left, right, left, right, ...) in the
// halves the wide blocks' multiply-add takes them: frames k and k + 2 in
// the low halves of their lanes, k + 1 and k + 3 in the high halves.
__attribute__((target("avx2"))) inline __m256i SpreadMultipliers(__m256i multipliers) {
    return _mm256_blend_epi32(_mm256_and_si256(multipliers, _mm256_set1_epi32(0xFFFF)),
                              _mm256_slli_epi32(multipliers, 16), 0xCC);
}

// Multipliers of frames k .. k + 3 (left, right, left, right, ...) with
// each lane's multiplier in both of its halves, for a multiply-add with a
// lane holding two parts of a value.
__attribute__((target("avx2"))) inline __m256i DoubleMultipliers(__m256i multipliers) {
    return _mm256_or_si256(_mm256_and_si256(multipliers, _mm256_set1_epi32(0xFFFF)),
                           _mm256_slli_epi32(multipliers, 16));
}

// The multipliers of a block of sixteen frames, four frames a vector, and
// their step per block: doubled (DoubleMultipliers) or spread
// (SpreadMultipliers).
// At a steady volume only frames[0] and no step.
template <bool Doubled, bool Ramps>
struct WideMultipliers {
    __m256i frames[4];
    __m256i step;

    __attribute__((target("avx2"))) static __m256i Shape(__m256i x) {
        return Doubled ? DoubleMultipliers(x) : SpreadMultipliers(x);
    }

    __attribute__((target("avx2"))) explicit WideMultipliers(const InterpolatedRun& run) {
        const __m256i start = _mm256_setr_epi32(run.left, run.right, run.left, run.right, run.left, run.right,
                                                run.left, run.right);
        if (!Ramps) {
            frames[0] = frames[1] = frames[2] = frames[3] = step = Shape(start);
            return;
        }
        const __m256i perFrame = _mm256_setr_epi32(run.leftStep, run.rightStep, run.leftStep, run.rightStep,
                                                   run.leftStep, run.rightStep, run.leftStep, run.rightStep);
        const __m256i first =
            _mm256_add_epi32(start, _mm256_mullo_epi32(_mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3), perFrame));
        for (int v = 0; v < 4; ++v)
            frames[v] = Shape(_mm256_add_epi32(first, _mm256_mullo_epi32(perFrame, _mm256_set1_epi32(4 * v))));
        step = Shape(_mm256_slli_epi32(perFrame, 4));
    }
};

// Where the sixteen frames of a wide block find their values. Each half
// of the block (eight frames) reads windows at its lowest position: its
// first frame's going forward, its last one's going back (a ping-pong
// loop's return), firstBase and secondBase steps from the block's first
// frame. A frame j steps beyond that position (j = 0..7; going back, the
// frames of a half lie at j = 7..0) lies j x step = C_j + R_j (whole and
// fraction parts) beyond it, so its offset in the window is C_j, or
// C_j + 1 when the fraction there plus R_j passes 1: exactly when the
// frame's own fraction ends up below R_j.
//
// With Quarters, each four frames (a quarter block) read a window of their
// own in the same way: j = 0..3, bases 0, 4, 8 and 12 (going back 3, 7, 11
// and 15) steps from the block's first frame.
template <bool Back, bool Quarters = false>
struct WideOffsets {
    static constexpr int kGroup = Quarters ? 4 : 8;
    __m256i fraction;      // of frames 0..15, biased by -32768 (signed compares and products)
    __m256i fractionStep;  // per block
    __m256i carryBelow;    // R_j, biased
    __m256i whole;         // C_j
    // The lowest frame of each group of the block.
    static constexpr uint64_t Base(int group) { return uint64_t(group * kGroup + (Back ? kGroup - 1 : 0)); }
    uint64_t firstBase = Base(0);
    uint64_t secondBase = Base(1);

    __attribute__((target("avx2"))) explicit WideOffsets(const InterpolatedRun& run) {
        const __m256i bias = _mm256_set1_epi16(INT16_MIN);
        // Fractions move by the step's low half, going back too (sums
        // modulo 65536 of the two's complement step).
        const __m256i stepLow = _mm256_set1_epi16(static_cast<int16_t>(run.step & 0xFFFF));
        const __m256i frameIndex = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        fraction = _mm256_xor_si256(_mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(run.position & 0xFFFF)),
                                                     _mm256_mullo_epi16(frameIndex, stepLow)),
                                    bias);
        fractionStep = _mm256_set1_epi16(static_cast<int16_t>((16 * run.step) & 0xFFFF));
        const uint64_t size = Back ? uint64_t{0} - run.step : run.step;
        const __m256i sizeLow = _mm256_set1_epi16(static_cast<int16_t>(size & 0xFFFF));
        const __m256i j = Quarters ? (Back ? _mm256_setr_epi16(3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0)
                                           : _mm256_setr_epi16(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3))
                     : Back ? _mm256_setr_epi16(7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0)
                            : _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
        carryBelow = _mm256_xor_si256(_mm256_mullo_epi16(j, sizeLow), bias);
        whole = _mm256_add_epi16(_mm256_mullo_epi16(j, _mm256_set1_epi16(static_cast<int16_t>(size >> 16))),
                                 _mm256_mulhi_epu16(j, sizeLow));
    }
};

// 8-bit data below a step of 2.0, sixteen frames a block with the
// interpolation in 16-bit lanes (one frame a lane). Each half of the block
// (eight frames) takes its values from a window of 16 values at its lowest
// position (WideOffsets): seven steps and a fraction stay below 15 values.
//
// The plain loop's value is a + ((b - a) x f >> 16), a = 128 x s and
// b = 128 x s1. With d = b - a (even, within 16 bits) and the fraction
// biased to g = f - 32768 (a signed 16-bit value), d x f = d x g + 65536 x
// d / 2, so the shifted product is mulhi(d, g) + d / 2 exactly, and the
// value is 64 x (s + s1) + mulhi(d, g): every term fits 16 bits.
//
// The products: the pair of frames 2i, 2i + 1 is 32-bit lane i of the
// values; that lane, copied to four output lanes, multiply-added with
// (left, 0), (right, 0), (0, left), (0, right) gives both frames' left and
// right products in the output's order.
template <bool Ramps, bool Back>
__attribute__((target("avx2"))) void WideWindowBlocks8(InterpolatedRun& run, int32_t* out, uint32_t blocks) {
    const int8_t* const data = run.data;
    const uint64_t step = run.step;
    WideOffsets<Back> offsets(run);
    __m256i fraction = offsets.fraction;
    // Shuffle control: byte C_j to the lane's low byte, C_j + 1 to its high
    // byte; a carry adds 1 to both.
    const __m256i control =
        _mm256_add_epi16(_mm256_mullo_epi16(offsets.whole, _mm256_set1_epi16(0x0101)), _mm256_set1_epi16(0x0100));
    // Weights of the byte multiply-adds (s in the low byte, s1 above it).
    const __m256i firstWeights = _mm256_set1_epi16(0x0080);   // 128 x s
    const __m256i secondWeights = _mm256_set1_epi16(0x8000);  // 128 x s1
    const __m256i sumWeights = _mm256_set1_epi16(0x4040);     // 64 x (s + s1)
    WideMultipliers<false, Ramps> m(run);
    uint64_t position = run.position;
    for (uint32_t block = 0; block < blocks; ++block, out += 32, position += 16 * step) {
        const __m256i select = _mm256_sub_epi8(control, _mm256_cmpgt_epi16(offsets.carryBelow, fraction));
        const __m256i bytes = TwoWindows(data + ((position + offsets.firstBase * step) >> 16),
                                         data + ((position + offsets.secondBase * step) >> 16));
        // The weights are the unsigned operand, the values the signed one.
        const __m256i pairs = _mm256_shuffle_epi8(bytes, select);
        const __m256i difference = _mm256_sub_epi16(_mm256_maddubs_epi16(secondWeights, pairs),
                                                    _mm256_maddubs_epi16(firstWeights, pairs));
        const __m256i middle = _mm256_maddubs_epi16(sumWeights, pairs);
        const __m256i x = _mm256_add_epi16(middle, _mm256_mulhi_epi16(difference, fraction));
        fraction = _mm256_add_epi16(fraction, offsets.fractionStep);
        __m256i* destination = reinterpret_cast<__m256i*>(out);
        for (int v = 0; v < 4; ++v) {
            const __m256i pair = _mm256_permutevar8x32_epi32(
                x, _mm256_setr_epi32(2 * v, 2 * v, 2 * v, 2 * v, 2 * v + 1, 2 * v + 1, 2 * v + 1, 2 * v + 1));
            const __m256i products = _mm256_madd_epi16(pair, m.frames[Ramps ? v : 0]);
            _mm256_storeu_si256(destination + v, _mm256_add_epi32(_mm256_loadu_si256(destination + v), products));
            if (Ramps) m.frames[v] = _mm256_add_epi16(m.frames[v], m.step);
        }
    }
}

// 16-bit data at steps up to 1.0, sixteen frames a block in 16-bit lanes.
// Each half of the block (eight frames) takes its values from windows of 8
// values at its lowest position (WideOffsets): the values from one, the
// values after them from one a value further on (seven steps and a
// fraction stay below 8 values).
//
// The plain loop's value is s + (h x f >> 15), h = (s1 - s) >> 1 (within
// 16 bits), f the fraction (0..65535). With h x f = 65536 x H + l (H the
// signed high half, l the low half), that is s + 2H + (l >> 15). It can
// reach -32769, one beyond 16 bits, so it is kept in two parts,
// y = s + H and z = H + (l >> 15), each within 16 bits: H lies between 0
// and h, and s + h between s and s1. A lane holding y and z, multiply-added
// with the multiplier in both halves, gives value x multiplier exactly.
//
// Quarters: steps from 1.0 to 2.0. Each quarter block (four frames) reads
// one window of 8 values at its lowest position, which holds its values
// and the values after them (three steps and a fraction stay below 7
// values). The first and third quarters' windows go in one register, the
// second and fourth's in another; each shuffle fills its quarters' lanes
// and clears the others (a control byte with its top bit set), and an or
// joins them.
template <bool Ramps, bool Back, bool Quarters>
__attribute__((target("avx2"))) void WideWindowBlocks16(InterpolatedRun& run, int32_t* out, uint32_t blocks) {
    using Offsets = WideOffsets<Back, Quarters>;
    const int8_t* const data = run.data;
    const uint64_t step = run.step;
    const __m256i bias = _mm256_set1_epi16(INT16_MIN);
    Offsets offsets(run);
    __m256i fraction = offsets.fraction;
    // Shuffle control: the value's two bytes; a carry adds 2 to both.
    const __m256i control =
        _mm256_add_epi16(_mm256_mullo_epi16(offsets.whole, _mm256_set1_epi16(0x0202)), _mm256_set1_epi16(0x0100));
    // Quarters: the lanes of the first and third quarters (the low half of
    // each 128-bit lane), and the control of the other quarters' lanes.
    const __m256i oddQuarters = _mm256_setr_epi64x(0, -1, 0, -1);
    const __m256i cleared = _mm256_set1_epi8(INT8_MIN);
    const __m256i evenControl = _mm256_blendv_epi8(control, cleared, oddQuarters);
    const __m256i oddControl = _mm256_blendv_epi8(cleared, control, oddQuarters);
    const __m256i nextValue = _mm256_set1_epi16(0x0202);
    const __m256i flipBelow = _mm256_set1_epi16(0x7FFF);
    const __m256i firstPairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i lastPairs = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    WideMultipliers<true, Ramps> m(run);
    uint64_t position = run.position;
    for (uint32_t block = 0; block < blocks; ++block, out += 32, position += 16 * step) {
        const __m256i carry = _mm256_cmpgt_epi16(offsets.carryBelow, fraction);
        __m256i s, s1;
        if (Quarters) {
            auto window = [&](int group) { return data + 2 * ((position + Offsets::Base(group) * step) >> 16); };
            const __m256i even = TwoWindows(window(0), window(2));
            const __m256i odd = TwoWindows(window(1), window(3));
            const __m256i evenSelect = _mm256_sub_epi8(_mm256_sub_epi8(evenControl, carry), carry);
            const __m256i oddSelect = _mm256_sub_epi8(_mm256_sub_epi8(oddControl, carry), carry);
            s = _mm256_or_si256(_mm256_shuffle_epi8(even, evenSelect), _mm256_shuffle_epi8(odd, oddSelect));
            s1 = _mm256_or_si256(_mm256_shuffle_epi8(even, _mm256_add_epi8(evenSelect, nextValue)),
                                 _mm256_shuffle_epi8(odd, _mm256_add_epi8(oddSelect, nextValue)));
        } else {
            const __m256i select = _mm256_sub_epi8(_mm256_sub_epi8(control, carry), carry);
            const int8_t* first = data + 2 * ((position + offsets.firstBase * step) >> 16);
            const int8_t* middle = data + 2 * ((position + offsets.secondBase * step) >> 16);
            s = _mm256_shuffle_epi8(TwoWindows(first, middle), select);
            s1 = _mm256_shuffle_epi8(TwoWindows(first + 2, middle + 2), select);
        }
        // (s1 - s) >> 1 through the unsigned average of s1 + 32768 and
        // 32767 - s: (s1 - s + 65536) >> 1, less 32768.
        const __m256i h = _mm256_xor_si256(
            _mm256_avg_epu16(_mm256_xor_si256(s1, bias), _mm256_xor_si256(s, flipBelow)), bias);
        const __m256i f = _mm256_xor_si256(fraction, bias);
        // The unsigned fraction's high product: the signed one, plus h
        // where the fraction's top bit is set.
        const __m256i high = _mm256_add_epi16(_mm256_mulhi_epi16(h, f), _mm256_and_si256(h, _mm256_srai_epi16(f, 15)));
        const __m256i z = _mm256_add_epi16(high, _mm256_srli_epi16(_mm256_mullo_epi16(h, f), 15));
        const __m256i y = _mm256_add_epi16(s, high);
        fraction = _mm256_add_epi16(fraction, offsets.fractionStep);
        const __m256i parts[2] = {_mm256_unpacklo_epi16(y, z), _mm256_unpackhi_epi16(y, z)};
        __m256i* destination = reinterpret_cast<__m256i*>(out);
        for (int v = 0; v < 4; ++v) {
            const __m256i pair = _mm256_permutevar8x32_epi32(parts[v & 1], v < 2 ? firstPairs : lastPairs);
            const __m256i products = _mm256_madd_epi16(pair, m.frames[Ramps ? v : 0]);
            _mm256_storeu_si256(destination + v, _mm256_add_epi32(_mm256_loadu_si256(destination + v), products));
            if (Ramps) m.frames[v] = _mm256_add_epi16(m.frames[v], m.step);
        }
    }
}

// How a run's blocks fetch their values.
enum class Fetch { Window, HalfWindows, Gather };

template <bool Sixteen, bool Ramps, bool Packed>
__attribute__((target("avx2"))) void Blocks(InterpolatedRun& run, int32_t* out, uint32_t blocks, Fetch fetch) {
    if (fetch == Fetch::Window)
        WindowBlocks<Sixteen, Ramps, Packed>(run, out, blocks);
    else if (!Sixteen && fetch == Fetch::HalfWindows)
        HalfWindowBlocks8<Ramps, Packed>(run, out, blocks);
    else
        GatherBlocks<Sixteen, Ramps, Packed>(run, out, blocks);
}

// Adds the first `count` (below 16) values of a scratch block to out,
// touching no value of out beyond them.
__attribute__((target("avx2"))) inline void AddFirstValues(int32_t* out, const int32_t* scratch, uint32_t count) {
    const __m256i counts = _mm256_set1_epi32(static_cast<int32_t>(count));
    const __m256i first = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i low = _mm256_cmpgt_epi32(counts, first);
    const __m256i high = _mm256_cmpgt_epi32(counts, _mm256_add_epi32(first, _mm256_set1_epi32(8)));
    const __m256i* values = reinterpret_cast<const __m256i*>(scratch);
    _mm256_maskstore_epi32(out, low, _mm256_add_epi32(_mm256_maskload_epi32(out, low), _mm256_load_si256(values)));
    _mm256_maskstore_epi32(out + 8, high,
                           _mm256_add_epi32(_mm256_maskload_epi32(out + 8, high), _mm256_load_si256(values + 1)));
}

template <bool Sixteen>
__attribute__((target("avx2"))) void BlocksOfKind(InterpolatedRun& run, int32_t* out, uint32_t blocks, Fetch fetch,
                                                  bool ramps, bool packed) {
    if (packed) {
        if constexpr (!Sixteen) {
            if (ramps)
                Blocks<false, true, true>(run, out, blocks, fetch);
            else
                Blocks<false, false, true>(run, out, blocks, fetch);
        }
    } else if (ramps) {
        Blocks<Sixteen, true, false>(run, out, blocks, fetch);
    } else {
        Blocks<Sixteen, false, false>(run, out, blocks, fetch);
    }
}

// Adds the first `count` (below 32) values of a scratch block to out,
// touching no value of out beyond them.
__attribute__((target("avx2"))) inline void AddFirstValues32(int32_t* out, const int32_t* scratch, uint32_t count) {
    const __m256i counts = _mm256_set1_epi32(static_cast<int32_t>(count));
    const __m256i* values = reinterpret_cast<const __m256i*>(scratch);
    for (int v = 0; v < 4; ++v) {
        const __m256i lanes = _mm256_setr_epi32(8 * v, 8 * v + 1, 8 * v + 2, 8 * v + 3, 8 * v + 4, 8 * v + 5,
                                                8 * v + 6, 8 * v + 7);
        const __m256i mask = _mm256_cmpgt_epi32(counts, lanes);
        _mm256_maskstore_epi32(out + 8 * v, mask,
                               _mm256_add_epi32(_mm256_maskload_epi32(out + 8 * v, mask), _mm256_load_si256(values + v)));
    }
}

template <bool Sixteen, bool Back, bool Quarters = false>
__attribute__((target("avx2"))) void WideBlocks(InterpolatedRun& run, int32_t* out, uint32_t blocks, bool ramps) {
    if constexpr (Sixteen)
        ramps ? WideWindowBlocks16<true, Back, Quarters>(run, out, blocks)
              : WideWindowBlocks16<false, Back, Quarters>(run, out, blocks);
    else
        ramps ? WideWindowBlocks8<true, Back>(run, out, blocks) : WideWindowBlocks8<false, Back>(run, out, blocks);
}

// Moves a run on by frames mixed.
inline void Advance(InterpolatedRun& run, uint32_t frames) {
    run.position += static_cast<uint64_t>(frames) * run.step;
    run.left += static_cast<int32_t>(static_cast<uint32_t>(run.leftStep) * frames);
    run.right += static_cast<int32_t>(static_cast<uint32_t>(run.rightStep) * frames);
}

// A run of sixteen-frame blocks; the last frames, fewer than sixteen, as
// one more block into a scratch block, of which the run's frames are
// added. Its windows lie no further beyond the run's last value than
// those of the eight-frame blocks' last one do (at most 31 bytes for 8-bit
// data, 30 for 16-bit); the lanes beyond the run are thrown away (their
// multipliers may overflow 16 bits: only theirs).
template <bool Sixteen>
__attribute__((target("avx2"))) void WideRun(InterpolatedRun& run, int32_t* out, uint32_t frames, bool ramps) {
    const uint32_t blocks = frames / 16;
    WideBlocks<Sixteen, false>(run, out, blocks, ramps);
    Advance(run, 16 * blocks);
    const uint32_t rest = frames - 16 * blocks;
    if (rest == 0) return;
    alignas(32) int32_t scratch[32] = {};
    WideBlocks<Sixteen, false>(run, scratch, 1, ramps);
    AddFirstValues32(out + 32 * blocks, scratch, 2 * rest);
    Advance(run, rest);
}

template <bool Sixteen>
__attribute__((target("avx2"))) void VectorRun(InterpolatedRun& run, int32_t* out, uint32_t frames) {
    // Running back (a ping-pong loop's return) the window serves steps
    // below 2.0 as going forward; faster steps take the plain loop.
    const bool back = (run.step >> 63) != 0;
    const uint64_t size = back ? uint64_t{0} - run.step : run.step;
    const bool window = size < kWindowStepLimit;
    if (back && !window) {
        PlainRun<Sixteen>(run, out, frames);
        return;
    }
    if (!window && !FitsLanes(run, frames)) {
        PlainRun<Sixteen>(run, out, frames);
        return;
    }
    const bool ramps = run.leftStep != 0 || run.rightStep != 0;
    bool packed = false;
    const bool fits16 = MultipliersFit16(run, frames);
    if (!Sixteen) packed = fits16;
    if (fits16 && size < (Sixteen ? kWideStepLimit16 : kWindowStepLimit)) {
        if (!back) {
            WideRun<Sixteen>(run, out, frames, ramps);
            return;
        }
        // Going back, the last frames as below: a scratch block's frames
        // beyond the run could lie before the data.
        const uint32_t blocks = frames / 16;
        WideBlocks<Sixteen, true>(run, out, blocks, ramps);
        Advance(run, 16 * blocks);
        out += 32 * blocks;
        frames -= 16 * blocks;
    } else if (Sixteen && fits16 && window) {
        // 16-bit data from 1.0 to 2.0: quarter windows; the last frames as
        // below (a scratch block's windows would reach too far beyond the
        // run).
        const uint32_t blocks = frames / 16;
        if (back)
            WideBlocks<Sixteen, true, true>(run, out, blocks, ramps);
        else
            WideBlocks<Sixteen, false, true>(run, out, blocks, ramps);
        Advance(run, 16 * blocks);
        out += 32 * blocks;
        frames -= 16 * blocks;
    }
    const uint32_t blocks = frames / 8;
    const Fetch fetch = window ? Fetch::Window
                        : !Sixteen && run.step < kHalfWindowStepLimit ? Fetch::HalfWindows
                                                                      : Fetch::Gather;
    BlocksOfKind<Sixteen>(run, out, blocks, fetch, ramps, packed);
    const uint32_t vectorFrames = blocks * 8;
    Advance(run, vectorFrames);
    const uint32_t rest = frames - vectorFrames;
    if (rest == 0) return;
    if (back || fetch == Fetch::Gather) {
        PlainRun<Sixteen>(run, out + 2 * vectorFrames, rest);
        return;
    }
    // The last frames, fewer than eight: one more block of the same kind into
    // a scratch block, of which the run's frames are added. Its windows start
    // at the rest's first frame, so they read no further than a block does;
    // the lanes beyond the run are thrown away (their multipliers may
    // overflow the packed form: only theirs).
    alignas(32) int32_t scratch[16] = {};
    BlocksOfKind<Sixteen>(run, scratch, 1, fetch, ramps, packed);
    AddFirstValues(out + 2 * vectorFrames, scratch, 2 * rest);
    Advance(run, rest);
}

bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();  // may run from a static initialiser
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

}  // namespace

InterpolatedRunMixer VectorInterpolatedRun8() { return HasAvx2() ? VectorRun<false> : nullptr; }
InterpolatedRunMixer VectorInterpolatedRun16() { return HasAvx2() ? VectorRun<true> : nullptr; }
