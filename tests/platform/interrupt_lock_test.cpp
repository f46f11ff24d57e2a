#include <gtest/gtest.h>

#include <thread>

#include "platform/interrupt_lock.h"

namespace {

// Guards nest: the lock is the thread's until its outermost guard ends, and
// another thread gets it then (a lock left taken would hang the join).
TEST(InterruptLock, NestedGuardsHoldTheLockUntilTheOutermostEnds) {
    EXPECT_FALSE(platform::InterruptsDisabledHere());
    {
        platform::InterruptGuard outer;
        {
            platform::InterruptGuard inner;
            platform::InterruptGuard innermost;
            EXPECT_TRUE(platform::InterruptsDisabledHere());
        }
        EXPECT_TRUE(platform::InterruptsDisabledHere());
        bool otherHeldIt = true;
        std::thread other([&] { otherHeldIt = platform::InterruptsDisabledHere(); });
        other.join();
        EXPECT_FALSE(otherHeldIt);  // the count is the thread's own
    }
    EXPECT_FALSE(platform::InterruptsDisabledHere());
    for (int round = 0; round < 3; ++round) {
        bool taken = false;
        std::thread other([&] {
            platform::InterruptGuard guard;
            platform::InterruptGuard again;
            taken = platform::InterruptsDisabledHere();
        });
        other.join();
        EXPECT_TRUE(taken);
        platform::InterruptGuard afterwards;  // given back whole by the other thread
        EXPECT_TRUE(platform::InterruptsDisabledHere());
    }
}

}  // namespace
