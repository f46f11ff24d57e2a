/*
 * Runs one host thread that calls the timer hooks' runDue whenever nextDue, in
 * MonotonicTimerCycles, has passed, and sleeps otherwise. Both clocks count from the same fixed
 * start, taken on first use. Wake replaces the hooks under the mutex and starts the thread the
 * first time. The run loop rereads the hooks after every wake, timeout or run.
 */
#include "platform/timer_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point ClockStart() {
    static const Clock::time_point start = Clock::now();
    return start;
}

Clock::time_point TimeOf(uint64_t cycles) {
    // 128-bit arithmetic keeps cycles times 1e9 from overflowing; 1193181 cycles give
    // 1,000,000,000 ns, one second after the start.
    const auto ns = static_cast<unsigned __int128>(cycles) * 1000000000u / kTimerCyclesPerSecond;
    return ClockStart() + std::chrono::nanoseconds(static_cast<int64_t>(ns));
}

class TimerThread {
public:
    // stop_ is set under the lock before the notify, so Run cannot miss it between its check and
    // its wait.
    ~TimerThread() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    void Wake(const TimerThreadHooks& hooks) {
        {
            std::lock_guard lock(mutex_);
            hooks_ = hooks;
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_all();
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            // Without a ready hook, or while it says no, the thread sleeps until the next Wake.
            if (!hooks_.ready || !hooks_.ready()) {
                wake_.wait(lock);
                continue;
            }
            const uint64_t due = hooks_.nextDue();
            if (MonotonicTimerCycles() < due) {
                // Wakes at the due time or earlier on a Wake; either way the loop asks nextDue
                // again.
                wake_.wait_until(lock, TimeOf(due));
                continue;
            }
            // A copy, so runDue runs unlocked while Wake may replace hooks_.
            const TimerThreadHooks hooks = hooks_;
            lock.unlock();
            hooks.runDue();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    TimerThreadHooks hooks_{};
    bool stop_ = false;
};

TimerThread& Thread() {
    static TimerThread thread;
    return thread;
}

}  // namespace

uint64_t MonotonicTimerCycles() {
    const auto elapsed = Clock::now() - ClockStart();
    const auto ns = static_cast<unsigned __int128>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    // One second elapsed, 1e9 ns, gives 1193181 cycles.
    return static_cast<uint64_t>(ns * kTimerCyclesPerSecond / 1000000000u);
}

void WakeTimerThread(const TimerThreadHooks& hooks) { Thread().Wake(hooks); }

}  // namespace platform
