// The one undo history of the song's editors. A step holds the other
// version of one object (the object an edit replaced through the door);
// undoing exchanges it with the live one, after which the same step holds
// what was live and serves redo. Steps belong to a scope (the layout number
// of the window that made them), so undo in a window takes back that
// window's last edit. Levels and memory are bounded: the oldest steps go.
// The history belongs to one song: replacing the song clears it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

class EditStep {
public:
    virtual ~EditStep() = default;
    // Exchanges the step's version with the live object. False (nothing
    // changed) when the object it names no longer exists.
    virtual bool Exchange() = 0;
    virtual size_t Bytes() const = 0;
};

class EditHistory {
public:
    static constexpr size_t kMaxLevels = 1024;
    static constexpr size_t kMaxBytes = size_t{256} << 20;

    // Keeps a step made in `scope`; the scope's redo history goes.
    void Push(int scope, std::unique_ptr<EditStep> step);
    bool Undo(int scope);
    bool Redo(int scope);
    bool CanUndo(int scope) const;
    bool CanRedo(int scope) const;
    // Drops every step of a scope (its objects were renumbered) or all.
    void ClearScope(int scope);
    void Clear();

    size_t Levels() const { return undo_.size() + redo_.size(); }
    size_t Bytes() const { return bytes_; }

private:
    struct Entry {
        int scope;
        std::unique_ptr<EditStep> step;
        size_t bytes;
    };
    bool Move(int scope, std::deque<Entry>& from, std::deque<Entry>& to);
    void Trim();

    std::deque<Entry> undo_, redo_;
    size_t bytes_ = 0;
};

extern EditHistory editHistory;
