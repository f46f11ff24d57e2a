#include "platform/interrupt_lock.h"

#include <mutex>

namespace platform {
namespace {
std::recursive_mutex& InterruptMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}
}  // namespace

void DisableInterrupts() { InterruptMutex().lock(); }
void EnableInterrupts() { InterruptMutex().unlock(); }

}  // namespace platform
