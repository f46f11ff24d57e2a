// Undo and redo of the pattern editor. Before an edit the editor records
// the patterns it is about to change; Commit keeps only the rows that
// really changed (the whole grid when the length changed), so a typed note
// costs one row. Steps beyond the level or memory bound drop the oldest.
// A step whose pattern no longer fits the song (other width, other length,
// removed pattern) is dropped instead of restored. The history belongs to
// one song: it is cleared when the song generation changes. When the
// patterns are renumbered the steps follow their patterns, and steps of a
// pattern that went are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "editors/pattern_renumbering.h"
#include "song/song.h"

class PatternUndo : public PatternNumberUser {
public:
    static constexpr size_t kMaxLevels = 1024;
    // 256 steps that each rewrite a whole 999-row, 32-track pattern fit.
    static constexpr size_t kMaxBytes = 64u << 20;

    // Starts a step (ending any step still open) holding the patterns'
    // present state.
    void Begin(const Song& song, int pattern);
    void BeginAll(const Song& song);
    // Ends the step: kept when something changed, and the redo history
    // goes; dropped when nothing changed.
    void Commit(const Song& song);
    bool Undo(Song& song);
    bool Redo(Song& song);
    void Clear();
    // Clears the history when the song was replaced since the last call.
    void Follow(uint32_t generation);
    void PatternsRenumbered(const std::vector<int>& newNumber) override;

    size_t UndoLevels() const { return undo_.size(); }
    size_t RedoLevels() const { return redo_.size(); }
    size_t Bytes() const { return bytes_; }

private:
    struct Rows {
        int pattern = 0;
        int width = 0;
        int lastRow = 0;
        bool hadEvents = false;
        bool whole = true;  // the whole grid (and its length) is restored
        int firstRow = 0;
        std::vector<PatternEvent> events;
    };
    using Step = std::vector<Rows>;

    static Rows Capture(const Song& song, int pattern, int firstRow, int rowCount, bool whole);
    static bool Fits(const Song& song, const Rows& rows);
    static void Restore(Song& song, const Rows& rows);
    static size_t SizeOf(const Step& step);
    // The state the step's rows will overwrite, for the opposite history.
    static Step Opposite(const Song& song, const Step& step);
    bool Apply(Song& song, std::deque<Step>& from, std::deque<Step>& to);
    void Trim();

    std::deque<Step> undo_, redo_;
    Step pending_;
    bool open_ = false;
    size_t bytes_ = 0;
    uint32_t generation_ = 0;
    bool followed_ = false;
};
