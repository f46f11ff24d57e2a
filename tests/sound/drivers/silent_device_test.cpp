// The silent device ticks the player from the timer service at the tempo
// rate, never with a timer of tempo 0 or period 0.
#include <gtest/gtest.h>

#include "sound/drivers/silent_device.h"
#include "sound/mixer.h"
#include "sound/sound_device.h"
#include "sound/timer_service.h"

namespace {

int ticks = 0;
void CountTick() { ++ticks; }

class SilentDeviceTest : public ::testing::Test {
protected:
    VirtualTimerClock clock;
    void SetUp() override {
        ResetTimerService();
        SetTimerClock(&clock);
        ASSERT_EQ(VXAInit(0), 0);
        mixer.tempo = 0;
        mixer.tickCallback = nullptr;
        ticks = 0;
    }
    void TearDown() override {
        VXA.Stop();
        VXAClose();
        ResetTimerService();
        SetTimerClock(nullptr);
    }
    void RunFor(uint64_t cycles) {
        clock.Advance(cycles);
        RunDueTimerInterrupts();
    }
};

TEST_F(SilentDeviceTest, TicksAtTheTempoRate) {
    EXPECT_EQ(SilentTickPeriod(125), 23863u);
    VXA.SetTickCallback(CountTick);
    VXA.SetTempo(125);
    VXA.Start();
    EXPECT_EQ(FindTimer(CountTick), 0);
    RunFor(kTimerInputRate);  // one second: 50 ticks
    EXPECT_EQ(ticks, 50);
    VXA.SetTempo(250);
    RunFor(kTimerInputRate);
    // The new period takes over from the running countdown: about 100 more.
    EXPECT_NEAR(ticks, 150, 3);
    VXA.Stop();
    EXPECT_EQ(FindTimer(CountTick), -1);
    EXPECT_EQ(GetTimerCount(), 0);
}

// Output started before a tempo is known runs no timer; the first tempo
// starts the ticks.
TEST_F(SilentDeviceTest, NoTimerWithoutATempo) {
    VXA.SetTickCallback(CountTick);
    VXA.Start();
    EXPECT_EQ(GetTimerCount(), 0);
    VXA.SetTempo(0);
    EXPECT_EQ(GetTimerCount(), 0);
    VXA.SetTempo(125);
    EXPECT_EQ(FindTimer(CountTick), 0);
    RunFor(kTimerInputRate / 10);
    EXPECT_EQ(ticks, 5);
}

TEST_F(SilentDeviceTest, InstallsTheMixerVoiceOperations) {
    EXPECT_EQ(VXA.SetVoiceCount, MixerSetVoiceCount);
    EXPECT_EQ(VXA.StartVoice, PlainStartVoice);
    EXPECT_EQ(std::string(VXAGetDeviceName()), "Silence");
}

}  // namespace
