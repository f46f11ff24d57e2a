/*
 * Turns a before-and-after comparison of pattern grids into steps for the shared edit history.
 * PatternEditRecord captures each pattern's width, length, grid and version at Begin or BeginAll;
 * Commit compares them with the song and builds, per changed pattern, either a whole-grid step
 * (length changed or grid appeared or vanished) or a PatternRowsEdit holding only the old band of
 * changed rows. The steps and their version changes go to editHistory as one entry, and only for
 * the live song. PatternRowsEdit::Exchange swaps its band with the live grid through the door, so
 * one call serves both undo and redo.
 */
#include "editors/pattern_step.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "edit/edit_steps.h"
#include "edit/edit_versions.h"
#include "edit/pattern_renumbering.h"
#include "edit/song_door.h"
#include "editors/pattern_grid.h"

namespace {

// Compares the raw bytes of `count` events, so two events differ whenever any byte of their
// storage differs.
bool SameEvents(const PatternEvent* a, const PatternEvent* b, size_t count) {
    return std::memcmp(a, b, count * sizeof(PatternEvent)) == 0;
}

// Event count of a grid: width 8 and lastRow 63 give 8 * 64 = 512.
size_t GridEvents(int width, int lastRow) { return static_cast<size_t>(width) * static_cast<size_t>(lastRow + 1); }

// A band of rows of one pattern, following the pattern when it is
// renumbered.
class PatternRowsEdit : public EditStep {
public:
    // `rows` is a flat band of whole rows starting at firstRow; firstTrack and lastTrack are used
    // only to report Place.
    PatternRowsEdit(int number, int width, int lastRow, int firstRow, std::vector<PatternEvent> rows, int firstTrack,
                    int lastTrack)
        : number_(number),
          width_(width),
          lastRow_(lastRow),
          firstRow_(firstRow),
          firstTrack_(firstTrack),
          lastTrack_(lastTrack),
          rows_(std::move(rows)) {}
    // A grid like the live one with the step's rows in it goes in through
    // the door; the rows it replaced come out of the old grid.
    bool Exchange() override {
        const Song& song = door::ReadSong();
        // Returns false, leaving the song untouched, when the pattern number no longer exists or
        // the grid width differs from the one the band was cut from.
        if (number_ < 0 || number_ >= song.patternCount || song.patternWidth != width_ || width_ <= 0) return false;
        const Pattern& live = song.patterns[number_];
        // A grid of another length, or none at all, no longer matches the band's row offsets.
        if (!live.events || live.lastRow != lastRow_) return false;
        const size_t first = static_cast<size_t>(firstRow_) * width_;
        // The band must end inside the grid: width 4 and lastRow 15 give 64 events, so 8 events
        // from row 14 (offset 56) just fit.
        if (first + rows_.size() > GridEvents(width_, lastRow_)) return false;
        Pattern fresh;
        fresh.lastRow = live.lastRow;
        // A full copy is built rather than writing into the live grid, so the song changes in the
        // single door exchange.
        fresh.events = AllocatePatternEvents(width_, lastRow_ + 1);
        if (!fresh.events) return false;
        std::copy_n(live.events, GridEvents(width_, lastRow_), fresh.events);
        std::copy(rows_.begin(), rows_.end(), fresh.events + first);
        door::ExchangePatternGrid(song, number_, fresh);
        // The band must be copied out before the grid is deleted; it becomes the content the next
        // Exchange puts back.
        std::copy_n(fresh.events + first, rows_.size(), rows_.begin());
        delete[] fresh.events;
        return true;
    }
    // Counts the object plus the band's events.
    size_t Bytes() const override { return sizeof *this + rows_.size() * sizeof(PatternEvent); }
    StepPlace Place() const override {
        // Rows in the band are its events divided by width, with max guarding a zero width: 16
        // events at width 4 starting at row 10 give rows 10..13.
        const int rows = static_cast<int>(rows_.size() / static_cast<size_t>(std::max(width_, 1)));
        return {number_, firstRow_, firstRow_ + rows - 1, firstTrack_, lastTrack_};
    }
    void PatternsRenumbered(const std::vector<int>& newNumber) override {
        // Keeps the step on its pattern after a renumbering.
        number_ = RenumberedPattern(newNumber, number_);
    }

private:
    int number_, width_, lastRow_, firstRow_, firstTrack_, lastTrack_;
    std::vector<PatternEvent> rows_;
};

}  // namespace

std::unique_ptr<EditStep> PatternRowsStep(int number, int width, int lastRow, int firstRow,
                                          std::vector<PatternEvent> rows, int firstTrack, int lastTrack) {
    return std::make_unique<PatternRowsEdit>(number, width, lastRow, firstRow, std::move(rows), firstTrack, lastTrack);
}

// lastRow comes from PatternRows, and events are copied only when the pattern has a grid. The
// version is kAbsent for a song that is not the live one.
PatternEditRecord::Before PatternEditRecord::Capture(const Song& song, int pattern) {
    Before before;
    before.number = pattern;
    before.width = song.patternWidth;
    before.lastRow = PatternRows(song, pattern) - 1;
    const PatternEvent* events = song.patterns[pattern].events;
    before.hadEvents = events != nullptr;
    if (events) before.events.assign(events, events + GridEvents(before.width, before.lastRow));
    before.version = door::IsLiveSong(song) ? door::VersionOf(PatternKey(pattern)) : door::kAbsent;
    return before;
}

void PatternEditRecord::Begin(const Song& song, int pattern, std::string what) {
    pending_.clear();
    pattern_ = pattern;
    what_ = std::move(what);
    // An out-of-range pattern leaves pending_ empty, so the following Commit finds nothing and
    // returns false.
    if (pattern >= 0 && pattern < song.patternCount) pending_.push_back(Capture(song, pattern));
}

void PatternEditRecord::BeginAll(const Song& song, std::string what) {
    pending_.clear();
    // With -1 as pattern_, the history entry is keyed on PatternKey(-1) rather than on one
    // pattern.
    pattern_ = -1;
    what_ = std::move(what);
    for (int p = 0; p < song.patternCount; ++p) pending_.push_back(Capture(song, p));
}

// Returns null when the record yields nothing to undo: no change, a changed width, a removed
// pattern, or no memory for a whole-grid copy.
std::unique_ptr<EditStep> PatternEditRecord::StepOf(const Song& song, Before& before) {
    // An edit that widened the grids changed every pattern; the record no
    // longer describes any of them.
    if (before.number >= song.patternCount || song.patternWidth != before.width) return nullptr;
    const Pattern& now = song.patterns[before.number];
    // The shape changed when the length changed or a grid appeared or vanished; then only a
    // whole-grid step built from the recorded state can restore it.
    const bool sameShape = now.lastRow == before.lastRow && (now.events != nullptr) == before.hadEvents;
    if (!sameShape) {
        Pattern other;
        other.lastRow = static_cast<uint16_t>(before.lastRow);
        if (before.hadEvents) {
            other.events = AllocatePatternEvents(before.width, before.lastRow + 1);
            // Without memory the edit stays and cannot be taken back.
            if (!other.events) return nullptr;
            std::copy(before.events.begin(), before.events.end(), other.events);
        }
        return PatternGridStep(before.number, before.width, other);
    }
    // With no grid before and after, or zero width, there are no events to compare.
    if (!before.hadEvents || before.width <= 0) return nullptr;
    const size_t width = static_cast<size_t>(before.width);
    // firstTrack starts at width and lastTrack at -1, so the first changed track sets both.
    int first = -1, last = -1, firstTrack = before.width, lastTrack = -1;
    for (int row = 0; row <= before.lastRow; ++row) {
        // Whole rows are compared first and tracks are scanned only in rows that differ; a note
        // typed at row 5, track 2 gives first = last = 5 and firstTrack = lastTrack = 2.
        if (SameEvents(now.events + row * width, before.events.data() + row * width, width)) continue;
        if (first < 0) first = row;
        last = row;
        for (int track = 0; track < before.width; ++track) {
            if (SameEvents(now.events + row * width + track, before.events.data() + row * width + track, 1)) continue;
            firstTrack = std::min(firstTrack, track);
            lastTrack = std::max(lastTrack, track);
        }
    }
    if (first < 0) return nullptr;
    // The band is cut from the recorded events, the content an undo puts back.
    std::vector<PatternEvent> rows(before.events.begin() + static_cast<ptrdiff_t>(first * width),
                                   before.events.begin() + static_cast<ptrdiff_t>((last + 1) * width));
    return PatternRowsStep(before.number, before.width, before.lastRow, first, std::move(rows), firstTrack, lastTrack);
}

// pending_ is always cleared, and each pattern that yields a step adds a version change keyed on
// the same pattern.
bool PatternEditRecord::Commit(const Song& song) {
    std::vector<std::unique_ptr<EditStep>> steps;
    std::vector<VersionChange> changes;
    for (Before& before : pending_) {
        auto step = StepOf(song, before);
        if (!step) continue;
        steps.push_back(std::move(step));
        changes.push_back({PatternKey(before.number), 0, before.version});
    }
    pending_.clear();
    if (steps.empty()) return false;
    // Steps name the current song's patterns: edits of another keep none.
    if (door::IsLiveSong(song))
        editHistory.Keep({kPatternEditorScope, PatternKey(pattern_)}, what_, std::move(steps), std::move(changes));
    return true;
}
