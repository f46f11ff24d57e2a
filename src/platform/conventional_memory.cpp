/*
 * Simulates DOS memory allocation inside a 1 MB byte array. Up to 64 blocks can exist, each a
 * paragraph-aligned range between 64 KB and 640 KB with its own selector, placed by a first-fit
 * search from a settable start. Allocation, freeing and the test settings all change the shared
 * state while holding the interrupt lock. LinearPointer maps any address in the megabyte to the
 * array, whether or not a block covers it.
 */
#include "platform/conventional_memory.h"

#include "platform/interrupt_lock.h"

namespace platform {
namespace {

// DOS and the program's own real-mode stub occupy the low memory; the
// video memory and the BIOS the top 384 KB.
constexpr uint32_t kFirstFree = 0x10000;
constexpr uint32_t kEndOfConventional = 0xA0000;
constexpr int kMaxBlocks = 64;

// The array backs the whole megabyte, including areas no block is ever given from, so
// LinearPointer can reach them.
alignas(64) uint8_t memory[kConventionalMemoryBytes];

DosMemoryBlock blocks[kMaxBlocks];
uint16_t nextSelector = 0x100;
uint32_t searchStart = kFirstFree;
// Tests set this to make every allocation fail.
bool exhausted = false;
int lockedRegions = 0;

// Rounds up to a multiple of 16, so 100 becomes 112.
uint32_t RoundToParagraph(uint32_t value) { return (value + 15u) & ~15u; }

// Half-open overlap test against every live block; a slot whose selector is 0 is free.
bool RangeFree(uint32_t start, uint32_t bytes) {
    for (const DosMemoryBlock& block : blocks)
        if (block.selector != 0 && start < block.linear + block.bytes && block.linear < start + bytes) return false;
    return true;
}

// The first paragraph at or after from where bytes fit, or 0.
uint32_t FindFreeRange(uint32_t from, uint32_t bytes) {
    uint32_t start = RoundToParagraph(from);
    while (start + bytes <= kEndOfConventional) {
        if (RangeFree(start, bytes)) return start;
        // Skip past the block in the way.
        uint32_t next = start + 16;
        // Jumps to the end of an overlapping block instead of stepping one paragraph at a time;
        // when several blocks overlap, the last one found decides the jump.
        for (const DosMemoryBlock& block : blocks)
            if (block.selector != 0 && start < block.linear + block.bytes && block.linear < start + bytes)
                next = RoundToParagraph(block.linear + block.bytes);
        start = next;
    }
    // 0 can serve as the failure value because searches never start below 64 KB.
    return 0;
}

}  // namespace

bool AllocateDosMemory(uint32_t bytes, DosMemoryBlock& block) {
    InterruptGuard guard;
    block = DosMemoryBlock{};
    // The output block is cleared first, so every failure leaves it with selector 0.
    if (exhausted || bytes == 0 || bytes > kEndOfConventional) return false;
    const uint32_t size = RoundToParagraph(bytes);
    const uint32_t start = FindFreeRange(searchStart, size);
    if (start == 0) return false;
    for (DosMemoryBlock& slot : blocks) {
        if (slot.selector != 0) continue;
        slot = {start, nextSelector, size};
        // Selectors advance by 8 from 0x100.
        nextSelector = static_cast<uint16_t>(nextSelector + 8 == 0 ? 0x100 : nextSelector + 8);
        block = slot;
        return true;
    }
    // A free range was found, but all 64 slots are already taken.
    return false;
}

void FreeDosMemory(uint16_t selector) {
    if (selector == 0) return;
    InterruptGuard guard;
    for (DosMemoryBlock& block : blocks)
        if (block.selector == selector) block = DosMemoryBlock{};
}

// This only counts the lock; the range itself is not checked.
bool LockLinearRegion(uint32_t linear, uint32_t bytes) {
    InterruptGuard guard;
    ++lockedRegions;
    return true;
}

void UnlockLinearRegion(uint32_t linear, uint32_t bytes) {
    InterruptGuard guard;
    if (lockedRegions > 0) --lockedRegions;
}

int LockedRegionCount() {
    InterruptGuard guard;
    return lockedRegions;
}

uint8_t* LinearPointer(uint32_t linear, uint32_t bytes) {
    // The comparison is written so that linear + bytes is never computed and cannot overflow; for
    // example, linear 0xFFFFF with 2 bytes fails.
    if (linear >= kConventionalMemoryBytes || bytes > kConventionalMemoryBytes - linear) return nullptr;
    return memory + linear;
}

void SetDosMemorySearchStart(uint32_t linear) {
    InterruptGuard guard;
    // Addresses below 64 KB are raised to 64 KB; FindFreeRange rounds the rest up to a paragraph.
    searchStart = linear < kFirstFree ? kFirstFree : linear;
}

void SetDosMemoryExhausted(bool value) {
    InterruptGuard guard;
    exhausted = value;
}

int AllocatedDosBlockCount() {
    InterruptGuard guard;
    int count = 0;
    for (const DosMemoryBlock& block : blocks) count += block.selector != 0 ? 1 : 0;
    return count;
}

void ResetDosMemory() {
    InterruptGuard guard;
    for (DosMemoryBlock& block : blocks) block = DosMemoryBlock{};
    searchStart = kFirstFree;
    exhausted = false;
    lockedRegions = 0;
}

}  // namespace platform
