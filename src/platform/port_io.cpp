/*
 * Keeps a fixed table of up to 32 claimed port ranges, each with its device's reader and writer.
 * ClaimPorts and ReleasePorts edit the table, and inportb and outportb search it for the range
 * holding a port, each under the interrupt lock.
 */
#include "platform/port_io.h"

#include "platform/interrupt_lock.h"

namespace platform {
namespace {

struct PortRange {
    uint16_t first;
    uint16_t count;  // 0: unused entry
    PortReader reader;
    PortWriter writer;
};

constexpr int kMaxRanges = 32;
PortRange ranges[kMaxRanges];

const PortRange* Find(uint16_t port) {
    for (const PortRange& range : ranges)
        if (range.count != 0 && port >= range.first && port - range.first < range.count) return &range;
    return nullptr;
}

bool Overlaps(const PortRange& range, uint32_t first, uint32_t count) {
    // Widened to 32 bits so that a range ending at 0xFFFF does not wrap; two ranges meet when each
    // starts before the other ends.
    return range.count != 0 && first < uint32_t{range.first} + range.count && range.first < first + count;
}

}  // namespace

bool ClaimPorts(uint16_t first, uint16_t count, PortReader reader, PortWriter writer) {
    if (count == 0 || uint32_t{first} + count > 0x10000) return false;
    InterruptGuard guard;
    for (const PortRange& range : ranges)
        if (Overlaps(range, first, count)) return false;
    for (PortRange& range : ranges) {
        if (range.count != 0) continue;
        range = {first, count, reader, writer};
        return true;
    }
    return false;
}

// Frees only an entry that starts at first; a port inside a range but not at its start releases
// nothing.
void ReleasePorts(uint16_t first) {
    InterruptGuard guard;
    for (PortRange& range : ranges)
        if (range.count != 0 && range.first == first) range = {};
}

uint8_t inportb(uint16_t port) {
    InterruptGuard guard;
    const PortRange* range = Find(port);
    return range && range->reader ? range->reader(port) : 0xFF;
}

void outportb(uint16_t port, uint8_t value) {
    InterruptGuard guard;
    const PortRange* range = Find(port);
    if (range && range->writer) range->writer(port, value);
}

}  // namespace platform
