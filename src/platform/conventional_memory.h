// Conventional memory: the first megabyte of the machine's address space,
// where the DOS extender hands out blocks that the BIOS and the DMA
// controller can reach. Here linear and physical addresses are the same.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint32_t kConventionalMemoryBytes = 0x100000;

struct DosMemoryBlock {
    uint32_t linear = 0;     // physical address of the first byte
    uint16_t selector = 0;   // 0: no block
    uint32_t bytes = 0;
};

// Allocates whole paragraphs below 640 KB. False when no free range is
// large enough (or the request is 0 or above 640 KB).
bool AllocateDosMemory(uint32_t bytes, DosMemoryBlock& block);
// Frees the block with that selector; unknown selectors are ignored.
void FreeDosMemory(uint16_t selector);

// Keeps the region from being paged out (always granted here, counted).
bool LockLinearRegion(uint32_t linear, uint32_t bytes);
void UnlockLinearRegion(uint32_t linear, uint32_t bytes);
int LockedRegionCount();

// The bytes at a linear address, or nullptr when the range lies outside
// conventional memory.
uint8_t* LinearPointer(uint32_t linear, uint32_t bytes = 1);

// Tests place blocks: allocation starts its search at this address
// (rounded up to a paragraph), and can be made to fail.
void SetDosMemorySearchStart(uint32_t linear);
void SetDosMemoryExhausted(bool exhausted);
int AllocatedDosBlockCount();
// Frees every block and clears every test setting.
void ResetDosMemory();

}  // namespace platform
