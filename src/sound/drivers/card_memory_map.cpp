#include "sound/drivers/card_memory_map.h"

#include <algorithm>

namespace {

constexpr uint32_t kNext = 0;
constexpr uint32_t kPrevious = 4;
constexpr uint32_t kSize = 8;
constexpr uint32_t kReservedBytes = 32;

uint32_t Next(const CardMemoryMap& map, uint32_t block) { return map.access.read32(block + kNext); }
uint32_t Previous(const CardMemoryMap& map, uint32_t block) { return map.access.read32(block + kPrevious); }
uint32_t Size(const CardMemoryMap& map, uint32_t block) { return map.access.read32(block + kSize); }

void Write(const CardMemoryMap& map, uint32_t block, uint32_t next, uint32_t previous, uint32_t size) {
    map.access.write32(block + kNext, next);
    map.access.write32(block + kPrevious, previous);
    map.access.write32(block + kSize, size);
}

void SetNext(CardMemoryMap& map, uint32_t block, uint32_t next) {
    if (block == kCardListEnd) {
        map.head = next;
    } else {
        map.access.write32(block + kNext, next);
    }
}

void SetPrevious(const CardMemoryMap& map, uint32_t block, uint32_t previous) {
    if (block != kCardListEnd) map.access.write32(block + kPrevious, previous);
}

uint32_t BankOf(uint32_t address) { return address / kCardBankBytes; }

}  // namespace

void ResetCardMemoryMap(CardMemoryMap& map, uint32_t total) {
    map.total = total;
    map.head = kCardListEnd;
    uint32_t previous = kCardListEnd;
    for (uint32_t bank = 0; bank < total; bank += kCardBankBytes) {
        const uint32_t bytes = std::min(kCardBankBytes, total - bank);
        if (bytes <= kReservedBytes) break;
        const uint32_t block = bank + kReservedBytes;
        Write(map, block, kCardListEnd, previous, (bytes - kReservedBytes) / kCardBlockUnit * kCardBlockUnit);
        SetNext(map, previous, block);
        previous = block;
    }
}

uint32_t AllocateCardMemory(CardMemoryMap& map, uint32_t bytes) {
    if (bytes == 0 || bytes > kCardBankBytes) return kCardListEnd;
    const uint32_t needed = RoundToCardBlock(bytes);
    for (uint32_t block = map.head; block != kCardListEnd; block = Next(map, block)) {
        const uint32_t size = Size(map, block);
        if (size < needed) continue;
        if (size > needed) {
            // The end part is used: the block stays where it is in the list.
            map.access.write32(block + kSize, size - needed);
            return block + size - needed;
        }
        const uint32_t next = Next(map, block), previous = Previous(map, block);
        SetNext(map, previous, next);
        SetPrevious(map, next, previous);
        return block;
    }
    return kCardListEnd;
}

void ReleaseCardMemory(CardMemoryMap& map, uint32_t address, uint32_t bytes) {
    uint32_t size = RoundToCardBlock(bytes);
    if (address == kCardListEnd || size == 0) return;
    uint32_t previous = kCardListEnd;
    uint32_t next = map.head;
    while (next != kCardListEnd && next < address) {
        previous = next;
        next = Next(map, next);
    }
    // Merge with the following block when they touch within one bank.
    if (next != kCardListEnd && address + size == next && BankOf(next) == BankOf(address)) {
        size += Size(map, next);
        next = Next(map, next);
    }
    if (previous != kCardListEnd && previous + Size(map, previous) == address &&
        BankOf(previous) == BankOf(address)) {
        map.access.write32(previous + kSize, Size(map, previous) + size);
        map.access.write32(previous + kNext, next);
        SetPrevious(map, next, previous);
        return;
    }
    Write(map, address, next, previous, size);
    SetNext(map, previous, address);
    SetPrevious(map, next, address);
}

int ListCardFreeBlocks(const CardMemoryMap& map, CardFreeBlock* out, int capacity) {
    int count = 0;
    uint32_t previous = kCardListEnd;
    for (uint32_t block = map.head; block != kCardListEnd; block = Next(map, block)) {
        if (count >= capacity) return -1;
        if (block <= previous && previous != kCardListEnd) return -1;
        if (Previous(map, block) != previous) return -1;
        out[count++] = CardFreeBlock{block, Size(map, block)};
        previous = block;
    }
    return count;
}

uint32_t CardMemoryFree(const CardMemoryMap& map) {
    uint32_t free = 0;
    for (uint32_t block = map.head; block != kCardListEnd; block = Next(map, block)) free += Size(map, block);
    return free;
}
