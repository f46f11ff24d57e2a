#include "platform/interrupt_lock.h"

#include <mutex>

namespace platform {
namespace {
std::mutex& InterruptMutex() {
    static std::mutex mutex;
    return mutex;
}
// How deep the calling thread's guards are nested. Only the outermost takes
// and gives back the mutex: the tick changes voices through helpers that
// each take the lock, inside a handler that holds it already, and those
// inner turns then cost a counter instead of a mutex operation each.
thread_local int heldDepth = 0;
}  // namespace

void DisableInterrupts() {
    if (heldDepth == 0) InterruptMutex().lock();
    ++heldDepth;
}
void EnableInterrupts() {
    if (--heldDepth == 0) InterruptMutex().unlock();
}
bool InterruptsDisabledHere() { return heldDepth > 0; }

}  // namespace platform
