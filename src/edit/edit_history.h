// The one undo history of the song's editors.
//
// A step holds the other version of what an edit replaced through the
// door; undoing exchanges it with the live one, after which the same step
// holds what was live and serves redo. The steps of one user action make
// one entry, whichever windows' functions the action ran through (the
// library's "Load S" adds a sample and fills it: one entry).
//
// Each entry belongs to a scope: the kind of window that made it and the
// object that window edits (sample 1.0, instrument 3, pattern 3, the order
// list, ...), so undo in the window of sample 1.0 never takes back an edit
// made in the window of sample 2.0. An entry also records the versions
// (edit_versions.h) of every object its action changed, as they were
// after it: undo and redo apply only while the objects are still at those
// versions. When another window changed one of them since, the entry is
// refused with a message and leaves the history, and the next undo goes on
// to the one before. All of an entry's steps apply, or none.
//
// Levels and memory are bounded (after every push, undo and redo): the
// oldest undo entries go first, redo entries only when nothing else is
// left. The history belongs to one song: replacing the song clears it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "edit/object_key.h"

// Rows of a pattern a step changed, for the pattern editor to show.
struct StepPlace {
    int pattern = -1;
    int firstRow = -1, lastRow = -1;
    int firstTrack = -1, lastTrack = -1;
};

class EditStep {
public:
    virtual ~EditStep() = default;
    // Exchanges the step's version with the live object through the door.
    // False, with nothing changed, when the object it names no longer
    // exists or has another shape, or when memory is short.
    virtual bool Exchange() = 0;
    virtual size_t Bytes() const = 0;
    // The rows the step changes, when it changes pattern rows.
    virtual StepPlace Place() const { return {}; }
    // Pattern numbers the step keeps follow a renumbering: newNumber[old]
    // is the new number, -1 for a pattern that went.
    virtual void PatternsRenumbered(const std::vector<int>& newNumber) {}
};

// A window's undo keys act on the entries of its scope: the window's
// layout number and the object it edits.
struct UndoScope {
    int window = 0;
    ObjectKey object;
};

// The version an action found an object at, and the one it left it at.
struct VersionChange {
    ObjectKey key;
    uint32_t after = 0;
    uint32_t before = 0;
};

struct HistoryResult {
    enum Outcome { Nothing, Done, Refused };
    Outcome outcome = Nothing;
    // For the status line: "Undo: note entry, pattern 3 row 40", or why it
    // was refused.
    std::string message;
    // Where the entry changed pattern rows (pattern -1: it changed none).
    StepPlace place;
    explicit operator bool() const { return outcome == Done; }
};

class EditHistory {
public:
    static constexpr size_t kMaxLevels = 1024;
    static constexpr size_t kMaxBytes = size_t{256} << 20;

    // One user action, opened before its first change and closed after its
    // last (EditAction does both). The door reports every change made while
    // an action is open; the steps pushed meanwhile become one entry of
    // `scope`, named `what` ("delete", "note entry"). An action opened
    // while another is open joins it: the outer one's scope and name hold.
    void Begin(const UndoScope& scope, std::string what);
    void Push(std::unique_ptr<EditStep> step);
    void End();
    // Opens an action whose changes join the scope's last entry instead of
    // making one (a run of changes to one field: a drag, a counter
    // clicked again and again).
    void BeginJoining(const UndoScope& scope);
    // An action done without an open one, whose versions before the
    // change the caller took itself (the pattern editor's record). Joins
    // an open action.
    void Keep(const UndoScope& scope, std::string what, std::vector<std::unique_ptr<EditStep>> steps,
              std::vector<VersionChange> changes);

    HistoryResult Undo(const UndoScope& scope);
    HistoryResult Redo(const UndoScope& scope);
    // Undo that is part of a new edit (a counter's run of clicks taken back
    // before its next value): no message for the status line.
    HistoryResult UndoWithinEdit(const UndoScope& scope);
    bool CanUndo(const UndoScope& scope) const;
    bool CanRedo(const UndoScope& scope) const;
    // Drops every entry a kind of window made, or all.
    void ClearWindow(int window);
    void Clear();

    // The door's side: `key` changed, from version `before`.
    void NoteChange(const ObjectKey& key, uint32_t before);
    // The song's patterns were renumbered (newNumber[old], -1 gone).
    void PatternsRenumbered(const std::vector<int>& newNumber);

    size_t Levels() const { return undo_.size() + redo_.size(); }
    size_t Bytes() const { return bytes_; }
    // The message of the last undo or redo, and a count that changes with
    // each one (the status line shows it until the song changes again).
    const std::string& LastMessage() const { return lastMessage_; }
    uint32_t MessageCount() const { return messageCount_; }

private:
    struct Entry {
        int window = 0;
        std::vector<ObjectKey> objects;  // the scope objects that reach it
        std::string what;
        std::vector<std::unique_ptr<EditStep>> steps;
        std::vector<VersionChange> changes;
        size_t bytes = 0;
    };
    struct Action {
        int depth = 0;
        bool joining = false;
        bool dropped = false;  // the history was cleared meanwhile
        UndoScope scope;
        std::string what;
        std::vector<std::unique_ptr<EditStep>> steps;
        std::vector<VersionChange> changes;
    };

    static bool Reaches(const Entry& entry, const UndoScope& scope);
    void Open(const UndoScope& scope, std::string what, bool joining);
    void Close(Action& action);
    void Add(Entry entry);
    void JoinLast(Action& action);
    HistoryResult Move(const UndoScope& scope, bool undo, bool say = true);
    bool ApplyAll(Entry& entry, bool undo);
    HistoryResult Say(HistoryResult result);
    static size_t BytesOf(const Entry& entry);
    void Trim();

    std::deque<Entry> undo_, redo_;
    size_t bytes_ = 0;
    Action action_;
    bool moving_ = false;     // undo or redo is applying steps
    Entry* moved_ = nullptr;  // the entry they apply
    std::string lastMessage_;
    uint32_t messageCount_ = 0;
};

extern EditHistory editHistory;

// Opens an action for its lifetime (EditHistory::Begin and End).
class EditAction {
public:
    EditAction(const UndoScope& scope, std::string what) { editHistory.Begin(scope, std::move(what)); }
    ~EditAction() { editHistory.End(); }
    EditAction(const EditAction&) = delete;
    EditAction& operator=(const EditAction&) = delete;
};
