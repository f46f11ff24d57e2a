// The pattern editor window: the pattern of the sequencer's current order
// position around the current row, a cursor over rows, tracks and the
// nine fields of an event, note entry from the musical keyboard and MIDI
// (also while the song plays), field entry, line and event editing, track
// switches and locks, the pattern's name and length, block marking and the
// block operations of its menus, and undo of every change it makes.
//
// The editor owns no position: its row and pattern are the sequencer's,
// and moving the cursor while the song is stopped moves the sequencer.
//
// One class over several files: the window (construction, layout,
// drawing) in pattern_editor.cpp, the keys in pattern_keys.cpp, the cursor
// and line editing in pattern_editing.cpp, note entry and recorded bends in
// pattern_notes.cpp, blocks and their operations in pattern_blocks.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edit/pattern_renumbering.h"
#include "editors/block_operations.h"
#include "editors/pattern_editor_settings.h"
#include "editors/pattern_step.h"
#include "gui/real_window.h"

namespace gui {
class Lift;
class Menu;
class TextField;
class TextFieldCounter;
}  // namespace gui
class EditSwitchButton;
class CommandStatusLine;
class EditorMenu;
class LockButton;
class PatternArea;
class PatternLenCounter;
class PatternNameField;
class TrackNameField;
class TrackSwitchButton;

class PatternEditor;
// The one pattern editor while it is open.
extern PatternEditor* patternEditor;

// Where the block operations act.
enum class OperationScope { Block, Track, Pattern };

class PatternEditor : public gui::RealWindow, public PatternNumberUser {
public:
    explicit PatternEditor(gui::Rect rect);
    ~PatternEditor() override;

    void Activate(bool active) override;
    bool IsDirty() override { return true; }
    void Update() override;
    bool Key(uint32_t key) override;
    // Rows, or with Shift tracks.
    bool OnWheel(gui::Point client, int notches, uint8_t modifiers) override;
    void Paint(gui::Point origin, gui::Rect localRect) override;
    // Keeps a width asked for (see GrowForTracks), then fits.
    void AdjustSize(int& width, int& height) override;
    void Moved(gui::Rect newRect) override;

    // The window's size that shows at least `rows` rows and `tracks` small
    // tracks.
    static void SizeShowing(int rows, int tracks, int& width, int& height);

    // Keys as the key map compares them (gui::KeyMapCode); true when taken.
    bool KeyCode(uint16_t code);

    // Notes from the note routing.
    void EditorNoteOn(int note);
    void EditorNoteOff(int note);
    // Plays and, in edit mode, records a note or key-off (254) on a track.
    bool EnterNote(int track, int note);
    void MoveCursorRows(int delta);
    // The cursor on an event (clamped to the pattern and the tracks).
    void MoveCursorTo(int track, int row);
    void SetCursorTrack(int track);
    void MoveCursorTrack(int direction);
    void SetCursorField(int field);
    void SetBend(int value);
    // The part of Update that acts on notes: cursor advance, pitch bend.
    // A held key enters its note once; its repeats enter nothing.
    void ProcessNotes();

    // Editing.
    void DeleteField();
    void InsertLine(bool everyTrack);
    void DeleteLine(bool everyTrack);
    void DeletePreviousLine(bool everyTrack);
    bool SetPatternLength(int rows);
    void SetWideTracks(bool wide);
    void ToggleTrackSwitch(int track);
    void SoloTrack(int track);
    void ToggleLock(int track);
    void SoloLock(int track);
    // The window's last pattern edit in the edit history, taken back or
    // made again.
    bool Undo();
    bool Redo();

    // Block marking.
    void MarkBlockBegin();
    void MarkBlockEnd();
    void MarkTrackOrPattern();
    void DeselectAll();
    bool HasBlock() const;
    // The block mark stays on its pattern; it goes with the pattern.
    void PatternsRenumbered(const std::vector<int>& newNumber) override;
    // The rectangle of a scope; false when the scope has nothing to act on.
    bool ScopeRect(OperationScope scope, BlockRect& rect) const;
    PatternClipboard& ClipboardOf(OperationScope scope);
    // Block operations, each one undo step.
    void Copy(OperationScope scope);
    void Cut(OperationScope scope);
    void Clear(OperationScope scope);
    void Paste(OperationScope scope, const PasteOptions& options = {});
    void AdvancedPaste(OperationScope scope);
    void Transpose(int delta);
    void Interpolate(OperationScope scope, bool leftColumn);
    void Reverse(OperationScope scope);
    void RemapInstrumentDialog(OperationScope scope);
    void Remap(OperationScope scope, int oldNumber, int newNumber);
    void Expand();
    void Contract(bool ask = true);
    void SwapTracksDialog();
    void Swap(int trackA, int trackB, bool allPatterns);

    // Where the mouse points in the pattern area (client coordinates).
    void EventUnder(gui::Point client, int& track, int& row) const;
    // The cursor field under a point of the pattern area (0..8).
    int FieldUnder(gui::Point client) const;
    // A click on the grid: the cursor goes to the event and field under
    // the pointer, and the rows stay where they are on the screen.
    void ClickAt(gui::Point client);
    // The row the first shown line holds: the current row sits on the
    // middle line, unless a click holds the view still (until the cursor
    // leaves the rows shown, the song plays or the pattern changes).
    int TopRow() const;
    // Drags the second block corner while the left button is held.
    void MarkByMouse(gui::Point client);

    // Redraws the pattern area and the widgets that show song values.
    void Refresh();
    // What the status line under the pattern shows now: the command under
    // the cursor, or what undo or redo did until the cursor moves or the
    // song changes.
    std::string StatusLineText();
    // Next Update repaints every row.
    void Invalidate() { shownRow = -1; }

    // Milliseconds for the double press of "Mark track/pattern"; tests set it.
    static uint32_t (*markClock)();

    int cursorTrack = 0;
    int rowHeight = 14;
    int cursorLine = 72;
    int halfRows = 7;
    int shownRow = -1, shownPattern = -1;
    int visibleTracks = 5;
    int trackWidth = 74;
    int firstTrack = 0;
    int cursorField = 0;
    uint8_t editMode = 0;
    // The step is a setting of the editor, not of one window.
    int& step = patternEditorSettings.editStep;
    int32_t blockPattern = -1;
    int16_t blockFirstTrack = 0, blockFirstRow = 0, blockLastTrack = 0, blockLastRow = 0;
    int32_t anchorTrack = 0, anchorRow = 0;
    uint32_t markTime = 0;
    uint8_t chordNotes[32];
    int multiTrack = -1;
    uint8_t advancePending = 0, releaseAdvance = 0;
    int16_t bendValue = 0;
    int32_t bendTicks = 0;

    int lengthValue = 64;
    EditSwitchButton* editSwitch = nullptr;
    PatternLenCounter* lengthCounter = nullptr;
    PatternNameField* nameField = nullptr;
    CommandStatusLine* commandStatus = nullptr;
    gui::Lift* rowLift = nullptr;
    gui::Lift* trackLift = nullptr;
    EditorMenu* blockMenu = nullptr;
    std::vector<TrackSwitchButton*> switches;
    std::vector<LockButton*> locks;
    std::vector<TrackNameField*> trackNames;

    int rowLiftValue = 0;

private:
    struct Cell {
        PatternEvent event;
        uint8_t look[3];  // colour, cursor field + 1, kind
        bool operator==(const Cell& other) const;
    };
    bool HandleEditingKey(uint16_t code);
    bool HandleMovementKey(uint16_t code);
    bool HandleBlockKey(uint16_t code);
    bool FieldEntry(uint16_t code);
    bool CanEdit() const;
    // Before and after an edit of the current pattern; `what` names it in
    // the status line after an undo. EndEdit is true when the edit changed
    // something (and left an undo entry).
    void BeginEdit(int pattern, const char* what);
    bool EndEdit();
    // Drops the window's steps when the song was replaced since.
    void FollowSong();
    bool TakeStep(bool back);
    void ShowStatusMessage(const std::string& text);
    void AfterEntry();
    static void ShiftRows(Song& song, int pattern, int fromRow, int track, bool down);
    void ShiftLine(bool everyTrack, bool down);
    void GrowBlock(int oldTrack, int oldRow);
    // Whole rows and tracks within width x height: sets the rows, tracks
    // and track width shown and snaps the size to them.
    void FitSize(int& width, int& height);
    // A song that gained tracks widens a window narrower than it was last
    // asked to be, when that shows more tracks; true when it did (the
    // window is laid out and painted again).
    bool GrowForTracks();
    void Layout();
    void ReselectPosition();
    void ApplyBend();
    void DrawPattern(bool everything);
    void DrawCell(gui::Point origin, int x, int y, const Cell& cell);
    void DrawRowNumber(gui::Point origin, int y, int row, uint8_t colour);
    void UpdateWidgets();
    int RowsShown() const { return 2 * halfRows + 1; }
    bool InBlock(int pattern, int row, int track) const;

    std::vector<Cell> cells_;
    std::vector<int> shownRowNumbers_;
    int shownTrackCount_ = -1, laidOutWidth_ = -1, laidOutHeight_ = -1, shownLength_ = -1;
    int wantedWidth_ = 0;
    uint32_t shownGeneration_ = 0;
    bool generationKnown_ = false;
    PatternEditRecord record_;
    uint32_t historyGeneration_ = 0;
    struct StatusMessage {
        std::string text;
        int pattern = -1, row = -1, track = -1, field = -1;
        uint32_t generation = 0;
    } statusMessage_;
    // A view held still by a click: its first row, in its pattern.
    bool viewHeld_ = false;
    int viewTop_ = 0, viewPattern_ = -1;
    // Where a command's character was last typed (pattern -1: nowhere):
    // the status line says which command its letter entered while the
    // cursor stays on that command.
    struct LetterHint {
        int pattern = -1, row = 0, track = 0, field = 0;
    } letterHint_;
};

// Opens the editor for the main menu's entry.
gui::Window* CreatePatternEditor(gui::Rect rect);
