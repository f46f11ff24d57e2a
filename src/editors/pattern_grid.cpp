/*
 * Reads, writes and replaces the event grids of a song's patterns. Every lookup goes through
 * ValidPattern and EventIn, which turn a bad index or a missing grid into null, so reads fall back
 * to an empty event. Single writes go through door::ChangeInPlace. Whole grids are replaced by
 * building a new array first and passing it to SwapPatternGrid, which exchanges it through
 * door::ExchangePatternGrid and deletes the array that comes back. EnsurePatternEvents and
 * ResizePatternRows both end in SwapPatternGrid.
 */
#include "editors/pattern_grid.h"

#include <algorithm>

#include "edit/song_door.h"

namespace {

bool ValidPattern(const Song& song, int pattern) {
    return song.patterns && pattern >= 0 && pattern < song.patternCount;
}

// The event of either constness of the song.
template <typename SongType>
auto* EventIn(SongType& song, int pattern, int row, int track) {
    // Typed as the events pointer of the given song, so the const instantiation returns a const
    // pointer and the other a writable one.
    decltype(song.patterns[0].events) none = nullptr;
    if (!ValidPattern(song, pattern)) return none;
    auto& p = song.patterns[pattern];
    // The track bound is the song's patternWidth, the stride of the grid, not its shown track
    // count.
    if (!p.events || row < 0 || row > p.lastRow || track < 0 || track >= song.patternWidth) return none;
    // Events are stored row by row with patternWidth entries per row: with width 8, row 2 and
    // track 3 give index 19.
    return &p.events[row * song.patternWidth + track];
}

}  // namespace

int PatternRows(const Song& song, int pattern) {
    return ValidPattern(song, pattern) ? song.patterns[pattern].lastRow + 1 : 0;
}

PatternEvent* EventAt(Song& song, int pattern, int row, int track) { return EventIn(song, pattern, row, track); }

const PatternEvent* EventAt(const Song& song, int pattern, int row, int track) {
    return EventIn(song, pattern, row, track);
}

PatternEvent ReadEvent(const Song& song, int pattern, int row, int track) {
    const PatternEvent* event = EventAt(song, pattern, row, track);
    // A pattern without a grid, or a position outside it, reads as a value-initialised event.
    return event ? *event : PatternEvent{};
}

bool IsEmptyEvent(const PatternEvent& event) {
    return event.note == EventNone && event.instrument == 0 && event.leftCommand == 0 && event.leftParameter == 0 &&
           event.rightCommand == 0 && event.rightParameter == 0;
}

bool SameEvent(const PatternEvent& a, const PatternEvent& b) {
    return a.note == b.note && a.instrument == b.instrument && a.leftCommand == b.leftCommand &&
           a.leftParameter == b.leftParameter && a.rightCommand == b.rightCommand && a.rightParameter == b.rightParameter;
}

bool StoreEvent(const Song& song, int pattern, int row, int track, const PatternEvent& value) {
    const PatternEvent* event = EventAt(song, pattern, row, track);
    // An identical value skips the door call entirely, so retyping the same event writes nothing.
    if (!event || SameEvent(*event, value)) return false;
    door::ChangeInPlace(song, PatternKey(pattern),
                        [&](Song& writable) { *EventAt(writable, pattern, row, track) = value; });
    return true;
}

bool EnsurePatternEvents(const Song& song, int pattern) {
    if (!ValidPattern(song, pattern)) return false;
    const Pattern& p = song.patterns[pattern];
    // A pattern that already has a grid is left as it is.
    if (p.events) return true;
    PatternEvent* events = AllocatePatternEvents(song.patternWidth, p.lastRow + 1);
    if (!events) return false;
    // The row count is kept and only the grid is added.
    SwapPatternGrid(song, pattern, events, p.lastRow + 1);
    return true;
}

void SwapPatternGrid(const Song& song, int pattern, PatternEvent* events, int rows) {
    if (!ValidPattern(song, pattern)) {
        // The caller gave up the array, so it is freed here when there is no pattern to take it.
        delete[] events;
        return;
    }
    Pattern fresh;
    fresh.events = events;
    fresh.lastRow = static_cast<uint16_t>(rows - 1);
    door::ExchangePatternGrid(song, pattern, fresh);
    // After the exchange, fresh holds the pattern's previous grid, which is freed only once the
    // door has returned.
    delete[] fresh.events;  // the old grid
}

bool ResizePatternRows(const Song& song, int pattern, int rows) {
    if (!ValidPattern(song, pattern) || rows < 1 || rows > kMaxRows) return false;
    const Pattern& p = song.patterns[pattern];
    PatternEvent* events = AllocatePatternEvents(song.patternWidth, rows);
    if (!events) return false;
    if (p.events) {
        // Row-major storage makes the kept rows one contiguous block: growing 64 rows to 100
        // copies 64 × width events, and shrinking to 32 copies 32 × width.
        int kept = std::min(rows, p.lastRow + 1);
        std::copy_n(p.events, static_cast<size_t>(kept) * song.patternWidth, events);
    }
    SwapPatternGrid(song, pattern, events, rows);
    return true;
}
