/*
 * Keeps its own undo and redo history for the pattern editor, working directly on a Song. Begin or
 * BeginAll opens a record of whole grids; Commit reduces each to the changed row band, or keeps
 * the whole grid when the shape changed, pushes one Step onto undo_ and clears redo_. Undo and
 * Redo share Apply, which pops a step, checks it with Fits, captures the state it overwrites,
 * restores it and pushes that opposite state onto the other history. bytes_ totals the size of
 * both histories, and Trim drops the oldest undo steps to keep within the bounds. As a
 * PatternNumberUser it rewrites or drops steps when patterns are renumbered.
 */
#include "editors/pattern_undo.h"

#include <algorithm>
#include <cstring>

#include "edit/song_door.h"
#include "editors/pattern_grid.h"

namespace {

bool SameEvent(const PatternEvent& a, const PatternEvent& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Captures rowCount rows from firstRow. A pattern at or beyond patternCount is recorded with no
// events.
PatternUndo::Rows PatternUndo::Capture(const Song& song, int pattern, int firstRow, int rowCount, bool whole) {
    Rows rows;
    rows.pattern = pattern;
    rows.width = song.patternWidth;
    rows.lastRow = PatternRows(song, pattern) - 1;
    rows.hadEvents = pattern < song.patternCount && song.patterns[pattern].events != nullptr;
    rows.whole = whole;
    rows.firstRow = firstRow;
    if (rows.hadEvents) {
        const PatternEvent* start = song.patterns[pattern].events + static_cast<size_t>(firstRow) * rows.width;
        rows.events.assign(start, start + static_cast<size_t>(rowCount) * rows.width);
    }
    return rows;
}

void PatternUndo::Begin(const Song& song, int pattern) {
    pending_.clear();
    open_ = false;
    // An out-of-range pattern opens no record, so the next Commit does nothing.
    if (pattern < 0 || pattern >= song.patternCount) return;
    pending_.push_back(Capture(song, pattern, 0, PatternRows(song, pattern), true));
    open_ = true;
}

void PatternUndo::BeginAll(const Song& song) {
    pending_.clear();
    for (int p = 0; p < song.patternCount; ++p) pending_.push_back(Capture(song, p, 0, PatternRows(song, p), true));
    open_ = true;
}

void PatternUndo::Commit(const Song& song) {
    // Without an open record Commit does nothing, so a second Commit never adds another step.
    if (!open_) return;
    open_ = false;
    Step step;
    for (Rows& before : pending_) {
        // Patterns that went or a changed width drop that record from the step.
        if (before.pattern >= song.patternCount || song.patternWidth != before.width) continue;
        const Pattern& now = song.patterns[before.pattern];
        bool sameShape = now.lastRow == before.lastRow && (now.events != nullptr) == before.hadEvents;
        if (!sameShape) {
            // The shape changed: the whole captured grid is kept as it is.
            step.push_back(std::move(before));
            continue;
        }
        if (!before.hadEvents) continue;
        int width = before.width, first = -1, last = -1;
        // Each row stops at its first differing track. Edits in rows 3 and 7 give first 3 and last
        // 7, a band of five rows including the unchanged rows 4 to 6.
        for (int row = 0; row <= before.lastRow; ++row) {
            for (int t = 0; t < width; ++t) {
                size_t i = static_cast<size_t>(row) * width + t;
                if (!SameEvent(now.events[i], before.events[i])) {
                    if (first < 0) first = row;
                    last = row;
                    break;
                }
            }
        }
        if (first < 0) continue;
        Rows changed = before;
        changed.whole = false;
        changed.firstRow = first;
        changed.events.assign(before.events.begin() + static_cast<ptrdiff_t>(first) * width,
                              before.events.begin() + static_cast<ptrdiff_t>(last + 1) * width);
        step.push_back(std::move(changed));
    }
    pending_.clear();
    if (step.empty()) return;
    // A new step ends the redo history, so its bytes leave the total.
    for (const Step& s : redo_) bytes_ -= SizeOf(s);
    redo_.clear();
    bytes_ += SizeOf(step);
    undo_.push_back(std::move(step));
    Trim();
}

// Whole records need only the same pattern and width, since Restore rebuilds the grid. Band
// records need a grid of the recorded length with the band inside it.
bool PatternUndo::Fits(const Song& song, const Rows& rows) {
    if (rows.pattern >= song.patternCount || rows.width != song.patternWidth) return false;
    if (rows.whole) return true;
    const Pattern& p = song.patterns[rows.pattern];
    // max guards the division against a zero width.
    int count = static_cast<int>(rows.events.size()) / std::max(rows.width, 1);
    return p.events && p.lastRow == rows.lastRow && rows.firstRow + count <= p.lastRow + 1;
}

void PatternUndo::Restore(Song& song, const Rows& rows) {
    Pattern& p = song.patterns[rows.pattern];
    if (!rows.whole) {
        // A band is written in place into the live grid.
        std::copy(rows.events.begin(), rows.events.end(), p.events + static_cast<size_t>(rows.firstRow) * rows.width);
        return;
    }
    // A whole record of the same shape is copied in place; otherwise a new grid is swapped in, and
    // if allocation fails the pattern is left as it is.
    bool sameShape = p.lastRow == rows.lastRow && (p.events != nullptr) == rows.hadEvents;
    if (sameShape) {
        if (p.events) std::copy(rows.events.begin(), rows.events.end(), p.events);
        return;
    }
    PatternEvent* events = nullptr;
    if (rows.hadEvents) {
        events = AllocatePatternEvents(rows.width, rows.lastRow + 1);
        if (!events) return;
        std::copy(rows.events.begin(), rows.events.end(), events);
    }
    // When the record had no grid, the pattern is swapped to a null grid of the recorded length.
    SwapPatternGrid(song, rows.pattern, events, rows.lastRow + 1);
}

size_t PatternUndo::SizeOf(const Step& step) {
    size_t bytes = 0;
    // Add and subtract both use SizeOf, which keeps bytes_ consistent.
    for (const Rows& rows : step) bytes += sizeof(Rows) + rows.events.size() * sizeof(PatternEvent);
    return bytes;
}

// Captures the same rows from the current song; whole records take the whole grid at its current
// length.
PatternUndo::Step PatternUndo::Opposite(const Song& song, const Step& step) {
    Step opposite;
    for (const Rows& rows : step) {
        if (rows.whole) {
            opposite.push_back(Capture(song, rows.pattern, 0, PatternRows(song, rows.pattern), true));
        } else {
            int count = static_cast<int>(rows.events.size()) / rows.width;
            opposite.push_back(Capture(song, rows.pattern, rows.firstRow, count, false));
        }
    }
    return opposite;
}

bool PatternUndo::Apply(Song& song, std::deque<Step>& from, std::deque<Step>& to) {
    open_ = false;
    pending_.clear();
    // A step that no longer fits is discarded and the next older one is tried; false only when the
    // history runs out.
    while (!from.empty()) {
        Step step = std::move(from.back());
        from.pop_back();
        // Bytes are subtracted before the fit check, so discarded steps stop counting.
        bytes_ -= SizeOf(step);
        bool fits = std::all_of(step.begin(), step.end(), [&](const Rows& rows) { return Fits(song, rows); });
        if (!fits) continue;  // the song changed under this step: it cannot come back
        // The opposite state must be captured before Restore overwrites it.
        Step opposite = Opposite(song, step);
        // Later records first, so a pattern recorded twice ends as it was first.
        for (auto rows = step.rbegin(); rows != step.rend(); ++rows) Restore(song, *rows);
        bytes_ += SizeOf(opposite);
        to.push_back(std::move(opposite));
        door::NoteSongChanged();
        return true;
    }
    return false;
}

bool PatternUndo::Undo(Song& song) { return Apply(song, undo_, redo_); }
bool PatternUndo::Redo(Song& song) { return Apply(song, redo_, undo_); }

void PatternUndo::Clear() {
    undo_.clear();
    redo_.clear();
    pending_.clear();
    open_ = false;
    bytes_ = 0;
}

void PatternUndo::Follow(uint32_t generation) {
    // The first call always clears, because followed_ starts false; later calls clear only on a
    // new generation.
    if (followed_ && generation == generation_) return;
    Clear();
    generation_ = generation;
    followed_ = true;
}

void PatternUndo::PatternsRenumbered(const std::vector<int>& newNumber) {
    // A step is one edit: when one of its patterns went, none of it comes
    // back.
    auto renumber = [&](Step& step) {
        for (Rows& rows : step) {
            rows.pattern = RenumberedPattern(newNumber, rows.pattern);
            if (rows.pattern < 0) return false;
        }
        return true;
    };
    // A step whose renumbering hits a removed pattern is erased whole, together with its bytes.
    for (auto* list : {&undo_, &redo_}) {
        for (auto it = list->begin(); it != list->end();) {
            if (renumber(*it)) {
                ++it;
                continue;
            }
            bytes_ -= SizeOf(*it);
            it = list->erase(it);
        }
    }
    // An open record is renumbered too and abandoned when one of its patterns went.
    if (open_ && !renumber(pending_)) {
        pending_.clear();
        open_ = false;
    }
}

void PatternUndo::Trim() {
    // Drops from the front, the oldest steps, until both bounds hold; with 1025 steps one step
    // goes.
    while (!undo_.empty() && (undo_.size() > kMaxLevels || bytes_ > kMaxBytes)) {
        bytes_ -= SizeOf(undo_.front());
        undo_.pop_front();
    }
}
