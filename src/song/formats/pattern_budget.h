// The memory the event grids of one module may take.
//
// Readers allocate a pattern's grid from the row and track counts the file
// states, not from the bytes it holds, so a small file could otherwise ask
// for gigabytes. Real modules stay far below the budget (a thousand 64-row
// patterns of 32 tracks take 12 MB); the writers refuse a song above it, so
// every file they write loads again.
#pragma once

#include <cstdint>

#include "song/song.h"

constexpr uint64_t kMaxPatternEventBytes = 64u << 20;

// Pattern numbers the order list may name: 0..999.
constexpr int kMaxPatternNumber = 999;

class PatternBudget {
public:
    // Counts a grid of width × rows events; false once the total is above
    // the budget (the grid should then not be allocated).
    bool Take(int width, int rows) {
        used_ += static_cast<uint64_t>(width < 0 ? 0 : width) * static_cast<uint64_t>(rows < 0 ? 0 : rows) *
                 sizeof(PatternEvent);
        return used_ <= kMaxPatternEventBytes;
    }
    uint64_t Used() const { return used_; }

private:
    uint64_t used_ = 0;
};
