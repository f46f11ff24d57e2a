// The PC interval timer shared by up to 16 periodic callbacks.
//
// Periods are counted in timer input cycles (1193181 per second). The timer
// runs at the shortest requested period; each callback is called when its
// own period has elapsed, and the system's own timer handler keeps being
// called at the standard rate of about 18.2 Hz.
//
// Here the "timer interrupt" is a host thread that keeps absolute deadlines
// on the monotonic clock and runs the handler holding the interrupt lock.
// Tests install a VirtualTimerClock instead: no thread runs, and time moves
// only when the test advances it and calls RunDueTimerInterrupts().
#pragma once

#include <cstdint>

using TimerCallback = void (*)();

constexpr uint32_t kTimerInputRate = 1193181;  // cycles per second
constexpr uint32_t kStandardTimerDivisor = 65536;
constexpr int kMaxTimers = 16;

// Returns the slot index, or -1 when all slots are in use or the period is
// not positive (a period of 0 would call the callback forever).
int AddTimer(TimerCallback callback, int64_t period);
// Periods that are not positive are ignored.
void ChangeTimerPeriod(TimerCallback callback, int64_t period);
void ReplaceTimerCallback(TimerCallback oldCallback, TimerCallback newCallback);
void RemoveTimer(TimerCallback callback);
int FindTimer(TimerCallback callback);
void SaveSystemTimer();
void RestoreSystemTimer();

// What the timer now counts down from (65536 at the standard rate).
uint32_t GetTimerDivisor();
int GetTimerCount();
// Calls of the system's own timer handler so far (the 18.2 Hz clock tick).
uint32_t GetSystemTimerTicks();

// The time source of the service, in timer input cycles.
class TimerClock {
public:
    virtual ~TimerClock() = default;
    virtual uint64_t Now() = 0;
};

// Time that only moves when told to.
class VirtualTimerClock : public TimerClock {
public:
    uint64_t Now() override { return now_; }
    void Advance(uint64_t cycles) { now_ += cycles; }

private:
    uint64_t now_ = 0;
};

// nullptr selects the monotonic clock and its host thread (the default).
// With any other clock no thread runs the handler.
void SetTimerClock(TimerClock* clock);
// Runs the timer interrupt once for every period of the current divisor
// that has elapsed by the clock's present time.
void RunDueTimerInterrupts();
// Back to the idle state with no slots, the standard rate and nothing saved.
void ResetTimerService();
