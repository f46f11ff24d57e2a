#include "sound/drivers/card_memory_map.h"

#include <algorithm>

namespace {

constexpr uint32_t kNext = 0;
constexpr uint32_t kPrevious = 4;
constexpr uint32_t kSize = 8;
constexpr uint32_t kReservedBytes = 32;

// The list lives in card memory, which may not keep what was written to
// it. What it reads back is taken only where it keeps the list in address
// order inside the map and each block inside its bank, so a walk always
// ends and no block handed out lies outside the map or across a bank; a
// link that is not is read as the end of the list, a size as 0.
uint32_t Next(const CardMemoryMap& map, uint32_t block) {
    const uint32_t next = map.access.read32(block + kNext);
    return next > block && next < map.span ? next : kCardListEnd;
}

uint32_t Previous(const CardMemoryMap& map, uint32_t block) {
    const uint32_t previous = map.access.read32(block + kPrevious);
    return previous < block ? previous : kCardListEnd;
}

uint32_t Size(const CardMemoryMap& map, uint32_t block) {
    const uint32_t size = map.access.read32(block + kSize);
    const uint32_t room = std::min(kCardBankBytes - block % kCardBankBytes, map.span - std::min(block, map.span));
    return size <= room && size % kCardBlockUnit == 0 ? size : 0;
}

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

void ResetCardMemoryMap(CardMemoryMap& map, uint32_t total, uint32_t span) {
    map.total = total;
    map.span = std::max(span, total);
    map.head = kCardListEnd;
    // Each bank's block first holds its own address, written from the top
    // bank down, and values are then written where a bank's addresses would
    // come back to its block if the card decoded fewer of them. A bank
    // whose block no longer reads back (no memory there, less than a bank,
    // or the same memory as an earlier bank) gets no free block, so nothing
    // is placed where it cannot be played back.
    const auto bankBytes = [&map](uint32_t bank) { return std::min(kCardBankBytes, map.span - bank); };
    const auto blockSize = [&](uint32_t bank) {
        const uint32_t bytes = bankBytes(bank);
        return bytes <= kReservedBytes ? 0 : (bytes - kReservedBytes) / kCardBlockUnit * kCardBlockUnit;
    };
    const uint32_t banks = (map.span + kCardBankBytes - 1) / kCardBankBytes;
    for (uint32_t n = banks; n-- > 0;) {
        const uint32_t block = n * kCardBankBytes + kReservedBytes;
        if (blockSize(n * kCardBankBytes)) Write(map, block, kCardListEnd, block, blockSize(n * kCardBankBytes));
    }
    for (uint32_t n = 0; n < banks; ++n) {
        const uint32_t bank = n * kCardBankBytes;
        for (uint32_t step = 2 * kReservedBytes; step + kReservedBytes + kSize + 4 <= bankBytes(bank); step *= 2)
            map.access.write32(bank + step + kReservedBytes + kPrevious, kCardListEnd);
    }
    uint32_t previous = kCardListEnd;
    uint32_t linked = 0;
    for (uint32_t n = 0; n < banks && linked < total; ++n) {
        const uint32_t bank = n * kCardBankBytes;
        const uint32_t block = bank + kReservedBytes;
        const uint32_t size = blockSize(bank);
        if (!size || map.access.read32(block + kPrevious) != block || map.access.read32(block + kSize) != size)
            continue;
        Write(map, block, kCardListEnd, previous, size);
        SetNext(map, previous, block);
        previous = block;
        linked += bankBytes(bank);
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
