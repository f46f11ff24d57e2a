/*
 * Turns keys pressed in the pattern editor window into undo and redo, block operations, cursor
 * moves, line edits and typed field values. Key drops queued keys and maps the key to a code.
 * KeyCode then tries undo/redo, the block, movement and editing handlers, the space toggle of edit
 * mode and field entry in that order, and the first that claims the code ends the chain. Codes
 * carry Shift as bit 512 on top of a base code. Cursor fields run 0 to 8: the note, two instrument
 * digits, then each of two commands as a character and two hex digits.
 */
#include "editors/pattern_editor.h"

#include <algorithm>

#include "edit/song_door.h"
#include "editors/pattern_editor_settings.h"
#include "editors/command_status_line.h"
#include "editors/pattern_editor_shared.h"
#include "editors/pattern_grid.h"
#include "editors/edit_switch_button.h"
#include "gui/key_map.h"
#include "gui/keyboard.h"
#include "gui/text_field.h"
#include "gui/window_manager.h"
#include "player/sequencer.h"

using namespace pattern_editor_parts;

namespace {

using gui::Point;

// Shift is added to a base code; HandleMovementKey and FieldEntry strip it with & ~kShift.
constexpr uint16_t kShift = 512;
// Arrow and page keys have codes above 255, which FieldEntry uses to tell them from typed
// characters.
constexpr uint16_t kUp = 0x148, kDown = 0x150, kPageUp = 0x149, kPageDown = 0x151, kLeft = 0x14B, kRight = 0x14D;
constexpr uint16_t kTab = 9, kBackTab = 0x10F;
// Control letters arrive as their alphabet position (Y is 25, Z is 26), as in ASCII.
constexpr uint16_t kCtrlY = 25, kCtrlZ = 26, kCtrlBackspace = 127;

// Value of a hexadecimal digit in either case, -1 for anything else: 'c' gives 12.
int HexDigit(int character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    return -1;
}

// The cursor fields of the two command columns: the character, then the
// parameter's two digits.
bool IsCommandField(int field) { return field >= 3; }
// Fields 3..5 belong to the left command and 6..8 to the right: field 7 gives 6.
int FirstFieldOfCommand(int field) { return field <= 5 ? 3 : 6; }
bool LastFieldOfCommand(int field) { return field == 5 || field == 8; }

}  // namespace

// Keys ------------------------------------------------------------------------------

bool PatternEditor::Key(uint32_t key) {
    // A name being edited takes the keys first.
    for (gui::EventZone* zone = head; zone; zone = zone->next) {
        // dynamic_cast picks the text fields out of the window's zones; one that is being edited
        // gets the raw key through the base window.
        auto* field = dynamic_cast<gui::TextField*>(zone);
        if (field && field->Editing()) return gui::RealWindow::Key(key);
    }
    // Keys still waiting go, so that a held key cannot run ahead of the display.
    while (gui::KeyAvailable()) gui::GetKey();
    // When KeyCode does not claim the code, including a code of 0, the key goes on to the base
    // window.
    if (KeyCode(gui::KeyMapCode(key))) return true;
    return gui::RealWindow::Key(key);
}

bool PatternEditor::KeyCode(uint16_t code) {
    if (!ShownSong() || code == 0) return false;
    FollowSong();
    // The key map's undo key and Ctrl+Z both undo; Ctrl+Y and Shift+Ctrl+Backspace redo.
    if (KeyMatches(KeyUndo, code) || code == kCtrlZ) return Undo(), true;
    if (code == kCtrlY || code == (kCtrlBackspace | kShift)) return Redo(), true;
    // Short-circuit order matters: a code bound to a block function never reaches the movement or
    // editing handlers.
    if (HandleBlockKey(code) || HandleMovementKey(code) || HandleEditingKey(code)) {
        Refresh();
        return true;
    }
    if (code == ' ') {
        editMode ^= 1;
        if (editSwitch) {
            // The switch is redrawn in client coordinates only while the window is open; otherwise
            // only its state is set. The drawing origin is restored afterwards.
            Point saved = gui::drawingOrigin;
            gui::drawingOrigin = ClientOrigin();
            if (manager && manager->IsOpen(this)) editSwitch->SetOn(editMode != 0);
            else editSwitch->on = editMode;
            gui::drawingOrigin = saved;
        }
        return true;
    }
    // Field 0 takes notes through EditorNoteOn, so typed characters here reach only the instrument
    // and command fields.
    if (cursorField != 0 && CanEdit() && FieldEntry(code)) {
        Refresh();
        return true;
    }
    return false;
}

bool PatternEditor::HandleMovementKey(uint16_t code) {
    bool shift = code & kShift;
    uint16_t base = code & ~kShift;
    int oldTrack = cursorTrack, oldRow = GetRow(), oldPattern = GetPattern();
    // Taken before the move; for an invalid pattern it is -1, and the last-row key then plays from
    // row 0 through the max below.
    int last = PatternRows(*ShownSong(), GetPattern()) - 1;
    // Whether a shifted move extends the block from the old cursor position; moves between fields
    // and direct track jumps do not.
    bool grows = true;
    // Key map code of the first of ten track-jump keys; 0 means none is bound.
    int jump = activeKeyMap.codes[KeyJumpToTrack];
    // Up and Down move one row; the page keys move twice halfRows, at least 2, so a zero halfRows
    // still moves.
    if (base == kUp) MoveCursorRows(-1);
    else if (base == kDown) MoveCursorRows(1);
    else if (base == kPageUp) MoveCursorRows(-2 * std::max(halfRows, 1));
    else if (base == kPageDown) MoveCursorRows(2 * std::max(halfRows, 1));
    else if (KeyMatches(KeyFirstRow, code) || KeyMatches(KeyFirstRow, base)) PlayFromRow(0);
    else if (KeyMatches(KeyLastRow, code) || KeyMatches(KeyLastRow, base)) PlayFromRow(static_cast<uint16_t>(std::max(last, 0)));
    else if (base == kLeft && shift) MoveCursorTrack(-1);
    else if (base == kRight && shift) MoveCursorTrack(1);
    else if (base == kLeft || base == kRight) {
        grows = false;
        int direction = base == kLeft ? -1 : 1;
        // Left from field 0 lands on the previous track's field 8, and Right from field 8 on the
        // next track's field 0, so the fields of all tracks form one row.
        int field = cursorField + direction;
        if (field < 0) {
            MoveCursorTrack(-1);
            field = 8;
        } else if (field > 8) {
            MoveCursorTrack(1);
            field = 0;
        }
        SetCursorField(field);
    } else if (base == kTab && !shift) {
        // Tab goes to where a note is typed: the next track's note column.
        grows = false;
        MoveCursorTrack(1);
        SetCursorField(0);
    } else if (base == kBackTab) {
        grows = false;
        MoveCursorTrack(-1);
        SetCursorField(0);
    } else if (KeyMatches(KeyFirstTrack, code) || KeyMatches(KeyFirstTrack, base)) {
        // With skipping on, the first unlocked track is sought, but the search stops at the last
        // track, so the cursor lands there when every track is locked.
        int track = 0;
        while (patternEditorSettings.skipLockedTracks && TrackLocked(track) && track < TrackCount() - 1) ++track;
        SetCursorTrack(track);
    } else if (KeyMatches(KeyLastTrack, code) || KeyMatches(KeyLastTrack, base)) {
        // The same search runs from the last track down, stopping at track 0.
        int track = TrackCount() - 1;
        while (patternEditorSettings.skipLockedTracks && TrackLocked(track) && track > 0) --track;
        SetCursorTrack(track);
    } else if (KeyMatches(KeyTrackMinus10, code)) {
        grows = false;
        // Ten tracks back, stopping at track 0.
        SetCursorTrack(std::max(cursorTrack - 10, 0));
    } else if (KeyMatches(KeyTrackPlus10, code)) {
        grows = false;
        // Ten tracks on, stopping at the last track.
        SetCursorTrack(std::min(cursorTrack + 10, TrackCount() - 1));
    } else if (jump != 0 && code >= jump && code <= jump + 9) {
        // Alt+1 .. Alt+0 are ten scan codes in a row from the key map's entry.
        grows = false;
        // The jump stays in the current group of ten: from track 23, the code jump + 4 gives track
        // 24, capped at the last track.
        SetCursorTrack(std::min(cursorTrack / 10 * 10 + (code - jump), TrackCount() - 1));
    } else {
        // Unclaimed codes go on to the editing handler.
        return false;
    }
    // The block grows from where the cursor was only if the same pattern is still shown after the
    // move.
    if (shift && grows && GetPattern() == oldPattern) GrowBlock(oldTrack, oldRow);
    return true;
}

bool PatternEditor::HandleBlockKey(uint16_t code) {
    // The marking keys work without edit mode; only the table's operations below check CanEdit.
    if (KeyMatches(KeyDeselectAll, code)) return DeselectAll(), true;
    if (KeyMatches(KeyMarkBlockBegin, code)) return MarkBlockBegin(), true;
    if (KeyMatches(KeyMarkBlockEnd, code)) return MarkBlockEnd(), true;
    if (KeyMatches(KeyMarkTrackPattern, code)) return MarkTrackOrPattern(), true;
    struct Action {
        KeyFunction function;
        void (*run)(PatternEditor& editor);
    };
    // Static table from key function to operation; the first match runs.
    static const Action kActions[] = {
        {KeyCopyBlock, [](PatternEditor& e) { e.Copy(OperationScope::Block); }},
        {KeyPasteBlock, [](PatternEditor& e) { e.Paste(OperationScope::Block); }},
        {KeyCutBlock, [](PatternEditor& e) { e.Cut(OperationScope::Block); }},
        {KeyClearBlock, [](PatternEditor& e) { e.Clear(OperationScope::Block); }},
        {KeyInterpolateLeft, [](PatternEditor& e) { e.Interpolate(OperationScope::Block, true); }},
        {KeyInterpolateRight, [](PatternEditor& e) { e.Interpolate(OperationScope::Block, false); }},
        {KeyTransposeUp, [](PatternEditor& e) { e.Transpose(1); }},
        {KeyTransposeDown, [](PatternEditor& e) { e.Transpose(-1); }},
        {KeyTransposeOctaveUp, [](PatternEditor& e) { e.Transpose(12); }},
        {KeyTransposeOctaveDown, [](PatternEditor& e) { e.Transpose(-12); }},
        {KeyCutTrack, [](PatternEditor& e) { e.Cut(OperationScope::Track); }},
        {KeyCopyTrack, [](PatternEditor& e) { e.Copy(OperationScope::Track); }},
        {KeyPasteTrack, [](PatternEditor& e) { e.Paste(OperationScope::Track); }},
        {KeyCutPattern, [](PatternEditor& e) { e.Cut(OperationScope::Pattern); }},
        {KeyCopyPattern, [](PatternEditor& e) { e.Copy(OperationScope::Pattern); }},
        {KeyPastePattern, [](PatternEditor& e) { e.Paste(OperationScope::Pattern); }},
    };
    for (const Action& action : kActions) {
        if (!KeyMatches(action.function, code)) continue;
        // Keyboard-started operations need edit mode and an unlocked cursor track.
        if (CanEdit()) action.run(*this);
        // A matching key is consumed even when CanEdit refuses, so it never reaches the other
        // handlers.
        return true;
    }
    return false;
}

bool PatternEditor::HandleEditingKey(uint16_t code) {
    if (KeyMatches(KeyKeyOff, code)) {
        // The channel is silenced on any track and field; the key-off is written only on the note
        // field with editing allowed.
        KeyOffChannel(cursorTrack);
        const Song& song = door::ReadSong();
        // EnsurePatternEvents gives a pattern without a grid an empty one, so the key-off has
        // somewhere to go.
        if (cursorField == 0 && CanEdit() && EnsurePatternEvents(song, GetPattern())) {
            BeginEdit(GetPattern(), "key off");
            PatternEvent event = ReadEvent(song, GetPattern(), GetRow(), cursorTrack);
            event.note = EventKeyOff;
            // A key-off carries no instrument.
            event.instrument = 0;
            StoreEvent(song, GetPattern(), GetRow(), cursorTrack, event);
            EndEdit();
            AfterEntry();
        }
        return true;
    }
    struct Action {
        KeyFunction function;
        void (*run)(PatternEditor& editor);
    };
    static const Action kActions[] = {
        {KeyDeleteField, [](PatternEditor& e) { e.DeleteField(); }},
        {KeyInsertLine, [](PatternEditor& e) { e.InsertLine(true); }},
        {KeyDeleteLine, [](PatternEditor& e) { e.DeleteLine(true); }},
        {KeyDeletePreviousLine, [](PatternEditor& e) { e.DeletePreviousLine(true); }},
        {KeyInsertEvent, [](PatternEditor& e) { e.InsertLine(false); }},
        {KeyDeleteEvent, [](PatternEditor& e) { e.DeleteLine(false); }},
        {KeyDeletePreviousEvent, [](PatternEditor& e) { e.DeletePreviousLine(false); }},
    };
    for (const Action& action : kActions) {
        if (!KeyMatches(action.function, code)) continue;
        // Unlike block keys, a refused editing key is returned unclaimed, so KeyCode tries its
        // remaining handlers and then the base window.
        if (!CanEdit()) return false;
        action.run(*this);
        return true;
    }
    return false;
}

bool PatternEditor::FieldEntry(uint16_t code) {
    uint16_t base = code & ~kShift;
    // Alt with a letter enters a scaled-module command; nothing else
    // without a character is field entry.
    if (base > 255 && !((cursorField == 3 || cursorField == 6) && CommandOfKey(code) >= 0)) return false;
    int character = base;
    const Song& song = door::ReadSong();
    // This is the empty event when the pattern has no grid yet.
    PatternEvent before = ReadEvent(song, GetPattern(), GetRow(), cursorTrack);
    PatternEvent after = before;
    switch (cursorField) {
    case 1:
    case 2: {
        if (character < '0' || character > '9') return false;
        int digit = character - '0', instrument = before.instrument;
        // Field 1 sets the tens digit and field 2 the units: with instrument 37, '5' in field 1
        // gives 57 and in field 2 gives 35.
        instrument = cursorField == 1 ? instrument % 10 + 10 * digit : instrument - instrument % 10 + digit;
        // Field 2 can overshoot: instrument 255 with '9' gives 259, stored as 255.
        after.instrument = static_cast<uint8_t>(std::min(instrument, 255));
        break;
    }
    case 3:
    case 6: {
        int command = CommandOfKey(code);
        // A negative result means the key names no command.
        if (command < 0) return false;
        (cursorField == 3 ? after.leftCommand : after.rightCommand) = static_cast<uint8_t>(command);
        break;
    }
    default: {
        int digit = HexDigit(character);
        if (digit < 0) return false;
        uint8_t& parameter = cursorField <= 5 ? after.leftParameter : after.rightParameter;
        bool high = cursorField == 4 || cursorField == 7;
        // The high-digit field replaces the top nibble: parameter 0x3A with 'F' gives 0xFA in
        // field 4 and 0x3F in field 5.
        parameter = static_cast<uint8_t>(high ? (parameter & 0x0F) | (digit << 4) : (parameter & 0xF0) | digit);
        break;
    }
    }
    // Without memory for a grid the key is still consumed, but nothing is written and the cursor
    // stays.
    if (!EnsurePatternEvents(song, GetPattern())) return true;
    BeginEdit(GetPattern(), "field entry");
    // StoreEvent's false for an unchanged event is ignored, so the cursor moves as for any entry.
    StoreEvent(song, GetPattern(), GetRow(), cursorTrack, after);
    EndEdit();
    if (cursorField == 3 || cursorField == 6) {
        // Which of two commands of one letter went in shows until the
        // cursor leaves the command.
        letterHint_ = {GetPattern(), GetRow(), cursorTrack, cursorField};
    }
    if (IsCommandField(cursorField) && step != 0) {
        // A command is typed character after character on its row; the
        // step applies after the last, back at the command's character.
        // Both moves follow the keys whether or not the row changed.
        if (!LastFieldOfCommand(cursorField)) {
            SetCursorField(cursorField + 1);
            return true;
        }
        // After the last parameter digit the cursor returns to the command character (field 3 or
        // 6) before AfterEntry applies the step.
        SetCursorField(FirstFieldOfCommand(cursorField));
        AfterEntry();
        return true;
    }
    // What is typed over its like makes no undo step, yet the cursor moves
    // on as for any typed entry, as musicians retyping a line expect.
    AfterEntry();
    return true;
}
