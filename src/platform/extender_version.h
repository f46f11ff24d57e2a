// The DOS extender's version and capability query: the host's version and
// a flags word telling what it provides. The sound driver checks it before
// trusting a card's high IRQ for its timer; the main menu offers idle mode
// only with virtual memory.
#pragma once

#include <cstdint>

namespace platform {

// Bits of the flags word.
constexpr uint16_t kExtender32Bit = 0x0001;          // runs 32-bit programs
constexpr uint16_t kExtenderVirtualMemory = 0x0004;  // pages memory out to disk

struct ExtenderVersion {
    uint8_t major;
    uint8_t minor;
    uint16_t flags;
    uint8_t processor;     // 3: 386, 4: 486, 5 and up: later processors
    uint8_t masterVector;  // where IRQs 0..7 and 8..15 are delivered
    uint8_t slaveVector;
};

// This host pages memory, so the virtual-memory bit is set.
ExtenderVersion GetExtenderVersion();

// Tests make the host report other flags; ResetExtenderFlags puts back
// what the host reports.
void SetExtenderFlags(uint16_t flags);
void ResetExtenderFlags();

}  // namespace platform
