/*
 * Keeps the editors' undo and redo as two deques of entries, each holding one action's steps and
 * the versions its objects went from and to. Begin or BeginJoining opens an action; nested opens
 * only count depth. Push and the door's NoteChange fill the action, and End closes it into a new
 * entry or into the scope's last one; Keep does the same for steps gathered elsewhere. Move takes
 * the newest entry that reaches a scope from one deque, checks the door's versions, exchanges its
 * steps and appends the entry to the other deque. A byte total over all entries feeds Trim after
 * each addition.
 */
#include "edit/edit_history.h"

#include <algorithm>
#include <utility>

#include "edit/edit_versions.h"

EditHistory editHistory;

namespace {

bool Contains(const std::vector<ObjectKey>& keys, const ObjectKey& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Only pattern keys are renumbered, and a number outside the table is left as it is. For example,
// with newNumber {0,-1,1}, key 2 becomes 1 and key 1 becomes -1.
void RenumberKey(ObjectKey& key, const std::vector<int>& newNumber) {
    if (key.kind != ObjectKind::Pattern || key.number < 0 || key.number >= static_cast<int>(newNumber.size())) return;
    key.number = newNumber[static_cast<size_t>(key.number)];
}

// Keeps the version an object had before the first change of an action.
void AddChange(std::vector<VersionChange>& changes, const ObjectKey& key, uint32_t before) {
    for (const VersionChange& change : changes)
        if (change.key == key) return;
    // after stays 0 until Close reads the door's version at the action's end.
    changes.push_back({key, 0, before});
}

}  // namespace

// A scope reaches an entry only from the same kind of window and when its object is one of the
// entry's objects.
bool EditHistory::Reaches(const Entry& entry, const UndoScope& scope) {
    return entry.window == scope.window && Contains(entry.objects, scope.object);
}

// An estimate: the entry itself, the name's characters, the change records and each step's own
// count. Vector capacity and the objects list are not counted.
size_t EditHistory::BytesOf(const Entry& entry) {
    size_t bytes = sizeof(Entry) + entry.what.size() + entry.changes.size() * sizeof(VersionChange);
    for (const auto& step : entry.steps) bytes += step->Bytes();
    return bytes;
}

// Actions ------------------------------------------------------------------------------------------

void EditHistory::Open(const UndoScope& scope, std::string what, bool joining) {
    // Only the outermost open resets the action; an inner open's scope, name and joining flag are
    // ignored.
    if (action_.depth++ > 0) return;
    action_.joining = joining;
    action_.dropped = false;
    action_.scope = scope;
    action_.what = std::move(what);
    action_.steps.clear();
    action_.changes.clear();
}

void EditHistory::Begin(const UndoScope& scope, std::string what) { Open(scope, std::move(what), false); }

void EditHistory::BeginJoining(const UndoScope& scope) { Open(scope, std::string(), true); }

void EditHistory::Push(std::unique_ptr<EditStep> step) {
    // A step outside an action has no versions to check: it could come
    // back over anything, so it is not kept.
    if (!step || action_.depth == 0 || action_.dropped) return;
    action_.steps.push_back(std::move(step));
}

void EditHistory::End() {
    // An End without an open action is ignored. Clearing afterwards matters because Close leaves
    // steps in place when it drops, finds no steps, or finds no entry to join.
    if (action_.depth == 0 || --action_.depth > 0) return;
    Close(action_);
    action_.steps.clear();
    action_.changes.clear();
}

void EditHistory::Keep(const UndoScope& scope, std::string what, std::vector<std::unique_ptr<EditStep>> steps,
                       std::vector<VersionChange> changes) {
    // Without steps there is nothing to exchange, so the changes are dropped too.
    if (steps.empty()) return;
    // Inside an open action the steps join it under the outer scope and name, and AddChange keeps
    // any earlier `before`.
    if (action_.depth > 0) {
        if (action_.dropped) return;
        for (auto& step : steps) action_.steps.push_back(std::move(step));
        for (const VersionChange& change : changes) AddChange(action_.changes, change.key, change.before);
        return;
    }
    // A standalone action, never joining, closed at once into its own entry.
    Action action;
    action.scope = scope;
    action.what = std::move(what);
    action.steps = std::move(steps);
    action.changes = std::move(changes);
    Close(action);
}

void EditHistory::NoteChange(const ObjectKey& key, uint32_t before) {
    // Changes made by undo or redo exchanging steps must not be recorded as a new action.
    if (moving_ || action_.depth == 0 || action_.dropped) return;
    AddChange(action_.changes, key, before);
}

void EditHistory::Close(Action& action) {
    if (action.dropped) return;
    // Read now, `after` is the version the whole action left.
    for (VersionChange& change : action.changes) change.after = door::VersionOf(change.key);
    // A joining action goes to JoinLast even without steps, so the last entry's versions still
    // follow the run.
    if (action.joining) {
        JoinLast(action);
        return;
    }
    if (action.steps.empty()) return;
    Entry entry;
    entry.window = action.scope.window;
    entry.objects.push_back(action.scope.object);
    // A pattern editor's edit of several patterns is reached from each.
    if (action.scope.object.kind == ObjectKind::Pattern) {
        for (const VersionChange& change : action.changes)
            if (change.key.kind == ObjectKind::Pattern && !Contains(entry.objects, change.key))
                entry.objects.push_back(change.key);
    }
    entry.what = std::move(action.what);
    entry.steps = std::move(action.steps);
    entry.changes = std::move(action.changes);
    Add(std::move(entry));
}

void EditHistory::Add(Entry entry) {
    // The redo entries of the objects it changes could only be refused.
    for (auto it = redo_.begin(); it != redo_.end();) {
        // A new entry drops only those redo entries of the same window kind that share one of its
        // objects.
        const bool overlaps = it->window == entry.window &&
                              std::any_of(entry.objects.begin(), entry.objects.end(),
                                          [&](const ObjectKey& key) { return Contains(it->objects, key); });
        if (!overlaps) {
            ++it;
            continue;
        }
        bytes_ -= it->bytes;
        it = redo_.erase(it);
    }
    entry.bytes = BytesOf(entry);
    bytes_ += entry.bytes;
    undo_.push_back(std::move(entry));
    // Trim never drops the entry just appended, because it keeps the last undo entry.
    Trim();
}

void EditHistory::JoinLast(Action& action) {
    // The newest undo entry of the scope. With none, the joining action's steps and changes are
    // dropped by End.
    auto last = std::find_if(undo_.rbegin(), undo_.rend(), [&](const Entry& e) { return Reaches(e, action.scope); });
    if (last == undo_.rend()) return;
    Entry& entry = *last;
    for (const VersionChange& change : action.changes) {
        auto same = std::find_if(entry.changes.begin(), entry.changes.end(),
                                 [&](const VersionChange& c) { return c.key == change.key; });
        // A key already in the entry only moves its `after`. A drag from version 5 through 6 to 7
        // ends as before 5, after 7.
        if (same != entry.changes.end()) same->after = change.after;
        else entry.changes.push_back(change);
    }
    for (auto& step : action.steps) entry.steps.push_back(std::move(step));
    bytes_ -= entry.bytes;
    entry.bytes = BytesOf(entry);
    bytes_ += entry.bytes;
    Trim();
}

// Undo and redo ------------------------------------------------------------------------------------

bool EditHistory::CanUndo(const UndoScope& scope) const {
    return std::any_of(undo_.begin(), undo_.end(), [&](const Entry& e) { return Reaches(e, scope); });
}

bool EditHistory::CanRedo(const UndoScope& scope) const {
    return std::any_of(redo_.begin(), redo_.end(), [&](const Entry& e) { return Reaches(e, scope); });
}

HistoryResult EditHistory::Undo(const UndoScope& scope) { return Move(scope, true); }
HistoryResult EditHistory::Redo(const UndoScope& scope) { return Move(scope, false); }
HistoryResult EditHistory::UndoWithinEdit(const UndoScope& scope) { return Move(scope, true, false); }

// Undo takes the steps back last first, redo makes them again first first.
// A step that cannot go back takes the ones already done back with it.
bool EditHistory::ApplyAll(Entry& entry, bool undo) {
    const size_t count = entry.steps.size();
    // Undo walks the steps from the last to the first, redo from the first to the last.
    auto step = [&](size_t k) -> EditStep& { return *entry.steps[undo ? count - 1 - k : k]; };
    for (size_t k = 0; k < count; ++k) {
        if (step(k).Exchange()) continue;
        while (k-- > 0) step(k).Exchange();
        return false;
    }
    return true;
}

namespace {

// Rows of a pattern come first; otherwise the scope's object if the entry changed it, else the
// first changed object.
std::string WhereOf(const std::vector<VersionChange>& changes, const UndoScope& scope, const StepPlace& place) {
    if (place.pattern >= 0)
        return "pattern " + std::to_string(place.pattern) + " row " + std::to_string(place.firstRow);
    for (const VersionChange& change : changes)
        if (change.key == scope.object) return ObjectName(scope.object);
    return ObjectName(changes.empty() ? scope.object : changes.front().key);
}

// The rows of the scope's pattern the entry changes, or the first rows it
// changes at all.
StepPlace PlaceOf(const std::vector<std::unique_ptr<EditStep>>& steps, const UndoScope& scope) {
    StepPlace first;
    for (const auto& step : steps) {
        const StepPlace place = step->Place();
        if (place.pattern < 0) continue;
        // The scope's own pattern wins over places met earlier in other patterns.
        if (scope.object.kind == ObjectKind::Pattern && place.pattern == scope.object.number) return place;
        if (first.pattern < 0) first = place;
    }
    return first;
}

}  // namespace

HistoryResult EditHistory::Move(const UndoScope& scope, bool undo, bool say) {
    std::deque<Entry>& from = undo ? undo_ : redo_;
    std::deque<Entry>& to = undo ? redo_ : undo_;
    const char* verb = undo ? "Undo" : "Redo";
    // The newest entry of the scope, wherever it sits among other scopes' entries.
    auto last = std::find_if(from.rbegin(), from.rend(), [&](const Entry& e) { return Reaches(e, scope); });
    if (last == from.rend()) return {};
    // The forward iterator to the same element the reverse iterator names.
    auto it = std::next(last).base();
    Entry entry = std::move(*it);
    from.erase(it);
    // The entry is out of the history before the checks, so a refused entry is gone and the next
    // undo reaches the one before.
    bytes_ -= entry.bytes;

    for (const VersionChange& change : entry.changes) {
        // Undo needs each object still at the version the action left; redo needs the one undo set
        // back.
        if (door::VersionOf(change.key) == (undo ? change.after : change.before)) continue;
        HistoryResult refused{HistoryResult::Refused, std::string(verb) + " refused: " + ObjectName(change.key) +
                                                          " has changed since " + entry.what};
        return say ? Say(refused) : refused;
    }
    moving_ = true;
    // moving_ keeps NoteChange quiet during the exchanges, and moved_ lets PatternsRenumbered
    // reach the entry while it is in neither deque.
    moved_ = &entry;
    const bool applied = ApplyAll(entry, undo);
    moved_ = nullptr;
    moving_ = false;
    if (!applied) {
        const std::string where = WhereOf(entry.changes, scope, {});
        HistoryResult refused{HistoryResult::Refused, std::string(verb) + " refused: " + entry.what + " no longer fits " + where};
        return say ? Say(refused) : refused;
    }
    // The exchanges' own changes were not recorded, so the versions are set here. After an undo
    // each object reads as `before`, which a redo then checks for.
    for (const VersionChange& change : entry.changes) door::SetVersion(change.key, undo ? change.before : change.after);

    HistoryResult done{HistoryResult::Done, {}, PlaceOf(entry.steps, scope)};
    done.message = std::string(verb) + ": " + entry.what + ", " + WhereOf(entry.changes, scope, done.place);
    // The steps now hold the other side of the edit, whose size may differ.
    entry.bytes = BytesOf(entry);
    bytes_ += entry.bytes;
    to.push_back(std::move(entry));
    Trim();
    return say ? Say(done) : done;
}

HistoryResult EditHistory::Say(HistoryResult result) {
    // The count changes even when the text repeats, so the status line can tell a new message from
    // the old one.
    lastMessage_ = result.message;
    ++messageCount_;
    return result;
}

// Upkeep -------------------------------------------------------------------------------------------

void EditHistory::PatternsRenumbered(const std::vector<int>& newNumber) {
    auto renumber = [&](Entry& entry) {
        for (ObjectKey& key : entry.objects) RenumberKey(key, newNumber);
        for (VersionChange& change : entry.changes) RenumberKey(change.key, newNumber);
        for (auto& step : entry.steps) step->PatternsRenumbered(newNumber);
    };
    for (auto* list : {&undo_, &redo_})
        for (Entry& entry : *list) renumber(entry);
    // Renumbering can happen while an entry's steps are being exchanged.
    if (moved_) renumber(*moved_);
    // The open action is renumbered too, so Close records the new numbers.
    RenumberKey(action_.scope.object, newNumber);
    for (VersionChange& change : action_.changes) RenumberKey(change.key, newNumber);
    for (auto& step : action_.steps) step->PatternsRenumbered(newNumber);
}

// Only the entries a kind of window made are dropped; an open action is left as it is.
void EditHistory::ClearWindow(int window) {
    for (auto* list : {&undo_, &redo_}) {
        for (auto it = list->begin(); it != list->end();) {
            if (it->window != window) {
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
    // What an open action did so far names things as they were.
    if (action_.depth > 0) {
        action_.dropped = true;
        action_.steps.clear();
        action_.changes.clear();
    }
}

// The oldest undo entries go first (the last one stays: an edit larger
// than the bound can still be taken back); redo entries go only when
// nothing else is left to drop, the farthest first.
void EditHistory::Trim() {
    auto over = [this] { return Levels() > kMaxLevels || bytes_ > kMaxBytes; };
    while (over() && undo_.size() > 1) {
        bytes_ -= undo_.front().bytes;
        undo_.pop_front();
    }
    // Redo entries go from the front, where the entries Move appended first sit.
    while (over() && !redo_.empty()) {
        bytes_ -= redo_.front().bytes;
        redo_.pop_front();
    }
}
