/*
 * Exchanges a song's order list, pattern array or one pattern's grid with caller-built ones under
 * the interrupt lock, handing the old ones back through the arguments.
 */
#include "player/song_arrays.h"

#include <utility>

#include "platform/interrupt_lock.h"
#include "song/song.h"

void SwapSongOrders(Song& song, OrderEntry*& orders, int& count) {
    platform::InterruptGuard guard;
    std::swap(song.orders, orders);
    const int oldCount = song.orderCount;
    // Set inside the same lock as the pointer, so a tick never pairs the new list with the old
    // count.
    song.orderCount = static_cast<uint16_t>(count);
    count = oldCount;
}

void SwapSongPatterns(Song& song, Pattern*& patterns, int& count) {
    platform::InterruptGuard guard;
    std::swap(song.patterns, patterns);
    const int oldCount = song.patternCount;
    song.patternCount = static_cast<uint16_t>(count);
    count = oldCount;
}

void SwapSongPatternGrid(Song& song, int number, Pattern& fresh) {
    Pattern& live = song.patterns[number];
    platform::InterruptGuard guard;
    // Only the grid and its last row change hands; the pattern's other fields stay as they were.
    std::swap(live.events, fresh.events);
    std::swap(live.lastRow, fresh.lastRow);
}
