#include "platform/interrupt_lock.h"

#include <mutex>

namespace platform {
namespace {
std::recursive_mutex& InterruptMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}
thread_local int heldDepth = 0;
}  // namespace

void DisableInterrupts() {
    InterruptMutex().lock();
    ++heldDepth;
}
void EnableInterrupts() {
    --heldDepth;
    InterruptMutex().unlock();
}
bool InterruptsDisabledHere() { return heldDepth > 0; }

}  // namespace platform
