// Ends and loops: a voice's end is handled before any data is read from
// there, whatever the step, the chunk length or an offset set beyond the
// end. The random cases compare the mixer with a literal frame-by-frame
// model that reads past the end through an unlimited loop tail.
#include <gtest/gtest.h>

#include <random>

#include "mixer_fixture.h"
#include "sound/mixer_model.h"

namespace {

TEST(MixerEnds, LoopPassedByMoreThanOneLengthInOneChunk) {
    // Loop of 4 bytes at 10..13; step 3.0; a 20-frame chunk moves 60 bytes.
    std::vector<int8_t> bytes(14);
    for (int i = 0; i < 14; ++i) bytes[i] = static_cast<int8_t>(i);
    TestSample sample(bytes, LoopForward, 10, 14);
    ResetMixer(OutputStereo | Output16Bit, 0, 1);
    Play(0, &sample.sample, 64, 3 * 44100);
    Mix16(2 * 20);
    EXPECT_TRUE(VXA.IsVoiceActive(0));
    // 60 - 14 = 46 past the end: 12 whole loops back, into 10..13.
    EXPECT_EQ(mixerVoices[0].position, 60u - 12 * 4);
}

TEST(MixerEnds, UnloopedVoiceStopsAtTheEndOfTheChunkThatPassesItsEnd) {
    TestSample sample = TestSample::Constant8(100, 50);
    ResetMixer(OutputStereo | Output16Bit, 0, 1);
    Play(0, &sample.sample, 64, 44100, -64);
    std::vector<int16_t> out = Mix16(2 * 80);
    EXPECT_EQ(out[2 * 49], 12800);
    EXPECT_EQ(out[2 * 50], 0);
    EXPECT_FALSE(VXA.IsVoiceActive(0));
}

// Offsets at or beyond the end: a looped voice continues in its loop, an
// unlooped one stops; neither reads from beyond its data.
TEST(MixerEnds, OffsetBeyondTheEnd) {
    std::vector<int8_t> bytes(100);
    for (int i = 0; i < 100; ++i) bytes[i] = static_cast<int8_t>(i);
    TestSample looped(bytes, LoopForward, 60, 100);
    TestSample plain(bytes);
    ResetMixer(OutputStereo | Output16Bit, 0, 2);
    Play(0, &looped.sample, 64, 44100, -64);
    Play(1, &plain.sample, 64, 44100, 64);
    VXA.SetVoicePosition(0, 1000000);
    VXA.SetVoicePosition(1, 1000000);
    std::vector<int16_t> out = Mix16(2 * 4);
    // (1000000 - 100) mod 40 = 20 past the loop end: position 80.
    EXPECT_EQ(out[0], 80 * 128);
    EXPECT_EQ(out[2], 81 * 128);
    EXPECT_EQ(out[1], 0);
    EXPECT_FALSE(VXA.IsVoiceActive(1));
}

// A frequency the step arithmetic still takes, at the lowest mixing rate,
// on a short sample and a long chunk: the voice moves some 260 bytes per
// frame, far beyond the 12288-byte tail within one chunk.
TEST(MixerEnds, HighStepsNeverReadPastTheTail) {
    for (int mode : {0, 1, 2}) {
        for (bool sixteen : {false, true}) {
            TestSample looped = sixteen ? TestSample::From16(std::vector<int16_t>(64, 1000), LoopForward, 0, 64)
                                        : TestSample::Constant8(10, 64, true);
            TestSample plain = sixteen ? TestSample::From16(std::vector<int16_t>(64, 1000))
                                       : TestSample::Constant8(10, 64);
            ResetMixer(OutputStereo | Output16Bit, mode, 2, 128, 4000);
            Play(0, &looped.sample, 64, kMaxVoiceFrequency);
            Play(1, &plain.sample, 64, kMaxVoiceFrequency);
            Mix16(2 * 8000);
            EXPECT_TRUE(VXA.IsVoiceActive(0));
            EXPECT_FALSE(VXA.IsVoiceActive(1));
            EXPECT_LT(mixerVoices[0].position, mixerVoices[0].end);
        }
    }
}

// ---- A literal model of the mixing of one voice over one call ----

struct ModelVoice {
    Voice v;
    const Sample* sample;
    int32_t loopStartUnits;
};

int32_t ReadUnit(const ModelVoice& m, int64_t unit) {
    const Voice& v = m.v;
    int64_t at = unit;
    if (unit >= v.end) {
        if (!(v.looped && v.loopLength)) return 0;
        at = m.loopStartUnits + (unit - v.end) % v.loopLength;
    }
    if (v.is16Bit) {
        int16_t value;
        std::memcpy(&value, v.data + 2 * at, 2);
        return value;
    }
    return v.data[at];
}

void ModelMix(ModelVoice& m, int32_t* out, uint32_t frames, int mode) {
    Voice& v = m.v;
    uint64_t position = (uint64_t{v.position} << 16) | v.fraction;
    ::ModelMix(v, out, frames, mode, [&] {
        const int64_t index = static_cast<int64_t>(position >> 16);
        const ModelFrame frame{ReadUnit(m, index), ReadUnit(m, index + 1), static_cast<int32_t>(position & 0xFFFF)};
        position += v.step;
        return frame;
    });
    int64_t end = static_cast<int64_t>(position >> 16);
    if (end >= v.end) {
        if (v.looped && v.loopLength) {
            while (end >= v.end) end -= v.loopLength;
        } else {
            v.active = 0;
        }
    }
    v.position = static_cast<uint32_t>(std::min<int64_t>(end, UINT32_MAX));
    v.fraction = static_cast<uint32_t>(position & 0xFFFF);
}

TEST(MixerEnds, SplitChunksMatchTheFrameByFrameModel) {
    std::mt19937 random(1234);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 300; ++round) {
        const int mode = round % 3;
        const bool sixteen = pick(0, 1) == 1;
        const uint32_t frames = static_cast<uint32_t>(pick(2, 400));
        std::vector<int8_t> bytes(static_cast<size_t>(frames) * (sixteen ? 2 : 1));
        for (int8_t& b : bytes) b = static_cast<int8_t>(pick(-128, 127));
        const bool looped = pick(0, 2) != 0;
        uint32_t loopStart = static_cast<uint32_t>(pick(0, static_cast<int>(frames) - 1));
        uint32_t loopEnd = static_cast<uint32_t>(pick(static_cast<int>(loopStart) + 1, static_cast<int>(frames)));
        if (sixteen) {
            loopStart *= 2;
            loopEnd *= 2;
        }
        TestSample sample(bytes, looped ? LoopForward : LoopOff, loopStart, loopEnd, sixteen);

        ResetMixer(OutputStereo | Output16Bit, mode, 1, 8 * pick(1, 64));
        Play(0, &sample.sample, pick(0, 64), pick(100, 200000), pick(-64, 64));
        ModelVoice model{mixerVoices[0], &sample.sample,
                         static_cast<int32_t>(mixerVoices[0].end - mixerVoices[0].loopLength)};
        for (int call = 0; call < 4; ++call) {
            if (mode == 2 && call == 2) {
                // Retarget mid-way: ramps by one unit per frame.
                VXA.SetVoiceVolume(0, pick(0, 16384));
                model.v = mixerVoices[0];
            }
            const uint32_t length = static_cast<uint32_t>(pick(1, 1500));
            std::vector<int32_t> expected(2 * length, 0);
            if (model.v.active) ModelMix(model, expected.data(), length, mode);
            std::vector<int16_t> out = Mix16(2 * length);
            for (uint32_t i = 0; i < 2 * length; ++i) {
                const int32_t value = std::clamp(expected[i] >> (mixer.shift - 8), -32768, 32767);
                ASSERT_EQ(out[i], value) << "round " << round << " call " << call << " value " << i;
            }
            ASSERT_EQ(mixerVoices[0].active, model.v.active) << "round " << round;
            if (model.v.active) {
                ASSERT_EQ(mixerVoices[0].position, model.v.position) << "round " << round;
            }
        }
    }
}

// A chunk that passes a short loop's end many times is mixed as one run
// over the loop repeated, and a silent looped voice is moved over the
// whole chunk at once; both must give what the chunk split at every end
// gives: here, the same voice mixed one frame per request.
TEST(MixerEnds, ShortLoopsInOneChunkMatchFrameByFrameRequests) {
    struct Case {
        int mode;
        bool sixteen;
        int32_t loopType;
        uint32_t loopFrames;
        int32_t volume64;
        int32_t hz;
        bool filtered;
    };
    const Case cases[] = {
        {InterpolationLinear, false, LoopForward, 3, 50, 30000, false},
        {InterpolationLinear, true, LoopForward, 7, 50, 90000, false},
        {InterpolationNone, false, LoopForward, 5, 40, 20000, false},
        {InterpolationNone, true, LoopForward, 2, 40, 44100, false},
        {InterpolationCrossfade, false, LoopForward, 4, 60, 25000, false},
        {InterpolationCrossfade, true, LoopForward, 9, 60, 150000, false},
        {InterpolationCrossfade, false, LoopForward, 6, 60, 40000, true},
        {InterpolationLinear, true, LoopForward, 6, 60, 40000, true},
        // Loops longer than the copy holds four turns of.
        {InterpolationCrossfade, false, LoopForward, 1500, 60, 400000, false},
        {InterpolationCrossfade, true, LoopForward, 700, 60, 400000, false},
        // Silent voices, moved on without mixing.
        {InterpolationCrossfade, false, LoopForward, 3, 0, 30000, false},
        {InterpolationCrossfade, true, LoopPingPong, 5, 0, 70000, false},
        {InterpolationLinear, false, LoopPingPong, 4, 0, 123456, false},
        {InterpolationNone, true, LoopForward, 3, 0, 50000, false},
    };
    constexpr uint32_t kFrames = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.sixteen ? " 16-bit" : " 8-bit") << " loop "
                                        << c.loopFrames << " volume " << c.volume64 << " hz " << c.hz);
        const uint32_t length = c.loopFrames + 11;
        std::vector<int16_t> values(length);
        for (uint32_t i = 0; i < length; ++i) values[i] = static_cast<int16_t>((i * 7919 % 251) * 200 - 25000);
        TestSample sample = [&] {
            if (c.sixteen) return TestSample::From16(values, c.loopType, 11, length);
            std::vector<int8_t> bytes(length);
            for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<int8_t>(values[i] >> 8);
            return TestSample(bytes, c.loopType, 11, length);
        }();
        auto start = [&] {
            ResetMixer(OutputStereo | Output16Bit, c.mode, 1);
            Play(0, &sample.sample, c.volume64, c.hz, 20);
            if (c.filtered) VXA.SetVoiceFilter(0, 90, 60);
        };
        start();
        const std::vector<int16_t> whole = Mix16(2 * kFrames);
        const Voice afterWhole = mixerVoices[0];
        start();
        std::vector<int16_t> single;
        for (uint32_t frame = 0; frame < kFrames; ++frame) {
            const std::vector<int16_t> one = Mix16(2);
            single.insert(single.end(), one.begin(), one.end());
        }
        ASSERT_EQ(whole, single);
        EXPECT_EQ(afterWhole.active, mixerVoices[0].active);
        EXPECT_EQ(afterWhole.position, mixerVoices[0].position);
        EXPECT_EQ(afterWhole.fraction, mixerVoices[0].fraction);
        EXPECT_EQ(afterWhole.backward, mixerVoices[0].backward);
        EXPECT_EQ(afterWhole.filterY1, mixerVoices[0].filterY1);
    }
}

}  // namespace
