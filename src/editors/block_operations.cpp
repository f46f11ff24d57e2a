/*
 * Edits pattern events for the pattern editor, either in rectangles (copy, clear, paste,
 * transpose, interpolate, reverse, instrument remap) or across whole patterns (expand, contract,
 * track swap). ClampBlockRect first fits each rectangle to the pattern's rows and to the visible
 * tracks, the smaller of trackCount and patternWidth. Rectangle rewrites skip locked tracks. The
 * song is first read as const to find whether anything would change; when nothing would, the edit
 * returns false and makes no door call. Otherwise every write happens inside one
 * door::ChangeInPlace call, so the tick sees the whole edit or none. Expanding builds a new grid
 * and passes it to SwapPatternGrid.
 */
#include "editors/block_operations.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "edit/song_door.h"
#include "editors/pattern_editor_settings.h"
#include "editors/pattern_grid.h"

PatternClipboard blockClipboard;
PatternClipboard trackClipboard;
PatternClipboard patternClipboard;

namespace {

// Calls visit(event, row, track) for every event of the (clamped) rectangle
// on an unlocked track.
template <typename SongType, typename Visit>
void EachUnlocked(SongType& song, const BlockRect& rect, Visit visit) {
    // Rows form the outer loop and tracks the inner one. The rectangle must already be clamped and
    // the grid present, because EventAt's result is dereferenced directly.
    for (int row = rect.firstRow; row <= rect.lastRow; ++row)
        for (int track = rect.firstTrack; track <= rect.lastTrack; ++track)
            if (!TrackLocked(track)) visit(*EventAt(song, rect.pattern, row, track), row, track);
}

// Gives every event of the rectangle on an unlocked track the value
// rewrite(event, row, track), which depends on nothing the writes change.
// Only this thread writes the grid, so it is read without the lock to find
// whether anything changes; the writes then happen in one turn of the lock,
// so the tick never plays half an edit.
template <typename Rewrite>
bool RewriteUnlocked(const Song& song, BlockRect rect, Rewrite rewrite) {
    // Both steps must succeed before EventAt is dereferenced below. If either fails, the edit
    // reports no change.
    if (!ClampBlockRect(song, rect) || !EnsurePatternEvents(song, rect.pattern)) return false;
    bool changed = false;
    EachUnlocked(song, rect, [&](const PatternEvent& event, int row, int track) {
        // The short-circuit stops calling rewrite once one difference has been found.
        changed = changed || !SameEvent(event, rewrite(event, row, track));
    });
    // An edit that changes nothing makes no door call, so nothing is marked changed.
    if (!changed) return false;
    // rewrite runs again, this time on the writable song. Its result depends only on the event's
    // earlier value and its position, so it writes exactly the values that were compared above.
    door::ChangeInPlace(song, PatternKey(rect.pattern), [&](Song& writable) {
        EachUnlocked(writable, rect,
                     [&](PatternEvent& event, int row, int track) { event = rewrite(event, row, track); });
    });
    return true;
}

void MergeField(uint8_t& target, uint8_t value, bool ticked, bool transparent, uint8_t empty) {
    // An unticked field keeps the target's value. With transparent set, a source field equal to
    // its empty value (EventNone for the note, 0 for the others) does not overwrite the target
    // either.
    if (!ticked || (transparent && value == empty)) return;
    target = value;
}

PatternEvent Merged(PatternEvent target, const PatternEvent& source, const PasteOptions& options) {
    // Without fieldByField, the whole source event replaces the target, and the mask and
    // transparency are ignored.
    if (!options.fieldByField) return source;
    bool clear = options.transparent;
    MergeField(target.note, source.note, options.mask[PasteNote], clear, EventNone);
    MergeField(target.instrument, source.instrument, options.mask[PasteInstrument], clear, 0);
    MergeField(target.leftCommand, source.leftCommand, options.mask[PasteLeftCommand], clear, 0);
    MergeField(target.leftParameter, source.leftParameter, options.mask[PasteLeftParameter], clear, 0);
    MergeField(target.rightCommand, source.rightCommand, options.mask[PasteRightCommand], clear, 0);
    MergeField(target.rightParameter, source.rightParameter, options.mask[PasteRightParameter], clear, 0);
    return target;
}

uint8_t& Parameter(PatternEvent& event, bool left) { return left ? event.leftParameter : event.rightParameter; }

}  // namespace

bool ClampBlockRect(const Song& song, BlockRect& rect) {
    int rows = PatternRows(song, rect.pattern);
    int tracks = std::min<int>(song.trackCount, song.patternWidth);
    if (rows <= 0 || tracks <= 0) return false;
    // Reversed corners are swapped before the range test. Example: with 64 rows and 4 tracks,
    // tracks 5..2 and rows 70..10 become tracks 2..5 and rows 10..70, and are then cut to tracks
    // 2..3 and rows 10..63.
    if (rect.lastTrack < rect.firstTrack) std::swap(rect.firstTrack, rect.lastTrack);
    if (rect.lastRow < rect.firstRow) std::swap(rect.firstRow, rect.lastRow);
    if (rect.firstTrack >= tracks || rect.firstRow >= rows || rect.lastTrack < 0 || rect.lastRow < 0) return false;
    rect.firstTrack = std::max(rect.firstTrack, 0);
    rect.firstRow = std::max(rect.firstRow, 0);
    rect.lastTrack = std::min(rect.lastTrack, tracks - 1);
    rect.lastRow = std::min(rect.lastRow, rows - 1);
    return true;
}

void CopyBlock(const Song& song, BlockRect rect, PatternClipboard& clipboard) {
    // The clipboard is reset first, so a failed clamp or a failed allocation leaves it empty
    // instead of holding the previous copy.
    clipboard = PatternClipboard{};
    if (!ClampBlockRect(song, rect)) return;
    int width = rect.lastTrack - rect.firstTrack + 1, height = rect.lastRow - rect.firstRow + 1;
    std::vector<PatternEvent> events;
    try {
        // Reserving the space up front means the push_back calls below cannot throw.
        events.reserve(static_cast<size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return;
    }
    // Events are stored row by row, width events per row, so event (r, t) sits at r * width + t.
    // PasteBlock indexes the same way. Locked tracks are copied too.
    for (int row = rect.firstRow; row <= rect.lastRow; ++row)
        for (int track = rect.firstTrack; track <= rect.lastTrack; ++track)
            events.push_back(ReadEvent(song, rect.pattern, row, track));
    clipboard.events = std::move(events);
    clipboard.width = width;
    clipboard.height = height;
}

bool ClearBlock(const Song& song, BlockRect rect) {
    // Events on unlocked tracks become a default PatternEvent, and locked tracks keep theirs.
    return RewriteUnlocked(song, rect, [](const PatternEvent&, int, int) { return PatternEvent{}; });
}

bool PasteBlock(const Song& song, const PatternClipboard& clipboard, int pattern, int track, int row,
                const PasteOptions& options) {
    if (clipboard.Empty() || row < 0 || track < 0) return false;
    // Rows past the pattern and tracks past the track count are clamped off.
    BlockRect rect{pattern, track, row, track + clipboard.width - 1, row + clipboard.height - 1};
    // Clamping never moves the first row or the first track here, because both are non-negative,
    // so r - row and t - track stay inside the clipboard. Example: a 3x4 clipboard pasted at track
    // 2, row 60, into a 64-row pattern with 4 tracks is clamped to tracks 2..3 and rows 60..63.
    return RewriteUnlocked(song, rect, [&](const PatternEvent& target, int r, int t) {
        return Merged(target, clipboard.events[static_cast<size_t>(r - row) * clipboard.width + (t - track)], options);
    });
}

bool TransposeBlock(const Song& song, BlockRect rect, int delta) {
    return RewriteUnlocked(song, rect, [delta](PatternEvent event, int, int) {
        // Note values at or above EventKeyOff are left unchanged. Other notes are shifted and then
        // clamped to 0..kNoteCount-1, so transposing the top note up stays on that note.
        if (event.note < EventKeyOff) event.note = static_cast<uint8_t>(std::clamp(event.note + delta, 0, kNoteCount - 1));
        return event;
    });
}

bool InterpolateBlock(const Song& song, BlockRect rect, bool leftColumn) {
    // A one-row block has no span to interpolate across, and span would be zero in the division
    // below.
    if (!ClampBlockRect(song, rect) || rect.firstRow == rect.lastRow) return false;
    if (!EnsurePatternEvents(song, rect.pattern)) return false;
    // Each track's ends, read before anything is written.
    int first[kMaxTracks] = {}, last[kMaxTracks] = {};
    // Both ends are read before any write, even though the rewrite also writes the first and last
    // rows (the formula gives a at the first row and b at the last).
    for (int track = rect.firstTrack; track <= rect.lastTrack && track < kMaxTracks; ++track) {
        PatternEvent top = *EventAt(song, rect.pattern, rect.firstRow, track);
        PatternEvent bottom = *EventAt(song, rect.pattern, rect.lastRow, track);
        first[track] = Parameter(top, leftColumn);
        last[track] = Parameter(bottom, leftColumn);
    }
    const int span = rect.lastRow - rect.firstRow;
    return RewriteUnlocked(song, rect, [&](PatternEvent event, int row, int track) {
        if (track >= kMaxTracks) return event;
        const int a = first[track], b = last[track];
        // Integer division truncates toward zero. Example: from 0 to 10 over four rows (span 3),
        // the rows get 0, 3, 6 and 10; from 10 to 0 they get 10, 7, 4 and 0.
        Parameter(event, leftColumn) = static_cast<uint8_t>(a + (row - rect.firstRow) * (b - a) / span);
        return event;
    });
}

bool ReverseBlock(const Song& song, BlockRect rect) {
    if (!ClampBlockRect(song, rect) || !EnsurePatternEvents(song, rect.pattern)) return false;
    // The walk pairs rows from the two ends moving inward, so the middle row of an odd-height
    // block is never visited. The lambda is generic, so the same walk reads the const song and
    // writes the writable one.
    auto eachPair = [&](auto& target, auto visit) {
        for (int track = rect.firstTrack; track <= rect.lastTrack; ++track) {
            if (TrackLocked(track)) continue;
            for (int top = rect.firstRow, bottom = rect.lastRow; top < bottom; ++top, --bottom)
                visit(*EventAt(target, rect.pattern, top, track), *EventAt(target, rect.pattern, bottom, track));
        }
    };
    bool changed = false;
    eachPair(song, [&](const PatternEvent& a, const PatternEvent& b) { changed = changed || !SameEvent(a, b); });
    if (!changed) return false;
    door::ChangeInPlace(song, PatternKey(rect.pattern), [&](Song& writable) {
        eachPair(writable, [](PatternEvent& a, PatternEvent& b) { std::swap(a, b); });
    });
    return true;
}

bool RemapInstrument(const Song& song, BlockRect rect, int oldNumber, int newNumber) {
    // Both numbers are clamped to 0..255 to fit the uint8_t field. An oldNumber of 0, the empty
    // value Merged uses for this field, matches events that name no instrument.
    oldNumber = std::clamp(oldNumber, 0, 255);
    newNumber = std::clamp(newNumber, 0, 255);
    return RewriteUnlocked(song, rect, [&](PatternEvent event, int, int) {
        if (event.instrument == oldNumber) event.instrument = static_cast<uint8_t>(newNumber);
        return event;
    });
}

ExpandResult ExpandPattern(const Song& song, int pattern) {
    int rows = PatternRows(song, pattern);
    // A pattern without rows is also reported as ExpandNoMemory.
    if (rows <= 0) return ExpandNoMemory;
    // Doubling is refused beyond 499 rows: 499 rows become 998, while 500 rows are too long.
    if (rows - 1 > 498) return ExpandTooLong;
    int width = song.patternWidth;
    PatternEvent* events = AllocatePatternEvents(width, rows * 2);
    if (!events) return ExpandNoMemory;
    const PatternEvent* old = song.patterns[pattern].events;
    // Old row r goes to new row 2r. The odd rows keep whatever AllocatePatternEvents gave them,
    // and so does the whole grid when the pattern had none.
    if (old)
        for (int row = 0; row < rows; ++row)
            std::copy_n(old + static_cast<size_t>(row) * width, width, events + static_cast<size_t>(row) * 2 * width);
    SwapPatternGrid(song, pattern, events, rows * 2);
    return ExpandDone;
}

bool ContractLosesData(const Song& song, int pattern) {
    int rows = PatternRows(song, pattern);
    int tracks = std::min<int>(song.trackCount, song.patternWidth);
    // Contracting keeps only the even rows, so a non-empty odd row on a visible track would be
    // lost.
    for (int row = 1; row < rows; row += 2)
        for (int track = 0; track < tracks; ++track)
            if (!IsEmptyEvent(ReadEvent(song, pattern, row, track))) return true;
    return false;
}

void ContractPattern(const Song& song, int pattern) {
    int rows = PatternRows(song, pattern);
    if (rows <= 0) return;
    int last = rows - 1, width = song.patternWidth;
    // The rows move and the length shrinks in one turn of the lock: the
    // tick never plays a half-moved grid.
    door::ChangeInPlace(song, PatternKey(pattern), [&](Song& writable) {
        // Row 2k is copied to row k in ascending order, so each source is read before anything
        // overwrites it. Example: with 64 rows (last 63), rows 2..62 move to rows 1..31 and
        // lastRow becomes 31.
        Pattern& contracted = writable.patterns[pattern];
        if (PatternEvent* events = contracted.events)
            for (int k = 1; k <= (last + 2) / 2 - 1 && 2 * k <= last; ++k)
                std::copy_n(events + static_cast<size_t>(2 * k) * width, width, events + static_cast<size_t>(k) * width);
        contracted.lastRow = static_cast<uint16_t>(last / 2);
    });
}

bool SwapTracks(const Song& song, int pattern, int trackA, int trackB) {
    int tracks = std::min<int>(song.trackCount, song.patternWidth);
    // The two tracks must be visible and different, and neither may be locked.
    if (trackA < 0 || trackB < 0 || trackA >= tracks || trackB >= tracks || trackA == trackB) return false;
    if (TrackLocked(trackA) || TrackLocked(trackB)) return false;
    auto eachPair = [&](auto& target, auto visit) {
        for (int p = 0; p < target.patternCount; ++p) {
            // A negative pattern means every pattern. Patterns without a grid are skipped.
            if ((pattern >= 0 && p != pattern) || !target.patterns[p].events) continue;
            for (int row = 0; row < PatternRows(target, p); ++row)
                visit(*EventAt(target, p, row, trackA), *EventAt(target, p, row, trackB));
        }
    };
    bool changed = false;
    eachPair(song, [&](const PatternEvent& a, const PatternEvent& b) { changed = changed || !SameEvent(a, b); });
    if (!changed) return false;
    std::vector<ObjectKey> changing;
    // The keys cover every pattern the swap visits, including patterns where the two tracks
    // already match.
    for (int p = 0; p < song.patternCount; ++p)
        if ((pattern < 0 || p == pattern) && song.patterns[p].events) changing.push_back(PatternKey(p));
    // Every pattern's tracks change in one turn of the lock.
    door::ChangeInPlace(song, changing, [&](Song& writable) {
        eachPair(writable, [](PatternEvent& a, PatternEvent& b) { std::swap(a, b); });
    });
    return true;
}

BlockRect TrackScope(const Song& song, int pattern, int track) {
    // For an empty pattern the last row is -1, which ClampBlockRect then rejects.
    return {pattern, track, 0, track, PatternRows(song, pattern) - 1};
}

BlockRect PatternScope(const Song& song, int pattern) {
    return {pattern, 0, 0, std::min<int>(song.trackCount, song.patternWidth) - 1, PatternRows(song, pattern) - 1};
}
