// The effects, clipboard conversions and the loop crossfade on small runs
// of frames: the values at the ends of the ranges, where clipping and the
// order of the echo sums show.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editors/sample_effects.h"

namespace {

// Writes each value as one frame of the given width into a byte buffer of values.size() times
// FrameBytes bytes.
std::vector<int8_t> Bytes(const std::vector<int32_t>& values, bool sixteenBit) {
    std::vector<int8_t> bytes(values.size() * FrameBytes(sixteenBit));
    for (size_t i = 0; i < values.size(); ++i) WriteFrame(bytes.data(), sixteenBit, static_cast<uint32_t>(i), values[i]);
    return bytes;
}

// Reads the buffer back as frames; the count is the byte size divided by FrameBytes.
std::vector<int32_t> Values(const std::vector<int8_t>& bytes, bool sixteenBit) {
    std::vector<int32_t> values(bytes.size() / FrameBytes(sixteenBit));
    for (size_t i = 0; i < values.size(); ++i) values[i] = ReadFrame(bytes.data(), sixteenBit, static_cast<uint32_t>(i));
    return values;
}

struct EffectCase {
    const char* name;
    bool sixteenBit;
    std::vector<int32_t> input;
    std::function<void(FrameSpan)> effect;
    std::vector<int32_t> expected;
};

// Maximize scales the peak to full scale (64 to 127, -10 to -20) and leaves silence at 0. Invert
// turns -128 into 127 because 128 does not fit. Volume 200 % clips 100 to 127 and -100 to -128.
// With reverb each echo of 64 at delay 2 and 50 % echoes again, giving 32, 16 and 8; without it
// only 32 appears. A delay equal to the length reaches no frame, and 100 + 100 clips to 127.
TEST(SampleEffects, EachEffectOnItsEdgeValues) {
    const std::vector<EffectCase> cases = {
        {"maximize 8-bit +64/-10", false, {64, -10, 0, 64}, MaximizeFrames, {127, -20, 0, 127}},
        {"maximize 16-bit peak 16384", true, {16384, -8192}, MaximizeFrames, {32767, -16384}},
        {"maximize silence", false, {0, 0}, MaximizeFrames, {0, 0}},
        {"invert 8-bit", false, {-128, 127, 5, 0}, InvertFrames, {127, -127, -5, 0}},
        {"invert 16-bit", true, {-32768, 32767, -1}, InvertFrames, {32767, -32767, 1}},
        {"reverse", false, {1, 2, 3, 4, 5}, ReverseFrames, {5, 4, 3, 2, 1}},
        {"silence", true, {300, -300}, SilenceFrames, {0, 0}},
        {"volume 200 % clips", false, {100, -100, 10}, [](FrameSpan s) { ChangeVolumeFrames(s, 200); }, {127, -128, 20}},
        {"volume 50 %", true, {1000, -1000}, [](FrameSpan s) { ChangeVolumeFrames(s, 50); }, {500, -500}},
        {"fade 100 to 100 keeps 16-bit", true, {32767, -32768, 1234, -1}, [](FrameSpan s) { FadeFrames(s, 100, 100); },
         {32767, -32768, 1234, -1}},
        {"fade 100 to 100 keeps 8-bit", false, {127, -128, 7, -1}, [](FrameSpan s) { FadeFrames(s, 100, 100); },
         {127, -128, 7, -1}},
        {"fade 0 to 0 silences", false, {127, -128}, [](FrameSpan s) { FadeFrames(s, 0, 0); }, {0, 0}},
        {"fade 200 % clips", true, {20000}, [](FrameSpan s) { FadeFrames(s, 200, 200); }, {32767}},
        {"echo with reverb: echoes of echoes", false, {64, 0, 0, 0, 0, 0, 0},
         [](FrameSpan s) { EchoFrames(s, 2, 50, true); }, {64, 0, 32, 0, 16, 0, 8}},
        {"echo without reverb: one echo", false, {64, 0, 0, 0, 0, 0, 0},
         [](FrameSpan s) { EchoFrames(s, 2, 50, false); }, {64, 0, 32, 0, 0, 0, 0}},
        {"echo delay of the length does nothing", true, {1000, 2000, 3000},
         [](FrameSpan s) { EchoFrames(s, 3, 100, true); }, {1000, 2000, 3000}},
        {"echo sum clips", false, {100, 100}, [](FrameSpan s) { EchoFrames(s, 1, 100, false); }, {100, 127}},
    };
    // Each effect gets a FrameSpan of the buffer, its frame count and its width.
    for (const EffectCase& c : cases) {
        std::vector<int8_t> bytes = Bytes(c.input, c.sixteenBit);
        c.effect({bytes.data(), static_cast<uint32_t>(c.input.size()), c.sixteenBit});
        EXPECT_EQ(Values(bytes, c.sixteenBit), c.expected) << c.name;
    }
}

// Fading 100 % to 0 % over 1000 full-scale frames keeps the first frame, ends at or below 1 % of
// full scale, and falls along the way, so frame 400 is above frame 600.
TEST(SampleEffects, FadeToZeroEndsNearSilence) {
    for (bool sixteenBit : {false, true}) {
        int32_t full = sixteenBit ? 32767 : 127;
        std::vector<int8_t> bytes = Bytes(std::vector<int32_t>(1000, full), sixteenBit);
        FadeFrames({bytes.data(), 1000, sixteenBit}, 100, 0);
        std::vector<int32_t> values = Values(bytes, sixteenBit);
        EXPECT_EQ(values.front(), full);
        EXPECT_LE(values.back(), full / 100) << sixteenBit;
        EXPECT_GT(values[400], values[600]);
    }
}

TEST(SampleEffects, LongSixteenBitFadeDoesNotOverflow) {
    // Millions of frames at full scale: 32-bit products would wrap.
    constexpr uint32_t kFrames = 3'000'000;
    std::vector<int8_t> bytes = Bytes(std::vector<int32_t>(kFrames, 32767), true);
    // Equal start and end of 999 % is one gain over the whole run that clips full scale back to
    // 32767, so at both ends any other value shows a wrapped product.
    FadeFrames({bytes.data(), kFrames, true}, 999, 999);
    std::vector<int32_t> values = Values(bytes, true);
    EXPECT_EQ(values[0], 32767);
    EXPECT_EQ(values[kFrames - 1], 32767);
}

struct ConversionCase {
    const char* name;
    bool sourceSixteenBit;
    std::vector<int32_t> source;
    bool destinationSixteenBit;
    std::vector<int32_t> expected;
};

// From 8 to 16 bits values are multiplied by 256 (127 gives 32512); from 16 to 8 only the high
// byte stays, so 255 gives 0 and -256 gives -1.
TEST(SampleEffects, ClipboardWidthConversions) {
    const std::vector<ConversionCase> cases = {
        {"8-bit into 16-bit multiplies by 256", false, {1, -1, 127, -128}, true, {256, -256, 32512, -32768}},
        {"16-bit into 8-bit keeps the high byte", true, {256, -256, 32767, -32768, 255}, false, {1, -1, 127, -128, 0}},
        {"equal widths copy", true, {12345, -2}, true, {12345, -2}},
    };
    for (const ConversionCase& c : cases) {
        std::vector<int8_t> source = Bytes(c.source, c.sourceSixteenBit);
        // The destination is sized for its own width, and the span counts the source's frames.
        std::vector<int8_t> destination(c.source.size() * FrameBytes(c.destinationSixteenBit));
        ConvertFramesInto({destination.data(), static_cast<uint32_t>(c.source.size()), c.destinationSixteenBit},
                          source.data(), c.sourceSixteenBit);
        EXPECT_EQ(Values(destination, c.destinationSixteenBit), c.expected) << c.name;
    }
}

// At 100 % 10 + 5 gives 15, 100 + 100 clips to 127 and -200 to -128. An 8-bit 10 added to 16-bit
// data is widened to 2560, and half of it gives 1000 + 1280. A 16-bit 512 added to 8-bit data
// keeps its high byte 2, giving 12. At 200 % 100 + 100 * 2 gives 300.
TEST(SampleEffects, MixAddsTheClipboardAtItsVolumeAndClips) {
    struct MixCase {
        const char* name;
        bool dataSixteen;
        std::vector<int32_t> data;
        bool clipSixteen;
        std::vector<int32_t> clip;
        int percent;
        std::vector<int32_t> expected;
    };
    const std::vector<MixCase> cases = {
        {"8 + 8 at 100 %", false, {10, 100, -100}, false, {5, 100, -100}, 100, {15, 127, -128}},
        {"16 + 8 at 50 %", true, {1000}, false, {10}, 50, {1000 + 1280}},
        {"8 + 16 at 100 %", false, {10}, true, {512}, 100, {12}},
        {"16 + 16 at 200 %", true, {100}, true, {100}, 200, {300}},
    };
    for (const MixCase& c : cases) {
        std::vector<int8_t> data = Bytes(c.data, c.dataSixteen);
        std::vector<int8_t> clip = Bytes(c.clip, c.clipSixteen);
        MixFramesInto({data.data(), static_cast<uint32_t>(c.data.size()), c.dataSixteen}, clip.data(), c.clipSixteen, c.percent);
        EXPECT_EQ(Values(data, c.dataSixteen), c.expected) << c.name;
    }
}

TEST(SampleEffects, LoopCrossfadeMakesBothLoopPointsTheSameBlend) {
    std::vector<int32_t> ramp(200);
    for (int i = 0; i < 200; ++i) ramp[i] = (i * 37) % 200 - 100;
    for (bool sixteenBit : {false, true}) {
        std::vector<int8_t> copy = Bytes(ramp, sixteenBit);
        std::vector<int8_t> data = copy;
        // The unchanged copy is the source read while data is written; a selection of 40 gives a
        // blend of half of it, 20 frames.
        uint32_t blend = CrossfadeLoop(data.data(), copy.data(), sixteenBit, 200, 50, 150, 40);
        ASSERT_EQ(blend, 20u);
        std::vector<int32_t> values = Values(data, sixteenBit);
        // The same half-and-half blend at both loop points, and the
        // blended stretches begin where the untouched data leaves off.
        EXPECT_EQ(values[50], values[150]);
        EXPECT_EQ(values[50 - blend], ramp[50 - blend]);
        EXPECT_EQ(values[150 - blend], ramp[150 - blend]);
        // Each loop point ends up as half of each original value, here the values at 50 and 150.
        EXPECT_EQ(values[50], ramp[50] / 2 + ramp[150] / 2);
        // Outside the blended frames nothing moves.
        EXPECT_EQ(values[10], ramp[10]);
        EXPECT_EQ(values[100], ramp[100]);
        EXPECT_EQ(values[190], ramp[190]);
    }
}

// Values i - 50 run from -50 to 49 and fit 8 bits.
TEST(SampleEffects, LoopCrossfadeLimits) {
    std::vector<int32_t> ramp(100);
    for (int i = 0; i < 100; ++i) ramp[i] = i - 50;
    std::vector<int8_t> copy = Bytes(ramp, false);
    struct LimitCase {
        uint32_t loopStart, loopEnd, selection, blend;
    };
    // The blend is the smallest of half the selection, the room before the
    // loop, after it, and the loop itself.
    for (LimitCase c : {LimitCase{40, 60, 0, 0}, LimitCase{40, 60, 100, 20}, LimitCase{5, 60, 100, 5},
                        LimitCase{40, 97, 100, 3}, LimitCase{40, 44, 100, 4}, LimitCase{60, 40, 100, 0},
                        LimitCase{40, 120, 100, 0}}) {
        std::vector<int8_t> data = copy;
        EXPECT_EQ(CrossfadeLoop(data.data(), copy.data(), false, 100, c.loopStart, c.loopEnd, c.selection), c.blend)
            << c.loopStart << ".." << c.loopEnd << " selection " << c.selection;
        // A blend of 0 must leave every byte of the data as it was.
        if (c.blend == 0) {
            EXPECT_EQ(data, copy);
        }
    }
}

}  // namespace

namespace {

TEST(SampleEffects, LongSixteenBitLoopCrossfadeDoesNotOverflow) {
    // Blends of hundreds of thousands of frames at full scale: the weights
    // times the values pass 32 bits.
    constexpr uint32_t kFrames = 400000;
    std::vector<int8_t> copy(kFrames * 2);
    for (uint32_t i = 0; i < kFrames; ++i) WriteFrame(copy.data(), true, i, 32767);
    std::vector<int8_t> data = copy;
    // Half the selection is 200000, there are 150000 frames before and after the loop, and the
    // loop holds 100000, the smallest.
    ASSERT_EQ(CrossfadeLoop(data.data(), copy.data(), true, kFrames, 150000, 250000, kFrames), 100000u);
    // Every frame is 32767, so any blend of them must stay at full scale within one; every 997th
    // frame from 50000 to 350000 is checked, across both blended stretches.
    for (uint32_t i = 50000; i < 350000; i += 997) EXPECT_GE(ReadFrame(data.data(), true, i), 32766) << i;
}

}  // namespace
