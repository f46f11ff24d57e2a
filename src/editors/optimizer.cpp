#include "editors/optimizer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "edit/edit_history.h"
#include "edit/edit_steps.h"
#include "edit/instrument_list_edits.h"
#include "edit/instrument_swap.h"
#include "edit/song_door.h"
#include "editors/list_settings.h"
#include "editors/order_edits.h"
#include "edit/pattern_renumbering.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"

OptimizerOptions optimizerOptions;

namespace {

// Patterns the order list names (entries naming missing patterns skipped).
std::vector<bool> PatternsInOrderList(const Song& song) {
    std::vector<bool> marked(song.patternCount, false);
    for (int i = 0; i < song.orderCount; ++i)
        if (song.orders[i].pattern < song.patternCount) marked[song.orders[i].pattern] = true;
    return marked;
}

size_t EventCount(const Song& song, const Pattern& pattern) {
    return pattern.events ? static_cast<size_t>(pattern.lastRow + 1) * song.patternWidth : 0;
}

template <typename SongType, typename Visit>
void ForEachEvent(SongType& song, Visit visit) {
    for (int p = 0; p < song.patternCount; ++p) {
        auto& pattern = song.patterns[p];
        const size_t count = EventCount(song, pattern);
        for (size_t i = 0; i < count; ++i) visit(pattern.events[i]);
    }
}

// Instruments (index 0 = number 1) that some event of any pattern names.
std::vector<bool> InstrumentsNamedByEvents(const Song& song) {
    std::vector<bool> named(song.instrumentCount, false);
    ForEachEvent(song, [&](const PatternEvent& event) {
        if (event.instrument >= 1 && event.instrument <= song.instrumentCount) named[event.instrument - 1] = true;
    });
    return named;
}

bool IsEmptyEvent(const PatternEvent& e) {
    return e.note == EventNone && e.instrument == 0 && e.rightCommand == 0 && e.leftCommand == 0 &&
           e.rightParameter == 0 && e.leftParameter == 0;
}

}  // namespace

namespace {

using Steps = std::vector<std::unique_ptr<EditStep>>;

// A copy of the order list whose entries follow `newNumber` (numbers it
// does not cover stay: entries naming missing patterns stay missing).
OrderEntry* RenumberedOrders(const Song& song, const std::vector<int>& newNumber) {
    OrderEntry* orders = song.orderCount ? new (std::nothrow) OrderEntry[song.orderCount] : nullptr;
    if (song.orderCount && !orders) return nullptr;
    // The tick writes the times the entries were reached.
    door::ReadInPlace([&] { std::copy_n(song.orders, song.orderCount, orders); });
    for (int i = 0; i < song.orderCount; ++i) {
        const int p = RenumberedPattern(newNumber, orders[i].pattern);
        if (p >= 0) orders[i].pattern = static_cast<uint16_t>(p);
    }
    return orders;
}

// Puts `patterns` (`count` records) in place of the song's array, the order
// list renumbered by `newNumber` (old number to new) with them in the same
// turn of the lock, and the player's pattern too. What names patterns
// outside the song follows; the order list's undo entries, made for the
// order list before, are refused from then on.
// False without memory (`patterns` is then freed, its records untouched).
bool RenumberPatterns(const Song& song, Pattern* patterns, int count, const std::vector<int>& newNumber) {
    OrderEntry* orders = RenumberedOrders(song, newNumber);
    if (song.orderCount && !orders) {
        delete[] patterns;
        return false;
    }
    door::RenumberPatterns(song, patterns, count, orders, newNumber);
    // The old arrays: the records kept moved to the new one.
    delete[] patterns;
    delete[] orders;
    return true;
}

// The rearrangement as a step: `newNumber` maps the numbers before it to
// those after (-1: the pattern left). While it is done the step holds the
// patterns that left, in the order of their old numbers, as they were.
class PatternRearrangement : public EditStep {
public:
    PatternRearrangement(std::vector<int> newNumber, int kept, int width, std::vector<Pattern> removed)
        : newNumber_(std::move(newNumber)), kept_(kept), width_(width), removed_(std::move(removed)) {}
    ~PatternRearrangement() override {
        for (Pattern& pattern : removed_) delete[] pattern.events;
    }
    bool Exchange() override { return ExchangeIn(door::ReadSong()); }
    bool ExchangeIn(const Song& song) {
        if (song.patternWidth != width_) return false;
        return done_ ? PutBack(song) : Rearrange(song);
    }
    size_t Bytes() const override {
        size_t bytes = sizeof *this + sizeof(int) * newNumber_.size();
        for (const Pattern& pattern : removed_)
            if (pattern.events) bytes += sizeof(PatternEvent) * (pattern.lastRow + 1) * width_;
        return bytes;
    }

private:
    bool PutBack(const Song& song) {
        const int count = static_cast<int>(newNumber_.size());
        if (song.patternCount != kept_) return false;
        auto* patterns = new (std::nothrow) Pattern[count];
        if (!patterns) return false;
        std::vector<int> oldNumber(kept_, -1);
        for (int p = 0, next = 0; p < count; ++p) {
            if (newNumber_[p] >= 0) {
                patterns[p] = song.patterns[newNumber_[p]];
                oldNumber[newNumber_[p]] = p;
            } else {
                patterns[p] = removed_[next++];
            }
        }
        if (!RenumberPatterns(song, patterns, count, oldNumber)) return false;
        removed_.clear();
        done_ = false;
        return true;
    }
    bool Rearrange(const Song& song) {
        const int count = static_cast<int>(newNumber_.size());
        if (song.patternCount != count) return false;
        // An entry made since names a pattern that would leave.
        for (int i = 0; i < song.orderCount; ++i)
            if (song.orders[i].pattern < count && newNumber_[song.orders[i].pattern] < 0) return false;
        Pattern* patterns = kept_ ? new (std::nothrow) Pattern[kept_] : nullptr;
        if (kept_ && !patterns) return false;
        std::vector<Pattern> removed;
        for (int p = 0; p < count; ++p) {
            if (newNumber_[p] >= 0) patterns[newNumber_[p]] = song.patterns[p];
            else removed.push_back(song.patterns[p]);
        }
        if (!RenumberPatterns(song, patterns, kept_, newNumber_)) return false;
        removed_ = std::move(removed);
        done_ = true;
        return true;
    }

    std::vector<int> newNumber_;
    int kept_, width_;
    std::vector<Pattern> removed_;
    bool done_ = false;
};

// Empties the patterns the order list never names: each gets a new empty
// grid of its size through the door; on the current song the old grid
// becomes a step.
bool ClearUnusedPatternsInto(const Song& song, Steps& steps) {
    const std::vector<bool> marked = PatternsInOrderList(song);
    bool changed = false;
    for (int p = 0; p < song.patternCount; ++p) {
        if (marked[p]) continue;
        Pattern& pattern = song.patterns[p];
        const size_t count = EventCount(song, pattern);
        if (std::all_of(pattern.events, pattern.events + count, IsEmptyEvent)) continue;
        Pattern fresh;
        fresh.lastRow = pattern.lastRow;
        fresh.events = AllocatePatternEvents(song.patternWidth, pattern.lastRow + 1);
        if (!fresh.events) continue;
        door::ExchangePatternGrid(song, p, fresh);
        changed = true;
        if (door::IsLiveSong(song)) steps.push_back(PatternGridStep(p, song.patternWidth, fresh));
        else delete[] fresh.events;
    }
    return changed;
}

bool RearrangePatternsInto(const Song& song, Steps& steps) {
    const std::vector<bool> marked = PatternsInOrderList(song);
    std::vector<int> newNumber(song.patternCount, -1);
    int kept = 0;
    for (int p = 0; p < song.patternCount; ++p)
        if (marked[p]) newNumber[p] = kept++;
    if (kept == song.patternCount) return false;
    // The step itself moves the patterns; on a song other than the current
    // one it goes afterwards, freeing the patterns that left.
    auto step = std::make_unique<PatternRearrangement>(newNumber, kept, song.patternWidth, std::vector<Pattern>{});
    if (!step->ExchangeIn(song)) return false;
    if (door::IsLiveSong(song)) steps.push_back(std::move(step));
    return true;
}

// What the steps made goes into the open action.
void Keep(Steps steps) {
    for (auto& step : steps) editHistory.Push(std::move(step));
}

// The optimizer's edits are one undo entry of the module variables window.
const UndoScope kOptimizerScope{kModuleVarsScope, SongVariablesKey()};

}  // namespace

bool ClearUnusedPatterns(const Song& song) {
    EditAction action(kOptimizerScope, "clear unused patterns");
    Steps steps;
    const bool changed = ClearUnusedPatternsInto(song, steps);
    Keep(std::move(steps));
    return changed;
}

bool RearrangePatterns(const Song& song) {
    EditAction action(kOptimizerScope, "rearrange patterns");
    Steps steps;
    const bool changed = RearrangePatternsInto(song, steps);
    Keep(std::move(steps));
    return changed;
}

bool ClearUnusedInstruments(const Song& song) {
    EditAction action(kOptimizerScope, "clear unused instruments");
    const std::vector<bool> named = InstrumentsNamedByEvents(song);
    bool changed = false;
    for (int i = 0; i < song.instrumentCount; ++i) {
        Instrument& instrument = song.instruments[i];
        if (named[i] || !InstrumentInUse(instrument)) continue;
        Instrument fresh;
        InitInstrument(fresh);
        SwapInInstrument(song, i + 1, fresh, &kOptimizerScope, "clear unused instruments");
        changed = true;
    }
    if (changed) NoteInstrumentsChanged();
    return changed;
}

bool RearrangeInstruments(const Song& song) {
    const int count = song.instrumentCount;
    const std::vector<bool> named = InstrumentsNamedByEvents(song);
    // New numbers (1-based), 0 for instruments that go.
    std::vector<int> newNumber(count + 1, 0);
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (InstrumentInUse(song.instruments[i])) newNumber[i + 1] = ++kept;
    for (int i = 0; i < count; ++i)
        if (!InstrumentInUse(song.instruments[i]) && named[i]) newNumber[i + 1] = ++kept;
    bool moves = kept != count;
    for (int i = 1; i <= count && !moves; ++i) moves = newNumber[i] != i;
    if (!moves) return false;

    Instrument* instruments = kept ? new (std::nothrow) Instrument[kept] : nullptr;
    if (kept && !instruments) return false;
    std::vector<Instrument> removed;
    for (int i = 0; i < count; ++i) {
        if (newNumber[i + 1]) instruments[newNumber[i + 1] - 1] = song.instruments[i];
        else removed.push_back(song.instruments[i]);
    }
    // Events, the channels' remembered numbers and the current instrument
    // follow in the same turn of the lock as the instruments move.
    struct Renumbering {
        const std::vector<int>* newNumber;
        int count;
    } renumbering{&newNumber, count};
    int newCount = kept;
    door::ExchangeInstrumentArray(
        song, instruments, newCount,
        [](Song& writable, void* context) {
            auto& r = *static_cast<Renumbering*>(context);
            const std::vector<int>& number = *r.newNumber;
            ForEachEvent(writable, [&](PatternEvent& event) {
                if (event.instrument >= 1 && event.instrument <= r.count)
                    event.instrument = static_cast<uint8_t>(number[event.instrument]);
            });
            for (ChannelState& channel : channels) {
                if (channel.instrument >= 1 && channel.instrument <= r.count)
                    channel.instrument = static_cast<uint8_t>(number[channel.instrument]);
            }
            if (currentInstrument >= 1 && currentInstrument <= r.count) currentInstrument = number[currentInstrument];
        },
        &renumbering);
    delete[] instruments;  // the old array: its records moved or are in `removed`
    for (Instrument& instrument : removed) ReleaseInstrument(instrument);
    if (!removed.empty()) Relayout();
    // Every window's steps may name instruments by their old numbers.
    editHistory.Clear();
    NoteInstrumentsChanged();
    return true;
}

bool ApplyOptimizer(const Song& song, const OptimizerOptions& options) {
    EditAction action(kOptimizerScope, "optimizer");
    bool changed = false;
    if (options.clearUnusedPatterns) {
        // Emptying and rearranging are undone together. The patterns
        // rearranging takes out are the unused ones: they leave whole (the
        // step keeps them as they were) instead of being emptied first.
        Steps steps;
        if (options.rearrangePatterns) changed |= RearrangePatternsInto(song, steps);
        else changed |= ClearUnusedPatternsInto(song, steps);
        Keep(std::move(steps));
    }
    if (options.clearUnusedInstruments) changed |= ClearUnusedInstruments(song);
    if (options.rearrangeInstruments) changed |= RearrangeInstruments(song);
    if (changed) {
        ++orderListShown;
        ++instrumentListShown;
    }
    return changed;
}
