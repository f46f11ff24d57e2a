#include "platform/extender_version.h"

#include <atomic>

namespace platform {
namespace {

constexpr uint16_t kHostFlags = kExtender32Bit | kExtenderVirtualMemory;

std::atomic<uint16_t> flags{kHostFlags};

}  // namespace

ExtenderVersion GetExtenderVersion() {
    // IRQs 0..7 use vectors 8..15 and IRQs 8..15 vectors 112..119, as the
    // interrupt controllers deliver them.
    return ExtenderVersion{0, 90, flags.load(std::memory_order_relaxed), 6, 0x08, 0x70};
}

void SetExtenderFlags(uint16_t value) { flags.store(value, std::memory_order_relaxed); }

void ResetExtenderFlags() { flags.store(kHostFlags, std::memory_order_relaxed); }

}  // namespace platform
