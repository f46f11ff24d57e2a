/*
 * Drives the timer service through a virtual clock: each Advance moves the clock on by some input
 * cycles and then runs the interrupts that have come due. The tests check that the divisor follows
 * the shortest registered period and that slower callbacks keep their own period on average. They
 * also check that the system tick keeps its rate while the service runs faster, and how adding,
 * changing, replacing and removing slots behave, including removal from inside a callback. SetUp
 * installs the clock before resetting the service, and TearDown resets it before detaching the
 * clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sound/timer_service.h"

namespace {

// Interrupts seen by the fastest callback, and the interrupt numbers at which
// the others ran.
int interruptCount = 0;
// Each entry is the value of interruptCount when SlowCallback ran, so the pattern of calls can be
// compared exactly.
std::vector<int> slowCalls;
int otherCalls = 0;

void OnInterrupt() { ++interruptCount; }
void SlowCallback() { slowCalls.push_back(interruptCount); }
void OtherCallback() { ++otherCalls; }
// Removes its own slot while the service is still walking the slots.
void RemovesItself() {
    ++otherCalls;
    RemoveTimer(RemovesItself);
}

class TimerService : public ::testing::Test {
protected:
    void SetUp() override {
        SetTimerClock(&clock);
        ResetTimerService();
        interruptCount = 0;
        otherCalls = 0;
        slowCalls.clear();
    }
    void TearDown() override {
        ResetTimerService();
        SetTimerClock(nullptr);
    }
    void Advance(uint64_t cycles) {
        clock.Advance(cycles);
        RunDueTimerInterrupts();
    }
    // Advances in steps of the divisor, as the interrupts come.
    void RunInterrupts(int count) {
        // With the divisor at the shortest period, each step brings exactly one interrupt.
        for (int i = 0; i < count; ++i) Advance(GetTimerDivisor());
    }

    VirtualTimerClock clock;
};

}  // namespace

TEST_F(TimerService, FiftyHertzKeepsSystemClockRate) {
    ASSERT_EQ(AddTimer(OnInterrupt, 23863), 0);
    EXPECT_EQ(GetTimerDivisor(), 23863u);
    // Ten seconds of input cycles: a period of 23863 gives about 500 interrupts, while the system
    // tick still advances about 182 times, 18.2 per second.
    Advance(uint64_t{kTimerInputRate} * 10);
    EXPECT_NEAR(interruptCount, 500, 1);
    EXPECT_NEAR(static_cast<int>(GetSystemTimerTicks()), 182, 1);
}

TEST_F(TimerService, DivisorFollowsShortestPeriod) {
    ASSERT_EQ(AddTimer(OnInterrupt, 23863), 0);
    ASSERT_EQ(AddTimer(OtherCallback, 47726), 1);
    EXPECT_EQ(GetTimerDivisor(), 23863u);
    RunInterrupts(10);
    EXPECT_EQ(interruptCount, 10);
    // The 47726 period is twice the divisor, so it runs on every second interrupt: 10 interrupts
    // give 5 calls.
    EXPECT_EQ(otherCalls, 5);

    RemoveTimer(OnInterrupt);
    EXPECT_EQ(GetTimerDivisor(), 47726u);
    // Removing slot 0 moves the remaining callback down to index 0.
    EXPECT_EQ(FindTimer(OtherCallback), 0);

    RemoveTimer(OtherCallback);
    EXPECT_EQ(GetTimerDivisor(), kStandardTimerDivisor);
    EXPECT_EQ(GetTimerCount(), 0);
    int before = otherCalls;
    uint32_t ticks = GetSystemTimerTicks();
    Advance(kTimerInputRate);
    EXPECT_EQ(otherCalls, before);
    EXPECT_EQ(GetSystemTimerTicks(), ticks);  // the service no longer runs
}

TEST_F(TimerService, LongPeriodsLeaveStandardRate) {
    // Periods of 65536 cycles or more leave the divisor at the standard value; only a shorter
    // period, here 1000, lowers it.
    ASSERT_EQ(AddTimer(OtherCallback, 65536), 0);
    ASSERT_EQ(AddTimer(OnInterrupt, 100000), 1);
    EXPECT_EQ(GetTimerDivisor(), kStandardTimerDivisor);
    ChangeTimerPeriod(OnInterrupt, 200000);
    EXPECT_EQ(GetTimerDivisor(), kStandardTimerDivisor);
    ChangeTimerPeriod(OnInterrupt, 1000);
    EXPECT_EQ(GetTimerDivisor(), 1000u);
}

TEST_F(TimerService, PeriodsAreKeptOnAverage) {
    ASSERT_EQ(AddTimer(OnInterrupt, 23863), 0);
    ASSERT_EQ(AddTimer(SlowCallback, 30000), 1);
    RunInterrupts(6);
    // Each interrupt adds 23863 toward a period of 30000, and a call subtracts 30000: 23863, then
    // 47726 (call, 17726), 41589 (call, 11589), 35452 (call, 5452), 29315, then 53178 (call). That
    // gives calls at interrupts 2, 3, 4 and 6.
    EXPECT_EQ(slowCalls, (std::vector<int>{2, 3, 4, 6}));
    Advance(uint64_t{kTimerInputRate} * 30);
    double elapsed = 6.0 * 23863 + 30.0 * kTimerInputRate;
    EXPECT_NEAR(static_cast<double>(slowCalls.size()), elapsed / 30000, 1.0);
}

TEST_F(TimerService, RefusesBadPeriodsAndSeventeenthSlot) {
    EXPECT_EQ(AddTimer(OnInterrupt, 0), -1);
    EXPECT_EQ(AddTimer(OnInterrupt, -5), -1);
    EXPECT_EQ(GetTimerCount(), 0);

    ASSERT_EQ(AddTimer(OnInterrupt, 1000), 0);
    // Zero and negative periods are ignored, so the callback still runs on every interrupt.
    ChangeTimerPeriod(OnInterrupt, 0);
    ChangeTimerPeriod(OnInterrupt, -1);
    RunInterrupts(3);
    EXPECT_EQ(interruptCount, 3);

    // Distinct callbacks: lambdas without captures, one per slot.
    TimerCallback fillers[] = {
        [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {},
        [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {},
    };
    // Together with OnInterrupt this fills all slots; the filler periods are longer than 1000, so
    // the divisor stays at 1000.
    for (int i = 0; i < kMaxTimers - 1; ++i) EXPECT_EQ(AddTimer(fillers[i], 50000), i + 1);
    EXPECT_EQ(AddTimer(fillers[15], 50000), -1);
    EXPECT_EQ(GetTimerCount(), kMaxTimers);
    EXPECT_EQ(GetTimerDivisor(), 1000u);
}

TEST_F(TimerService, UnknownCallbacksChangeNothing) {
    ASSERT_EQ(AddTimer(OnInterrupt, 20000), 0);
    ChangeTimerPeriod(OtherCallback, 10);
    // A callback that was never added is matched by no slot, so every one of these calls leaves
    // the service unchanged.
    ReplaceTimerCallback(OtherCallback, SlowCallback);
    RemoveTimer(OtherCallback);
    EXPECT_EQ(GetTimerCount(), 1);
    EXPECT_EQ(GetTimerDivisor(), 20000u);
    EXPECT_EQ(FindTimer(OtherCallback), -1);

    // Replacing keeps the slot and its period; only the function called changes.
    ReplaceTimerCallback(OnInterrupt, OtherCallback);
    RunInterrupts(2);
    EXPECT_EQ(interruptCount, 0);
    EXPECT_EQ(otherCalls, 2);
}

TEST_F(TimerService, CallbackMayRemoveItself) {
    ASSERT_EQ(AddTimer(RemovesItself, 10000), 0);
    ASSERT_EQ(AddTimer(OnInterrupt, 10000), 1);
    // The self-removing callback runs once. OnInterrupt still runs on all three interrupts and
    // ends up in slot 0.
    RunInterrupts(3);
    EXPECT_EQ(otherCalls, 1);
    EXPECT_EQ(interruptCount, 3);
    EXPECT_EQ(FindTimer(OnInterrupt), 0);
}

// A device's Stop restores the system timer; its next Start adds its
// callback again, and the service must run and chain to the real system
// handler, not to itself.
TEST_F(TimerService, ReinstallsAfterRestore) {
    ASSERT_EQ(AddTimer(OnInterrupt, 23863), 0);
    RunInterrupts(2);
    // The slot stays registered, but neither it nor the system tick is driven until a slot is
    // added again.
    RestoreSystemTimer();
    EXPECT_EQ(GetTimerDivisor(), kStandardTimerDivisor);
    int before = interruptCount;
    Advance(kTimerInputRate);
    EXPECT_EQ(interruptCount, before);

    // Still registered (the device did not remove it): adding another slot
    // brings the handler back at the shortest period.
    ASSERT_EQ(AddTimer(OtherCallback, 47726), 1);
    EXPECT_EQ(GetTimerDivisor(), 23863u);
    uint32_t ticks = GetSystemTimerTicks();
    Advance(uint64_t{kTimerInputRate} * 10);
    EXPECT_NEAR(interruptCount - before, 500, 1);
    EXPECT_NEAR(static_cast<int>(GetSystemTimerTicks() - ticks), 182, 1);

    RemoveTimer(OnInterrupt);
    RemoveTimer(OtherCallback);
    // Starts again from an empty service after a restore, checking that the system tick is still
    // driven at its own rate.
    RestoreSystemTimer();
    ASSERT_EQ(AddTimer(OnInterrupt, 23863), 0);
    ticks = GetSystemTimerTicks();
    Advance(uint64_t{kTimerInputRate} * 10);
    EXPECT_NEAR(static_cast<int>(GetSystemTimerTicks() - ticks), 182, 1);
}
