// Volume ramping: fade-ins, the fade-out before a new note, the pending
// sample started exactly when both sides reach 0, and the race between a
// completed fade-out and the tick.
#include <gtest/gtest.h>

#include "mixer_fixture.h"
#include "sound/volume_ramps.h"

namespace {

// One voice at amplification 128: shift 21, unit 64. A 16-bit value of 8192
// then comes out as exactly the current (8192 x current >> 13), and -8192 as
// minus the current, so the output shows the ramp frame by frame.
class RampingTest : public ::testing::Test {
protected:
    TestSample first = TestSample::From16(std::vector<int16_t>(4000, 8192), LoopForward, 0, 4000);
    TestSample second = TestSample::From16(std::vector<int16_t>(4000, -8192), LoopForward, 0, 4000);

    void SetUp() override { ResetMixer(OutputStereo | Output16Bit, InterpolationRamping, 1); }

    std::vector<int> LeftChannel(uint32_t frames) {
        std::vector<int16_t> out = Mix16(2 * frames);
        std::vector<int> left;
        for (uint32_t i = 0; i < frames; ++i) left.push_back(out[2 * i]);
        return left;
    }
};

TEST_F(RampingTest, NewNoteFadesOutTheOldOneThenFadesIn) {
    Play(0, &first.sample, 64, 44100);
    // Centre panning at volume 64: targets 64 x unit / 2 = 2048, reached in
    // 128 frames of 16.
    std::vector<int> fadeIn = LeftChannel(200);
    EXPECT_EQ(fadeIn[0], 0);
    EXPECT_EQ(fadeIn[1], 16);
    EXPECT_EQ(fadeIn[127], 2032);
    EXPECT_EQ(fadeIn[128], 2048);
    EXPECT_EQ(fadeIn[199], 2048);

    VXA.StartVoice(0, &second.sample);
    EXPECT_EQ(mixerVoices[0].pendingSample, &second.sample);
    std::vector<int> change = LeftChannel(300);
    EXPECT_EQ(change[0], 2048);
    EXPECT_EQ(change[1], 2040);
    EXPECT_EQ(change[255], 8);
    // Both sides at 0: the second sample starts on this frame and fades in.
    EXPECT_EQ(change[256], 0);
    EXPECT_EQ(change[257], -16);
    EXPECT_EQ(change[258], -32);
    EXPECT_EQ(mixerVoices[0].data, second.sample.data);
}

TEST_F(RampingTest, EightBitVoicesRampAtHalfTheSpeed) {
    // 8-bit value 64 interpolates to 8192: the output shows the doubled current.
    TestSample eight = TestSample::Constant8(64, 4000, true);
    Play(0, &eight.sample, 64, 44100);
    std::vector<int> fadeIn = LeftChannel(300);
    EXPECT_EQ(fadeIn[1], 16);
    EXPECT_EQ(fadeIn[128], 2048);
    EXPECT_EQ(fadeIn[256], 4096);
    EXPECT_EQ(fadeIn[299], 4096);
}

TEST_F(RampingTest, OffsetStartFadesInByOneUnit) {
    Play(0, &first.sample, 64, 44100);
    LeftChannel(200);
    VXA.StartVoice(0, &second.sample);
    VXA.SetVoicePosition(0, 100);
    std::vector<int> change = LeftChannel(300);
    EXPECT_EQ(change[256], 0);
    EXPECT_EQ(change[257], -1);
    EXPECT_EQ(mixerVoices[0].position, 100u + 300 - 256);
}

TEST_F(RampingTest, SwitchingOffFadesByOneUnitAndTheNextVolumeEndsTheVoice) {
    Play(0, &first.sample, 64, 44100);
    LeftChannel(200);
    VXA.SetVoiceActive(0, 0);
    std::vector<int> fade = LeftChannel(2048);
    EXPECT_EQ(fade[1], 2047);
    EXPECT_EQ(fade[2047], 1);
    EXPECT_TRUE(VXA.IsVoiceActive(0));
    VXA.SetVoiceVolume(0, 64 * 256);
    EXPECT_FALSE(VXA.IsVoiceActive(0));
}

int ticks = 0;
Sample* nextSample = nullptr;

// The player's side: a new note on the first tick, then the volume every
// tick as the voice update does.
void PlayerLikeTick() {
    if (++ticks == 2) VXA.StartVoice(0, nextSample);
    VXA.SetVoiceVolume(0, 64 * 256);
}

// The fade-out takes exactly one tick of 256 frames, so both currents reach
// 0 on the last frame of a chunk that ends at a tick. The tick that follows
// sets the volume; the new note must sound all the same.
TEST_F(RampingTest, PendingNoteStartsWhenTheFadeEndsOnATick) {
    Play(0, &first.sample, 64, 44100);
    LeftChannel(200);
    ticks = 0;
    nextSample = &second.sample;
    mixer.samplesPerTick = 256;
    mixer.samplesUntilTick = 0;
    VXA.SetTickCallback(PlayerLikeTick);
    std::vector<int> out = LeftChannel(256 * 3);
    VXA.SetTickCallback(nullptr);
    EXPECT_TRUE(VXA.IsVoiceActive(0));
    EXPECT_EQ(mixerVoices[0].data, second.sample.data);
    EXPECT_EQ(out[256 + 255], 8);
    EXPECT_EQ(out[512], 0);
    EXPECT_EQ(out[513], -16);
}

// Quick ramps, as imported songs' formats sound them: at 44.1 kHz a change
// of volume takes 69 frames and the fade before a new note 13, where the
// mixer's own pace is a step a frame (1024 frames from 2048 to 1024).
class QuickRampsTest : public RampingTest {
protected:
    void SetUp() override {
        RampingTest::SetUp();
        SetQuickVolumeRamps(true);
    }
    void TearDown() override { SetQuickVolumeRamps(false); }
};

TEST_F(QuickRampsTest, AVolumeChangeOrANotesEndTakesAMillisecondAndAHalf) {
    Play(0, &first.sample, 64, 44100);
    EXPECT_EQ(LeftChannel(200)[199], 2048);
    VXA.SetVoiceVolume(0, 32 * 256);
    std::vector<int> change = LeftChannel(100);
    EXPECT_GT(change[60], 1024);
    EXPECT_EQ(change[69], 1024);
    VXA.SetVoiceActive(0, 0);
    EXPECT_EQ(LeftChannel(100)[69], 0);
}

TEST_F(QuickRampsTest, ANewNoteWaitsThirteenFramesForTheOldOne) {
    Play(0, &first.sample, 64, 44100);
    LeftChannel(200);
    VXA.StartVoice(0, &second.sample);
    std::vector<int> change = LeftChannel(100);
    EXPECT_GT(change[12], 0);
    EXPECT_EQ(change[13], 0);
    EXPECT_LT(change[14], 0);
    EXPECT_EQ(mixerVoices[0].data, second.sample.data);
}

}  // namespace
