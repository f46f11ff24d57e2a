#include "sound/timer_service.h"

#include <algorithm>
#include <atomic>

#include "platform/interrupt_lock.h"
#include "platform/timer_thread.h"

namespace {

struct TimerSlot {
    TimerCallback callback;
    uint32_t period;
    int64_t countdown;  // wide: a period near 2^32 must not overflow it
    int32_t enabled;
};

using InterruptHandler = void (*)();

// The system clock's handler: counts the standard 18.2 Hz ticks.
std::atomic<uint32_t> systemTicks{0};
void SystemTimerHandler() { systemTicks.fetch_add(1, std::memory_order_relaxed); }

void ServiceHandler();

struct TimerState {
    TimerSlot slots[kMaxTimers] = {};
    std::atomic<int> count{0};
    uint8_t saved = 0;
    InterruptHandler savedHandler = nullptr;
    uint32_t divisor = kStandardTimerDivisor;
    int64_t chainCountdown = 0;
    int running = -1;  // slot whose callback the handler is calling
    bool runningRemoved = false;
};

TimerState state;
// What "interrupt vector 8" points at.
std::atomic<InterruptHandler> vector8{SystemTimerHandler};
// Clock time of the next timer interrupt while the service handler is installed.
std::atomic<uint64_t> nextInterrupt{0};

static_assert(kTimerInputRate == platform::kTimerCyclesPerSecond);

class MonotonicTimerClock : public TimerClock {
public:
    uint64_t Now() override { return platform::MonotonicTimerCycles(); }
};

MonotonicTimerClock& Monotonic() {
    static MonotonicTimerClock clock;
    return clock;
}

std::atomic<TimerClock*> activeClock{nullptr};
TimerClock& Clock() {
    TimerClock* clock = activeClock.load();
    return clock ? *clock : Monotonic();
}

bool ServiceInstalled() { return vector8.load() == ServiceHandler; }

// The host thread standing in for the timer hardware runs the interrupts
// while the service is installed and no virtual clock drives it.
bool ThreadMayRun() { return activeClock.load() == nullptr && ServiceInstalled(); }
uint64_t NextInterrupt() { return nextInterrupt.load(); }

// After a long stall (a suspended machine), the missed interrupts are
// dropped rather than run in a burst.
void CatchUpAndRun() {
    constexpr uint64_t kMaxLag = kTimerInputRate / 4;
    {
        const uint64_t now = Monotonic().Now();
        platform::InterruptGuard guard;
        if (now > nextInterrupt.load() + kMaxLag) nextInterrupt.store(now);
    }
    RunDueTimerInterrupts();
}

void WakeThread() {
    if (activeClock.load() != nullptr) return;
    platform::WakeTimerThread({ThreadMayRun, NextInterrupt, CatchUpAndRun});
}

// Port writes 0x34 to 0x43 and the divisor to 0x40 on the real machine; here
// the divisor only sets the spacing of the handler's calls. As with the rate
// generator, the interval already counting finishes first.
void ProgramTimer(uint32_t divisor) { state.divisor = divisor; }

uint32_t SmallestPeriod() {
    uint64_t smallest = kStandardTimerDivisor;
    for (int i = 0; i < state.count.load(); ++i) smallest = std::min<uint64_t>(smallest, state.slots[i].period);
    return static_cast<uint32_t>(smallest);
}

void InstallServiceHandler() {
    SaveSystemTimer();
    if (ServiceInstalled()) return;
    // After RestoreSystemTimer the divisor went back to the standard rate:
    // the slots still in use set it again.
    ProgramTimer(SmallestPeriod());
    nextInterrupt.store(Clock().Now() + state.divisor);
    vector8.store(ServiceHandler);
    WakeThread();
}

void ServiceHandler() {
    if (state.chainCountdown <= 0) {
        state.chainCountdown += kStandardTimerDivisor;
        if (state.savedHandler) state.savedHandler();
    }
    for (int i = 0; i < state.count.load(); ++i) {
        if (!state.slots[i].enabled) continue;
        state.slots[i].enabled = 0;
        state.slots[i].countdown -= state.divisor;
        // A callback may remove timers, its own included; RemoveTimer keeps
        // the running slot's index up to date.
        state.running = i;
        state.runningRemoved = false;
        while (state.slots[state.running].countdown <= 0) {
            state.slots[state.running].callback();
            if (state.runningRemoved) break;
            state.slots[state.running].countdown += state.slots[state.running].period;
        }
        if (state.runningRemoved) {
            // The last slot moved into this place and has not run yet.
            if (i < state.count.load()) --i;
        } else {
            state.slots[state.running].enabled = 1;
        }
        state.running = -1;
    }
    state.chainCountdown -= state.divisor;
}

int FindSlot(TimerCallback callback) {
    for (int i = 0; i < state.count.load(); ++i)
        if (state.slots[i].callback == callback) return i;
    return -1;
}

bool ValidPeriod(int64_t period) { return period > 0 && period <= UINT32_MAX; }

}  // namespace

int AddTimer(TimerCallback callback, int64_t period) {
    if (!callback || !ValidPeriod(period)) return -1;
    platform::InterruptGuard guard;
    int index = state.count.load();
    if (index >= kMaxTimers) return -1;
    if (index == 0 && !state.saved) SaveSystemTimer();
    // The slot is complete before the count makes it visible to the handler.
    state.slots[index] = {callback, static_cast<uint32_t>(period), period, 1};
    if (period < state.divisor) ProgramTimer(static_cast<uint32_t>(period));
    state.count.store(index + 1);
    InstallServiceHandler();
    return index;
}

void ChangeTimerPeriod(TimerCallback callback, int64_t period) {
    if (!ValidPeriod(period)) return;
    platform::InterruptGuard guard;
    int index = FindSlot(callback);
    if (index < 0) return;
    state.slots[index].period = static_cast<uint32_t>(period);
    if (period < state.divisor) ProgramTimer(static_cast<uint32_t>(period));
}

void ReplaceTimerCallback(TimerCallback oldCallback, TimerCallback newCallback) {
    if (!newCallback) return;
    platform::InterruptGuard guard;
    int index = FindSlot(oldCallback);
    if (index >= 0) state.slots[index].callback = newCallback;
}

void RemoveTimer(TimerCallback callback) {
    platform::InterruptGuard guard;
    int index = FindSlot(callback);
    if (index < 0) return;
    int last = state.count.load() - 1;
    state.count.store(last);
    if (index == state.running) state.runningRemoved = true;
    if (index != last) {
        state.slots[index] = state.slots[last];
        if (state.running == last) state.running = index;
    }
    if (last > 0) {
        ProgramTimer(SmallestPeriod());
        return;
    }
    ProgramTimer(kStandardTimerDivisor);
    if (state.saved && ServiceInstalled()) vector8.store(state.savedHandler);
}

int FindTimer(TimerCallback callback) {
    platform::InterruptGuard guard;
    return FindSlot(callback);
}

void SaveSystemTimer() {
    platform::InterruptGuard guard;
    // Saving the service's own handler would make it chain to itself.
    if (state.saved || ServiceInstalled()) return;
    state.saved = 1;
    state.savedHandler = vector8.load();
}

void RestoreSystemTimer() {
    platform::InterruptGuard guard;
    if (!state.saved) return;
    ProgramTimer(kStandardTimerDivisor);
    vector8.store(state.savedHandler);
    state.saved = 0;
}

uint32_t GetTimerDivisor() {
    platform::InterruptGuard guard;
    return state.divisor;
}

int GetTimerCount() { return state.count.load(); }

uint32_t GetSystemTimerTicks() { return systemTicks.load(std::memory_order_relaxed); }

void SetTimerClock(TimerClock* clock) {
    {
        platform::InterruptGuard guard;
        activeClock.store(clock);
        if (ServiceInstalled()) nextInterrupt.store(Clock().Now() + state.divisor);
    }
    if (!clock && ServiceInstalled()) WakeThread();
}

void RunDueTimerInterrupts() {
    platform::InterruptGuard guard;
    uint64_t now = Clock().Now();
    while (ServiceInstalled() && nextInterrupt.load() <= now) {
        nextInterrupt.store(nextInterrupt.load() + state.divisor);
        ServiceHandler();
    }
}

void ResetTimerService() {
    platform::InterruptGuard guard;
    state.count.store(0);
    for (TimerSlot& slot : state.slots) slot = {};
    state.saved = 0;
    state.savedHandler = nullptr;
    state.divisor = kStandardTimerDivisor;
    state.chainCountdown = 0;
    state.running = -1;
    state.runningRemoved = false;
    vector8.store(SystemTimerHandler);
    systemTicks.store(0);
}
