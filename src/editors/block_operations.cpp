#include "editors/block_operations.h"

#include <algorithm>
#include <new>
#include <utility>

#include "edit/change_in_place.h"
#include "edit/song_door.h"
#include "editors/pattern_editor_settings.h"
#include "editors/pattern_grid.h"

PatternClipboard blockClipboard;
PatternClipboard trackClipboard;
PatternClipboard patternClipboard;

namespace {

bool SameEvent(const PatternEvent& a, const PatternEvent& b) {
    return a.note == b.note && a.instrument == b.instrument && a.leftCommand == b.leftCommand &&
           a.leftParameter == b.leftParameter && a.rightCommand == b.rightCommand && a.rightParameter == b.rightParameter;
}

// Writes the event and tells whether it changed.
bool Store(PatternEvent& target, const PatternEvent& value) {
    if (SameEvent(target, value)) return false;
    target = value;
    return true;
}

// Calls visit(event&) for every event of the rectangle on an unlocked track.
template <typename Visit>
bool ForUnlocked(Song& song, BlockRect rect, Visit visit) {
    if (!ClampBlockRect(song, rect) || !EnsurePatternEvents(song, rect.pattern)) return false;
    bool changed = false;
    for (int row = rect.firstRow; row <= rect.lastRow; ++row)
        for (int track = rect.firstTrack; track <= rect.lastTrack; ++track) {
            if (TrackLocked(track)) continue;
            changed |= visit(*EventAt(song, rect.pattern, row, track));
        }
    if (changed) door::NoteSongChanged();
    return changed;
}

void MergeField(uint8_t& target, uint8_t value, bool ticked, bool transparent, uint8_t empty) {
    if (!ticked || (transparent && value == empty)) return;
    target = value;
}

PatternEvent Merged(PatternEvent target, const PatternEvent& source, const PasteOptions& options) {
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
    clipboard = PatternClipboard{};
    if (!ClampBlockRect(song, rect)) return;
    int width = rect.lastTrack - rect.firstTrack + 1, height = rect.lastRow - rect.firstRow + 1;
    std::vector<PatternEvent> events;
    try {
        events.reserve(static_cast<size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int row = rect.firstRow; row <= rect.lastRow; ++row)
        for (int track = rect.firstTrack; track <= rect.lastTrack; ++track)
            events.push_back(ReadEvent(song, rect.pattern, row, track));
    clipboard.events = std::move(events);
    clipboard.width = width;
    clipboard.height = height;
}

bool ClearBlock(Song& song, BlockRect rect) {
    return ForUnlocked(song, rect, [](PatternEvent& event) { return Store(event, PatternEvent{}); });
}

bool PasteBlock(Song& song, const PatternClipboard& clipboard, int pattern, int track, int row,
                const PasteOptions& options) {
    int rows = PatternRows(song, pattern);
    if (clipboard.Empty() || rows <= 0 || row < 0 || track < 0) return false;
    if (!EnsurePatternEvents(song, pattern)) return false;
    int tracks = std::min<int>(song.trackCount, song.patternWidth);
    bool changed = false;
    for (int i = 0; i < clipboard.height && row + i < rows; ++i)
        for (int j = 0; j < clipboard.width && track + j < tracks; ++j) {
            if (TrackLocked(track + j)) continue;
            PatternEvent& target = *EventAt(song, pattern, row + i, track + j);
            changed |= Store(target, Merged(target, clipboard.events[static_cast<size_t>(i) * clipboard.width + j], options));
        }
    if (changed) door::NoteSongChanged();
    return changed;
}

bool TransposeBlock(Song& song, BlockRect rect, int delta) {
    return ForUnlocked(song, rect, [delta](PatternEvent& event) {
        if (event.note >= EventKeyOff) return false;
        uint8_t note = static_cast<uint8_t>(std::clamp(event.note + delta, 0, kNoteCount - 1));
        if (note == event.note) return false;
        event.note = note;
        return true;
    });
}

bool InterpolateBlock(Song& song, BlockRect rect, bool leftColumn) {
    if (!ClampBlockRect(song, rect) || rect.firstRow == rect.lastRow) return false;
    if (!EnsurePatternEvents(song, rect.pattern)) return false;
    bool changed = false;
    int span = rect.lastRow - rect.firstRow;
    for (int track = rect.firstTrack; track <= rect.lastTrack; ++track) {
        if (TrackLocked(track)) continue;
        int a = Parameter(*EventAt(song, rect.pattern, rect.firstRow, track), leftColumn);
        int b = Parameter(*EventAt(song, rect.pattern, rect.lastRow, track), leftColumn);
        for (int row = rect.firstRow; row <= rect.lastRow; ++row) {
            uint8_t& parameter = Parameter(*EventAt(song, rect.pattern, row, track), leftColumn);
            auto value = static_cast<uint8_t>(a + (row - rect.firstRow) * (b - a) / span);
            changed |= parameter != value;
            parameter = value;
        }
    }
    if (changed) door::NoteSongChanged();
    return changed;
}

bool ReverseBlock(Song& song, BlockRect rect) {
    if (!ClampBlockRect(song, rect) || !EnsurePatternEvents(song, rect.pattern)) return false;
    bool changed = false;
    for (int track = rect.firstTrack; track <= rect.lastTrack; ++track) {
        if (TrackLocked(track)) continue;
        for (int top = rect.firstRow, bottom = rect.lastRow; top < bottom; ++top, --bottom) {
            PatternEvent& a = *EventAt(song, rect.pattern, top, track);
            PatternEvent& b = *EventAt(song, rect.pattern, bottom, track);
            changed |= !SameEvent(a, b);
            std::swap(a, b);
        }
    }
    if (changed) door::NoteSongChanged();
    return changed;
}

bool RemapInstrument(Song& song, BlockRect rect, int oldNumber, int newNumber) {
    oldNumber = std::clamp(oldNumber, 0, 255);
    newNumber = std::clamp(newNumber, 0, 255);
    return ForUnlocked(song, rect, [&](PatternEvent& event) {
        if (event.instrument != oldNumber || oldNumber == newNumber) return false;
        event.instrument = static_cast<uint8_t>(newNumber);
        return true;
    });
}

ExpandResult ExpandPattern(Song& song, int pattern) {
    int rows = PatternRows(song, pattern);
    if (rows <= 0) return ExpandNoMemory;
    if (rows - 1 > 498) return ExpandTooLong;
    int width = song.patternWidth;
    PatternEvent* events = AllocatePatternEvents(width, rows * 2);
    if (!events) return ExpandNoMemory;
    const PatternEvent* old = song.patterns[pattern].events;
    if (old)
        for (int row = 0; row < rows; ++row)
            std::copy_n(old + static_cast<size_t>(row) * width, width, events + static_cast<size_t>(row) * 2 * width);
    SwapPatternGrid(song, pattern, events, rows * 2);
    door::NoteSongChanged();
    return ExpandDone;
}

bool ContractLosesData(const Song& song, int pattern) {
    int rows = PatternRows(song, pattern);
    int tracks = std::min<int>(song.trackCount, song.patternWidth);
    for (int row = 1; row < rows; row += 2)
        for (int track = 0; track < tracks; ++track)
            if (!IsEmptyEvent(ReadEvent(song, pattern, row, track))) return true;
    return false;
}

void ContractPattern(Song& song, int pattern) {
    int rows = PatternRows(song, pattern);
    if (rows <= 0) return;
    int last = rows - 1, width = song.patternWidth;
    // The rows move and the length shrinks in one turn of the lock: the
    // tick never plays a half-moved grid.
    Pattern& contracted = song.patterns[pattern];
    ChangeInPlace([&] {
        if (PatternEvent* events = contracted.events)
            for (int k = 1; k <= (last + 2) / 2 - 1 && 2 * k <= last; ++k)
                std::copy_n(events + static_cast<size_t>(2 * k) * width, width, events + static_cast<size_t>(k) * width);
        contracted.lastRow = static_cast<uint16_t>(last / 2);
    });
}

bool SwapTracks(Song& song, int pattern, int trackA, int trackB) {
    int tracks = std::min<int>(song.trackCount, song.patternWidth);
    if (trackA < 0 || trackB < 0 || trackA >= tracks || trackB >= tracks || trackA == trackB) return false;
    if (TrackLocked(trackA) || TrackLocked(trackB)) return false;
    bool changed = false;
    for (int p = 0; p < song.patternCount; ++p) {
        if (pattern >= 0 && p != pattern) continue;
        if (!song.patterns[p].events) continue;
        for (int row = 0; row < PatternRows(song, p); ++row) {
            PatternEvent& a = *EventAt(song, p, row, trackA);
            PatternEvent& b = *EventAt(song, p, row, trackB);
            changed |= !SameEvent(a, b);
            std::swap(a, b);
        }
    }
    if (changed) door::NoteSongChanged();
    return changed;
}

BlockRect TrackScope(const Song& song, int pattern, int track) {
    return {pattern, track, 0, track, PatternRows(song, pattern) - 1};
}

BlockRect PatternScope(const Song& song, int pattern) {
    return {pattern, 0, 0, std::min<int>(song.trackCount, song.patternWidth) - 1, PatternRows(song, pattern) - 1};
}
