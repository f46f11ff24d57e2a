#include "editors/pattern_step.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "edit/edit_steps.h"
#include "edit/song_door.h"
#include "editors/pattern_grid.h"
#include "editors/pattern_renumbering.h"

namespace {

bool SameEvents(const PatternEvent* a, const PatternEvent* b, size_t count) {
    return std::memcmp(a, b, count * sizeof(PatternEvent)) == 0;
}

size_t GridEvents(int width, int lastRow) { return static_cast<size_t>(width) * static_cast<size_t>(lastRow + 1); }

// What both kinds share: the pattern they name, which follows renumbering,
// and the grid width they were made for.
class PatternEdit : public EditStep, public PatternNumberUser {
public:
    PatternEdit(int number, int width) : number_(number), width_(width) {}
    void PatternsRenumbered(const std::vector<int>& newNumber) override {
        number_ = RenumberedPattern(newNumber, number_);
    }

protected:
    // The live pattern when the step still fits the song's grids.
    Pattern* Live() const {
        Song& song = door::LiveSong();
        if (number_ < 0 || number_ >= song.patternCount || song.patternWidth != width_) return nullptr;
        return &song.patterns[number_];
    }

    int number_, width_;
};

class PatternGridEdit : public PatternEdit {
public:
    PatternGridEdit(int number, int width, Pattern& other) : PatternEdit(number, width) {
        other_.lastRow = other.lastRow;
        other_.events = std::exchange(other.events, nullptr);
    }
    ~PatternGridEdit() override { delete[] other_.events; }
    bool Exchange() override {
        if (!Live()) return false;
        door::ExchangePatternGrid(door::LiveSong(), number_, other_);
        return true;
    }
    size_t Bytes() const override {
        return sizeof *this + (other_.events ? GridEvents(width_, other_.lastRow) * sizeof(PatternEvent) : 0);
    }

private:
    Pattern other_;
};

class PatternRowsEdit : public PatternEdit {
public:
    PatternRowsEdit(int number, int width, int lastRow, int firstRow, std::vector<PatternEvent> rows)
        : PatternEdit(number, width), lastRow_(lastRow), firstRow_(firstRow), rows_(std::move(rows)) {}
    // A grid like the live one with the step's rows in it goes in through
    // the door; the rows it replaced come out of the old grid.
    bool Exchange() override {
        Pattern* live = Live();
        if (!live || !live->events || live->lastRow != lastRow_ || width_ <= 0) return false;
        const size_t first = static_cast<size_t>(firstRow_) * width_;
        if (first + rows_.size() > GridEvents(width_, lastRow_)) return false;
        Pattern fresh;
        fresh.lastRow = live->lastRow;
        fresh.events = AllocatePatternEvents(width_, lastRow_ + 1);
        if (!fresh.events) return false;
        std::copy_n(live->events, GridEvents(width_, lastRow_), fresh.events);
        std::copy(rows_.begin(), rows_.end(), fresh.events + first);
        door::ExchangePatternGrid(door::LiveSong(), number_, fresh);
        std::copy_n(fresh.events + first, rows_.size(), rows_.begin());
        delete[] fresh.events;
        return true;
    }
    size_t Bytes() const override { return sizeof *this + rows_.size() * sizeof(PatternEvent); }

private:
    int lastRow_, firstRow_;
    std::vector<PatternEvent> rows_;
};

}  // namespace

std::unique_ptr<EditStep> PatternRowsStep(int number, int width, int lastRow, int firstRow,
                                          std::vector<PatternEvent> rows) {
    return std::make_unique<PatternRowsEdit>(number, width, lastRow, firstRow, std::move(rows));
}

std::unique_ptr<EditStep> PatternEditorGridStep(int number, int width, Pattern& other) {
    return std::make_unique<PatternGridEdit>(number, width, other);
}

PatternEditRecord::Before PatternEditRecord::Capture(const Song& song, int pattern) {
    Before before;
    before.number = pattern;
    before.width = song.patternWidth;
    before.lastRow = PatternRows(song, pattern) - 1;
    const PatternEvent* events = song.patterns[pattern].events;
    before.hadEvents = events != nullptr;
    if (events) before.events.assign(events, events + GridEvents(before.width, before.lastRow));
    return before;
}

void PatternEditRecord::Begin(const Song& song, int pattern) {
    pending_.clear();
    if (pattern >= 0 && pattern < song.patternCount) pending_.push_back(Capture(song, pattern));
}

void PatternEditRecord::BeginAll(const Song& song) {
    pending_.clear();
    for (int p = 0; p < song.patternCount; ++p) pending_.push_back(Capture(song, p));
}

std::unique_ptr<EditStep> PatternEditRecord::StepOf(const Song& song, Before& before) {
    // An edit that widened the grids changed every pattern; the record no
    // longer describes any of them.
    if (before.number >= song.patternCount || song.patternWidth != before.width) return nullptr;
    const Pattern& now = song.patterns[before.number];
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
        return PatternEditorGridStep(before.number, before.width, other);
    }
    if (!before.hadEvents || before.width <= 0) return nullptr;
    const size_t width = static_cast<size_t>(before.width);
    int first = -1, last = -1;
    for (int row = 0; row <= before.lastRow; ++row) {
        if (SameEvents(now.events + row * width, before.events.data() + row * width, width)) continue;
        if (first < 0) first = row;
        last = row;
    }
    if (first < 0) return nullptr;
    std::vector<PatternEvent> rows(before.events.begin() + static_cast<ptrdiff_t>(first * width),
                                   before.events.begin() + static_cast<ptrdiff_t>((last + 1) * width));
    return PatternRowsStep(before.number, before.width, before.lastRow, first, std::move(rows));
}

bool PatternEditRecord::Commit(const Song& song, int scope) {
    std::vector<std::unique_ptr<EditStep>> steps;
    for (Before& before : pending_) {
        if (auto step = StepOf(song, before)) steps.push_back(std::move(step));
    }
    pending_.clear();
    if (steps.empty()) return false;
    editHistory.Push(scope, steps.size() == 1 ? std::move(steps.front()) : StepGroup(std::move(steps)));
    return true;
}
