#include "editors/optimizer.h"

#include <algorithm>
#include <new>
#include <vector>

#include "edit/change_in_place.h"
#include "edit/edit_history.h"
#include "edit/instrument_list_edits.h"
#include "edit/instrument_swap.h"
#include "edit/song_door.h"
#include "editors/list_settings.h"
#include "editors/order_edits.h"
#include "editors/pattern_renumbering.h"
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

template <typename Visit>
void ForEachEvent(Song& song, Visit visit) {
    for (int p = 0; p < song.patternCount; ++p) {
        Pattern& pattern = song.patterns[p];
        const size_t count = EventCount(song, pattern);
        for (size_t i = 0; i < count; ++i) visit(pattern.events[i]);
    }
}

// Instruments (index 0 = number 1) that some event of any pattern names.
std::vector<bool> InstrumentsNamedByEvents(Song& song) {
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

bool ClearUnusedPatterns(Song& song) {
    const std::vector<bool> marked = PatternsInOrderList(song);
    bool changed = false;
    for (int p = 0; p < song.patternCount; ++p) {
        if (marked[p]) continue;
        Pattern& pattern = song.patterns[p];
        const size_t count = EventCount(song, pattern);
        // Event bytes are single values: written while the tick runs.
        for (size_t i = 0; i < count; ++i) {
            if (IsEmptyEvent(pattern.events[i])) continue;
            pattern.events[i] = PatternEvent{};
            changed = true;
        }
    }
    return changed;
}

bool RearrangePatterns(Song& song) {
    const std::vector<bool> marked = PatternsInOrderList(song);
    std::vector<int> newNumber(song.patternCount, -1);
    int kept = 0;
    for (int p = 0; p < song.patternCount; ++p)
        if (marked[p]) newNumber[p] = kept++;
    bool moves = kept != song.patternCount;
    if (!moves) return false;

    Pattern* patterns = kept ? new (std::nothrow) Pattern[kept] : nullptr;
    OrderEntry* orders = song.orderCount ? new (std::nothrow) OrderEntry[song.orderCount] : nullptr;
    if ((kept && !patterns) || (song.orderCount && !orders)) {
        delete[] patterns;
        delete[] orders;
        return false;
    }
    std::vector<PatternEvent*> removed;
    for (int p = 0; p < song.patternCount; ++p) {
        if (newNumber[p] >= 0) patterns[newNumber[p]] = song.patterns[p];
        else removed.push_back(song.patterns[p].events);
    }
    // The tick writes the times the entries were reached.
    ReadInPlace([&] { std::copy_n(song.orders, song.orderCount, orders); });
    for (int i = 0; i < song.orderCount; ++i) {
        const int p = song.orders[i].pattern;
        // An entry naming a missing pattern keeps its number: still missing.
        if (p < song.patternCount) orders[i].pattern = static_cast<uint16_t>(newNumber[p]);
    }
    // The order list and the player's pattern follow in the same turn of
    // the lock as the patterns move.
    struct Renumbering {
        Song* song;
        OrderEntry* orders;
        const std::vector<int>* newNumber;
    } renumbering{&song, orders, &newNumber};
    int count = kept;
    door::ExchangePatterns(
        song, patterns, count,
        [](void* context) {
            auto& r = *static_cast<Renumbering*>(context);
            std::swap(r.song->orders, r.orders);
            const int playing = RenumberedPattern(*r.newNumber, playState.pattern);
            if (playing >= 0) playState.pattern = static_cast<uint16_t>(playing);
        },
        &renumbering);
    // The old arrays: the kept patterns' events moved to the new one.
    delete[] patterns;
    delete[] renumbering.orders;
    for (PatternEvent* events : removed) delete[] events;
    // What names patterns outside the song follows; order list steps name
    // the old numbers and go.
    NotePatternsRenumbered(newNumber);
    editHistory.ClearScope(kOrderListScope);
    return true;
}

bool ClearUnusedInstruments(Song& song) {
    const std::vector<bool> named = InstrumentsNamedByEvents(song);
    bool changed = false;
    for (int i = 0; i < song.instrumentCount; ++i) {
        Instrument& instrument = song.instruments[i];
        if (named[i] || !InstrumentInUse(instrument)) continue;
        Instrument fresh;
        InitInstrument(fresh);
        SwapInInstrument(song, i + 1, fresh, &song == currentSong ? kModuleVarsScope : 0);
        changed = true;
    }
    if (changed) NoteInstrumentsChanged();
    return changed;
}

bool RearrangeInstruments(Song& song) {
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
        Song* song;
        const std::vector<int>* newNumber;
        int count;
    } renumbering{&song, &newNumber, count};
    int newCount = kept;
    door::ExchangeInstrumentArray(
        song, instruments, newCount,
        [](void* context) {
            auto& r = *static_cast<Renumbering*>(context);
            const std::vector<int>& number = *r.newNumber;
            ForEachEvent(*r.song, [&](PatternEvent& event) {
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

bool ApplyOptimizer(Song& song, const OptimizerOptions& options) {
    bool changed = false;
    if (options.clearUnusedPatterns) {
        changed |= ClearUnusedPatterns(song);
        if (options.rearrangePatterns) changed |= RearrangePatterns(song);
    }
    if (options.clearUnusedInstruments) changed |= ClearUnusedInstruments(song);
    if (options.rearrangeInstruments) changed |= RearrangeInstruments(song);
    if (changed) {
        // Emptied patterns were written event by event.
        door::NoteSongChanged();
        ++orderListShown;
        ++instrumentListShown;
    }
    return changed;
}
