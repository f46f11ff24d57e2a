// The vector paths of the mixer against the plain ones: the AVX2 run
// mixers (window loads below a step of 2.0, for 8-bit data a window per
// half block below 4.0, gathers above, the plain loop for the remainder) and the vectorised output conversion must give exactly
// the values of the plain loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "mixer_fixture.h"
#include "sound/mixer_routines.h"

namespace {

// Restores the vector run mixers whatever a test does.
struct VectorMixingGuard {
    ~VectorMixingGuard() { UseVectorMixing(true); }
};

struct RunCase {
    uint32_t step;
    uint32_t fraction;  // of the starting position
    uint32_t frames;
    int32_t left, right, leftStep, rightStep;
};

// Steps on both sides of the window limits (2.0, and 4.0 for 8-bit data) and of 1.0, fractions at
// both ends, frame counts around the block of eight, ramps both ways and
// multipliers that cross zero.
const RunCase kRunCases[] = {
    {0x00001, 0x0000, 1000, 128, 64, 0, 0},
    {0x08000, 0xFFFF, 999, 2048, -2048, 16, -16},
    {0x0FFFF, 0x8000, 64, 1, 1, 1, -1},
    {0x10000, 0x0000, 7, 300, 0, 0, 8},
    {0x10001, 0xFFFF, 8, -5, 5, -8, 8},
    {0x1FFFF, 0xFFFF, 9, 4096, 4096, -1, -1},
    {0x1FFFF, 0x0001, 501, 128, 256, 0, 0},
    {0x20000, 0x0000, 300, 64, 32, 2, 2},
    {0x20001, 0xFFFF, 333, 8192, 100, -16, 0},
    {0x2ABCD, 0x8000, 131, -300, 700, 5, -5},
    // 8-bit data below 4.0 reads each half block's window, above gathers.
    {0x3FFFF, 0xFFFF, 203, 1000, -1000, 0, 0},
    {0x3FFFF, 0x0000, 15, 32767, -32768, -3, 3},
    {0x40000, 0xFFFF, 64, 50, 60, 1, 1},
    {0x5A5A5, 0x1234, 257, 77, 99, 0, 3},
    {0x100000, 0xFFFF, 120, 512, 512, 0, 0},
    {0x3000000, 0x8000, 100, 3, 5, 0, 0},  // lanes overflow 32 bits: the plain loop
    // Multipliers at and beyond the 16-bit range (8-bit data multiplies in
    // 16 bits when the whole run fits).
    {0x0C000, 0x4000, 100, 32767, -32768, 0, 0},
    {0x0C000, 0x4000, 100, 40000, -40000, 0, 0},
    {0x18000, 0x0000, 100, 32000, -32000, 16, -16},
    {0x28000, 0x0000, 100, 32767, -32768, -16, 16},
};

TEST(MixerVector, RunMixersMatchThePlainLoops) {
    if (!VectorMixingAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(99);
    for (const RunCase& c : kRunCases) {
        for (bool sixteen : {false, true}) {
            const uint64_t lastIndex = (uint64_t{c.fraction} + uint64_t{c.step} * c.frames) >> 16;
            // The values read plus the 32 bytes the window loads may reach
            // beyond them (the loop tail in a real sample).
            std::vector<int8_t> data(static_cast<size_t>((lastIndex + 2) * (sixteen ? 2 : 1) + 64));
            for (size_t i = 0; i < data.size(); ++i) {
                // Runs of extremes as well as random values.
                const int kind = static_cast<int>(i / 16 % 3);
                data[i] = kind == 0   ? static_cast<int8_t>(random())
                          : kind == 1 ? static_cast<int8_t>(i % 2 ? 127 : -128)
                                      : static_cast<int8_t>(i % 4 < 2 ? 0x80 : 0x7F);
            }
            const InterpolatedRun start{data.data(), c.fraction, c.step, c.left, c.right, c.leftStep, c.rightStep};
            InterpolatedRun plain = start, vector = start;
            // Values beyond the run's stay as they were.
            std::vector<int32_t> plainOut(2 * c.frames + 32, 7), vectorOut(2 * c.frames + 32, 7);
            (sixteen ? MixInterpolatedRun16 : MixInterpolatedRun8)(plain, plainOut.data(), c.frames);
            (sixteen ? VectorInterpolatedRun16() : VectorInterpolatedRun8())(vector, vectorOut.data(), c.frames);
            SCOPED_TRACE(testing::Message() << "step " << c.step << " frames " << c.frames << " 16-bit " << sixteen);
            EXPECT_EQ(vectorOut, plainOut);
            EXPECT_EQ(vector.position, plain.position);
            EXPECT_EQ(vector.left, plain.left);
            EXPECT_EQ(vector.right, plain.right);
        }
    }
}

// Runs going back (a ping-pong loop's return): the window serves steps
// below 2.0 in reverse, the plain loop faster ones; the values are the
// plain loop's either way.
TEST(MixerVector, BackwardRunsMatchThePlainLoops) {
    if (!VectorMixingAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(98);
    for (const RunCase& c : kRunCases) {
        if (c.step >= 0x100000) continue;  // far beyond any loop a run goes back through
        for (bool sixteen : {false, true}) {
            const uint64_t span = (uint64_t{c.step} * c.frames >> 16) + 2;
            std::vector<int8_t> data(static_cast<size_t>((span + 2) * (sixteen ? 2 : 1) + 64));
            for (int8_t& b : data) b = static_cast<int8_t>(random());
            const uint64_t start = (span << 16) | c.fraction;
            const InterpolatedRun first{data.data(), start, uint64_t{0} - c.step, c.left, c.right, c.leftStep,
                                        c.rightStep};
            InterpolatedRun plain = first, vector = first;
            std::vector<int32_t> plainOut(2 * c.frames, 7), vectorOut(2 * c.frames, 7);
            (sixteen ? MixInterpolatedRun16 : MixInterpolatedRun8)(plain, plainOut.data(), c.frames);
            (sixteen ? VectorInterpolatedRun16() : VectorInterpolatedRun8())(vector, vectorOut.data(), c.frames);
            SCOPED_TRACE(testing::Message() << "step -" << c.step << " frames " << c.frames << " 16-bit " << sixteen);
            EXPECT_EQ(vectorOut, plainOut);
            EXPECT_EQ(vector.position, plain.position);
            EXPECT_EQ(vector.left, plain.left);
            EXPECT_EQ(vector.right, plain.right);
        }
    }
}

// Mixes one run both ways, from the same start, and compares the values,
// the position and the multipliers after it; returns the plain loop's run
// after it.
InterpolatedRun ExpectSameRun(const InterpolatedRun& start, uint32_t frames, bool sixteen,
                              std::vector<int32_t>& plainOut, std::vector<int32_t>& vectorOut) {
    // Values beyond the run's stay as they were.
    plainOut.assign(2 * size_t{frames} + 32, 7);
    vectorOut.assign(2 * size_t{frames} + 32, 7);
    InterpolatedRun plain = start, vector = start;
    (sixteen ? MixInterpolatedRun16 : MixInterpolatedRun8)(plain, plainOut.data(), frames);
    (sixteen ? VectorInterpolatedRun16() : VectorInterpolatedRun8())(vector, vectorOut.data(), frames);
    EXPECT_EQ(vectorOut, plainOut);
    EXPECT_EQ(vector.position, plain.position);
    EXPECT_EQ(vector.left, plain.left);
    EXPECT_EQ(vector.right, plain.right);
    return plain;
}

// 8-bit data: the interpolated value depends on the two values only
// through their sum (added exactly) and their difference, which meets the
// fraction in a product. Every difference (-255..255) with every fraction:
// a step of 1/65536 holds each position for 65536 frames, the fraction
// running through every value, and a multiplier of 1 puts the
// interpolated value itself in the output.
TEST(MixerVector, EveryDifferenceAtEveryFraction8) {
    if (!VectorMixingAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
    // -128, -128 + d, -128, ...: the pairs give every d and every -d.
    std::vector<int8_t> data;
    for (int d = 0; d < 256; ++d) {
        data.push_back(-128);
        data.push_back(static_cast<int8_t>(-128 + d));
    }
    data.push_back(-128);
    data.resize(data.size() + 64);  // what the window loads may read beyond
    std::vector<int32_t> plainOut, vectorOut;
    for (uint64_t index = 0; index + 1 < 2 * 256 + 1; ++index) {
        const InterpolatedRun start{data.data(), index << 16, 1, 1, -32768, 0, 0};
        SCOPED_TRACE(testing::Message() << "position " << index);
        ExpectSameRun(start, 65536, false, plainOut, vectorOut);
        if (testing::Test::HasFailure()) return;
    }
}

// Every pair of 8-bit values (a sequence in which each pair follows once)
// at steps across the window ranges (sixteen-frame blocks below 2.0, a
// window per half of an eight-frame block up to 4.0) going forward and
// back, from fractions at both ends, with steady and ramping multipliers at the ends of the 16-bit
// range and across zero.
TEST(MixerVector, EveryPairAtStepsBelowFour8) {
    if (!VectorMixingAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
    // A de Bruijn sequence of order 2 over the 256 byte values.
    std::vector<int8_t> data;
    std::vector<int> a(3, 0);
    auto build = [&](auto& self, int t, int p) -> void {
        if (t > 2) {
            if (2 % p == 0)
                for (int i = 1; i <= p; ++i) data.push_back(static_cast<int8_t>(a[static_cast<size_t>(i)]));
            return;
        }
        a[static_cast<size_t>(t)] = a[static_cast<size_t>(t - p)];
        self(self, t + 1, p);
        for (int j = a[static_cast<size_t>(t - p)] + 1; j < 256; ++j) {
            a[static_cast<size_t>(t)] = j;
            self(self, t + 1, t);
        }
    };
    build(build, 1, 1);
    ASSERT_EQ(data.size(), 65536u);
    data.push_back(data[0]);  // the cycle's last pair
    data.resize(data.size() + 64);
    struct Case {
        uint32_t step, fraction;
        int32_t left, right, leftStep, rightStep;
    };
    const Case cases[] = {
        {0x10000, 0x0000, 1, -1, 0, 0},
        {0x10001, 0xFFFF, 32767, -32768, 0, 0},
        {0x10101, 0x8000, -32768, 32767, 0, 0},
        {0x0FFFF, 0x0001, 3, 5, 0, 0},
        {0x08001, 0x7FFF, 100, -100, 0, 0},
        {0x00FFF, 0x1234, 7, 1, 0, 0},
        {0x13579, 0xFEDC, 1, 2, 0, 0},
        {0x18000, 0x8000, 4096, 4096, 0, 0},
        {0x1FFFF, 0xFFFF, -1, 1, 0, 0},
        {0x1FFFF, 0x0000, 2, 3, 0, 0},
        // Ramps over the run: across zero, up to and down from the ends.
        {0x10003, 0x4000, -32768, 32767, 1, -1},
        {0x1C001, 0x0100, 16384, -16384, -1, 1},
        // Half-block windows, and just beyond them.
        {0x20000, 0x0000, 1, -1, 0, 0},
        {0x20001, 0xFFFF, 32767, -32768, 0, 0},
        {0x2ABCD, 0x8000, -3, 5, 0, 0},
        {0x3FFFF, 0xFFFF, 100, -100, 0, 0},
        {0x3FFFF, 0x0001, -32768, 32767, 1, -1},
        {0x30001, 0x1234, 16384, -16384, -1, 1},
        {0x40000, 0x0000, 1, 1, 0, 0},
    };
    std::vector<int32_t> plainOut, vectorOut;
    for (const Case& c : cases) {
        const uint64_t frames = (uint64_t{65535} << 16) / c.step;  // within the sequence
        const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(frames, 65535));
        for (bool back : {false, true}) {
            // Going back (a ping-pong loop's return) from the sequence's end.
            const uint64_t position = back ? (uint64_t{65535} << 16) | c.fraction : c.fraction;
            const uint64_t step = back ? uint64_t{0} - c.step : c.step;
            const InterpolatedRun start{data.data(), position, step, c.left, c.right, c.leftStep, c.rightStep};
            SCOPED_TRACE(testing::Message() << "step " << c.step << " fraction " << c.fraction << " back " << back);
            ExpectSameRun(start, run, false, plainOut, vectorOut);
        }
    }
}

// Mixes `frames` frames both ways in runs of at most 2^20, each run
// starting where the plain loop's previous one ended.
void ExpectSameRuns(InterpolatedRun start, uint64_t frames, bool sixteen) {
    std::vector<int32_t> plainOut, vectorOut;
    while (frames > 0) {
        const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(frames, uint64_t{1} << 20));
        SCOPED_TRACE(testing::Message() << "run from position " << (start.position >> 16));
        start = ExpectSameRun(start, run, sixteen, plainOut, vectorOut);
        if (testing::Test::HasFailure()) return;
        frames -= run;
    }
}

// 16-bit data as bytes.
std::vector<int8_t> Bytes16(const std::vector<int16_t>& values) {
    std::vector<int8_t> bytes(2 * values.size() + 64);  // and what the windows may read beyond
    std::memcpy(bytes.data(), values.data(), 2 * values.size());
    return bytes;
}

// 16-bit data: every difference of two values (-65535..65535, as
// -32768, -32768 + d, -32768, ...) at a step of 0x301 / 65536, which holds
// each position for about 85 frames and starts each at another fraction;
// the multipliers 1 (the value itself) and -32768.
TEST(MixerVector, EveryDifferenceAtManyFractions16) {
    if (!VectorMixingAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
    std::vector<int16_t> values;
    for (int d = 0; d < 65536; ++d) {
        values.push_back(INT16_MIN);
        values.push_back(static_cast<int16_t>(INT16_MIN + d));
    }
    values.push_back(INT16_MIN);
    const std::vector<int8_t> data = Bytes16(values);
    const uint32_t step = 0x301;
    const uint64_t frames = ((values.size() - 1) << 16) / step;
    ExpectSameRuns({data.data(), 0, step, 1, -32768, 0, 0}, frames, true);
}

// 16-bit data: the values at and next to both ends and 0, every pair of
// them, at every fraction (a step of 1/65536).
TEST(MixerVector, ExtremePairsAtEveryFraction16) {
    if (!VectorMixingAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
    const int16_t extremes[] = {INT16_MIN, INT16_MIN + 1, INT16_MIN + 2, -1, 0, 1, INT16_MAX - 1, INT16_MAX};
    std::vector<int16_t> values;
    for (int16_t a : extremes) {
        for (int16_t b : extremes) {
            values.push_back(a);
            values.push_back(b);
        }
    }
    values.push_back(0);
    const std::vector<int8_t> data = Bytes16(values);
    ExpectSameRuns({data.data(), 0, 1, 1, 32767, 0, 0}, (values.size() - 1) << 16, true);
}

// 16-bit data: random values, runs of extremes among them, at steps across
// the sixteen-frame blocks' ranges (halves up to 1.0, quarters up to 2.0)
// and beyond, going forward and back, from fractions at both ends, with
// steady and ramping multipliers at the ends of the 16-bit range.
TEST(MixerVector, RandomValuesAtStepsUpToTwo16) {
    if (!VectorMixingAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(16);
    std::vector<int16_t> values(1 << 17);
    for (size_t i = 0; i < values.size(); ++i) {
        const int kind = static_cast<int>(i / 64 % 4);
        values[i] = kind < 2 ? static_cast<int16_t>(random())
                    : kind == 2 ? static_cast<int16_t>(i % 2 ? INT16_MAX : INT16_MIN)
                                : static_cast<int16_t>(i % 3 ? INT16_MIN : INT16_MIN + 1);
    }
    const std::vector<int8_t> data = Bytes16(values);
    struct Case {
        uint32_t step, fraction;
        int32_t left, right, leftStep, rightStep;
    };
    const Case cases[] = {
        {0x10000, 0x0000, 1, -1, 0, 0},      {0x10000, 0xFFFF, 32767, -32768, 0, 0},
        {0x0FFFF, 0x0001, -32768, 32767, 0, 0}, {0x0DB6D, 0x8000, 3, 5, 0, 0},
        {0x08001, 0x7FFF, 4096, -4096, 0, 0}, {0x00FFF, 0x1234, 7, 1, 0, 0},
        {0x00001, 0xFFF0, 1, 1, 0, 0},       {0x10001, 0x0000, 1, 2, 0, 0},
        {0x0C003, 0x4000, -32768, 32767, 1, -1}, {0x0F001, 0x0100, 16384, -16384, -1, 1},
        // Quarter windows, and just beyond them.
        {0x10001, 0xFFFF, 32767, -32768, 0, 0}, {0x15555, 0x8000, -3, 7, 0, 0},
        {0x18000, 0x7FFF, 4096, -4096, 0, 0},   {0x1FFFF, 0xFFFF, -32768, 32767, 0, 0},
        {0x1FFFF, 0x0000, 5, 9, 0, 0},          {0x13579, 0x2468, -32768, 32767, 1, -1},
        {0x1C001, 0x0100, 16384, -16384, -1, 1}, {0x20000, 0x0000, 1, 1, 0, 0},
    };
    std::vector<int32_t> plainOut, vectorOut;
    for (const Case& c : cases) {
        const uint64_t last = (1 << 17) - 2;
        const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>((last << 16) / c.step, 65535));
        for (bool back : {false, true}) {
            // Going back (a ping-pong loop's return) from the data's end.
            const uint64_t position = back ? (last << 16) | c.fraction : c.fraction;
            const uint64_t step = back ? uint64_t{0} - c.step : c.step;
            SCOPED_TRACE(testing::Message() << "step " << c.step << " fraction " << c.fraction << " back " << back);
            ExpectSameRun({data.data(), position, step, c.left, c.right, c.leftStep, c.rightStep}, run, true,
                          plainOut, vectorOut);
        }
    }
}

// Whole requests with many voices, ramps, note changes mid-fade and
// different chunkings give the same bytes on both paths.
std::vector<uint8_t> RandomSession(uint32_t outputOptions, int mode, uint32_t seed) {
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<TestSample> samples;
    samples.reserve(6);
    for (int i = 0; i < 6; ++i) {
        const bool sixteen = i % 2 == 1;
        const int frames = pick(50, 3000);
        std::vector<int8_t> bytes(static_cast<size_t>(frames) * (sixteen ? 2 : 1));
        for (int8_t& b : bytes) b = static_cast<int8_t>(pick(-128, 127));
        const uint32_t loopStart = static_cast<uint32_t>(pick(0, frames - 1)) * (sixteen ? 2 : 1);
        samples.emplace_back(bytes, i < 4 ? LoopForward : LoopOff, loopStart, static_cast<uint32_t>(bytes.size()),
                             sixteen);
    }
    const int voices = 12;
    ResetMixer(outputOptions, mode, voices, 8 * pick(1, 64));
    mixer.samplesPerTick = static_cast<uint32_t>(pick(100, 900));
    mixer.samplesUntilTick = 0;
    std::vector<uint8_t> all;
    for (int request = 0; request < 12; ++request) {
        for (int voice = 0; voice < voices; ++voice) {
            switch (pick(0, 5)) {
            case 0:
                VXA.StartVoice(voice, &samples[static_cast<size_t>(pick(0, 5))].sample);
                break;
            case 1:
                VXA.SetVoiceVolume(voice, pick(0, 16384));
                break;
            case 2:
                VXA.SetVoiceFrequency(voice, pick(100, 150000));
                break;
            case 3:
                VXA.SetVoicePanning(voice, pick(-64, 64));
                break;
            case 4:
                if (pick(0, 3) == 0) VXA.SetVoiceActive(voice, pick(0, 1));
                break;
            default:
                break;
            }
        }
        const std::vector<uint8_t> out = Mix(static_cast<uint32_t>(pick(1, 6000)) & ~3u);
        all.insert(all.end(), out.begin(), out.end());
    }
    return all;
}

TEST(MixerVector, WholeRequestsMatchThePlainPath) {
    if (!VectorMixingAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
    VectorMixingGuard guard;
    for (uint32_t options : {OutputStereo | Output16Bit, uint32_t{OutputStereo}}) {
        for (int mode : {InterpolationLinear, InterpolationRamping}) {
            for (uint32_t seed : {1u, 2u, 3u}) {
                UseVectorMixing(false);
                const std::vector<uint8_t> plain = RandomSession(options, mode, seed);
                UseVectorMixing(true);
                const std::vector<uint8_t> vector = RandomSession(options, mode, seed);
                ASSERT_EQ(vector, plain) << "options " << options << " mode " << mode << " seed " << seed;
            }
        }
    }
}

// The output conversion, against the literal formula, over one voice whose
// 8-bit sample runs through every value: sums that clip both ways, the
// 16-bit conversion at shifts below 8 (which shifts left), request lengths
// that leave a remainder after the vector blocks, and silence after a loud
// request (the accumulation values start at 0 again).
TEST(MixerVector, OutputConversionMatchesTheFormula) {
    struct ConversionCase {
        uint32_t options;
        int voiceCount;
        int32_t amplification;
        uint32_t frames;
    };
    const ConversionCase cases[] = {
        {OutputStereo | Output16Bit, 1, 128, 256},  // shift 17: no clipping
        {OutputStereo | Output16Bit, 1, 512, 255},  // shift 19: clips both ways
        {Output16Bit, 32, 65535, 253},              // shift 7: a left shift
        {OutputStereo, 1, 512, 256},
        {0, 1, 128, 251},
        {0, 1, 65535, 256},
    };
    std::vector<int8_t> ramp(256);
    for (int i = 0; i < 256; ++i) ramp[static_cast<size_t>(i)] = static_cast<int8_t>(i - 128);
    TestSample sample(ramp, LoopForward, 0, 256);
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << " amplification " << c.amplification);
        ResetMixer(c.options, InterpolationNone, c.voiceCount, c.amplification);
        Play(0, &sample.sample, 64, 44100, -64);
        const bool stereo = (c.options & OutputStereo) != 0;
        const bool sixteen = (c.options & Output16Bit) != 0;
        const uint32_t values = c.frames * (stereo ? 2 : 1);
        const std::vector<uint8_t> out = Mix(values * (sixteen ? 2 : 1));
        const int shift = mixer.shift;
        for (uint32_t frame = 0; frame < c.frames; ++frame) {
            const int64_t sum = volumeTableA[64][static_cast<uint8_t>(ramp[frame % 256])];
            int64_t expected;
            if (sixteen) {
                const int64_t scaled = shift >= 8 ? (sum >> (shift - 8)) : sum * (int64_t{1} << (8 - shift));
                expected = std::clamp<int64_t>(scaled, -32768, 32767);
            } else {
                expected = std::clamp<int64_t>((sum >> shift) + 128, 0, 255);
            }
            const size_t at = static_cast<size_t>(frame) * (stereo ? 2 : 1) * (sixteen ? 2 : 1);
            const int64_t got = sixteen ? static_cast<int16_t>(out[at] | out[at + 1] << 8) : out[at];
            ASSERT_EQ(got, expected) << "frame " << frame;
        }
        VXA.SetVoiceActive(0, 0);
        const std::vector<uint8_t> silence = Mix(values * (sixteen ? 2 : 1));
        const uint8_t zero = sixteen ? 0 : 128;
        EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [&](uint8_t b) { return b == zero; }));
    }
}

}  // namespace
