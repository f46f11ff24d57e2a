// The map of an UltraSound's sample memory: banks of 256 KB whose first 32
// bytes are reserved, and a free list kept inside the card memory itself,
// in address order, of blocks {next (32-bit), previous (32-bit), size
// (32-bit)}. Sizes are multiples of 32 bytes, so 16-bit data always lies
// on even addresses, and no block crosses a bank boundary (the synthesiser
// cannot play 16-bit data across one).
#pragma once

#include <cstdint>

constexpr uint32_t kCardBankBytes = 256u << 10;
constexpr uint32_t kCardBlockUnit = 32;
constexpr uint32_t kCardListEnd = 0;  // no block: address 0 is always reserved

// How the map reaches card memory (little-endian 32-bit values).
struct CardMemoryAccess {
    uint32_t (*read32)(uint32_t address);
    void (*write32)(uint32_t address, uint32_t value);
};

struct CardMemoryMap {
    CardMemoryAccess access;
    uint32_t total;  // bytes of card memory
    uint32_t span;   // the addresses its blocks may lie in: 0..span - 1
    uint32_t head;   // first free block, or kCardListEnd
};

constexpr uint32_t RoundToCardBlock(uint32_t bytes) {
    return (bytes + kCardBlockUnit - 1) / kCardBlockUnit * kCardBlockUnit;
}

// Every bank free except its first 32 bytes. The banks are looked for in
// the first span bytes of the card's addresses (at least total) until they
// make up total: a bank whose memory does not keep what is written to it
// holds no free block, so a card whose memory has gaps keeps its blocks
// where its memory is.
void ResetCardMemoryMap(CardMemoryMap& map, uint32_t total, uint32_t span = 0);
// First fit; the end of a larger block is used. Returns the block's
// address, or kCardListEnd when no block is large enough.
uint32_t AllocateCardMemory(CardMemoryMap& map, uint32_t bytes);
// Gives a block back, merging it with free neighbours.
void ReleaseCardMemory(CardMemoryMap& map, uint32_t address, uint32_t bytes);

// For tests and the setup display.
struct CardFreeBlock {
    uint32_t address;
    uint32_t size;
};
// Walks the list (at most capacity blocks); returns the number of blocks,
// or -1 when the list is not in order or its back links are wrong.
int ListCardFreeBlocks(const CardMemoryMap& map, CardFreeBlock* out, int capacity);
uint32_t CardMemoryFree(const CardMemoryMap& map);
