#include "editors/pattern_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "edit/song_door.h"
#include "editors/advanced_paste_dialog.h"
#include "editors/command_status_line.h"
#include "editors/edit_switch_button.h"
#include "editors/editor_menu.h"
#include "editors/lock_button.h"
#include "editors/pattern_area.h"
#include "editors/pattern_editor_settings.h"
#include "editors/pattern_grid.h"
#include "editors/pattern_len_counter.h"
#include "editors/pattern_name_field.h"
#include "editors/remap_instrument_dialog.h"
#include "editors/row_lift.h"
#include "editors/swap_tracks_dialog.h"
#include "editors/track_lift.h"
#include "editors/track_name_field.h"
#include "editors/track_switch_button.h"
#include "editors/undo_button.h"
#include "gui/dialog_box.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/graphics.h"
#include "gui/keyboard.h"
#include "gui/lift_button.h"
#include "gui/pointer.h"
#include "gui/window_manager.h"
#include "midi/note_routing.h"
#include "platform/bios_ticks.h"
#include "player/frequency_tables.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "settings/key_map.h"
#include "sound/sound_device.h"

PatternEditor* patternEditor = nullptr;

namespace {

using gui::Point;
using gui::Rect;

constexpr uint16_t kShift = 512;
constexpr uint16_t kUp = 0x148, kDown = 0x150, kPageUp = 0x149, kPageDown = 0x151, kLeft = 0x14B, kRight = 0x14D;
constexpr uint16_t kTab = 9, kBackTab = 0x10F;
constexpr uint16_t kCtrlY = 25, kCtrlBackspace = 127;
constexpr int kWideTrack = 118, kSmallTrack = 74;
constexpr int kRowsTop = 72;
constexpr int kTrackLeft = 21;
// The command status line below the track lift.
constexpr int kStatusHeight = 16;
constexpr uint32_t kDoublePressMs = 332;
constexpr char kCommandCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZdfeka";
constexpr int kCommandCount = 41;
constexpr uint8_t kDot = 250, kSquare = 254;
constexpr uint8_t kBlockBackground = 28, kBackground = 12, kCursorLineBackground = 11;
enum CellKind : uint8_t { CellCurrent = 0, CellNeighbour = 1, CellNone = 2 };

const char kNoteNames[2][12][3] = {
    {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"},
    {"do", "d#", "r\x82", "r#", "mi", "fa", "f#", "so", "s#", "la", "l#", "si"},
};

uint32_t SteadyMilliseconds() { return static_cast<uint32_t>(platform::MonotonicNanoseconds() / 1000000); }

Rect R(int x1, int y1, int x2, int y2) {
    return {static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2), static_cast<int16_t>(y2)};
}

bool Playing() { return playState.playing != 0; }

int TrackCount() { return currentSong ? std::clamp<int>(currentSong->trackCount, 1, kMaxTracks) : 1; }

Instrument* ValidInstrument() {
    if (!currentSong || currentInstrument < 1 || currentInstrument > currentSong->instrumentCount) return nullptr;
    return &currentSong->instruments[currentInstrument - 1];
}

int HexDigit(int character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    return -1;
}

int CommandOf(int character, bool shift) {
    if (character >= 'a' && character <= 'z') character -= 'a' - 'A';
    if (shift && character >= 'A' && character <= 'Z') character += 'a' - 'A';
    for (int i = 0; i < kCommandCount; ++i)
        if (kCommandCharacters[i] == character) return i;
    return -1;
}

// Slides that a recorded bend replaces.
bool IsBendCommand(uint8_t command, uint8_t parameter) {
    return command == 1 || command == 2 || (command == 14 && ((parameter >> 4) == 1 || (parameter >> 4) == 2));
}

void EditorNoteOnHook(int note) {
    if (patternEditor) patternEditor->EditorNoteOn(note);
}
void EditorNoteOffHook(int note) {
    if (patternEditor) patternEditor->EditorNoteOff(note);
}
void ArmRepeatHook() {
    if (!patternEditor) return;
    patternEditor->repeatDue = platform::BiosTicks() + 9;
    patternEditor->repeatArmed = 1;
}

// Characters of one event, with which of them each cursor field covers.
struct EventText {
    uint8_t characters[11];
};

EventText TextOf(const PatternEvent& event) {
    EventText text{};
    uint8_t* c = text.characters;
    if (event.note == EventNone) c[0] = c[1] = c[2] = kDot;
    else if (event.note == EventKeyOff) c[0] = c[1] = c[2] = kSquare;
    else {
        const char* name = kNoteNames[patternEditorSettings.noteNames == 1 ? 1 : 0][event.note % 12];
        c[0] = static_cast<uint8_t>(name[0]);
        c[1] = static_cast<uint8_t>(name[1]);
        c[2] = static_cast<uint8_t>('0' + std::min(event.note / 12, 9));
    }
    if (event.instrument == 0) c[3] = c[4] = kDot;
    else {
        c[3] = static_cast<uint8_t>('0' + event.instrument % 100 / 10);
        c[4] = static_cast<uint8_t>('0' + event.instrument % 10);
    }
    auto command = [](uint8_t* out, uint8_t number, uint8_t parameter) {
        if (number == 0 && parameter == 0) {
            out[0] = out[1] = out[2] = kDot;
            return;
        }
        static const char hex[] = "0123456789ABCDEF";
        out[0] = number < kCommandCount ? static_cast<uint8_t>(kCommandCharacters[number]) : '?';
        out[1] = static_cast<uint8_t>(hex[parameter >> 4]);
        out[2] = static_cast<uint8_t>(hex[parameter & 15]);
    };
    command(c + 5, event.leftCommand, event.leftParameter);
    command(c + 8, event.rightCommand, event.rightParameter);
    return text;
}

// The 8x14 glyphs squeezed into 5 columns for the small layout: columns
// 0-1 and 5-6 are merged, so that strokes on them stay visible.
const gui::BitmapFont& NarrowFont() {
    static uint8_t data[256 * 14];
    static const gui::BitmapFont font = [] {
        for (int c = 0; c < 256; ++c)
            for (int row = 0; row < 14; ++row) {
                uint8_t bits = gui::Font8x14.Row(static_cast<uint8_t>(c), row);
                auto column = [bits](int x) { return (bits >> (7 - x)) & 1; };
                int narrow[5] = {column(0) | column(1), column(2), column(3), column(4), column(5) | column(6)};
                uint8_t out = 0;
                for (int x = 0; x < 5; ++x) out |= static_cast<uint8_t>(narrow[x] << (7 - x));
                data[c * 14 + row] = out;
            }
        return gui::BitmapFont{data, 8, 14};
    }();
    return font;
}

// Character index range of each cursor field.
constexpr int kFieldFirst[9] = {0, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int kFieldLast[9] = {2, 3, 4, 5, 6, 7, 8, 9, 10};

}  // namespace

uint32_t (*PatternEditor::markClock)() = SteadyMilliseconds;

bool PatternEditor::Cell::operator==(const Cell& other) const {
    return std::memcmp(&event, &other.event, sizeof event) == 0 && std::memcmp(look, other.look, sizeof look) == 0;
}

PatternEditor::PatternEditor(Rect rect) : gui::RealWindow(rect, "Pattern editor", gui::StyleCloseButton | gui::StyleResizeHorizontal | gui::StyleResizeVertical) {
    patternEditor = this;
    layoutNumber = 8;
    std::fill(std::begin(chordNotes), std::end(chordNotes), EventNone);
    std::fill(std::begin(patternEditorSettings.trackLocks), std::end(patternEditorSettings.trackLocks), 0);
    trackWidth = patternEditorSettings.wideTracks ? kWideTrack : kSmallTrack;
    visibleTracks = std::min(5, TrackCount());
    int width = visibleTracks * trackWidth + 48, height = Height();
    AdjustSize(width, height);
    this->rect.x2 = static_cast<int16_t>(this->rect.x1 + width - 1);
    this->rect.y2 = static_cast<int16_t>(this->rect.y1 + height - 1);
    minWidth = kSmallTrack + 48;
    minHeight = rowHeight + 121 + kStatusHeight;
    patternEditorNotes.noteOn = EditorNoteOnHook;
    patternEditorNotes.noteOff = EditorNoteOffHook;
    patternEditorNotes.armHeldKeyRepeat = ArmRepeatHook;
    editorReceivesNotes = 1;
    undo.Follow(songGeneration);
    Layout();
}

PatternEditor::~PatternEditor() {
    if (patternEditor == this) patternEditor = nullptr;
    patternEditorNotes = PatternEditorNoteHooks{};
    editorReceivesNotes = 0;
    gui::SetMusicalKeyboard(true);
}

gui::Window* CreatePatternEditor(Rect rect) { return new PatternEditor(rect); }

// Layout -------------------------------------------------------------------------

void PatternEditor::AdjustSize(int& width, int& height) {
    bool wide = patternEditorSettings.wideTracks || (width - 48) / kWideTrack >= TrackCount();
    trackWidth = wide ? kWideTrack : kSmallTrack;
    halfRows = std::max(0, ((height - kStatusHeight - 119 - rowHeight - 2) / rowHeight) / 2);
    height = (2 * halfRows + 1) * rowHeight + 121 + kStatusHeight;
    cursorLine = halfRows * rowHeight + kRowsTop;
    visibleTracks = std::clamp((width - 48) / trackWidth, 1, TrackCount());
    width = visibleTracks * trackWidth + 48;
    firstTrack = std::clamp(firstTrack, 0, TrackCount() - visibleTracks);
}

void PatternEditor::Moved(Rect newRect) {
    int width = newRect.x2 - newRect.x1 + 1, height = newRect.y2 - newRect.y1 + 1;
    if (width == Width() && height == Height()) return;
    AdjustSize(width, height);
    rect = newRect;
    Layout();
    Invalidate();
}

void PatternEditor::Layout() {
    DeleteAll();
    switches.clear();
    locks.clear();
    trackNames.clear();
    int rows = RowsShown();
    int rowsBottom = kRowsTop + rows * rowHeight - 1;
    int tracksRight = kTrackLeft + visibleTracks * trackWidth - 1;
    Add(editSwitch = new EditSwitchButton(R(0, 0, 69, 17), this));
    blockMenu = new EditorMenu(R(70, 0, 139, 17), "Block");
    Add(blockMenu);
    EditorMenu* trackMenu = new EditorMenu(R(140, 0, 209, 17), "Track");
    Add(trackMenu);
    EditorMenu* patternMenu = new EditorMenu(R(210, 0, 279, 17), "Pattern");
    Add(patternMenu);
    struct ScopeMenu {
        EditorMenu* menu;
        OperationScope scope;
    };
    for (ScopeMenu m : {ScopeMenu{blockMenu, OperationScope::Block}, ScopeMenu{trackMenu, OperationScope::Track},
                        ScopeMenu{patternMenu, OperationScope::Pattern}}) {
        OperationScope scope = m.scope;
        gui::Menu& menu = *m.menu->menu;
        auto marked = [this, scope] { return scope != OperationScope::Block || HasBlock(); };
        auto filled = [this, scope] { return !ClipboardOf(scope).Empty(); };
        menu.Add(new EditorMenuItem("Cut", [this, scope] { Cut(scope); }, marked));
        menu.Add(new EditorMenuItem("Copy", [this, scope] { Copy(scope); }, marked));
        menu.Add(new EditorMenuItem("Paste", [this, scope] { Paste(scope); }, filled));
        menu.Add(new EditorMenuItem("Advanced paste...", [this, scope] { AdvancedPaste(scope); }, filled));
        menu.AddSeparator();
        menu.Add(new EditorMenuItem("Remap instrument...", [this, scope] { RemapInstrumentDialog(scope); }));
        menu.Add(new EditorMenuItem("Reverse order", [this, scope] { Reverse(scope); }));
        if (scope != OperationScope::Pattern) {
            menu.AddSeparator();
            menu.Add(new EditorMenuItem("Interpolate left", [this, scope] { Interpolate(scope, true); }));
            menu.Add(new EditorMenuItem("Interpolate right", [this, scope] { Interpolate(scope, false); }));
        } else {
            menu.Add(new EditorMenuItem("Expand", [this] { Expand(); }));
            menu.Add(new EditorMenuItem("Contract", [this] { Contract(); }));
            menu.Add(new EditorMenuItem("Swap tracks...", [this] { SwapTracksDialog(); }));
        }
    }
    ShowMenuKeys(*blockMenu->menu, {{"Cut", KeyCutBlock},
                                    {"Copy", KeyCopyBlock},
                                    {"Paste", KeyPasteBlock},
                                    {"Interpolate left", KeyInterpolateLeft},
                                    {"Interpolate right", KeyInterpolateRight}});
    ShowMenuKeys(*trackMenu->menu, {{"Cut", KeyCutTrack}, {"Copy", KeyCopyTrack}, {"Paste", KeyPasteTrack}});
    ShowMenuKeys(*patternMenu->menu, {{"Cut", KeyCutPattern}, {"Copy", KeyCopyPattern}, {"Paste", KeyPastePattern}});
    EditorMenu* options = new EditorMenu(R(280, 0, 349, 17), "Options");
    Add(options);
    gui::Menu& o = *options->menu;
    PatternEditorSettings& s = patternEditorSettings;
    o.Add(new EditorMenuItem("Small tracks", [this] { SetWideTracks(false); }, {}, [&s] { return !s.wideTracks; }));
    o.Add(new EditorMenuItem("Wide tracks", [this] { SetWideTracks(true); }, {}, [&s] { return s.wideTracks != 0; }));
    o.AddSeparator();
    const char* modes[] = {"Single note", "Chords", "Multi"};
    for (uint8_t mode = 0; mode < 3; ++mode)
        o.Add(new EditorMenuItem(modes[mode], [this, mode, &s] {
            s.noteEntryMode = mode;
            std::fill(std::begin(chordNotes), std::end(chordNotes), EventNone);
            multiTrack = -1;
        }, {}, [mode, &s] { return s.noteEntryMode == mode; }));
    o.AddSeparator();
    o.Add(new EditorMenuItem("Tick quantize", [&s] { s.tickQuantize ^= 1; }, {}, [&s] { return s.tickQuantize != 0; }));
    o.Add(new EditorMenuItem("Record key off", [&s] { s.recordKeyOff ^= 1; }, {}, [&s] { return s.recordKeyOff != 0; }));
    o.Add(new EditorMenuItem("Record velocity", [&s] { s.recordVelocity ^= 1; }, {}, [&s] { return s.recordVelocity != 0; }));
    Add(new UndoButton(R(350, 0, 389, 17), this));

    Add(new gui::Text(2, 18, "Name"));
    Add(nameField = new PatternNameField(R(36, 18, 165, 33), this));
    Add(new gui::Text(170, 18, "Len"));
    // Three digits and the two pixels before them.
    lengthCounter = new PatternLenCounter(R(228, 18, 253, 33), this);
    Add(lengthCounter);
    Add(new gui::LiftMinusButton(R(196, 18, 211, 33), lengthCounter));
    Add(new gui::LiftPlusButton(R(212, 18, 227, 33), lengthCounter));
    Add(new gui::Text(260, 18, "Step"));
    auto* stepField = new gui::QuietTextFieldCounter(R(326, 18, 349, 33), &step, -8, 16, "%02i", gui::TextFieldReplaceOnType, gui::Font8x14);
    Add(stepField);
    Add(new gui::LiftMinusButton(R(294, 18, 309, 33), stepField));
    Add(new gui::LiftPlusButton(R(310, 18, 325, 33), stepField));

    int nameLength = trackWidth == kWideTrack ? 14 : 8;
    for (int i = 0; i < visibleTracks; ++i) {
        int x = kTrackLeft + i * trackWidth, track = firstTrack + i;
        auto* name = new TrackNameField(R(x + 1, 37, x + 1 + nameLength * 8 - 1, 44), track, nameLength);
        Add(name);
        trackNames.push_back(name);
        auto* trackSwitch = new TrackSwitchButton(R(x + 1, 53, x + trackWidth - 44, 70), this, track);
        Add(trackSwitch);
        switches.push_back(trackSwitch);
        auto* lock = new LockButton(R(x + trackWidth - 43, 53, x + trackWidth - 4, 70), this, track);
        Add(lock);
        locks.push_back(lock);
    }
    // The lift fills the 15 columns between the tracks and the frame.
    int liftX = tracksRight + 1, liftRight = liftX + 14;
    rowLift = new RowLift(R(liftX, kRowsTop + 16, liftRight, std::max(kRowsTop + 24, rowsBottom - 16)), this);
    Add(rowLift);
    Add(new gui::LiftUpButton(R(liftX, kRowsTop, liftRight, kRowsTop + 15), rowLift));
    Add(new gui::LiftDownButton(R(liftX, std::max(kRowsTop + 25, rowsBottom - 15), liftRight, std::max(kRowsTop + 40, rowsBottom)), rowLift));
    int trackLiftY = rowsBottom + 2;
    trackLift = new TrackLift(R(kTrackLeft + 16, trackLiftY, std::max(kTrackLeft + 40, tracksRight - 16), trackLiftY + 15), this,
                              std::max(0, TrackCount() - visibleTracks), visibleTracks);
    Add(trackLift);
    Add(new gui::LiftLeftButton(R(kTrackLeft, trackLiftY, kTrackLeft + 15, trackLiftY + 15), trackLift));
    Add(new gui::LiftRightButton(R(std::max(kTrackLeft + 41, tracksRight - 15), trackLiftY, std::max(kTrackLeft + 56, tracksRight), trackLiftY + 15), trackLift));
    Add(new PatternArea(R(0, kRowsTop, tracksRight, rowsBottom), this));
    const int statusTop = trackLiftY + 17;
    Add(commandStatus = new CommandStatusLine(R(2, statusTop, liftRight, statusTop + 13)));
    cells_.assign(static_cast<size_t>(rows) * visibleTracks, Cell{});
    shownLength_ = -1;
    laidOutWidth_ = Width();
    laidOutHeight_ = Height();
    shownTrackCount_ = TrackCount();
    shownRowNumbers_.assign(static_cast<size_t>(rows), -1);
    shownRow = -1;
}

void PatternEditor::SetWideTracks(bool wide) {
    patternEditorSettings.wideTracks = wide ? 1 : 0;
    if (!wide && currentSong) {
        // The small layout shows 8 characters; longer stored names are cut.
        for (auto& name : currentSong->trackNames) std::memset(name + 8, 0, kTrackNameSize - 8);
    }
    int width = visibleTracks * (wide ? kWideTrack : kSmallTrack) + 48, height = Height();
    width = std::min(width, gui::ScreenMaxX - rect.x1 + 1);
    AdjustSize(width, height);
    Rect wanted = R(rect.x1, rect.y1, rect.x1 + width - 1, rect.y1 + height - 1);
    if (manager && manager->IsOpen(this)) {
        manager->SetWindowRect(this, wanted);
    } else {
        rect = wanted;
    }
    Layout();
    Invalidate();
    if (manager && manager->IsOpen(this)) {
        manager->BeginWindowDraw(this);
        PaintAll();
        manager->EndWindowDraw();
    }
}

// Activation, keys --------------------------------------------------------------

void PatternEditor::Activate(bool active) {
    gui::RealWindow::Activate(active);
    if (active) {
        patternEditor = this;
        editorReceivesNotes = 1;
        previewInstrument = nullptr;
        gui::SetMusicalKeyboard(cursorField == 0);
    } else {
        gui::SetMusicalKeyboard(true);
    }
}

bool PatternEditor::Key(uint32_t key) {
    // A name being edited takes the keys first.
    for (gui::EventZone* zone = head; zone; zone = zone->next) {
        auto* field = dynamic_cast<gui::TextField*>(zone);
        if (field && field->Editing()) return gui::RealWindow::Key(key);
    }
    // Keys still waiting go, so that a held key cannot run ahead of the display.
    while (gui::KeyAvailable()) gui::GetKey();
    if (KeyCode(gui::KeyMapCode(key))) return true;
    return gui::RealWindow::Key(key);
}

bool PatternEditor::KeyCode(uint16_t code) {
    if (!currentSong || code == 0) return false;
    undo.Follow(songGeneration);
    if (KeyMatches(KeyUndo, code)) return Undo(), true;
    if (code == kCtrlY || code == (kCtrlBackspace | kShift)) return Redo(), true;
    if (HandleBlockKey(code) || HandleMovementKey(code) || HandleEditingKey(code)) {
        Refresh();
        return true;
    }
    if (code == ' ') {
        editMode ^= 1;
        if (editSwitch) {
            Point saved = gui::drawingOrigin;
            gui::drawingOrigin = ClientOrigin();
            if (manager && manager->IsOpen(this)) editSwitch->SetOn(editMode != 0);
            else editSwitch->on = editMode;
            gui::drawingOrigin = saved;
        }
        return true;
    }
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
    int last = PatternRows(*currentSong, GetPattern()) - 1;
    bool grows = true;
    int jump = activeKeyMap.codes[KeyJumpToTrack];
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
        int track = 0;
        while (patternEditorSettings.skipLockedTracks && TrackLocked(track) && track < TrackCount() - 1) ++track;
        SetCursorTrack(track);
    } else if (KeyMatches(KeyLastTrack, code) || KeyMatches(KeyLastTrack, base)) {
        int track = TrackCount() - 1;
        while (patternEditorSettings.skipLockedTracks && TrackLocked(track) && track > 0) --track;
        SetCursorTrack(track);
    } else if (KeyMatches(KeyTrackMinus10, code)) {
        grows = false;
        SetCursorTrack(std::max(cursorTrack - 10, 0));
    } else if (KeyMatches(KeyTrackPlus10, code)) {
        grows = false;
        SetCursorTrack(std::min(cursorTrack + 10, TrackCount() - 1));
    } else if (jump != 0 && code >= jump && code <= jump + 9) {
        // Alt+1 .. Alt+0 are ten scan codes in a row from the key map's entry.
        grows = false;
        SetCursorTrack(std::min(cursorTrack / 10 * 10 + (code - jump), TrackCount() - 1));
    } else {
        return false;
    }
    if (shift && grows && GetPattern() == oldPattern) GrowBlock(oldTrack, oldRow);
    return true;
}

bool PatternEditor::HandleBlockKey(uint16_t code) {
    if (KeyMatches(KeyDeselectAll, code)) return DeselectAll(), true;
    if (KeyMatches(KeyMarkBlockBegin, code)) return MarkBlockBegin(), true;
    if (KeyMatches(KeyMarkBlockEnd, code)) return MarkBlockEnd(), true;
    if (KeyMatches(KeyMarkTrackPattern, code)) return MarkTrackOrPattern(), true;
    struct Action {
        KeyFunction function;
        void (*run)(PatternEditor& editor);
    };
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
        return true;
    }
    return false;
}

bool PatternEditor::HandleEditingKey(uint16_t code) {
    if (KeyMatches(KeyKeyOff, code)) {
        KeyOffChannel(cursorTrack);
        if (cursorField == 0 && CanEdit() && EnsurePatternEvents(*currentSong, GetPattern())) {
            BeginEdit(GetPattern());
            PatternEvent* event = EventAt(*currentSong, GetPattern(), GetRow(), cursorTrack);
            if (event) {
                event->note = EventKeyOff;
                event->instrument = 0;
            }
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
        if (!CanEdit()) return false;
        action.run(*this);
        return true;
    }
    return false;
}

bool PatternEditor::FieldEntry(uint16_t code) {
    bool shift = code & kShift;
    uint16_t base = code & ~kShift;
    if (base > 255) return false;
    int character = base;
    PatternEvent before = ReadEvent(*currentSong, GetPattern(), GetRow(), cursorTrack);
    PatternEvent after = before;
    switch (cursorField) {
    case 1:
    case 2: {
        if (character < '0' || character > '9') return false;
        int digit = character - '0', instrument = before.instrument;
        instrument = cursorField == 1 ? instrument % 10 + 10 * digit : instrument - instrument % 10 + digit;
        after.instrument = static_cast<uint8_t>(std::min(instrument, 255));
        break;
    }
    case 3:
    case 6: {
        int command = CommandOf(character, shift);
        if (command < 0) return false;
        (cursorField == 3 ? after.leftCommand : after.rightCommand) = static_cast<uint8_t>(command);
        break;
    }
    default: {
        int digit = HexDigit(character);
        if (digit < 0) return false;
        uint8_t& parameter = cursorField <= 5 ? after.leftParameter : after.rightParameter;
        bool high = cursorField == 4 || cursorField == 7;
        parameter = static_cast<uint8_t>(high ? (parameter & 0x0F) | (digit << 4) : (parameter & 0xF0) | digit);
        break;
    }
    }
    if (!EnsurePatternEvents(*currentSong, GetPattern())) return true;
    BeginEdit(GetPattern());
    if (PatternEvent* event = EventAt(*currentSong, GetPattern(), GetRow(), cursorTrack)) *event = after;
    EndEdit();
    AfterEntry();
    return true;
}

bool PatternEditor::CanEdit() const { return editMode && !TrackLocked(cursorTrack); }

void PatternEditor::BeginEdit(int pattern) {
    undo.Follow(songGeneration);
    undo.Begin(*currentSong, pattern);
}

void PatternEditor::EndEdit() {
    undo.Commit(*currentSong);
    door::NoteSongChanged();
}

void PatternEditor::AfterEntry() {
    door::NoteSongChanged();
    if (!Playing()) MoveCursorRows(step);
}

// Cursor -------------------------------------------------------------------------

void PatternEditor::MoveCursorRows(int delta) {
    if (!currentSong || PatternRows(*currentSong, GetPattern()) == 0) return;
    int target = GetRow() + delta;
    int guard = 0;
    while (target > PatternRows(*currentSong, GetPattern()) - 1 && guard++ < 4096) {
        target -= PatternRows(*currentSong, GetPattern());
        if (!GetRepeatPattern()) {
            int next = GetPosition() + 1;
            SetPosition(static_cast<uint16_t>(next >= currentSong->orderCount ? 0 : next));
        }
    }
    while (target < 0 && guard++ < 4096) {
        if (!GetRepeatPattern()) {
            int previous = GetPosition() - 1;
            SetPosition(static_cast<uint16_t>(previous < 0 ? std::max(currentSong->orderCount - 1, 0) : previous));
        }
        target += PatternRows(*currentSong, GetPattern());
    }
    int rows = PatternRows(*currentSong, GetPattern());
    PlayFromRow(static_cast<uint16_t>(std::clamp(target, 0, std::max(rows - 1, 0))));
}

void PatternEditor::MoveCursorTo(int track, int row) {
    if (!currentSong) return;
    const int rows = PatternRows(*currentSong, GetPattern());
    if (rows == 0) return;
    SetCursorTrack(std::clamp(track, 0, std::max(TrackCount() - 1, 0)));
    MoveCursorRows(std::clamp(row, 0, rows - 1) - GetRow());
}

bool PatternEditor::OnWheel(Point, int notches, uint8_t modifiers) {
    constexpr int kRowsPerNotch = 4;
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

// Notes --------------------------------------------------------------------------

bool PatternEditor::EnterNote(int track, int note) {
    if (!currentSong || track < 0 || track >= TrackCount()) return false;
    const PatternEditorSettings& s = patternEditorSettings;
    int pattern = GetPattern(), row = GetRow();
    int last = PatternRows(*currentSong, pattern) - 1;
    bool playing = Playing();
    int speed = playState.speed;
    int elapsed = speed - playState.tickCountdown - 1;
    bool deferred = false;
    if (playing && !s.tickQuantize && editMode && elapsed >= speed / 2 && row < last) {
        ++row;
        deferred = true;  // the sequencer plays it from the pattern a moment later
    }
    Instrument* instrument = ValidInstrument();
    bool velocity = s.recordVelocity && currentVelocity > 0;
    if (!deferred) {
        if (!instrument || note == EventKeyOff) KeyOffChannel(track);
        else if (velocity) PlayNoteWithVolume(track, instrument, note, static_cast<uint8_t>(currentVelocity));
        else PlayNote(track, instrument, note);
    }
    if (!editMode || TrackLocked(track)) return false;
    if (note == EventKeyOff && !playing) return false;
    if (!EnsurePatternEvents(*currentSong, pattern)) return false;
    BeginEdit(pattern);
    PatternEvent* event = EventAt(*currentSong, pattern, row, track);
    if (event) {
        if (note == EventKeyOff) {
            event->note = EventKeyOff;
            event->instrument = 0;
        } else {
            event->note = static_cast<uint8_t>(note);
            if (currentInstrument > 0 && currentInstrument <= 255) event->instrument = static_cast<uint8_t>(currentInstrument);
            if (velocity) {
                event->leftCommand = 12;
                event->leftParameter = static_cast<uint8_t>(currentVelocity);
            }
        }
        if (playing && s.tickQuantize && elapsed > 0) {
            event->rightCommand = 14;
            event->rightParameter = static_cast<uint8_t>(0xD0 + std::min(elapsed, 15));
        }
    }
    EndEdit();
    return event != nullptr;
}

void PatternEditor::EditorNoteOn(int note) {
    if (!currentSong || cursorField != 0) return;
    int count = TrackCount();
    switch (patternEditorSettings.noteEntryMode) {
    case EntryChords:
        for (int t = cursorTrack; t < count; ++t) {
            if (chordNotes[t] != EventNone || TrackLocked(t)) continue;
            chordNotes[t] = static_cast<uint8_t>(note);
            EnterNote(t, note);
            break;
        }
        break;
    case EntryMulti: {
        int start = multiTrack < 0 ? cursorTrack : multiTrack;
        auto freeTrack = [&](int from) {
            for (int i = 0; i < count; ++i) {
                int t = (from + i) % count;
                if (chordNotes[t] == EventNone && !TrackLocked(t)) return t;
            }
            return -1;
        };
        int t = freeTrack(start);
        if (t < 0) break;
        chordNotes[t] = static_cast<uint8_t>(note);
        EnterNote(t, note);
        int next = freeTrack((t + 1) % count);
        multiTrack = next < 0 ? t : next;
        advancePending = 1;
        break;
    }
    default:
        if (EnterNote(cursorTrack, note)) advancePending = 1;
        break;
    }
    if (editMode) {
        door::NoteSongChanged();
        if (Instrument* instrument = ValidInstrument()) instrument->usedInPattern = 1;
    }
}

void PatternEditor::EditorNoteOff(int note) {
    if (!currentSong) return;
    if (patternEditorSettings.noteEntryMode == EntrySingleNote) {
        if (patternEditorSettings.recordKeyOff && EnterNote(cursorTrack, EventKeyOff)) advancePending = 1;
        return;
    }
    bool freed = false;
    for (int t = 0; t < kMaxTracks; ++t) {
        if (chordNotes[t] != note || TrackLocked(t)) continue;
        chordNotes[t] = EventNone;
        freed = true;
        if (patternEditorSettings.recordKeyOff) EnterNote(t, EventKeyOff);
    }
    bool held = std::any_of(std::begin(chordNotes), std::end(chordNotes), [](uint8_t n) { return n != EventNone; });
    if (freed && !held && editMode) releaseAdvance = 1;
}

void PatternEditor::ProcessNotes() {
    if (!currentSong) return;
    if (cursorField == 0) {
        bool multi = patternEditorSettings.noteEntryMode == EntryMulti;
        if (advancePending) {
            advancePending = 0;
            if (multi) {
                if (multiTrack >= 0) SetCursorTrack(multiTrack);
            } else if (patternEditorSettings.noteEntryMode == EntrySingleNote && !Playing()) {
                MoveCursorRows(step);
            }
        }
        if (releaseAdvance) {
            releaseAdvance = 0;
            if (multi && multiTrack >= 0) SetCursorTrack(multiTrack);
            if (!Playing()) MoveCursorRows(step);
        }
        if (lastKey < 0) repeatArmed = 0;
        bool single = patternEditorSettings.noteEntryMode == EntrySingleNote;
        if (repeatArmed && single && !Playing() && static_cast<int32_t>(platform::BiosTicks() - repeatDue) >= 0) {
            repeatDue = platform::BiosTicks() + 1;
            if (EnterNote(cursorTrack, lastKey)) MoveCursorRows(step);
        }
    }
    if (bendValue != 0 || bendTicks != 0) ApplyBend();
}

void PatternEditor::SetBend(int value) {
    bendValue = static_cast<int16_t>(std::clamp(value, -8192, 8191));
    bendTicks = 10;
}

void PatternEditor::ApplyBend() {
    int count = TrackCount();
    bool playing = Playing();
    Instrument* current = ValidInstrument();
    for (int t = 0; t < count; ++t) {
        uint8_t mode = patternEditorSettings.noteEntryMode;
        if (mode == EntrySingleNote && t != cursorTrack) continue;
        if (mode != EntrySingleNote && TrackLocked(t)) continue;
        int voice = GetChannelVoice(t);
        if (!VXA.IsVoiceActive || !VXA.IsVoiceActive(voice)) continue;
        Instrument* instrument = GetVoiceInstrument(voice);
        Sample* sample = GetVoiceSample(voice);
        if (!instrument || !sample) continue;
        if (mode == EntryChords && instrument != current) continue;
        int32_t bend = bendValue * instrument->benderRange / 128;
        int32_t target = PeriodOfNote(sample, GetChannelNote(t)) - bend;
        if (!playing) {
            SetChannelPeriod(t, target);
            continue;
        }
        int32_t base = GetChannelBasePeriod(t);
        int32_t diff = target - base;
        if (diff == 0) continue;
        int32_t h = 4 * (playState.speed - 1);
        int32_t magnitude = diff < 0 ? -diff : diff;
        uint8_t command = 0, parameter = 0;
        int32_t move = diff;
        if (h > 0 && magnitude > h) {
            command = diff > 0 ? 2 : 1;
            parameter = static_cast<uint8_t>(std::min(magnitude / h, 255));
            move = (diff > 0 ? 1 : -1) * parameter * h;
        } else if (h > 0 && magnitude > 4) {
            command = 14;
            int x = std::min(magnitude / 4, 15);
            parameter = static_cast<uint8_t>((diff > 0 ? 0x20 : 0x10) | x);
            move = (diff > 0 ? 1 : -1) * 4 * x;
        }
        // At speed 1 there are no later ticks for a slide: no command, the
        // period is set at once.
        if (editMode && command != 0) {
            PatternEvent* event = EnsurePatternEvents(*currentSong, GetPattern())
                                      ? EventAt(*currentSong, GetPattern(), GetRow(), t)
                                      : nullptr;
            if (!event) continue;
            PatternEvent cleaned = *event;
            if (IsBendCommand(cleaned.rightCommand, cleaned.rightParameter)) cleaned.rightCommand = cleaned.rightParameter = 0;
            if (IsBendCommand(cleaned.leftCommand, cleaned.leftParameter)) cleaned.leftCommand = cleaned.leftParameter = 0;
            if (cleaned.rightCommand == 0 && cleaned.rightParameter == 0) {
                cleaned.rightCommand = command;
                cleaned.rightParameter = parameter;
            } else if (cleaned.leftCommand == 0 && cleaned.leftParameter == 0) {
                cleaned.leftCommand = command;
                cleaned.leftParameter = parameter;
            } else {
                continue;  // both columns busy: nothing written or applied
            }
            BeginEdit(GetPattern());
            *event = cleaned;
            EndEdit();
        }
        SetChannelPeriod(t, base + move);
    }
    if (bendTicks > 0) --bendTicks;
}

// Editing ------------------------------------------------------------------------

void PatternEditor::DeleteField() {
    if (!CanEdit() || !EnsurePatternEvents(*currentSong, GetPattern())) return;
    BeginEdit(GetPattern());
    if (PatternEvent* event = EventAt(*currentSong, GetPattern(), GetRow(), cursorTrack)) {
        switch (cursorField) {
        case 0: event->note = EventNone; event->instrument = 0; break;
        case 1:
        case 2: event->instrument = 0; break;
        case 3: event->leftCommand = event->leftParameter = 0; break;
        case 4:
        case 5: event->leftParameter = 0; break;
        case 6: event->rightCommand = event->rightParameter = 0; break;
        default: event->rightParameter = 0; break;
        }
    }
    EndEdit();
    AfterEntry();
}

void PatternEditor::ShiftRows(int pattern, int fromRow, int track, bool down) {
    int last = PatternRows(*currentSong, pattern) - 1;
    if (down) {
        for (int row = last; row > fromRow; --row)
            *EventAt(*currentSong, pattern, row, track) = *EventAt(*currentSong, pattern, row - 1, track);
        *EventAt(*currentSong, pattern, fromRow, track) = PatternEvent{};
    } else {
        for (int row = fromRow; row < last; ++row)
            *EventAt(*currentSong, pattern, row, track) = *EventAt(*currentSong, pattern, row + 1, track);
        *EventAt(*currentSong, pattern, last, track) = PatternEvent{};
    }
}

void PatternEditor::InsertLine(bool everyTrack) {
    int pattern = GetPattern();
    if (!CanEdit() || !EnsurePatternEvents(*currentSong, pattern)) return;
    BeginEdit(pattern);
    for (int t = 0; t < TrackCount(); ++t) {
        if ((everyTrack || t == cursorTrack) && !TrackLocked(t)) ShiftRows(pattern, GetRow(), t, true);
    }
    EndEdit();
}

void PatternEditor::DeleteLine(bool everyTrack) {
    int pattern = GetPattern();
    if (!CanEdit() || !EnsurePatternEvents(*currentSong, pattern)) return;
    BeginEdit(pattern);
    for (int t = 0; t < TrackCount(); ++t) {
        if ((everyTrack || t == cursorTrack) && !TrackLocked(t)) ShiftRows(pattern, GetRow(), t, false);
    }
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
    int rows = PatternRows(*currentSong, GetPattern());
    PlayFromRow(static_cast<uint16_t>(std::clamp(row, 0, std::max(rows - 1, 0))));
}

bool PatternEditor::SetPatternLength(int rows) {
    int pattern = GetPattern();
    shownLength_ = -1;  // the counter shows the length that results
    if (!currentSong || rows < 1 || rows > kMaxRows || PatternRows(*currentSong, pattern) == 0) return false;
    if (rows == PatternRows(*currentSong, pattern)) return false;
    BeginEdit(pattern);
    bool resized = ResizePatternRows(*currentSong, pattern, rows);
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

bool PatternEditor::Undo() {
    if (!currentSong) return false;
    undo.Follow(songGeneration);
    int rows = PatternRows(*currentSong, GetPattern());
    bool done = undo.Undo(*currentSong);
    if (done && rows != PatternRows(*currentSong, GetPattern())) ReselectPosition();
    Refresh();
    return done;
}

bool PatternEditor::Redo() {
    if (!currentSong) return false;
    undo.Follow(songGeneration);
    int rows = PatternRows(*currentSong, GetPattern());
    bool done = undo.Redo(*currentSong);
    if (done && rows != PatternRows(*currentSong, GetPattern())) ReselectPosition();
    Refresh();
    return done;
}

// Blocks ----------------------------------------------------------------------------

bool PatternEditor::HasBlock() const { return currentSong && blockPattern >= 0 && blockPattern < currentSong->patternCount; }

bool PatternEditor::InBlock(int pattern, int row, int track) const {
    return pattern == blockPattern && row >= blockFirstRow && row <= blockLastRow && track >= blockFirstTrack &&
           track <= blockLastTrack;
}

void PatternEditor::MarkBlockBegin() {
    if (blockPattern != GetPattern()) {
        blockPattern = GetPattern();
        blockLastTrack = static_cast<int16_t>(cursorTrack);
        blockLastRow = static_cast<int16_t>(GetRow());
    }
    blockFirstTrack = static_cast<int16_t>(cursorTrack);
    blockFirstRow = static_cast<int16_t>(GetRow());
    if (blockLastTrack < blockFirstTrack) std::swap(blockFirstTrack, blockLastTrack);
    if (blockLastRow < blockFirstRow) std::swap(blockFirstRow, blockLastRow);
}

void PatternEditor::MarkBlockEnd() {
    if (blockPattern != GetPattern()) {
        blockPattern = GetPattern();
        blockFirstTrack = static_cast<int16_t>(cursorTrack);
        blockFirstRow = static_cast<int16_t>(GetRow());
    }
    blockLastTrack = static_cast<int16_t>(cursorTrack);
    blockLastRow = static_cast<int16_t>(GetRow());
    if (blockLastTrack < blockFirstTrack) std::swap(blockFirstTrack, blockLastTrack);
    if (blockLastRow < blockFirstRow) std::swap(blockFirstRow, blockLastRow);
}

void PatternEditor::MarkTrackOrPattern() {
    uint32_t now = markClock();
    bool second = blockPattern == GetPattern() && markTime != 0 && now - markTime <= kDoublePressMs;
    blockPattern = GetPattern();
    blockFirstRow = 0;
    blockLastRow = static_cast<int16_t>(PatternRows(*currentSong, GetPattern()) - 1);
    blockFirstTrack = static_cast<int16_t>(second ? 0 : cursorTrack);
    blockLastTrack = static_cast<int16_t>(second ? TrackCount() - 1 : cursorTrack);
    // 0 stands for "no press yet".
    markTime = now == 0 ? 1 : now;
}

void PatternEditor::DeselectAll() { blockPattern = -1; }

void PatternEditor::PatternsRenumbered(const std::vector<int>& newNumber) {
    blockPattern = RenumberedPattern(newNumber, blockPattern);
}

void PatternEditor::GrowBlock(int oldTrack, int oldRow) {
    int newTrack = cursorTrack, newRow = GetRow();
    if (blockPattern != GetPattern() || !InBlock(GetPattern(), oldRow, oldTrack)) {
        blockPattern = GetPattern();
        blockFirstTrack = blockLastTrack = static_cast<int16_t>(oldTrack);
        blockFirstRow = blockLastRow = static_cast<int16_t>(oldRow);
    }
    auto grow = [](int16_t& first, int16_t& last, int oldValue, int newValue) {
        if (first == last) {
            if (newValue < oldValue) first = static_cast<int16_t>(newValue);
            else last = static_cast<int16_t>(newValue);
        } else if (first == oldValue) {
            first = static_cast<int16_t>(newValue);
        } else if (last == oldValue) {
            last = static_cast<int16_t>(newValue);
        }
        if (last < first) std::swap(first, last);
    };
    grow(blockFirstRow, blockLastRow, oldRow, newRow);
    grow(blockFirstTrack, blockLastTrack, oldTrack, newTrack);
}

void PatternEditor::EventUnder(Point client, int& track, int& row) const {
    int x = client.x - (kTrackLeft + 2);
    track = (x < 0 ? -1 : x / trackWidth) + firstTrack;
    int y = client.y - cursorLine;
    int line = y >= 0 ? y / rowHeight : -((rowHeight - 1 - y) / rowHeight);
    row = GetRow() + line;
}

void PatternEditor::MarkByMouse(Point client) {
    if (!currentSong) return;
    int track = 0, row = 0;
    EventUnder(client, track, row);
    // Both corners stay inside the pattern and the shown tracks.
    int last = std::max(PatternRows(*currentSong, GetPattern()) - 1, 0);
    int lastShown = std::min(firstTrack + visibleTracks, TrackCount()) - 1;
    track = std::clamp(track, firstTrack, lastShown);
    row = std::clamp(row, 0, last);
    if (blockPattern != GetPattern()) {
        blockPattern = GetPattern();
        anchorTrack = track;
        anchorRow = row;
    }
    blockFirstTrack = static_cast<int16_t>(std::min(anchorTrack, track));
    blockLastTrack = static_cast<int16_t>(std::max(anchorTrack, track));
    blockFirstRow = static_cast<int16_t>(std::min(anchorRow, row));
    blockLastRow = static_cast<int16_t>(std::max(anchorRow, row));
    Refresh();
}

bool PatternEditor::ScopeRect(OperationScope scope, BlockRect& rect) const {
    if (!currentSong) return false;
    switch (scope) {
    case OperationScope::Block:
        if (!HasBlock()) return false;
        rect = {blockPattern, blockFirstTrack, blockFirstRow, blockLastTrack, blockLastRow};
        break;
    case OperationScope::Track: rect = TrackScope(*currentSong, GetPattern(), cursorTrack); break;
    case OperationScope::Pattern: rect = PatternScope(*currentSong, GetPattern()); break;
    }
    return ClampBlockRect(*currentSong, rect);
}

PatternClipboard& PatternEditor::ClipboardOf(OperationScope scope) {
    switch (scope) {
    case OperationScope::Block: return blockClipboard;
    case OperationScope::Track: return trackClipboard;
    default: return patternClipboard;
    }
}

void PatternEditor::Copy(OperationScope scope) {
    BlockRect rect;
    if (ScopeRect(scope, rect)) CopyBlock(*currentSong, rect, ClipboardOf(scope));
}

void PatternEditor::Clear(OperationScope scope) {
    BlockRect rect;
    if (!ScopeRect(scope, rect)) return;
    BeginEdit(rect.pattern);
    ClearBlock(*currentSong, rect);
    undo.Commit(*currentSong);
    Refresh();
}

void PatternEditor::Cut(OperationScope scope) {
    Copy(scope);
    Clear(scope);
}

void PatternEditor::Paste(OperationScope scope, const PasteOptions& options) {
    const PatternClipboard& clipboard = ClipboardOf(scope);
    if (!currentSong || clipboard.Empty()) return;
    int pattern = GetPattern();
    int track = scope == OperationScope::Pattern ? 0 : cursorTrack;
    int row = scope == OperationScope::Block ? GetRow() : 0;
    BeginEdit(pattern);
    PasteBlock(*currentSong, clipboard, pattern, track, row, options);
    undo.Commit(*currentSong);
    if (scope == OperationScope::Block) {
        int last = PatternRows(*currentSong, pattern) - 1;
        PlayFromRow(static_cast<uint16_t>(std::min(row + clipboard.height, last)));
    }
    Refresh();
}

void PatternEditor::AdvancedPaste(OperationScope scope) {
    if (ClipboardOf(scope).Empty()) return;
    PasteOptions options;
    if (!RunAdvancedPasteDialog(options)) return;
    Paste(scope, options);
}

void PatternEditor::Transpose(int delta) {
    BlockRect rect;
    if (!ScopeRect(OperationScope::Block, rect)) return;
    BeginEdit(rect.pattern);
    TransposeBlock(*currentSong, rect, delta);
    undo.Commit(*currentSong);
    Refresh();
}

void PatternEditor::Interpolate(OperationScope scope, bool leftColumn) {
    BlockRect rect;
    if (!ScopeRect(scope, rect)) return;
    BeginEdit(rect.pattern);
    InterpolateBlock(*currentSong, rect, leftColumn);
    undo.Commit(*currentSong);
    Refresh();
}

void PatternEditor::Reverse(OperationScope scope) {
    BlockRect rect;
    if (!ScopeRect(scope, rect)) return;
    BeginEdit(rect.pattern);
    ReverseBlock(*currentSong, rect);
    undo.Commit(*currentSong);
    Refresh();
}

void PatternEditor::RemapInstrumentDialog(OperationScope scope) {
    BlockRect rect;
    if (!ScopeRect(scope, rect)) return;
    int oldNumber = std::clamp(currentInstrument, 0, 255), newNumber = oldNumber;
    if (!RunRemapInstrumentDialog(oldNumber, newNumber)) return;
    Remap(scope, oldNumber, newNumber);
}

void PatternEditor::Remap(OperationScope scope, int oldNumber, int newNumber) {
    BlockRect rect;
    if (!ScopeRect(scope, rect)) return;
    BeginEdit(rect.pattern);
    RemapInstrument(*currentSong, rect, oldNumber, newNumber);
    undo.Commit(*currentSong);
    Refresh();
}

void PatternEditor::Expand() {
    if (!currentSong) return;
    int pattern = GetPattern();
    if (PatternRows(*currentSong, pattern) == 0) return;
    BeginEdit(pattern);
    ExpandResult result = ExpandPattern(*currentSong, pattern);
    undo.Commit(*currentSong);
    if (result == ExpandTooLong) gui::MessageBox("Error", "Pattern too long", "OK");
    if (result == ExpandNoMemory) gui::MessageBox("Error", "Not enough memory", "OK");
    if (result == ExpandDone) ReselectPosition();
    Refresh();
}

void PatternEditor::Contract(bool ask) {
    if (!currentSong) return;
    int pattern = GetPattern();
    if (PatternRows(*currentSong, pattern) == 0) return;
    if (ask && ContractLosesData(*currentSong, pattern) &&
        gui::MessageBox("Warning", "Some data will be lost\nContract ?", "Yes,No") != 1)
        return;
    BeginEdit(pattern);
    ContractPattern(*currentSong, pattern);
    undo.Commit(*currentSong);
    ReselectPosition();
    Refresh();
}

void PatternEditor::SwapTracksDialog() {
    int first = cursorTrack + 1, second = cursorTrack + 1;
    uint8_t everyPattern = 0;
    if (!RunSwapTracksDialog(first, second, everyPattern, TrackCount())) return;
    Swap(first - 1, second - 1, everyPattern != 0);
}

void PatternEditor::Swap(int trackA, int trackB, bool allPatterns) {
    if (!currentSong) return;
    undo.Follow(songGeneration);
    if (allPatterns) undo.BeginAll(*currentSong);
    else undo.Begin(*currentSong, GetPattern());
    SwapTracks(*currentSong, allPatterns ? -1 : GetPattern(), trackA, trackB);
    undo.Commit(*currentSong);
    Refresh();
}

// Drawing ----------------------------------------------------------------------------

void PatternEditor::Paint(Point paintOrigin, Rect localRect) {
    if (Width() != laidOutWidth_ || Height() != laidOutHeight_) {
        // Placed at a size of someone else's choosing: lay out what fits.
        int width = Width(), height = Height();
        AdjustSize(width, height);
        Layout();
    }
    gui::RealWindow::Paint(paintOrigin, localRect);
    Point saved = gui::drawingOrigin;
    gui::drawingOrigin = paintOrigin + Point{gui::kClientLeft, gui::kClientTop};
    DrawPattern(true);
    gui::drawingOrigin = saved;
}

void PatternEditor::Refresh() {
    if (!manager || !manager->IsOpen(this)) return;
    manager->BeginWindowDraw(this);
    UpdateWidgets();
    DrawPattern(false);
    manager->EndWindowDraw();
}

void PatternEditor::Update() {
    if (!currentSong) return;
    if (!generationKnown_ || shownGeneration_ != songGeneration) {
        generationKnown_ = true;
        shownGeneration_ = songGeneration;
        undo.Follow(songGeneration);
        std::fill(std::begin(chordNotes), std::end(chordNotes), EventNone);
        multiTrack = -1;
        cursorTrack = std::clamp(cursorTrack, 0, TrackCount() - 1);
        Invalidate();
    }
    ProcessNotes();
    if (shownTrackCount_ != TrackCount()) {
        int width = Width(), height = Height();
        AdjustSize(width, height);
        Layout();
        shownTrackCount_ = TrackCount();
        PaintAll();
        return;
    }
    UpdateWidgets();
    DrawPattern(false);
}

void PatternEditor::UpdateWidgets() {
    if (!currentSong) return;
    int rows = PatternRows(*currentSong, GetPattern());
    // Only a new row count reaches the counter, so that its buttons can
    // step it for a while before the length is applied.
    if (lengthCounter && !lengthCounter->Editing() && shownLength_ != rows && rows > 0) {
        shownLength_ = rows;
        lengthCounter->SetValue(rows);
    }
    if (commandStatus) {
        const PatternEvent* event = EventAt(*currentSong, GetPattern(), GetRow(), cursorTrack);
        commandStatus->Show(event ? CommandStatusText(*event, cursorField) : std::string());
    }
    if (nameField && !nameField->Editing() && nameField->text != PatternNameField::CurrentName())
        nameField->SetText(PatternNameField::CurrentName());
    if (rowLift && !rowLift->Dragging()) {
        if (rowLift->maximum != std::max(rows - 1, 0)) rowLift->SetRange(0, std::max(rows - 1, 0), 1);
        if (rowLiftValue != GetRow()) rowLift->SetValue(GetRow());
    }
    if (trackLift && !trackLift->Dragging()) {
        int maximum = std::max(0, TrackCount() - visibleTracks);
        if (trackLift->maximum != maximum) trackLift->SetRange(0, maximum, visibleTracks);
        if (trackLift->GetValue() != firstTrack) trackLift->SetValue(firstTrack);
    }
    for (size_t i = 0; i < switches.size(); ++i) {
        int track = firstTrack + static_cast<int>(i);
        if (switches[i]->track != track) {
            switches[i]->track = locks[i]->track = trackNames[i]->track = track;
            switches[i]->on = !IsChannelEnabled(track);
            locks[i]->on = !TrackLocked(track);
            trackNames[i]->SetText(TrackNameField::NameOf(track));
        }
        if (switches[i]->on != (IsChannelEnabled(track) != 0)) switches[i]->SetOn(IsChannelEnabled(track) != 0);
        if (locks[i]->on != TrackLocked(track)) locks[i]->SetOn(TrackLocked(track));
        if (!trackNames[i]->Editing() && trackNames[i]->text != TrackNameField::NameOf(track))
            trackNames[i]->SetText(TrackNameField::NameOf(track));
    }
}

void PatternEditor::DrawRowNumber(Point origin, int y, int row, uint8_t colour) {
    gui::DrawContext dc;
    dc.origin = origin;
    dc.fill = kBackground;
    gui::FillRect(dc, R(0, y, kTrackLeft - 1, y + rowHeight - 1));
    if (row < 0) return;
    dc.pen = colour;
    dc.textFlags = 0;
    char text[16];
    std::snprintf(text, sizeof text, row > 99 ? "%03i" : "%02i", row);
    gui::DrawText(dc, row > 99 ? 0 : 2, y, gui::Font8x14, text);
}

void PatternEditor::DrawCell(Point origin, int x, int y, const Cell& cell) {
    gui::DrawContext dc;
    dc.origin = origin;
    uint8_t kind = cell.look[2];
    bool inBlock = cell.look[1] & 0x80;
    bool cursorLine = cell.look[1] & 0x40;
    int cursor = (cell.look[1] & 0x0F) - 1;
    dc.fill = inBlock ? kBlockBackground : cursorLine ? kCursorLineBackground : kBackground;
    gui::FillRect(dc, R(x, y, x + trackWidth - 3, y + rowHeight - 1));
    if (kind == CellNone) return;
    bool wide = trackWidth == kWideTrack;
    int spacing = wide ? 8 : 5;
    const int starts[4] = {0, wide ? 32 : 18, wide ? 55 : 32, wide ? 85 : 50};
    const int groupOf[11] = {0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3};
    const int indexIn[11] = {0, 1, 2, 0, 1, 0, 1, 2, 0, 1, 2};
    EventText text = TextOf(cell.event);
    for (int c = 0; c < 11; ++c) {
        int cx = origin.x + x + 2 + starts[groupOf[c]] + indexIn[c] * spacing, cy = origin.y + y;
        bool inverted = cursor >= 0 && c >= kFieldFirst[cursor] && c <= kFieldLast[cursor];
        uint8_t pen = cell.look[0];
        if (inverted) {
            gui::DrawContext inv;
            inv.origin = origin;
            inv.fill = 7;
            gui::FillRect(inv, R(cx - origin.x - 1, y, cx - origin.x + spacing - 1, y + rowHeight - 1));
            pen = 0;
        }
        gui::ScreenDC->DrawGlyphTransparent(cx, cy, wide ? gui::Font8x14 : NarrowFont(), text.characters[c], pen);
    }
}

void PatternEditor::DrawPattern(bool everything) {
    if (!gui::ScreenDC) return;
    Point origin = gui::drawingOrigin;
    int rows = RowsShown();
    if (cells_.size() != static_cast<size_t>(rows) * visibleTracks) Layout();
    if (everything || shownRow < 0) {
        std::fill(shownRowNumbers_.begin(), shownRowNumbers_.end(), -2);
        for (Cell& cell : cells_) cell.look[2] = 0xFF;
    }
    Song* song = currentSong;
    int pattern = GetPattern(), row = GetRow();
    int patternRows = song ? PatternRows(*song, pattern) : 0;
    bool repeat = GetRepeatPattern() != 0;
    int orders = song ? song->orderCount : 0;
    auto neighbour = [&](int offsetPosition) {
        if (!song || orders == 0) return -1;
        int position = (GetPosition() + offsetPosition + orders) % orders;
        return static_cast<int>(song->orders[position].pattern);
    };
    int previousPattern = neighbour(-1), nextPattern = neighbour(1);
    Rect area = R(origin.x, origin.y + kRowsTop, origin.x + kTrackLeft + visibleTracks * trackWidth - 1,
                  origin.y + kRowsTop + rows * rowHeight - 1);
    gui::PointerSuspension pointer(area);
    for (int line = 0; line < rows; ++line) {
        int r = row - halfRows + line;
        int cellPattern = pattern, cellRow = r;
        uint8_t kind = CellCurrent;
        if (r < 0 || r >= patternRows) {
            kind = CellNeighbour;
            if (repeat || !song) kind = CellNone;
            else if (r < 0) {
                cellPattern = previousPattern;
                cellRow = PatternRows(*song, cellPattern) + r;
            } else {
                cellPattern = nextPattern;
                cellRow = r - patternRows;
            }
            if (cellPattern < 0 || cellRow < 0 || cellRow >= PatternRows(*song, cellPattern)) kind = CellNone;
        }
        uint8_t colour = cellRow == 0 ? 4 : cellRow % 4 == 0 ? 3 : 7;
        if (kind == CellNeighbour) colour = 10;
        int y = kRowsTop + line * rowHeight;
        int numberKey = kind == CellNone ? -1 : cellRow * 16 + colour;
        if (shownRowNumbers_[line] != numberKey) {
            shownRowNumbers_[line] = numberKey;
            DrawRowNumber(origin, y, kind == CellNone ? -1 : cellRow, colour);
        }
        for (int i = 0; i < visibleTracks; ++i) {
            int track = firstTrack + i;
            Cell cell{};
            cell.event = kind == CellNone || track >= TrackCount() ? PatternEvent{} : ReadEvent(*song, cellPattern, cellRow, track);
            cell.look[0] = colour;
            uint8_t flags = 0;
            if (line == halfRows) flags |= 0x40;
            if (line == halfRows && track == cursorTrack && kind == CellCurrent) flags |= static_cast<uint8_t>(cursorField + 1);
            if (kind != CellNone && InBlock(cellPattern, cellRow, track)) flags |= 0x80;
            cell.look[1] = flags;
            cell.look[2] = track >= TrackCount() ? static_cast<uint8_t>(CellNone) : kind;
            Cell& shown = cells_[static_cast<size_t>(line) * visibleTracks + i];
            if (shown == cell) continue;
            shown = cell;
            DrawCell(origin, kTrackLeft + i * trackWidth, y, cell);
        }
    }
    shownRow = row;
    shownPattern = pattern;
}
