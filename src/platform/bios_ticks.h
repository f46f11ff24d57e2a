// The BIOS tick counter: 18.2 ticks per second (the PC timer's 1,193,182 Hz
// divided by 65,536), counted from the monotonic clock.
#pragma once

#include <cstdint>

namespace platform {

using MonotonicClock = int64_t (*)();  // nanoseconds, never going back

uint32_t BiosTicks();
// The clock's reading now, in nanoseconds (the display paces its presents by
// it).
int64_t MonotonicNanoseconds();
// Tests install a virtual clock; null puts the real one back. The count
// restarts from 0 whenever the clock is changed.
void SetMonotonicClock(MonotonicClock clock);

// Waits until *arrived is set (by an interrupt handler on another thread)
// or the time is up, on the host's own monotonic clock, checking every
// millisecond: a bounded wait for hardware that may never answer.
void WaitForFlag(volatile bool* arrived, uint32_t milliseconds);
// A short pause hardware asks for after a reset.
void DelayMilliseconds(uint32_t milliseconds);

}  // namespace platform
