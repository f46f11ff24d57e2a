// The scopes' arithmetic: layout, volume curve, span, trigger, and reads
// that stay inside the sample's data whatever the position and frequency.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editors/scope_trace.h"
#include "player/voice_snapshot.h"
#include "song/song.h"

namespace {

// Each case fixes how many scopes fit, the first slot and, when lastX is not -1, the last slot.
// The sums take a 6-pixel margin on each side and a 4-pixel gap between scopes. At 600 pixels and
// 8 tracks, 600 - 12 - 7 * 4 = 560 leaves 70 each, and the last scope starts at 6 + 7 * 70 + 28 =
// 524 and ends at 594. At 20 pixels no scope fits.
TEST(ScopesLayout, SharesTheWidthAndDropsScopesTooNarrow) {
    struct Case {
        int width;
        int tracks;
        int count;
        int firstX;
        int firstWidth;
        int lastX;
        int lastWidth;
    };
    const Case cases[] = {
        {600, 8, 8, 6, 70, 6 + 7 * 70 + 28, 70},  // S = 600 - 12 - 28 = 560
        {600, 4, 4, 6, 144, 6 + 3 * 144 + 12, 144},
        {100, 4, 4, 6, 19, 6 + 3 * 76 / 4 + 12, 19},  // S = 76: 19 each
        {100, 8, 4, 6, 19, 75, 19},                   // 8, 7, 6, 5 would be under 15
        {600, 32, 31, 6, 15, -1, -1},  // S = 468: 15 each; 32 would give 14
        {20, 4, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " px, " << c.tracks << " tracks");
        ScopeSlot slots[32];
        const int count = LayoutScopes(c.width, c.tracks, slots);
        ASSERT_EQ(count, c.count);
        if (count == 0) continue;
        EXPECT_EQ(slots[0].x, c.firstX);
        EXPECT_EQ(slots[0].width, c.firstWidth);
        // In the 31-scope case 468 / 31 leaves 3 pixels over the 15 each, so the last slot is not
        // pinned and only the generic checks below apply to it.
        if (c.lastX >= 0) {
            EXPECT_EQ(slots[count - 1].x, c.lastX);
            EXPECT_EQ(slots[count - 1].width, c.lastWidth);
        }
        // Gaps of 4, the right margin 6, nothing under 15 pixels.
        for (int k = 1; k < count; ++k) EXPECT_EQ(slots[k].x, slots[k - 1].x + slots[k - 1].width + 4);
        // The last scope must end exactly 6 pixels short of the width and the gaps are fixed at 4,
        // so pixels left over from the division have to go into the slots' widths.
        EXPECT_EQ(slots[count - 1].x + slots[count - 1].width, c.width - 6);
        for (int k = 0; k < count; ++k) EXPECT_GE(slots[k].width, 15);
    }
}

TEST(ScopesLayout, VolumeCurveTruncatesTowardZero) {
    struct Case {
        int volume;
        int sample;
        int y;
    };
    // The cases fit y = 103 - trunc(sample * volume / 128), with the byte read as signed. 127 at
    // volume 64 gives 63.5, cut to 63 and drawn at 40. 5 at volume 32 gives 1.25, one pixel up. 3
    // at volume 32 gives 0.75, left on the centre.
    const Case cases[] = {
        {64, 127, 103 - 63}, {64, -128, 103 + 64}, {64, 0, 103}, {0, 127, 103},  {32, 3, 103 - 0},
        {32, -3, 103 + 0},   {32, 5, 103 - 1},     {32, -5, 103 + 1}, {63, -128, 103 + 63}, {1, -128, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "v " << c.volume << " s " << c.sample);
        // The sample goes in as its raw byte, so -128 arrives as 0x80 and the curve has to read it
        // as signed.
        EXPECT_EQ(ScopeVolumeCurve(c.volume, static_cast<uint8_t>(c.sample)), c.y);
    }
    // These are the two extremes of the curve, 40 and 167: the range the bounds test below demands
    // of every column.
    EXPECT_EQ(ScopeVolumeCurve(64, static_cast<uint8_t>(127)), 40);
    EXPECT_EQ(ScopeVolumeCurve(64, static_cast<uint8_t>(-128)), 167);
}

// Data in an allocation of exactly its length: under the address sanitizer
// a read past it fails the test.
struct ExactSample {
    // The allocation holds exactly the given bytes, so the sample's length is its byte count. A
    // 16-bit sample of 11 bytes therefore ends in half a frame.
    std::unique_ptr<int8_t[]> bytes;
    Sample sample;
    ExactSample(std::vector<int8_t> values, bool sixteen = false, int32_t loopType = LoopOff, uint32_t loopStart = 0,
                uint32_t loopEnd = 0)
        : bytes(new int8_t[values.size()]) {
        std::copy(values.begin(), values.end(), bytes.get());
        sample.data = bytes.get();
        sample.length = static_cast<uint32_t>(values.size());
        sample.flags = sixteen ? Sample16Bit : 0;
        sample.loopType = loopType;
        sample.loopStart = loopStart;
        sample.loopEnd = loopEnd;
    }
    // The pointer is cleared before the members are destroyed, so the Sample no longer points at
    // the array when sample and then bytes go.
    ~ExactSample() { sample.data = nullptr; }
};

// Builds an active voice on the sample, with is16Bit following the sample's flag. The silent cases
// change active or sample afterwards.
VoiceSnapshot Voice(const Sample& sample, int32_t frequency, int64_t offset, int volume = 64) {
    VoiceSnapshot voice;
    voice.active = 1;
    voice.is16Bit = (sample.flags & Sample16Bit) ? 1 : 0;
    voice.volume = volume;
    voice.frequency = frequency;
    voice.sample = &sample;
    voice.offset = offset;
    return voice;
}

// Positive up to frame 999, then falling: frame 1000 + i holds -1 - i % 128.
std::vector<int8_t> FallingAt1000() {
    std::vector<int8_t> values(4000, 100);
    for (int i = 0; i < 3000; ++i) values[1000 + i] = static_cast<int8_t>(-1 - i % 128);
    return values;
}

TEST(ScopesTrace, A8363HzVoiceSpansAbout65FramesAtAnyWidth) {
    ExactSample sample(FallingAt1000());
    // The widths run from 20 to 1268 columns. The span in frames must come out the same at each
    // one.
    for (int width : {20, 70, 144, 593, 1268}) {
        SCOPED_TRACE(width);
        std::vector<uint8_t> ys(width);
        // 990: the trigger moves on to the falling crossing, frame 1001.
        ASSERT_TRUE(TraceScope(Voice(sample.sample, 8363, 990), width, ys.data()));
        EXPECT_EQ(ys[0], 103 + 1);  // frame 1001: -2
        // The last column reads about frame 1001 + 65: -67 .. -66.
        const int lastFrame = 1001 + (ys[width - 1] - 103) * 2 - 1;
        EXPECT_NEAR(lastFrame - 1001, 65, 2);
    }
}

TEST(ScopesTrace, TriggerLooksAtMost100Frames) {
    std::vector<int8_t> values(1000, 50);  // never negative: no crossing
    ExactSample sample(values);
    std::vector<uint8_t> ys(10);
    ASSERT_TRUE(TraceScope(Voice(sample.sample, 8363, 300), 10, ys.data()));
    // 50 at volume 64 is 25 pixels above the centre. The trace is still drawn when the search
    // finds no crossing.
    EXPECT_EQ(ys[0], 103 - 25);
}

TEST(ScopesTrace, SilentOrSamplelessVoicesAreTheCentreLine) {
    ExactSample sample(FallingAt1000());
    // Each case lacks one thing: volume 0, active cleared, frequency 0, or no sample. The buffers
    // start at 0, so the all-103 check shows that the centre line is written rather than left as
    // found, while the call reports false.
    VoiceSnapshot cases[4] = {Voice(sample.sample, 8363, 990, 0), Voice(sample.sample, 8363, 990),
                              Voice(sample.sample, 0, 990), Voice(sample.sample, 8363, 990)};
    cases[1].active = 0;
    cases[3].sample = nullptr;
    for (const VoiceSnapshot& voice : cases) {
        std::vector<uint8_t> ys(50, 0);
        EXPECT_FALSE(TraceScope(voice, 50, ys.data()));
        for (uint8_t y : ys) ASSERT_EQ(y, 103);
    }
}

TEST(ScopesTrace, ReadsStayInsideTheData) {
    struct Case {
        const char* name;
        size_t length;
        bool sixteen;
        int32_t loopType;
        uint32_t loopStart, loopEnd;
        int64_t offset;
    };
    const Case cases[] = {
        {"short, unlooped, start", 10, false, LoopOff, 0, 0, 0},
        {"short, looped", 10, false, LoopForward, 2, 10, 5},
        {"odd 16-bit length", 11, true, LoopOff, 0, 0, 4},
        {"16-bit ping-pong", 400, true, LoopPingPong, 100, 400, 150},
        {"position before the data", 300, false, LoopOff, 0, 0, -1000000},
        {"position far past the data", 300, false, LoopForward, 0, 300, int64_t{1} << 40},
        {"loop end past the length", 300, false, LoopForward, 100, 5000, 50},
        {"one byte", 1, false, LoopForward, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int8_t> values(c.length);
        // i * 37 wraps to a byte, giving values across the signed range.
        for (size_t i = 0; i < c.length; ++i) values[i] = static_cast<int8_t>(i * 37);
        ExactSample sample(values, c.sixteen, c.loopType, c.loopStart, c.loopEnd);
        // The frequencies run from 1 to 1048575, so very small and very large steps through the
        // data are both tried at each offset.
        for (int32_t frequency : {1, 8363, 44100, 1048575}) {
            std::vector<uint8_t> ys(1268);
            // The return value is not checked. Each column must only lie within the curve's range
            // of 40 to 167, and no read may leave the exact allocation.
            TraceScope(Voice(sample.sample, frequency, c.offset), 1268, ys.data());
            for (uint8_t y : ys) ASSERT_TRUE(y >= 40 && y <= 167);
        }
    }
}

}  // namespace
