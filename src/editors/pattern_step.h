// The pattern editor's steps in the one edit history (edit/edit_history.h).
// Before an edit the editor records the patterns it is about to change;
// afterwards one step keeps what really changed: the band of rows from the
// first changed row to the last (a typed note costs one row), or the whole
// grid with its length when the length changed. Undo puts the step's
// version back through the song's door, swapped under the interrupt lock
// while the song plays, and keeps what it replaced for redo.
//
// A step follows its pattern when the patterns are renumbered. It cannot
// come back (and goes) when its pattern went, when the grids were widened
// for more tracks since, or, for a band of rows, when the pattern's length
// changed under it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "edit/edit_history.h"
#include "song/song.h"

// The pattern editor's layout number, the scope of its steps.
constexpr int kPatternEditorScope = 8;

// The rows `firstRow`.. of pattern `number`, `rows.size() / width` of
// them, as they were in a grid of `width` tracks and lastRow + 1 rows.
std::unique_ptr<EditStep> PatternRowsStep(int number, int width, int lastRow, int firstRow,
                                          std::vector<PatternEvent> rows);
// The whole grid of pattern `number` with its length, following the
// pattern when it is renumbered later; takes over
// `other.events` (which may be null: a pattern with rows but no events).
std::unique_ptr<EditStep> PatternEditorGridStep(int number, int width, Pattern& other);

// One edit's record: Begin before the edit, Commit after it.
class PatternEditRecord {
public:
    // Starts a record (dropping one still open) of pattern `pattern` or of
    // every pattern.
    void Begin(const Song& song, int pattern);
    void BeginAll(const Song& song);
    // Pushes the edit's step (one step however many patterns changed) into
    // `scope`; nothing, and false, when nothing changed.
    bool Commit(const Song& song, int scope = kPatternEditorScope);

private:
    struct Before {
        int number = 0;
        int width = 0;
        int lastRow = 0;
        bool hadEvents = false;
        std::vector<PatternEvent> events;
    };
    static Before Capture(const Song& song, int pattern);
    static std::unique_ptr<EditStep> StepOf(const Song& song, Before& before);

    std::vector<Before> pending_;
};
