#include "editors/order_edits.h"

#include <algorithm>
#include <new>
#include <vector>

#include "editors/list_settings.h"
#include "platform/interrupt_lock.h"
#include "song/song.h"

namespace {

// Swaps a new order list in under the lock and frees the old one after it.
void SwapOrders(Song& song, OrderEntry* orders, int count) {
    OrderEntry* old = song.orders;
    {
        platform::InterruptGuard guard;
        song.orders = orders;
        song.orderCount = static_cast<uint16_t>(count);
    }
    delete[] old;
}

// Swaps a new pattern array in; the records moved keep their events.
void SwapPatterns(Song& song, Pattern* patterns, int count) {
    Pattern* old = song.patterns;
    {
        platform::InterruptGuard guard;
        song.patterns = patterns;
        song.patternCount = static_cast<uint16_t>(count);
    }
    delete[] old;
}

// A copy of the order list with the entry at `position` duplicated.
OrderEntry* DuplicatedOrders(const Song& song, int position) {
    auto* orders = new (std::nothrow) OrderEntry[song.orderCount + 1];
    if (!orders) return nullptr;
    for (int i = 0, j = 0; i < song.orderCount; ++i) {
        orders[j++] = song.orders[i];
        if (i == position) orders[j++] = song.orders[i];
    }
    return orders;
}

bool CanInsertAt(const Song& song, int position) {
    return song.orderCount < kMaxOrderEntries && position >= 0 && position < song.orderCount;
}

bool GiveFirstEntry(Song& song) {
    auto* orders = new (std::nothrow) OrderEntry[1];
    if (!orders) return false;
    SwapOrders(song, orders, 1);
    EnsurePattern(song, 0);
    songModified = 1;
    return true;
}

}  // namespace

bool IsPatternEmpty(const Song& song, int pattern) {
    if (pattern < 0 || pattern >= song.patternCount) return true;
    const Pattern& p = song.patterns[pattern];
    if (!p.events) return true;
    const size_t count = static_cast<size_t>(p.lastRow + 1) * song.patternWidth;
    const PatternEvent empty;
    return std::all_of(p.events, p.events + count, [&](const PatternEvent& e) {
        return e.note == empty.note && e.instrument == 0 && e.rightCommand == 0 && e.leftCommand == 0 &&
               e.rightParameter == 0 && e.leftParameter == 0;
    });
}

bool InsertOrder(Song& song, int position) {
    if (song.orderCount == 0) return GiveFirstEntry(song);
    if (!CanInsertAt(song, position)) return false;
    OrderEntry* orders = DuplicatedOrders(song, position);
    if (!orders) return false;
    SwapOrders(song, orders, song.orderCount + 1);
    songModified = 1;
    return true;
}

bool CopyOrder(Song& song, int position) {
    if (song.orderCount == 0) return GiveFirstEntry(song);
    if (!CanInsertAt(song, position)) return false;
    const int newNumber = song.patternCount;
    if (newNumber > kHighestPatternNumber) return false;

    auto* patterns = new (std::nothrow) Pattern[newNumber + 1];
    OrderEntry* orders = patterns ? DuplicatedOrders(song, position) : nullptr;
    if (!orders) {
        delete[] patterns;
        return false;
    }
    std::copy_n(song.patterns, song.patternCount, patterns);
    Pattern& copy = patterns[newNumber];
    const int source = song.orders[position].pattern;
    if (source < song.patternCount) {
        const Pattern& original = song.patterns[source];
        copy.lastRow = original.lastRow;
        std::copy_n(original.name, kNameSize, copy.name);
        if (original.events) {
            copy.events = AllocatePatternEvents(song.patternWidth, original.lastRow + 1);
            if (copy.events)
                std::copy_n(original.events, static_cast<size_t>(original.lastRow + 1) * song.patternWidth, copy.events);
        }
    } else {
        copy.lastRow = static_cast<uint16_t>(NewPatternRows() - 1);
        copy.events = AllocatePatternEvents(song.patternWidth, NewPatternRows());
    }
    orders[position + 1].pattern = static_cast<uint16_t>(newNumber);
    orders[position + 1].timeStamp = 0;

    Pattern* oldPatterns = song.patterns;
    OrderEntry* oldOrders = song.orders;
    {
        platform::InterruptGuard guard;
        song.patterns = patterns;
        song.patternCount = static_cast<uint16_t>(newNumber + 1);
        song.orders = orders;
        song.orderCount = static_cast<uint16_t>(song.orderCount + 1);
    }
    delete[] oldPatterns;
    delete[] oldOrders;
    songModified = 1;
    return true;
}

bool DeleteOrder(Song& song, int& position) {
    if (song.orderCount <= 1 || position < 0 || position >= song.orderCount) return false;
    auto* orders = new (std::nothrow) OrderEntry[song.orderCount - 1];
    if (!orders) return false;
    for (int i = 0, j = 0; i < song.orderCount; ++i)
        if (i != position) orders[j++] = song.orders[i];
    SwapOrders(song, orders, song.orderCount - 1);
    if (position >= song.orderCount) position = song.orderCount - 1;
    TrimPatterns(song);
    songModified = 1;
    return true;
}

bool SetOrderPattern(Song& song, int position, int pattern) {
    if (pattern < 0 || pattern > kHighestPatternNumber) return false;
    if (position < 0 || position >= song.orderCount) return false;
    const int previous = song.orders[position].pattern;
    if (pattern == previous) return false;
    song.orders[position].pattern = static_cast<uint16_t>(pattern);  // one value: written directly
    if (pattern < previous) TrimPatterns(song);
    else EnsurePattern(song, position);
    songModified = 1;
    return true;
}

bool EnsurePattern(Song& song, int position) {
    if (position < 0 || position >= song.orderCount) return false;
    const int wanted = song.orders[position].pattern;
    if (wanted < song.patternCount) return true;
    const int rows = NewPatternRows();
    auto* patterns = new (std::nothrow) Pattern[wanted + 1];
    if (!patterns) return false;
    std::copy_n(song.patterns, song.patternCount, patterns);
    for (int p = song.patternCount; p <= wanted; ++p) {
        patterns[p].lastRow = static_cast<uint16_t>(rows - 1);
        patterns[p].events = AllocatePatternEvents(song.patternWidth, rows);
        if (!patterns[p].events && song.patternWidth != 0) {
            for (int q = song.patternCount; q < p; ++q) delete[] patterns[q].events;
            delete[] patterns;
            return false;
        }
    }
    SwapPatterns(song, patterns, wanted + 1);
    songModified = 1;
    return true;
}

bool TrimPatterns(Song& song) {
    int highest = -1;
    for (int i = 0; i < song.orderCount; ++i) highest = std::max<int>(highest, song.orders[i].pattern);
    int count = song.patternCount;
    while (count - 1 > highest && IsPatternEmpty(song, count - 1)) --count;
    if (count == song.patternCount) return false;

    Pattern* patterns = nullptr;
    if (count > 0) {
        patterns = new (std::nothrow) Pattern[count];
        if (!patterns) return false;
        std::copy_n(song.patterns, count, patterns);
    }
    std::vector<PatternEvent*> removed;
    for (int p = count; p < song.patternCount; ++p) removed.push_back(song.patterns[p].events);
    SwapPatterns(song, patterns, count);
    for (PatternEvent* events : removed) delete[] events;
    songModified = 1;
    return true;
}
