// The pattern editor's steps in the one edit history (edit/edit_history.h).
// Before an edit the editor records the patterns it is about to change;
// afterwards one step keeps what really changed: the band of rows from the
// first changed row to the last (a typed note costs one row), or the whole
// grid with its length when the length changed. Undo puts the step's
// version back through the song's door, swapped under the interrupt lock
// while the song plays, and keeps what it replaced for redo.
//
// A step follows its pattern when the patterns are renumbered. It goes
// back only onto the version of the pattern it replaced (edit_history.h):
// not when its pattern went, the grids were widened for more tracks or
// another window changed the pattern since.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edit/edit_history.h"
#include "song/song.h"

// The pattern editor's layout number, the scope of its steps.
constexpr int kPatternEditorScope = 8;

// The rows `firstRow`.. of pattern `number`, `rows.size() / width` of
// them, as they were in a grid of `width` tracks and lastRow + 1 rows;
// the edit changed tracks firstTrack..lastTrack of them.
std::unique_ptr<EditStep> PatternRowsStep(int number, int width, int lastRow, int firstRow,
                                          std::vector<PatternEvent> rows, int firstTrack, int lastTrack);
// One edit's record: Begin before the edit, Commit after it.
class PatternEditRecord {
public:
    // Starts a record (dropping one still open) of pattern `pattern` or of
    // every pattern; `what` names the edit for the status line.
    void Begin(const Song& song, int pattern, std::string what = "pattern edit");
    void BeginAll(const Song& song, std::string what = "pattern edit");
    // Keeps the edit as one undo entry (however many patterns changed) of
    // the pattern editor's scope of the pattern it began on; nothing, and
    // false, when nothing changed.
    bool Commit(const Song& song);

private:
    struct Before {
        int number = 0;
        int width = 0;
        int lastRow = 0;
        bool hadEvents = false;
        uint32_t version = 0;
        std::vector<PatternEvent> events;
    };
    static Before Capture(const Song& song, int pattern);
    static std::unique_ptr<EditStep> StepOf(const Song& song, Before& before);

    std::vector<Before> pending_;
    int pattern_ = 0;
    std::string what_;
};
