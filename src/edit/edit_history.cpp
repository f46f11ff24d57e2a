#include "edit/edit_history.h"

#include <algorithm>
#include <utility>

EditHistory editHistory;

namespace {

template <typename List>
auto LastOfScope(List& list, int scope) {
    return std::find_if(list.rbegin(), list.rend(), [scope](const auto& entry) { return entry.scope == scope; });
}

}  // namespace

void EditHistory::Push(int scope, std::unique_ptr<EditStep> step) {
    if (!step) return;
    for (auto it = redo_.begin(); it != redo_.end();) {
        if (it->scope != scope) {
            ++it;
            continue;
        }
        bytes_ -= it->bytes;
        it = redo_.erase(it);
    }
    const size_t bytes = step->Bytes();
    undo_.push_back({scope, std::move(step), bytes});
    bytes_ += bytes;
    Trim();
}

bool EditHistory::Move(int scope, std::deque<Entry>& from, std::deque<Entry>& to) {
    auto last = LastOfScope(from, scope);
    if (last == from.rend()) return false;
    auto it = std::next(last).base();
    Entry entry = std::move(*it);
    from.erase(it);
    if (!entry.step->Exchange()) {
        // What it named is gone: the step cannot come back either.
        bytes_ -= entry.bytes;
        return false;
    }
    bytes_ -= entry.bytes;
    entry.bytes = entry.step->Bytes();
    bytes_ += entry.bytes;
    to.push_back(std::move(entry));
    return true;
}

bool EditHistory::Undo(int scope) { return Move(scope, undo_, redo_); }
bool EditHistory::Redo(int scope) { return Move(scope, redo_, undo_); }

bool EditHistory::CanUndo(int scope) const {
    return std::any_of(undo_.begin(), undo_.end(), [scope](const Entry& e) { return e.scope == scope; });
}

bool EditHistory::CanRedo(int scope) const {
    return std::any_of(redo_.begin(), redo_.end(), [scope](const Entry& e) { return e.scope == scope; });
}

void EditHistory::ClearScope(int scope) {
    for (auto* list : {&undo_, &redo_}) {
        for (auto it = list->begin(); it != list->end();) {
            if (it->scope != scope) {
                ++it;
                continue;
            }
            bytes_ -= it->bytes;
            it = list->erase(it);
        }
    }
}

void EditHistory::Clear() {
    undo_.clear();
    redo_.clear();
    bytes_ = 0;
}

// The oldest undo steps go first; redo steps go only when nothing else is
// left to drop.
void EditHistory::Trim() {
    while (!undo_.empty() && (Levels() > kMaxLevels || bytes_ > kMaxBytes) && undo_.size() > 1) {
        bytes_ -= undo_.front().bytes;
        undo_.pop_front();
    }
    while (!redo_.empty() && (Levels() > kMaxLevels || bytes_ > kMaxBytes)) {
        bytes_ -= redo_.front().bytes;
        redo_.pop_front();
    }
}
