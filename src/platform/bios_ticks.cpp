/*
 * Derives the BIOS tick count from a replaceable monotonic nanosecond clock, measured from the
 * epoch taken when that clock was last set. It also offers waits that run on the host's own clock.
 */
#include "platform/bios_ticks.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

int64_t RealClock() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<MonotonicClock> clockSource{&RealClock};
std::atomic<int64_t> epoch{RealClock()};

}  // namespace

uint32_t BiosTicks() {
    int64_t elapsed = clockSource.load()() - epoch.load();
    // A reading before the epoch counts as tick 0.
    if (elapsed < 0) elapsed = 0;
    // 1,193,182 timer clocks per second, one tick per 65,536 of them.
    unsigned __int128 clocks = static_cast<unsigned __int128>(elapsed) * 1193182u / 1000000000u;
    // The product is formed in 128 bits because nanoseconds times 1,193,182 exceed 64 bits after
    // about two hours. One second gives 1,193,182 clocks, which is 18 ticks, and the final cast
    // lets the count wrap.
    return static_cast<uint32_t>(clocks / 65536u);
}

int64_t MonotonicNanoseconds() { return clockSource.load()(); }

void SetMonotonicClock(MonotonicClock clock) {
    if (!clock) clock = &RealClock;
    clockSource.store(clock);
    epoch.store(clock());
}

void WaitForFlag(volatile bool* arrived, uint32_t milliseconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!*arrived) {
        // This uses the host's steady clock, not the installed one, so a virtual clock cannot
        // stall the wait.
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(milliseconds)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void DelayMilliseconds(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
