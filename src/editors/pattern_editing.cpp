#include "editors/pattern_editor.h"

#include <algorithm>

#include "edit/edit_history.h"
#include "edit/song_door.h"
#include "editors/pattern_editor_settings.h"
#include "editors/pattern_editor_shared.h"
#include "editors/pattern_grid.h"
#include "editors/pattern_len_counter.h"
#include "gui/dialog_box.h"
#include "gui/keyboard.h"
#include "gui/window_manager.h"
#include "player/sequencer.h"

using namespace pattern_editor_parts;

using gui::Point;

bool PatternEditor::CanEdit() const { return editMode && !TrackLocked(cursorTrack); }

void PatternEditor::BeginEdit(int pattern, const char* what) {
    FollowSong();
    record_.Begin(door::ReadSong(), pattern, what);
}

void PatternEditor::FollowSong() {
    if (historyGeneration_ == songGeneration) return;
    historyGeneration_ = songGeneration;
    editHistory.ClearWindow(kPatternEditorScope);
}

// The edit's writes went through the door, which marked the song changed.
bool PatternEditor::EndEdit() { return record_.Commit(door::ReadSong()); }

void PatternEditor::AfterEntry() {
    if (!Playing()) MoveCursorRows(step);
}

// Cursor -------------------------------------------------------------------------

// The cursor stays in the pattern being edited: past its last row it comes
// back at the top, and above row 0 at the bottom, as in the other
// trackers, so that a line typed after another never runs into the next
// position's pattern. The order position changes only on its own keys
// ("Previous position", "Next position").
void PatternEditor::MoveCursorRows(int delta) {
    const Song* song = ShownSong();
    const int rows = song ? PatternRows(*song, GetPattern()) : 0;
    if (rows == 0) return;
    int target = (GetRow() + delta) % rows;
    if (target < 0) target += rows;
    PlayFromRow(static_cast<uint16_t>(target));
}

void PatternEditor::MoveCursorTo(int track, int row) {
    const Song* song = ShownSong();
    if (!song) return;
    const int rows = PatternRows(*song, GetPattern());
    if (rows == 0) return;
    SetCursorTrack(std::clamp(track, 0, std::max(TrackCount() - 1, 0)));
    MoveCursorRows(std::clamp(row, 0, rows - 1) - GetRow());
}

bool PatternEditor::OnWheel(Point, int notches, uint8_t modifiers) {
    constexpr int kRowsPerNotch = 4;
    viewHeld_ = false;  // the wheel scrolls the rows under the cursor line
    if (modifiers & gui::ModifierShift) {
        for (int i = 0; i < std::abs(notches); ++i) MoveCursorTrack(notches > 0 ? 1 : -1);
    } else {
        MoveCursorRows(notches * kRowsPerNotch);
    }
    return true;
}

void PatternEditor::SetCursorTrack(int track) {
    cursorTrack = std::clamp(track, 0, TrackCount() - 1);
    if (cursorTrack >= firstTrack + visibleTracks) firstTrack = cursorTrack - visibleTracks + 1;
    if (cursorTrack < firstTrack) firstTrack = cursorTrack;
}

void PatternEditor::MoveCursorTrack(int direction) {
    int count = TrackCount(), track = cursorTrack;
    for (int i = 0; i < count; ++i) {
        track = (track + (direction < 0 ? count - 1 : 1)) % count;
        if (!patternEditorSettings.skipLockedTracks || !TrackLocked(track)) break;
    }
    SetCursorTrack(track);
}

void PatternEditor::SetCursorField(int field) {
    cursorField = std::clamp(field, 0, 8);
    if (manager && manager->KeyWindow() == this) gui::SetMusicalKeyboard(cursorField == 0);
}

// Editing ------------------------------------------------------------------------

void PatternEditor::DeleteField() {
    const Song& song = door::ReadSong();
    if (!CanEdit() || !EnsurePatternEvents(song, GetPattern())) return;
    BeginEdit(GetPattern(), "delete field");
    PatternEvent event = ReadEvent(song, GetPattern(), GetRow(), cursorTrack);
    switch (cursorField) {
    case 0: event.note = EventNone; event.instrument = 0; break;
    case 1:
    case 2: event.instrument = 0; break;
    case 3: event.leftCommand = event.leftParameter = 0; break;
    case 4:
    case 5: event.leftParameter = 0; break;
    case 6: event.rightCommand = event.rightParameter = 0; break;
    default: event.rightParameter = 0; break;
    }
    StoreEvent(song, GetPattern(), GetRow(), cursorTrack, event);
    // An entry that changed nothing leaves the cursor where the user sees
    // what the next undo takes back.
    if (EndEdit()) AfterEntry();
}

// Called holding the lock: plain moves within the grid.
void PatternEditor::ShiftRows(Song& song, int pattern, int fromRow, int track, bool down) {
    int last = PatternRows(song, pattern) - 1;
    if (down) {
        for (int row = last; row > fromRow; --row)
            *EventAt(song, pattern, row, track) = *EventAt(song, pattern, row - 1, track);
        *EventAt(song, pattern, fromRow, track) = PatternEvent{};
    } else {
        for (int row = fromRow; row < last; ++row)
            *EventAt(song, pattern, row, track) = *EventAt(song, pattern, row + 1, track);
        *EventAt(song, pattern, last, track) = PatternEvent{};
    }
}

void PatternEditor::InsertLine(bool everyTrack) { ShiftLine(everyTrack, true); }

void PatternEditor::DeleteLine(bool everyTrack) { ShiftLine(everyTrack, false); }

// Every track's rows move in one turn of the lock: the tick never plays a
// half-moved line.
void PatternEditor::ShiftLine(bool everyTrack, bool down) {
    int pattern = GetPattern();
    const Song& song = door::ReadSong();
    if (!CanEdit() || !EnsurePatternEvents(song, pattern)) return;
    const int row = GetRow(), tracks = TrackCount();
    // While the song plays, the row may already be one of the next
    // pattern, longer than this one.
    if (row >= PatternRows(song, pattern)) return;
    BeginEdit(pattern, down ? "insert line" : "delete line");
    door::ChangeInPlace(song, PatternKey(pattern), [&](Song& writable) {
        for (int t = 0; t < tracks; ++t)
            if ((everyTrack || t == cursorTrack) && !TrackLocked(t)) ShiftRows(writable, pattern, row, t, down);
    });
    EndEdit();
}

void PatternEditor::DeletePreviousLine(bool everyTrack) {
    if (!CanEdit() || GetRow() == 0) return;
    PlayFromRow(static_cast<uint16_t>(GetRow() - 1));
    DeleteLine(everyTrack);
}

void PatternEditor::ReselectPosition() {
    int row = GetRow();
    SetPosition(GetPosition());
    const Song* song = ShownSong();
    int rows = song ? PatternRows(*song, GetPattern()) : 0;
    PlayFromRow(static_cast<uint16_t>(std::clamp(row, 0, std::max(rows - 1, 0))));
}

bool PatternEditor::SetPatternLength(int rows) {
    int pattern = GetPattern();
    shownLength_ = -1;  // the counter shows the length that results
    const Song* song = ShownSong();
    if (!song || rows < 1 || rows > kMaxRows || PatternRows(*song, pattern) == 0) return false;
    if (rows == PatternRows(*song, pattern)) return false;
    BeginEdit(pattern, "pattern length");
    bool resized = ResizePatternRows(door::ReadSong(), pattern, rows);
    EndEdit();
    if (!resized) {
        gui::MessageBox("Error", "Not enough memory", "OK");
        return false;
    }
    ReselectPosition();
    Refresh();
    return true;
}

void PatternEditor::ToggleTrackSwitch(int track) { SetChannelEnabled(track, IsChannelEnabled(track) ? 0 : 1); }

void PatternEditor::SoloTrack(int track) {
    bool alone = IsChannelEnabled(track) != 0;
    for (int t = 0; t < kMaxTracks && alone; ++t)
        if (t != track && IsChannelEnabled(t)) alone = false;
    for (int t = 0; t < kMaxTracks; ++t) SetChannelEnabled(t, alone || t == track ? 1 : 0);
    Refresh();
}

void PatternEditor::ToggleLock(int track) {
    if (track >= 0 && track < kMaxTracks) patternEditorSettings.trackLocks[track] ^= 1;
    Refresh();
}

void PatternEditor::SoloLock(int track) {
    if (track < 0 || track >= kMaxTracks) return;
    uint8_t* locks = patternEditorSettings.trackLocks;
    bool onlyUnlocked = !locks[track];
    for (int t = 0; t < kMaxTracks && onlyUnlocked; ++t)
        if (t != track && !locks[t]) onlyUnlocked = false;
    for (int t = 0; t < kMaxTracks; ++t) locks[t] = onlyUnlocked ? 0 : (t != track);
    Refresh();
}

bool PatternEditor::Undo() { return TakeStep(true); }

bool PatternEditor::Redo() { return TakeStep(false); }

// Undo and redo of the current pattern's edits show what they changed:
// the cursor goes to the first changed row and track (unless the song
// plays, where the cursor is the play position), and the status line names
// the edit, or why it was refused (another window changed the pattern
// since: the entry left the history, the next undo goes on to the one
// before).
bool PatternEditor::TakeStep(bool back) {
    const Song* song = ShownSong();
    if (!song) return false;
    FollowSong();
    const UndoScope scope{kPatternEditorScope, PatternKey(GetPattern())};
    const int rows = PatternRows(*song, GetPattern());
    const HistoryResult result = back ? editHistory.Undo(scope) : editHistory.Redo(scope);
    if (result && rows != PatternRows(*ShownSong(), GetPattern())) ReselectPosition();
    if (result && result.place.pattern == GetPattern() && !Playing()) {
        if (result.place.firstTrack >= 0) SetCursorTrack(result.place.firstTrack);
        MoveCursorTo(cursorTrack, result.place.firstRow);
    }
    if (result.outcome != HistoryResult::Nothing) ShowStatusMessage(result.message);
    Refresh();
    return static_cast<bool>(result);
}

void PatternEditor::ShowStatusMessage(const std::string& text) {
    statusMessage_ = {text, GetPattern(), GetRow(), cursorTrack, cursorField, door::editGeneration};
}
