// The host thread that stands in for the timer hardware, and the host's
// monotonic clock it keeps time by.
#pragma once

#include <cstdint>

namespace platform {

// The timer chip's input clock.
constexpr uint64_t kTimerCyclesPerSecond = 1193181;

// The host's monotonic clock in timer input cycles since its first use.
uint64_t MonotonicTimerCycles();

// What the thread asks the timer service: whether interrupts are to run at
// all, when the next one is due (in MonotonicTimerCycles), and to run the
// ones that are due. runDue is called without the thread's own lock held.
struct TimerThreadHooks {
    bool (*ready)();
    uint64_t (*nextDue)();
    void (*runDue)();
};

// Starts the thread on first use and wakes it to look at the hooks again
// (after the service was installed or its clock changed). The thread ends
// when the program does.
void WakeTimerThread(const TimerThreadHooks& hooks);

}  // namespace platform
