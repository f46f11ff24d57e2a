#include "editors/order_edits.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "edit/edit_history.h"
#include "edit/edit_steps.h"
#include "edit/song_door.h"
#include "editors/list_settings.h"
#include "song/song.h"

namespace {

// After an order list comes back every pattern it names exists (when the
// patterns it needs could not come back as they were).
void EnsureNamedPatterns(const Song& song) {
    int highest = -1;
    for (int i = 0; i < song.orderCount; ++i)
        if (highest < 0 || song.orders[i].pattern > song.orders[highest].pattern) highest = i;
    if (highest >= 0) EnsurePattern(song, highest);
}

// The patterns from `first` on leave the song into `taken` (in front of
// what it holds), records and events as they are. False without memory.
bool TakePatternsFrom(const Song& song, int first, std::vector<Pattern>& taken) {
    const int count = song.patternCount;
    if (first >= count) return true;
    Pattern* patterns = first > 0 ? new (std::nothrow) Pattern[first] : nullptr;
    if (first > 0 && !patterns) return false;
    std::copy_n(song.patterns, first, patterns);
    taken.insert(taken.begin(), song.patterns + first, song.patterns + count);
    int newCount = first;
    door::ExchangePatterns(song, patterns, newCount);
    delete[] patterns;  // the old array: its records moved
    return true;
}

// `held` comes back at the end of the song's patterns. False without
// memory (`held` is kept).
bool PutBackPatterns(const Song& song, std::vector<Pattern>& held) {
    int count = song.patternCount + static_cast<int>(held.size());
    auto* patterns = new (std::nothrow) Pattern[count];
    if (!patterns) return false;
    std::copy_n(song.patterns, song.patternCount, patterns);
    std::copy(held.begin(), held.end(), patterns + song.patternCount);
    held.clear();
    door::ExchangePatterns(song, patterns, count);
    delete[] patterns;
    return true;
}

void FreePatterns(std::vector<Pattern>& patterns) {
    for (Pattern& pattern : patterns) delete[] pattern.events;
    patterns.clear();
}

bool Names(const Song& song, int pattern) {
    return std::any_of(song.orders, song.orders + song.orderCount,
                       [&](const OrderEntry& entry) { return entry.pattern == pattern; });
}

// Removes the empty trailing patterns above the highest one the order list
// names into `removed`.
bool TrimPatternsInto(const Song& song, std::vector<Pattern>& removed) {
    int highest = -1;
    for (int i = 0; i < song.orderCount; ++i) highest = std::max<int>(highest, song.orders[i].pattern);
    int count = song.patternCount;
    while (count - 1 > highest && IsPatternEmpty(song, count - 1)) --count;
    return count != song.patternCount && TakePatternsFrom(song, count, removed);
}

// The order list before an edit, and the patterns at the end of the array
// that one side of the edit has and the other lacks: those the edit
// trimmed, or (once it is undone) those it added. They leave and come back
// exactly as they were (rows, name, events), so undo and redo give the
// song back as it was, not patterns made anew.
class OrderListEdit : public EditStep {
public:
    OrderListEdit(OrderEntry* orders, int count, int patternsBefore, int appended, std::vector<Pattern> trimmed)
        : orders_(OrdersStep(orders, count)),
          before_(patternsBefore),
          after_(door::ReadSong().patternCount),
          appended_(appended),
          width_(door::ReadSong().patternWidth),
          held_(std::move(trimmed)) {}
    ~OrderListEdit() override { FreePatterns(held_); }
    bool Exchange() override {
        const Song& song = door::ReadSong();
        const int wanted = undone_ ? after_ : before_;
        // Patterns come back before the entries naming them and leave after.
        // Held grids are as wide as the song was when they left.
        if (!held_.empty() &&
            (song.patternWidth != width_ || song.patternCount + static_cast<int>(held_.size()) != wanted))
            FreePatterns(held_);
        if (!held_.empty()) PutBackPatterns(song, held_);
        if (!orders_->Exchange()) return false;
        undone_ = !undone_;
        if (song.patternCount > wanted && MayLeave(song, wanted)) {
            width_ = song.patternWidth;
            TakePatternsFrom(song, wanted, held_);
        }
        EnsureNamedPatterns(song);
        return true;
    }
    size_t Bytes() const override {
        size_t bytes = orders_->Bytes() + sizeof *this;
        for (const Pattern& pattern : held_)
            if (pattern.events) bytes += sizeof(PatternEvent) * (pattern.lastRow + 1) * width_;
        return bytes;
    }

private:
    // The patterns from `first` on leave when no entry names them and none
    // holds anything but the copy "Copy" appended (what was typed into a
    // pattern the counter created stays).
    bool MayLeave(const Song& song, int first) const {
        for (int p = first; p < song.patternCount; ++p)
            if (Names(song, p) || (p != appended_ && !IsPatternEmpty(song, p))) return false;
        return true;
    }

    std::unique_ptr<EditStep> orders_;
    int before_, after_, appended_, width_;
    bool undone_ = false;
    std::vector<Pattern> held_;
};

// The pattern counter's run of changes to one entry: one undo step.
struct CounterRun {
    int position = -1;
    uint32_t generation = 0;
};
CounterRun lastCounterRun;

const UndoScope kOrderScope{kOrderListScope, OrderListKey()};

// One edit of the order list: the new list goes in through the door, then
// the edit adds or trims patterns; on the current song the old list and
// the trimmed patterns become the order list window's undo entry, on any
// other they are freed.
class OrderListChange {
public:
    OrderListChange(const Song& song, const char* what)
        : song_(song), patternsBefore_(song.patternCount), action_(kOrderScope, what) {}
    OrderListChange(const OrderListChange&) = delete;
    OrderListChange& operator=(const OrderListChange&) = delete;
    ~OrderListChange() {
        delete[] old_;
        FreePatterns(trimmed_);
    }
    void PutOrders(OrderEntry* orders, int count) {
        door::ExchangeOrders(song_, orders, count);
        old_ = orders;
        oldCount_ = count;
    }
    bool Trim() { return TrimPatternsInto(song_, trimmed_); }
    // `appended`: the pattern the edit added for the new entry, or -1.
    void Finish(int appended = -1) {
        if (!door::IsLiveSong(song_)) return;
        editHistory.Push(
            std::make_unique<OrderListEdit>(old_, oldCount_, patternsBefore_, appended, std::move(trimmed_)));
        old_ = nullptr;
        trimmed_.clear();
    }

private:
    const Song& song_;
    int patternsBefore_;
    OrderEntry* old_ = nullptr;
    int oldCount_ = 0;
    std::vector<Pattern> trimmed_;
    EditAction action_;
};

// Swaps a new pattern array in; the records moved keep their events.
void SwapPatterns(const Song& song, Pattern* patterns, int count) {
    door::ExchangePatterns(song, patterns, count);
    delete[] patterns;  // the old array
}

// A copy of the order list with the entry at `position` duplicated.
OrderEntry* DuplicatedOrders(const Song& song, int position) {
    auto* orders = new (std::nothrow) OrderEntry[song.orderCount + 1];
    if (!orders) return nullptr;
    // The tick writes the times the entries were reached.
    door::ReadInPlace([&] {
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

bool GiveFirstEntry(const Song& song) {
    auto* orders = new (std::nothrow) OrderEntry[1];
    if (!orders) return false;
    OrderListChange change(song, "first entry");
    change.PutOrders(orders, 1);
    EnsurePattern(song, 0);
    change.Finish();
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

bool InsertOrder(const Song& song, int position) {
    if (song.orderCount == 0) return GiveFirstEntry(song);
    if (!CanInsertAt(song, position)) return false;
    OrderEntry* orders = DuplicatedOrders(song, position);
    if (!orders) return false;
    OrderListChange change(song, "insert entry");
    change.PutOrders(orders, song.orderCount + 1);
    change.Finish();
    return true;
}

bool CopyOrder(const Song& song, int position) {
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
    OrderListChange change(song, "copy entry");
    SwapPatterns(song, patterns, newNumber + 1);
    change.PutOrders(orders, song.orderCount + 1);
    change.Finish(newNumber);
    return true;
}

bool DeleteOrder(const Song& song, int& position) {
    if (song.orderCount <= 1 || position < 0 || position >= song.orderCount) return false;
    auto* orders = new (std::nothrow) OrderEntry[song.orderCount - 1];
    if (!orders) return false;
    door::ReadInPlace([&] {
        for (int i = 0, j = 0; i < song.orderCount; ++i)
            if (i != position) orders[j++] = song.orders[i];
    });
    OrderListChange change(song, "delete entry");
    change.PutOrders(orders, song.orderCount - 1);
    if (position >= song.orderCount) position = song.orderCount - 1;
    change.Trim();
    change.Finish();
    return true;
}

bool SetOrderPattern(const Song& song, int position, int pattern) {
    if (pattern < 0 || pattern > kHighestPatternNumber) return false;
    if (position < 0 || position >= song.orderCount) return false;
    if (pattern == song.orders[position].pattern) return false;
    // Clicks on the counter of one entry with nothing else changing in
    // between are one step: the run's step is taken back and the entry
    // changes from what it named before the run.
    const bool sameRun = door::IsLiveSong(song) && lastCounterRun.position == position &&
                         lastCounterRun.generation == door::editGeneration && editHistory.CanUndo(kOrderScope);
    lastCounterRun = {};
    if (sameRun) editHistory.UndoWithinEdit(kOrderScope);
    const int previous = song.orders[position].pattern;
    // The run came back to where it began: nothing is left to undo.
    if (pattern == previous) return true;
    auto* orders = new (std::nothrow) OrderEntry[song.orderCount];
    if (!orders) return false;
    door::ReadInPlace([&] { std::copy_n(song.orders, song.orderCount, orders); });
    orders[position].pattern = static_cast<uint16_t>(pattern);
    OrderListChange change(song, "pattern number");
    change.PutOrders(orders, song.orderCount);
    if (pattern < previous) change.Trim();
    else EnsurePattern(song, position);
    change.Finish();
    lastCounterRun = {position, door::editGeneration};
    return true;
}

bool EnsurePattern(const Song& song, int position) {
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

bool TrimPatterns(const Song& song) {
    std::vector<Pattern> removed;
    const bool trimmed = TrimPatternsInto(song, removed);
    FreePatterns(removed);
    return trimmed;
}
