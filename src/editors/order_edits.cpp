#include "editors/order_edits.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "edit/change_in_place.h"
#include "edit/edit_history.h"
#include "edit/edit_steps.h"
#include "edit/song_door.h"
#include "editors/list_settings.h"
#include "song/song.h"

namespace {

// After an order list comes back the patterns follow it as its edits left
// them: every pattern it names exists, and empty ones past the highest go.
void FitPatternsToOrders(Song& song) {
    int highest = -1;
    for (int i = 0; i < song.orderCount; ++i)
        if (highest < 0 || song.orders[i].pattern > song.orders[highest].pattern) highest = i;
    if (highest >= 0) EnsurePattern(song, highest);
    TrimPatterns(song);
}

// A pattern array one longer (with `added` last) or one shorter; false
// without memory.
bool AppendPattern(Song& song, const Pattern& added) {
    auto* patterns = new (std::nothrow) Pattern[song.patternCount + 1];
    if (!patterns) return false;
    std::copy_n(song.patterns, song.patternCount, patterns);
    patterns[song.patternCount] = added;
    int count = song.patternCount + 1;
    door::ExchangePatterns(song, patterns, count);
    delete[] patterns;
    return true;
}

bool TakeLastPattern(Song& song, Pattern& taken) {
    if (song.patternCount == 0) return false;
    const int count = song.patternCount - 1;
    Pattern* patterns = count ? new (std::nothrow) Pattern[count] : nullptr;
    if (count && !patterns) return false;
    std::copy_n(song.patterns, count, patterns);
    taken = song.patterns[count];
    int newCount = count;
    door::ExchangePatterns(song, patterns, newCount);
    delete[] patterns;
    return true;
}

bool Names(const Song& song, int pattern) {
    return std::any_of(song.orders, song.orders + song.orderCount,
                       [&](const OrderEntry& entry) { return entry.pattern == pattern; });
}

// The order list before an edit; for "Copy" also the pattern it appended,
// which leaves with the entry naming it and comes back with it.
class OrderListEdit : public EditStep {
public:
    OrderListEdit(std::unique_ptr<EditStep> orders, int appended) : orders_(std::move(orders)), appended_(appended) {}
    ~OrderListEdit() override { delete[] held_.events; }
    bool Exchange() override {
        Song& song = door::LiveSong();
        if (holding_ && song.patternCount == appended_ && AppendPattern(song, held_)) {
            holding_ = false;
            held_ = Pattern{};
        }
        if (!orders_->Exchange()) return false;
        if (!holding_ && appended_ >= 0 && appended_ == song.patternCount - 1 && !Names(song, appended_) &&
            undone_ == false && TakeLastPattern(song, held_))
            holding_ = true;
        undone_ = !undone_;
        FitPatternsToOrders(song);
        return true;
    }
    size_t Bytes() const override { return orders_->Bytes() + sizeof *this; }

private:
    std::unique_ptr<EditStep> orders_;
    int appended_;
    bool undone_ = false, holding_ = false;
    Pattern held_;
};

// The pattern counter's run of changes to one entry: one undo step.
struct CounterRun {
    int position = -1;
    uint32_t generation = 0;
};
CounterRun lastCounterRun;

// Puts the new order list in through the door; the old one becomes the
// order list's undo step when the song is the current one. `appended`: the
// pattern the edit added for the new entry, or -1.
void ExchangeOrders(Song& song, OrderEntry* orders, int count, int appended = -1) {
    door::ExchangeOrders(song, orders, count);
    if (&song == currentSong)
        editHistory.Push(kOrderListScope, std::make_unique<OrderListEdit>(OrdersStep(orders, count), appended));
    else
        delete[] orders;
}

// Swaps a new pattern array in; the records moved keep their events.
void SwapPatterns(Song& song, Pattern* patterns, int count) {
    door::ExchangePatterns(song, patterns, count);
    delete[] patterns;  // the old array
}

// A copy of the order list with the entry at `position` duplicated.
OrderEntry* DuplicatedOrders(const Song& song, int position) {
    auto* orders = new (std::nothrow) OrderEntry[song.orderCount + 1];
    if (!orders) return nullptr;
    // The tick writes the times the entries were reached.
    ReadInPlace([&] {
        for (int i = 0, j = 0; i < song.orderCount; ++i) {
            orders[j++] = song.orders[i];
            if (i == position) orders[j++] = song.orders[i];
        }
    });
    return orders;
}

bool CanInsertAt(const Song& song, int position) {
    return song.orderCount < kMaxOrderEntries && position >= 0 && position < song.orderCount;
}

bool GiveFirstEntry(Song& song) {
    auto* orders = new (std::nothrow) OrderEntry[1];
    if (!orders) return false;
    ExchangeOrders(song, orders, 1);
    EnsurePattern(song, 0);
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
    ExchangeOrders(song, orders, song.orderCount + 1);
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

    // The new pattern is in place before an entry names it.
    SwapPatterns(song, patterns, newNumber + 1);
    ExchangeOrders(song, orders, song.orderCount + 1, newNumber);
    return true;
}

bool DeleteOrder(Song& song, int& position) {
    if (song.orderCount <= 1 || position < 0 || position >= song.orderCount) return false;
    auto* orders = new (std::nothrow) OrderEntry[song.orderCount - 1];
    if (!orders) return false;
    ReadInPlace([&] {
        for (int i = 0, j = 0; i < song.orderCount; ++i)
            if (i != position) orders[j++] = song.orders[i];
    });
    ExchangeOrders(song, orders, song.orderCount - 1);
    if (position >= song.orderCount) position = song.orderCount - 1;
    TrimPatterns(song);
    return true;
}

bool SetOrderPattern(Song& song, int position, int pattern) {
    if (pattern < 0 || pattern > kHighestPatternNumber) return false;
    if (position < 0 || position >= song.orderCount) return false;
    const int previous = song.orders[position].pattern;
    if (pattern == previous) return false;
    // Clicks on the counter of one entry with nothing else changing in
    // between are one step: the entry changes in place.
    const bool sameRun = &song == currentSong && lastCounterRun.position == position &&
                         lastCounterRun.generation == door::editGeneration && editHistory.CanUndo(kOrderListScope);
    if (sameRun) {
        ChangeInPlace([&] { song.orders[position].pattern = static_cast<uint16_t>(pattern); });
    } else {
        auto* orders = new (std::nothrow) OrderEntry[song.orderCount];
        if (!orders) return false;
        ReadInPlace([&] { std::copy_n(song.orders, song.orderCount, orders); });
        orders[position].pattern = static_cast<uint16_t>(pattern);
        ExchangeOrders(song, orders, song.orderCount);
    }
    if (pattern < previous) TrimPatterns(song);
    else EnsurePattern(song, position);
    lastCounterRun = {position, door::editGeneration};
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
    return true;
}
