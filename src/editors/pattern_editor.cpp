/*
 * The pattern editor window: it builds its widgets, fits its size to whole tracks and an odd
 * number of rows, and draws the pattern grid around the cursor row. DrawPattern keeps a cache of
 * what each cell and row number last showed, and redraws only entries whose content or look
 * changed. Layout rebuilds every widget and resets that cache, so it runs whenever the size, track
 * width or track count changes. Update runs each cycle: it follows a song change, takes notes,
 * then redraws widgets and changed cells; Refresh does the redraw after edits. The global
 * patternEditor routes note hooks to one instance.
 */
#include "editors/pattern_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "edit/song_door.h"
#include "editors/command_status_line.h"
#include "editors/edit_switch_button.h"
#include "editors/editor_menu.h"
#include "editors/lock_button.h"
#include "editors/pattern_area.h"
#include "editors/pattern_editor_settings.h"
#include "editors/pattern_editor_shared.h"
#include "editors/pattern_grid.h"
#include "editors/pattern_len_counter.h"
#include "editors/pattern_name_field.h"
#include "editors/row_lift.h"
#include "editors/track_lift.h"
#include "editors/track_name_field.h"
#include "editors/track_switch_button.h"
#include "editors/undo_button.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/graphics.h"
#include "gui/key_map.h"
#include "gui/keyboard.h"
#include "gui/lift_button.h"
#include "gui/pointer.h"
#include "gui/window_manager.h"
#include "midi/note_routing.h"
#include "player/sequencer.h"

// The editor the note hooks reach. It is set by construction and by activation, and cleared only
// by the instance it points to.
PatternEditor* patternEditor = nullptr;

using namespace pattern_editor_parts;

namespace {

using gui::Point;
using gui::Rect;

// Pixel width of one track column in the wide and small layouts; FitSize picks one.
constexpr int kWideTrack = 118, kSmallTrack = 74;
// The command status line below the track lift.
constexpr int kStatusHeight = 16;
// Glyph codes drawn for empty fields and for a key off.
constexpr uint8_t kDot = 250, kSquare = 254;
constexpr uint8_t kBlockBackground = 28, kBackground = 12, kCursorLineBackground = 11;
// A grid line shows the current pattern's row, a row of the previous or next order position's
// pattern, or nothing.
enum CellKind : uint8_t { CellCurrent = 0, CellNeighbour = 1, CellNone = 2 };

const char kNoteNames[2][12][3] = {
    {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"},
    {"do", "d#", "r\x82", "r#", "mi", "fa", "f#", "so", "s#", "la", "l#", "si"},
};


// These forward to whichever editor patternEditor holds at call time, so one pair of hooks serves
// every instance.
void EditorNoteOnHook(int note) {
    if (patternEditor) patternEditor->EditorNoteOn(note);
}
void EditorNoteOffHook(int note) {
    if (patternEditor) patternEditor->EditorNoteOff(note);
}

// Characters of one event, with which of them each cursor field covers.
struct EventText {
    uint8_t characters[11];
};

// Builds 11 characters: 3 for the note, 2 for the instrument and 3 for each of the two commands. A
// note is a name plus an octave digit: note 49 uses name 49 % 12 = 1 and octave 4, and octaves
// above 9 show as 9.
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
        // Two decimal digits, so the hundreds are not shown: instrument 123 reads 23.
        c[3] = static_cast<uint8_t>('0' + event.instrument % 100 / 10);
        c[4] = static_cast<uint8_t>('0' + event.instrument % 10);
    }
    auto command = [](uint8_t* out, uint8_t number, uint8_t parameter) {
        // A command whose number and parameter are both 0 counts as empty. A number past the
        // command table shows '?' with the parameter still in hex.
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
    // The narrowed glyph table is built once, on the first call, in static storage that the
    // returned font keeps pointing at.
    static uint8_t data[256 * 14];
    static const gui::BitmapFont font = [] {
        for (int c = 0; c < 256; ++c)
            for (int row = 0; row < 14; ++row) {
                uint8_t bits = gui::Font8x14.Row(static_cast<uint8_t>(c), row);
                auto column = [bits](int x) { return (bits >> (7 - x)) & 1; };
                // Eight source columns become five: 0 or 1, 2, 3, 4, 5 or 6; column 7 is dropped.
                // The result fills the top five bits of each glyph row.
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
// Field 0 covers the three note characters; every other field is one character. For example, field
// 3 is the left command letter at index 5.
constexpr int kFieldLast[9] = {2, 3, 4, 5, 6, 7, 8, 9, 10};

// Where the eleven characters of an event stand in a track: the note,
// instrument and command groups start at fixed places, and the characters
// of a group are 8 pixels apart in the wide layout, 5 in the small one.
constexpr int kGroupOf[11] = {0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3};
constexpr int kIndexInGroup[11] = {0, 1, 2, 0, 1, 0, 1, 2, 0, 1, 2};
constexpr int kWideGroupStart[4] = {0, 32, 55, 85};
constexpr int kSmallGroupStart[4] = {0, 18, 32, 50};

// Character 6, the left command's high parameter digit, is group 2 index 1: x = 55 + 8 = 63 wide,
// and 32 + 5 = 37 small.
int CharacterX(int character, bool wide) {
    const int* starts = wide ? kWideGroupStart : kSmallGroupStart;
    return starts[kGroupOf[character]] + kIndexInGroup[character] * (wide ? 8 : 5);
}

}  // namespace

// A bytewise comparison of event and look; DrawPattern relies on it to skip cells that look the
// same.
bool PatternEditor::Cell::operator==(const Cell& other) const {
    return std::memcmp(&event, &other.event, sizeof event) == 0 && std::memcmp(look, other.look, sizeof look) == 0;
}

// Registers itself as the current editor, takes over the note hooks and clears every track lock.
// It starts with up to five tracks; FitSize snaps that size to whole tracks and rows before the
// rect is set, and wantedWidth_ keeps the width for GrowForTracks.
PatternEditor::PatternEditor(Rect rect)
    : gui::RealWindow(rect, "Pattern editor",
                      gui::StyleCloseButton | gui::StyleResizeHorizontal | gui::StyleResizeVertical | gui::StyleMaximize) {
    patternEditor = this;
    layoutNumber = kPatternEditorScope;
    std::fill(std::begin(chordNotes), std::end(chordNotes), EventNone);
    std::fill(std::begin(patternEditorSettings.trackLocks), std::end(patternEditorSettings.trackLocks), 0);
    trackWidth = patternEditorSettings.wideTracks ? kWideTrack : kSmallTrack;
    visibleTracks = std::min(5, TrackCount());
    int width = visibleTracks * trackWidth + 48, height = Height();
    FitSize(width, height);
    wantedWidth_ = width;
    this->rect.x2 = static_cast<int16_t>(this->rect.x1 + width - 1);
    this->rect.y2 = static_cast<int16_t>(this->rect.y1 + height - 1);
    minWidth = kSmallTrack + 48;
    minHeight = rowHeight + 121 + kStatusHeight;
    patternEditorNotes.noteOn = EditorNoteOnHook;
    patternEditorNotes.noteOff = EditorNoteOffHook;
    editorReceivesNotes = 1;
    historyGeneration_ = songGeneration;
    Layout();
}

// Clears the global only if it still points here, so destroying another instance leaves the
// current one registered. The note hooks and the keyboard mode are reset either way.
PatternEditor::~PatternEditor() {
    if (patternEditor == this) patternEditor = nullptr;
    patternEditorNotes = PatternEditorNoteHooks{};
    editorReceivesNotes = 0;
    gui::SetMusicalKeyboard(true);
}

gui::Window* CreatePatternEditor(Rect rect) { return new PatternEditor(rect); }

// Layout -------------------------------------------------------------------------

void PatternEditor::SizeShowing(int rows, int tracks, int& width, int& height) {
    // The window size that shows the given rows and tracks in the small layout. An even row count
    // rounds up to the next odd one: 10 rows give halves 5 and 11 rows of 14 pixels.
    constexpr int kRowHeight = 14;
    const int halves = std::max(0, rows / 2);
    height = (2 * halves + 1) * kRowHeight + 121 + kStatusHeight;
    width = std::max(tracks, 1) * kSmallTrack + 48;
}

void PatternEditor::AdjustSize(int& width, int& height) {
    // A width asked for (not the window's own, as when it is opened at its
    // place) is kept: tracks the song gains later fill it.
    if (width != Width()) wantedWidth_ = width;
    FitSize(width, height);
}

// Snaps a proposed size to what the layout can show and sets trackWidth, halfRows, cursorLine,
// visibleTracks and firstTrack to match. The row count is always 2*halfRows+1, keeping the cursor
// line in the middle. visibleTracks stays between 1 and TrackCount(), and firstTrack is pulled
// back so the view ends at or before the last track.
void PatternEditor::FitSize(int& width, int& height) {
    // Tracks are wide when the setting asks for it or when every track fits at wide width. Width
    // 400 with 3 tracks: 352 / 118 = 2 < 3, so small tracks; visibleTracks = clamp(352 / 74, 1, 3)
    // = 3 and width becomes 3 * 74 + 48 = 270.
    bool wide = patternEditorSettings.wideTracks || (width - 48) / kWideTrack >= TrackCount();
    trackWidth = wide ? kWideTrack : kSmallTrack;
    halfRows = std::max(0, ((height - kStatusHeight - 119 - rowHeight - 2) / rowHeight) / 2);
    height = (2 * halfRows + 1) * rowHeight + 121 + kStatusHeight;
    cursorLine = halfRows * rowHeight + kRowsTop;
    visibleTracks = std::clamp((width - 48) / trackWidth, 1, TrackCount());
    width = visibleTracks * trackWidth + 48;
    firstTrack = std::clamp(firstTrack, 0, TrackCount() - visibleTracks);
}

// A move that keeps the size needs no new layout.
void PatternEditor::Moved(Rect newRect) {
    int width = newRect.x2 - newRect.x1 + 1, height = newRect.y2 - newRect.y1 + 1;
    if (width == Width() && height == Height()) return;
    FitSize(width, height);
    rect = newRect;
    Layout();
    Invalidate();
}

// Rebuilds every child widget for the current size, so blockMenu, lengthCounter, the lifts,
// commandStatus and the per-track vectors all point at new widgets afterwards. It ends by sizing
// the cell cache to rows times visibleTracks and setting shownRow to -1, which makes the next
// DrawPattern draw everything.
void PatternEditor::Layout() {
    DeleteAll();
    AddTitleButtons();
    switches.clear();
    locks.clear();
    trackNames.clear();
    int rows = RowsShown();
    int rowsBottom = kRowsTop + rows * rowHeight - 1;
    int tracksRight = kTrackLeft + visibleTracks * trackWidth - 1;
    Add(editSwitch = new EditSwitchButton(Rect(0, 0, 69, 17), this));
    blockMenu = new EditorMenu(Rect(70, 0, 139, 17), "Block");
    Add(blockMenu);
    EditorMenu* trackMenu = new EditorMenu(Rect(140, 0, 209, 17), "Track");
    Add(trackMenu);
    EditorMenu* patternMenu = new EditorMenu(Rect(210, 0, 279, 17), "Pattern");
    Add(patternMenu);
    struct ScopeMenu {
        EditorMenu* menu;
        OperationScope scope;
    };
    // The three scope menus get the same items bound to their scope. Cut and Copy wait for a block
    // only in the Block menu, and Paste waits for that scope's clipboard to hold something.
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
        // Only the Block and Track menus get interpolation; only the Pattern menu gets the
        // whole-pattern operations.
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
    EditorMenu* options = new EditorMenu(Rect(280, 0, 349, 17), "Options");
    Add(options);
    gui::Menu& o = *options->menu;
    PatternEditorSettings& s = patternEditorSettings;
    // The last lambda decides the item's tick and reads the shared settings.
    o.Add(new EditorMenuItem("Small tracks", [this] { SetWideTracks(false); }, {}, [&s] { return !s.wideTracks; }));
    o.Add(new EditorMenuItem("Wide tracks", [this] { SetWideTracks(true); }, {}, [&s] { return s.wideTracks != 0; }));
    o.AddSeparator();
    const char* modes[] = {"Single note", "Chords", "Multi"};
    // Changing the entry mode forgets held chord notes and the multi-track place, so nothing
    // carries over between modes.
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
    Add(new UndoButton(Rect(350, 0, 389, 17), this));

    Add(new gui::Text(2, 18, "Name"));
    Add(nameField = new PatternNameField(Rect(36, 18, 165, 33), this));
    Add(new gui::Text(170, 18, "Len"));
    // Three digits and the two pixels before them.
    lengthCounter = new PatternLenCounter(Rect(228, 18, 253, 33), this);
    Add(lengthCounter);
    Add(new gui::LiftMinusButton(Rect(196, 18, 211, 33), lengthCounter));
    Add(new gui::LiftPlusButton(Rect(212, 18, 227, 33), lengthCounter));
    Add(new gui::Text(260, 18, "Step"));
    // The step ranges from -8 to 16 and is shown with two digits.
    auto* stepField = new gui::QuietTextFieldCounter(Rect(326, 18, 349, 33), &step, -8, 16, "%02i", gui::TextFieldReplaceOnType, gui::Font8x14);
    Add(stepField);
    Add(new gui::LiftMinusButton(Rect(294, 18, 309, 33), stepField));
    Add(new gui::LiftPlusButton(Rect(310, 18, 325, 33), stepField));

    // Name fields hold 14 characters with wide tracks and 8 with small ones, at 8 pixels each.
    int nameLength = trackWidth == kWideTrack ? 14 : 8;
    // One name field, switch and lock per visible column. When the view scrolls, UpdateWidgets
    // gives them new track numbers without a new layout.
    for (int i = 0; i < visibleTracks; ++i) {
        int x = kTrackLeft + i * trackWidth, track = firstTrack + i;
        auto* name = new TrackNameField(Rect(x + 1, 37, x + 1 + nameLength * 8 - 1, 44), track, nameLength);
        Add(name);
        trackNames.push_back(name);
        auto* trackSwitch = new TrackSwitchButton(Rect(x + 1, 53, x + trackWidth - 44, 70), this, track);
        Add(trackSwitch);
        switches.push_back(trackSwitch);
        auto* lock = new LockButton(Rect(x + trackWidth - 43, 53, x + trackWidth - 4, 70), this, track);
        Add(lock);
        locks.push_back(lock);
    }
    // The lift fills the 15 columns between the tracks and the frame.
    int liftX = tracksRight + 1, liftRight = liftX + 14;
    // The max() floors keep the row lift and its buttons a usable size when few rows are shown.
    rowLift = new RowLift(Rect(liftX, kRowsTop + 16, liftRight, std::max(kRowsTop + 24, rowsBottom - 16)), this);
    Add(rowLift);
    Add(new gui::LiftUpButton(Rect(liftX, kRowsTop, liftRight, kRowsTop + 15), rowLift));
    Add(new gui::LiftDownButton(Rect(liftX, std::max(kRowsTop + 25, rowsBottom - 15), liftRight, std::max(kRowsTop + 40, rowsBottom)), rowLift));
    int trackLiftY = rowsBottom + 2;
    // The track lift ranges from 0 to the number of tracks that do not fit, with a page of
    // visibleTracks.
    trackLift = new TrackLift(Rect(kTrackLeft + 16, trackLiftY, std::max(kTrackLeft + 40, tracksRight - 16), trackLiftY + 15), this,
                              std::max(0, TrackCount() - visibleTracks), visibleTracks);
    Add(trackLift);
    Add(new gui::LiftLeftButton(Rect(kTrackLeft, trackLiftY, kTrackLeft + 15, trackLiftY + 15), trackLift));
    Add(new gui::LiftRightButton(Rect(std::max(kTrackLeft + 41, tracksRight - 15), trackLiftY, std::max(kTrackLeft + 56, tracksRight), trackLiftY + 15), trackLift));
    // An undrawn zone over the row numbers and tracks that takes the grid's mouse presses.
    Add(new PatternArea(Rect(0, kRowsTop, tracksRight, rowsBottom), this));
    const int statusTop = trackLiftY + 17;
    Add(commandStatus = new CommandStatusLine(Rect(2, statusTop, liftRight, statusTop + 13)));
    cells_.assign(static_cast<size_t>(rows) * visibleTracks, Cell{});
    shownLength_ = -1;
    laidOutWidth_ = Width();
    laidOutHeight_ = Height();
    // Paint and Update compare against these to tell when a new layout is due.
    shownTrackCount_ = TrackCount();
    shownRowNumbers_.assign(static_cast<size_t>(rows), -1);
    shownRow = -1;
}

// After the song gains tracks, widens the window toward wantedWidth_, capped at the screen's right
// edge. It resizes through the manager only if both the number of shown tracks and the width
// increase. False tells Update to lay out again at the present size.
bool PatternEditor::GrowForTracks() {
    if (!manager || !manager->IsOpen(this)) return false;
    int width = Width(), height = Height();
    FitSize(width, height);
    const int shownTracks = visibleTracks;
    // As wide as it was asked to be, on the desktop.
    int grownWidth = std::min(wantedWidth_, gui::ScreenMaxX - rect.x1 + 1), grownHeight = Height();
    FitSize(grownWidth, grownHeight);
    if (visibleTracks <= shownTracks || grownWidth <= Width()) return false;
    manager->SetWindowRect(this, Rect(rect.x1, rect.y1, rect.x1 + grownWidth - 1, rect.y2));
    return true;
}

// Stores the setting, then sizes the window to keep its visible track count at the new width,
// capped at the screen edge. AdjustSize records that as the wanted width when it differs from the
// current one. An open window is resized through the manager and repainted at once; a closed one
// only gets the new rect.
void PatternEditor::SetWideTracks(bool wide) {
    patternEditorSettings.wideTracks = wide ? 1 : 0;
    if (!wide && ShownSong()) {
        // The small layout shows 8 characters; longer stored names are cut.
        for (auto& name : door::ReadSong().trackNames) {
            const std::string kept(name, strnlen(name, 8));
            door::WriteName(name, kTrackNameSize, kept);
        }
    }
    int width = visibleTracks * (wide ? kWideTrack : kSmallTrack) + 48, height = Height();
    width = std::min(width, gui::ScreenMaxX - rect.x1 + 1);
    AdjustSize(width, height);
    Rect wanted = Rect(rect.x1, rect.y1, rect.x1 + width - 1, rect.y1 + height - 1);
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
    // Activation takes back the global editor and the note input and drops any instrument preview;
    // the musical keyboard is on only while the cursor is in the note field. Deactivation always
    // turns it back on.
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

// Drawing ----------------------------------------------------------------------------

void PatternEditor::Paint(Point paintOrigin, Rect localRect) {
    if (Width() != laidOutWidth_ || Height() != laidOutHeight_) {
        // Placed at a size of someone else's choosing: lay out what fits.
        int width = Width(), height = Height();
        FitSize(width, height);
        Layout();
    }
    // The grid is drawn with the origin moved to the client area, where DrawPattern's coordinates
    // start, and the old origin is restored afterwards.
    gui::RealWindow::Paint(paintOrigin, localRect);
    Point saved = gui::drawingOrigin;
    gui::drawingOrigin = paintOrigin + Point{gui::kClientLeft, gui::kClientTop};
    DrawPattern(true);
    gui::drawingOrigin = saved;
}

// Draws only what changed, and only while the window is open.
void PatternEditor::Refresh() {
    if (!manager || !manager->IsOpen(this)) return;
    manager->BeginWindowDraw(this);
    UpdateWidgets();
    DrawPattern(false);
    manager->EndWindowDraw();
}

// A new songGeneration, or the first call, re-follows the edit history, forgets chord notes,
// re-clamps the cursor track and invalidates. A changed track count either grows the window or
// lays out and repaints in full, and returns early. Otherwise the widgets and changed cells are
// redrawn.
void PatternEditor::Update() {
    if (!ShownSong()) return;
    if (!generationKnown_ || shownGeneration_ != songGeneration) {
        generationKnown_ = true;
        shownGeneration_ = songGeneration;
        FollowSong();
        std::fill(std::begin(chordNotes), std::end(chordNotes), EventNone);
        multiTrack = -1;
        cursorTrack = std::clamp(cursorTrack, 0, TrackCount() - 1);
        Invalidate();
    }
    ProcessNotes();
    if (shownTrackCount_ != TrackCount()) {
        shownTrackCount_ = TrackCount();
        if (GrowForTracks()) return;
        int width = Width(), height = Height();
        FitSize(width, height);
        Layout();
        PaintAll();
        return;
    }
    UpdateWidgets();
    DrawPattern(false);
}

// Brings the status line up to date first, so the text matches the present cursor.
std::string PatternEditor::StatusLineText() {
    UpdateWidgets();
    return commandStatus ? commandStatus->text : std::string();
}

// Pushes the current state into each widget, touching one only when its value differs. Widgets the
// user is editing or dragging are left alone.
void PatternEditor::UpdateWidgets() {
    const Song* song = ShownSong();
    if (!song) return;
    int rows = PatternRows(*song, GetPattern());
    // Only a new row count reaches the counter, so that its buttons can
    // step it for a while before the length is applied.
    if (lengthCounter && !lengthCounter->Editing() && shownLength_ != rows && rows > 0) {
        shownLength_ = rows;
        lengthCounter->SetValue(rows);
    }
    if (commandStatus) {
        const StatusMessage& m = statusMessage_;
        // A status message stays only while the pattern, row, track and field are unchanged and
        // editGeneration has not moved. Otherwise it is cleared.
        const bool messageStays = !m.text.empty() && m.pattern == GetPattern() && m.row == GetRow() &&
                                  m.track == cursorTrack && m.field == cursorField &&
                                  m.generation == door::editGeneration;
        if (!messageStays) statusMessage_.text.clear();
        const PatternEvent* event = EventAt(*song, GetPattern(), GetRow(), cursorTrack);
        std::string text = messageStays ? m.text : event ? CommandStatusText(*event, cursorField) : std::string();
        const LetterHint& hint = letterHint_;
        // After a command letter is typed, a hint for that command is added while the cursor stays
        // in its three fields: hint.field 3 covers fields 3 to 5. Leaving them forgets the hint.
        const bool onTypedCommand = !messageStays && event && hint.pattern == GetPattern() && hint.row == GetRow() &&
                                    hint.track == cursorTrack && cursorField >= hint.field && cursorField < hint.field + 3;
        if (onTypedCommand) {
            const bool left = hint.field == 3;
            text += SharedLetterHint(left ? event->leftCommand : event->rightCommand,
                                     left ? event->leftParameter : event->rightParameter);
        } else {
            letterHint_.pattern = -1;
        }
        commandStatus->Show(text);
    }
    if (nameField && !nameField->Editing() && nameField->text != PatternNameField::CurrentName())
        nameField->SetText(PatternNameField::CurrentName());
    if (rowLift && !rowLift->Dragging()) {
        // The lift's range follows the pattern length; a pattern with no rows gets 0 to 0.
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
            // on is set opposite to the wanted state, so the comparisons just below find a
            // difference and call SetOn for the newly assigned track.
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

// Clears one line of the row-number column; row -1 leaves it blank. Rows above 99 get three digits
// from x 0, and the others two digits from x 2.
void PatternEditor::DrawRowNumber(Point origin, int y, int row, uint8_t colour) {
    gui::DrawContext dc;
    dc.origin = origin;
    dc.fill = kBackground;
    gui::FillRect(dc, Rect(0, y, kTrackLeft - 1, y + rowHeight - 1));
    if (row < 0) return;
    dc.pen = colour;
    dc.textFlags = 0;
    char text[16];
    std::snprintf(text, sizeof text, row > 99 ? "%03i" : "%02i", row);
    gui::DrawText(dc, row > 99 ? 0 : 2, y, gui::Font8x14, text);
}

// look[0] is the pen. look[1] packs flags: 0x80 for the block, 0x40 for the cursor line, and the
// cursor field plus 1 in the low four bits, 0 meaning none. look[2] is the cell kind. The
// background stops two pixels short of the track width, and a CellNone cell stays empty.
void PatternEditor::DrawCell(Point origin, int x, int y, const Cell& cell) {
    gui::DrawContext dc;
    dc.origin = origin;
    uint8_t kind = cell.look[2];
    bool inBlock = cell.look[1] & 0x80;
    bool cursorLine = cell.look[1] & 0x40;
    int cursor = (cell.look[1] & 0x0F) - 1;
    dc.fill = inBlock ? kBlockBackground : cursorLine ? kCursorLineBackground : kBackground;
    gui::FillRect(dc, Rect(x, y, x + trackWidth - 3, y + rowHeight - 1));
    if (kind == CellNone) return;
    bool wide = trackWidth == kWideTrack;
    int spacing = wide ? 8 : 5;
    EventText text = TextOf(cell.event);
    for (int c = 0; c < 11; ++c) {
        int cx = origin.x + x + 2 + CharacterX(c, wide), cy = origin.y + y;
        // Characters of the cursor field get a filled box one character step wide and pen 0.
        bool inverted = cursor >= 0 && c >= kFieldFirst[cursor] && c <= kFieldLast[cursor];
        uint8_t pen = cell.look[0];
        if (inverted) {
            gui::DrawContext inv;
            inv.origin = origin;
            inv.fill = 7;
            gui::FillRect(inv, Rect(cx - origin.x - 1, y, cx - origin.x + spacing - 1, y + rowHeight - 1));
            pen = 0;
        }
        gui::ScreenDC->DrawGlyphTransparent(cx, cy, wide ? gui::Font8x14 : NarrowFont(), text.characters[c], pen);
    }
}

// Takes the pointer's offset inside its track column, then the last character starting at or left
// of it, then the field holding that character. Wide, offset 60: character 5 starts at 55 and
// character 6 at 63, so the answer is character 5, field 3.
int PatternEditor::FieldUnder(Point client) const {
    const int x = client.x - (kTrackLeft + 2);
    // For a negative x this adds one trackWidth, like the -1 track that EventUnder gives there.
    const int inTrack = x - (x >= 0 ? x / trackWidth : -1) * trackWidth;
    const bool wide = trackWidth == kWideTrack;
    // The last character starting left of the pointer (the first one for
    // the space before it).
    int character = 0;
    for (int c = 1; c < 11; ++c)
        if (CharacterX(c, wide) <= inTrack) character = c;
    for (int field = 8; field >= 0; --field)
        if (character >= kFieldFirst[field]) return field;
    return 0;
}

// Moves the cursor to the clicked event and field, then holds the view at the top row it had
// before, so the grid does not re-centre on the new row.
void PatternEditor::ClickAt(Point client) {
    const Song* song = ShownSong();
    if (!song) return;
    int track = 0, row = 0;
    EventUnder(client, track, row);
    const int top = TopRow();
    MoveCursorTo(track, row);
    SetCursorField(FieldUnder(client));
    // The rows keep their places under the pointer.
    viewHeld_ = true;
    viewTop_ = top;
    viewPattern_ = GetPattern();
    Refresh();
}

// The held top is used only while not playing, in the same pattern, and with the cursor row still
// on screen. Otherwise the cursor row is centred: halfRows 7 and row 3 give top -4, so four lines
// show the previous pattern's end or nothing.
int PatternEditor::TopRow() const {
    const int row = GetRow();
    if (viewHeld_ && !Playing() && viewPattern_ == GetPattern() && row >= viewTop_ && row < viewTop_ + RowsShown())
        return viewTop_;
    return row - halfRows;
}

void PatternEditor::DrawPattern(bool everything) {
    if (!gui::ScreenDC) return;
    Point origin = gui::drawingOrigin;
    int rows = RowsShown();
    // A cache of the wrong size means the size changed since the last layout; Layout resizes it.
    if (cells_.size() != static_cast<size_t>(rows) * visibleTracks) Layout();
    // A full redraw makes every cache entry differ: -2 matches no row key, and 0xFF matches no
    // cell kind.
    if (everything || shownRow < 0) {
        std::fill(shownRowNumbers_.begin(), shownRowNumbers_.end(), -2);
        for (Cell& cell : cells_) cell.look[2] = 0xFF;
    }
    const Song* song = ShownSong();
    int pattern = GetPattern(), row = GetRow();
    int patternRows = song ? PatternRows(*song, pattern) : 0;
    bool repeat = GetRepeatPattern() != 0;
    int orders = song ? song->orderCount : 0;
    // The pattern at an order position offset from the current one, wrapping round the order list;
    // -1 with no song or no orders.
    auto neighbour = [&](int offsetPosition) {
        if (!song || orders == 0) return -1;
        int position = (GetPosition() + offsetPosition + orders) % orders;
        return static_cast<int>(song->orders[position].pattern);
    };
    int previousPattern = neighbour(-1), nextPattern = neighbour(1);
    Rect area = Rect(origin.x, origin.y + kRowsTop, origin.x + kTrackLeft + visibleTracks * trackWidth - 1,
                  origin.y + kRowsTop + rows * rowHeight - 1);
    gui::PointerSuspension pointer(area);
    const int top = TopRow();
    // A view no longer held re-centres for good.
    if (top != viewTop_) viewHeld_ = false;
    const int currentLine = row - top;
    for (int line = 0; line < rows; ++line) {
        int r = top + line;
        int cellPattern = pattern, cellRow = r;
        uint8_t kind = CellCurrent;
        // Lines before or after the pattern show the previous or next position's pattern, counted
        // back from its end or forward from its start. This is skipped when the pattern repeats or
        // the row does not exist: r = -2 with a 64-row previous pattern shows its row 62.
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
        // Row 0 and every fourth row get their own pens, and neighbour rows get another.
        uint8_t colour = cellRow == 0 ? 4 : cellRow % 4 == 0 ? 3 : 7;
        if (kind == CellNeighbour) colour = 10;
        int y = kRowsTop + line * rowHeight;
        // The row and pen are packed into one key, so a change to either redraws the number: row 5
        // with pen 7 gives 87.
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
            if (line == currentLine) flags |= 0x40;
            // The cursor field is marked only on the current pattern's row, not on a neighbour's.
            if (line == currentLine && track == cursorTrack && kind == CellCurrent) flags |= static_cast<uint8_t>(cursorField + 1);
            if (kind != CellNone && InBlock(cellPattern, cellRow, track)) flags |= 0x80;
            cell.look[1] = flags;
            // Columns past the song's track count are drawn empty.
            cell.look[2] = track >= TrackCount() ? static_cast<uint8_t>(CellNone) : kind;
            Cell& shown = cells_[static_cast<size_t>(line) * visibleTracks + i];
            if (shown == cell) continue;
            shown = cell;
            DrawCell(origin, kTrackLeft + i * trackWidth, y, cell);
        }
    }
    // shownRow is now non-negative, so later calls draw only changes until Layout resets it.
    shownRow = row;
    shownPattern = pattern;
}
