// The pattern editor on a 640x480 memory screen: its looks over the demo
// song in both layouts (golden images, VEXO_UPDATE_GOLDENS=1 rewrites
// them), the musical keyboard writing notes, and the mouse on track
// switches and the pattern area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "edit/edit_history.h"
#include "editors/command_status_line.h"
#include "editors/pattern_editor.h"
#include "editors/editor_menu.h"
#include "editors/pattern_editor_settings.h"
#include "editors/pattern_grid.h"
#include "editors/track_switch_button.h"
#include "gui/key_map.h"
#include "gui/keyboard.h"
#include "gui/lift.h"
#include "gui/palette.h"
#include "gui/window_fixture.h"
#include "midi/note_routing.h"
#include "player/recording_device.h"
#include "player/sequencer.h"
#include "song/formats/module_loader.h"
#include "song/song.h"

namespace {

using gui::Point;

std::string DemoSongPath() {
    const char* build = std::getenv("VEXO_BUILD_DIR");
    std::string path = std::string(build ? build : "build") + "/data/demo.qzm";
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? path : "";
}

class EditorWindow : public WindowScreen {
protected:
    void SetUp() override {
        WindowScreen::SetUp();
        gui::SetColourScheme(gui::kDefaultColourScheme);
        ResetKeyMap();
        ResetPlayerTables();
        patternEditorSettings = DefaultPatternEditorSettings();
        gui::editingOctave = 4;
        currentInstrument = 1;
    }
    void TearDown() override {
        editor = nullptr;  // the manager destroys it
        WindowScreen::TearDown();
        gui::RemoveKeyboardHook();
        gui::SetMusicalKeyboard(true);
        currentSong = nullptr;
        delete song;
        song = nullptr;
        currentInstrument = 0;
    }
    // Opens the editor over a song at (x, y) with the given client size.
    void Open(Song* opened, gui::Rect rect) {
        // A test that opens a second song lets the first go.
        if (song && song != opened) delete song;
        song = opened;
        currentSong = song;
        ++songGeneration;
        editHistory.Clear();  // as replacing the song does
        PrepareSong(song);
        SetPosition(0);
        PlayFromRow(0);
        editor = new PatternEditor(rect);
        manager->Open(editor);
        gui::RefreshWindows();
    }
    Song* EmptySong(int tracks) {
        auto* s = new Song;
        s->patternWidth = static_cast<uint8_t>(tracks);
        s->trackCount = tracks;
        s->patterns = new Pattern[1];
        s->patternCount = 1;
        s->patterns[0].events = AllocatePatternEvents(tracks, 64);
        s->orders = new OrderEntry[1];
        s->orderCount = 1;
        return s;
    }
    // Screen point of an event's note in the small layout.
    Point EventPoint(int shownTrack, int rowFromCursor) const {
        return editor->ClientOrigin() +
               Point{static_cast<int16_t>(21 + shownTrack * editor->trackWidth + 10),
                     static_cast<int16_t>(editor->cursorLine + rowFromCursor * editor->rowHeight + 5)};
    }

    RecordingDevice device;
    Song* song = nullptr;
    PatternEditor* editor = nullptr;
};

TEST_F(EditorWindow, LooksOverTheDemoSongInBothLayouts) {
    std::string path = DemoSongPath();
    if (path.empty()) GTEST_SKIP() << "the demo song is not built";
    Song* demo = LoadModule(path.c_str());
    ASSERT_NE(demo, nullptr);
    Open(demo, {4, 4, 635, 475});
    PlayFromRow(5);
    editor->SetCursorTrack(1);
    editor->SetCursorField(4);
    editor->blockPattern = GetPattern();
    editor->blockFirstTrack = 2;
    editor->blockLastTrack = 3;
    editor->blockFirstRow = 8;
    editor->blockLastRow = 11;
    gui::RefreshWindows();
    ExpectGolden("pattern_editor_small");

    editor->SetWideTracks(true);
    gui::RefreshWindows();
    ExpectGolden("pattern_editor_wide");
}

TEST_F(EditorWindow, MusicalKeyboardWritesNotesOnlyOnTheNoteField) {
    Open(EmptySong(4), {20, 20, 500, 400});
    gui::InstallKeyboardHook();
    editor->editMode = 1;
    manager->BringToTop(editor);
    editor->Activate(true);
    ASSERT_TRUE(gui::MusicalKeyboard());
    TypeScan(44);  // Z: C of the octave below the editing octave
    Pump();
    gui::RefreshWindows();
    EXPECT_EQ(ReadEvent(*song, 0, 0, 0).note, 36);
    EXPECT_EQ(ReadEvent(*song, 0, 0, 0).instrument, 1);
    EXPECT_EQ(GetRow(), 1) << "the cursor advances by step";

    // On a command field the same key types a character instead.
    editor->SetCursorField(3);
    EXPECT_FALSE(gui::MusicalKeyboard());
    TypeScan(44);
    Pump();
    gui::RefreshWindows();
    EXPECT_EQ(ReadEvent(*song, 0, 1, 0).note, EventNone);
}

TEST_F(EditorWindow, RightClickOnATrackSwitchSolosAndUnsolos) {
    Open(EmptySong(8), {20, 20, 500, 400});
    gui::Rect switchRect = editor->switches[3]->rect;
    Point at = editor->ClientOrigin() + switchRect.TopLeft() + Point{4, 4};
    MoveTo(at.x, at.y);
    Press(1);
    Release(1);
    Pump();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(IsChannelEnabled(t) != 0, t == 3) << t;
    EXPECT_TRUE(editor->switches[3]->on);
    EXPECT_FALSE(editor->switches[0]->on);
    Press(1);
    Release(1);
    Pump();
    for (int t = 0; t < 32; ++t) EXPECT_TRUE(IsChannelEnabled(t)) << t;
}

TEST_F(EditorWindow, DraggingMarksABlockClampedToThePatternAndShownTracks) {
    Open(EmptySong(8), {20, 20, 500, 400});
    PlayFromRow(2);
    gui::RefreshWindows();
    // Press above row 0 (on the previous pattern's rows), drag far right
    // and down past the shown tracks.
    Point from = EventPoint(1, -4);
    Point to = EventPoint(editor->visibleTracks + 3, 100);
    to.y = static_cast<int16_t>(std::min<int>(to.y, 479));
    MoveTo(from.x, from.y);
    Press();
    Then([&] { MoveTo(to.x, to.y); });
    Then([] { Release(); });
    Pump();
    EXPECT_EQ(editor->blockPattern, 0);
    EXPECT_EQ(editor->blockFirstTrack, 1);
    EXPECT_EQ(editor->blockFirstRow, 0) << "the first corner is clamped too";
    EXPECT_EQ(editor->blockLastTrack, editor->firstTrack + editor->visibleTracks - 1);
    EXPECT_LE(editor->blockLastRow, 63);
}

// A click without moving puts the cursor on the event and marks nothing.
TEST_F(EditorWindow, AClickPutsTheCursorOnTheEventWithoutMarking) {
    Open(EmptySong(8), {20, 20, 500, 400});
    PlayFromRow(2);
    gui::RefreshWindows();
    const Point at = EventPoint(2, 3);
    MoveTo(at.x, at.y);
    Press();
    Then([] { Release(); });
    Pump();
    EXPECT_EQ(editor->blockPattern, -1);
    EXPECT_EQ(editor->cursorTrack, editor->firstTrack + 2);
    EXPECT_EQ(GetRow(), 5);
}

// A click goes to the field under the pointer, in both layouts, and the
// rows stay where they are: the clicked row is still under the pointer.
// Keys moving the cursor within the shown rows keep the view; leaving
// them, the view centres on the cursor again.
TEST_F(EditorWindow, AClickGoesToTheFieldAndTheViewHoldsStill) {
    struct Case {
        const char* name;
        int character;  // 0..10: note 0-2, instrument 3-4, left command 5-7, right 8-10
        int field;
    };
    const Case cases[] = {
        {"note", 1, 0},           {"instrument tens", 3, 1}, {"instrument units", 4, 2},
        {"left command", 5, 3},   {"left high digit", 6, 4}, {"left low digit", 7, 5},
        {"right command", 8, 6},  {"right high digit", 9, 7}, {"right low digit", 10, 8},
    };
    const int wideStarts[11] = {0, 8, 16, 32, 40, 55, 63, 71, 85, 93, 101};
    const int smallStarts[11] = {0, 5, 10, 18, 23, 32, 37, 42, 50, 55, 60};
    for (const bool wide : {false, true}) {
        patternEditorSettings.wideTracks = wide ? 1 : 0;
        Open(EmptySong(8), {20, 20, 500, 400});
        ASSERT_EQ(editor->trackWidth, wide ? 118 : 74);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (wide ? " wide" : " small"));
            PlayFromRow(20);
            editor->SetCursorField(0);
            gui::RefreshWindows();
            const int top = editor->TopRow();
            Point at = EventPoint(1, -3);
            at.x = static_cast<int16_t>(editor->ClientOrigin().x + 21 + editor->trackWidth + 2 +
                                        (wide ? wideStarts : smallStarts)[c.character] + 1);
            MoveTo(at.x, at.y);
            Press();
            Then([] { Release(); });
            Pump();
            EXPECT_EQ(editor->cursorField, c.field);
            EXPECT_EQ(editor->cursorTrack, editor->firstTrack + 1);
            EXPECT_EQ(GetRow(), 17);
            EXPECT_EQ(editor->TopRow(), top) << "the view did not move";
            int track = 0, row = 0;
            editor->EventUnder(at - editor->ClientOrigin(), track, row);
            EXPECT_EQ(row, 17) << "the clicked row is still under the pointer";
        }
        // Within the shown rows the view holds; past them it centres again.
        const int top = editor->TopRow();
        editor->MoveCursorRows(2);
        EXPECT_EQ(editor->TopRow(), top);
        editor->MoveCursorRows(2 * (2 * editor->halfRows + 1));
        EXPECT_EQ(editor->TopRow(), GetRow() - editor->halfRows);
        manager->CloseTop();
    }
    patternEditorSettings.wideTracks = 0;
}

TEST_F(EditorWindow, TheWheelMovesRowsAndWithShiftTracks) {
    Open(EmptySong(8), {20, 20, 500, 400});
    PlayFromRow(10);
    const Point over = EventPoint(0, 0);
    EXPECT_TRUE(manager->Wheel(over, 2, 0));
    EXPECT_EQ(GetRow(), 18);
    EXPECT_TRUE(manager->Wheel(over, -1, 0));
    EXPECT_EQ(GetRow(), 14);
    const int track = editor->cursorTrack;
    EXPECT_TRUE(manager->Wheel(over, 2, gui::ModifierShift));
    EXPECT_EQ(editor->cursorTrack, track + 2);
    EXPECT_EQ(GetRow(), 14);
}

TEST_F(EditorWindow, RightPressInThePatternOpensTheBlockMenu) {
    Open(EmptySong(4), {20, 20, 500, 400});
    editor->Copy(OperationScope::Pattern);
    bool sawMenu = false;
    Point at = EventPoint(0, 0);
    MoveTo(at.x, at.y);
    Press(1);
    Then([&] {
        // The menu is open: its Cut and Copy are off without a block, Paste off without a clipboard.
        gui::MenuItem* item = editor->blockMenu->menu->first;
        sawMenu = true;
        EXPECT_TRUE(item->flags & gui::MenuItemDisabled) << item->text;
        EXPECT_TRUE(item->next->flags & gui::MenuItemDisabled) << item->next->text;
    });
    Release(1);
    Pump();
    EXPECT_TRUE(sawMenu);
}

// One press, one note: however long a note key is held, and however many
// repeats the keyboard sends meanwhile, it enters its note once.
TEST_F(EditorWindow, AHeldNoteKeyEntersOneNote) {
    Open(EmptySong(4), {20, 20, 500, 400});
    gui::InstallKeyboardHook();
    editor->editMode = 1;
    editor->Activate(true);
    platform::RaiseKeyboardInterrupt(44);  // Z held
    Pump();
    gui::RefreshWindows();
    EXPECT_EQ(ReadEvent(*song, 0, 0, 0).note, 36);
    EXPECT_EQ(GetRow(), 1);
    for (int tick = 0; tick < 20; ++tick) {
        AdvanceTicks(1);
        platform::RaiseKeyboardInterrupt(44);  // the keyboard's repeat
        Pump();
        gui::RefreshWindows();
    }
    platform::RaiseKeyboardInterrupt(44 | 0x80);
    Pump();
    gui::RefreshWindows();
    for (int row = 1; row < 8; ++row) EXPECT_EQ(ReadEvent(*song, 0, row, 0).note, EventNone) << "row " << row;
    EXPECT_EQ(GetRow(), 1);
}

TEST_F(EditorWindow, SwapTracksDialogKeepsItsCountersWithinTheTrackCount) {
    Song* s = EmptySong(8);
    for (int track = 0; track < 8; ++track) s->patterns[0].events[track].instrument = static_cast<uint8_t>(track + 1);
    Open(s, {20, 20, 500, 400});
    auto clickAt = [this](int x, int y) {
        Then([this, x, y] {
            Point at = manager->top->ClientOrigin() + Point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
            Click(at.x, at.y);
        });
        Idle(2);
    };
    for (int i = 0; i < 12; ++i) clickAt(110, 14);  // "Swap track" up past the track count
    for (int i = 0; i < 2; ++i) clickAt(110, 36);   // "and" from 1 to 3
    clickAt(30, 88);                                 // OK
    editor->SwapTracksDialog();
    EXPECT_EQ(ReadEvent(*song, 0, 0, 7).instrument, 3);
    EXPECT_EQ(ReadEvent(*song, 0, 0, 2).instrument, 8);
}

TEST_F(EditorWindow, AdvancedPasteDialogAppliesTheMask) {
    Song* s = EmptySong(4);
    s->patterns[0].events[0] = PatternEvent{40, 2, 0, 0, 0, 0};
    Open(s, {20, 20, 500, 400});
    blockClipboard = PatternClipboard{{PatternEvent{60, 9, 0, 0, 0, 0}}, 1, 1};
    Then([this] {
        Point at = manager->top->ClientOrigin() + Point{24, 71};  // "Instrument number" off
        Click(at.x, at.y);
    });
    Idle(2);
    Then([this] {
        Point at = manager->top->ClientOrigin() + Point{40, 158};  // OK
        Click(at.x, at.y);
    });
    Idle(2);
    editor->AdvancedPaste(OperationScope::Block);
    EXPECT_EQ(ReadEvent(*song, 0, 0, 0).note, 60);
    EXPECT_EQ(ReadEvent(*song, 0, 0, 0).instrument, 2);
    EXPECT_EQ(patternEditorSettings.pasteMask[PasteInstrument], 0) << "kept for the next use";
    blockClipboard = PatternClipboard{};
}

TEST_F(EditorWindow, TheStatusLineFollowsTheCommandUnderTheCursor) {
    Song* s = EmptySong(4);
    s->patterns[0].events[0] = PatternEvent{48, 1, 15, 10, 0x7D, 0x04};  // right F7D, left A04
    Open(s, {20, 20, 500, 400});
    ASSERT_NE(editor->commandStatus, nullptr);
    const gui::Rect line = editor->commandStatus->rect;
    EXPECT_GT(line.y1, editor->trackLift->rect.y2) << "below the track lift";
    EXPECT_LT(line.y2, editor->ClientHeight());
    EXPECT_EQ(editor->commandStatus->text, "Left   A04  Vol down 4");
    editor->SetCursorField(7);
    gui::RefreshWindows();
    EXPECT_EQ(editor->commandStatus->text, "Right  F7D  Set tempo 125");
    // The text is on the screen: the line holds pixels other than its face.
    int inked = 0;
    const Point corner = editor->ClientOrigin() + line.TopLeft();
    for (int y = 0; y <= line.y2 - line.y1; ++y)
        for (int x = 0; x < 200; ++x) inked += At(corner.x + x, corner.y + y) != 12;
    EXPECT_GT(inked, 100);
    editor->MoveCursorRows(1);
    gui::RefreshWindows();
    EXPECT_EQ(editor->commandStatus->text, "Right") << "an empty column on the next row";
}

// Typed, a letter two commands share says in the status line which one it
// entered and how to reach the other, until the cursor leaves the command.
TEST_F(EditorWindow, TheStatusLineSaysWhichCommandASharedLetterEntered) {
    Open(EmptySong(4), {20, 20, 500, 400});
    editor->editMode = 1;
    editor->step = 1;
    editor->SetCursorField(6);
    ASSERT_TRUE(editor->KeyCode('A' | 512));  // typed with Shift, as capitals are
    gui::RefreshWindows();
    EXPECT_EQ(editor->commandStatus->text, "Right  A00  Vol up (last)   Alt+A gives a: No effect");
    ASSERT_TRUE(editor->KeyCode('0'));
    ASSERT_TRUE(editor->KeyCode('2'));
    EXPECT_EQ(ReadEvent(*song, 0, 0, 0).rightCommand, 10);
    EXPECT_EQ(ReadEvent(*song, 0, 0, 0).rightParameter, 0x02);
    gui::RefreshWindows();
    EXPECT_EQ(editor->commandStatus->text, "Right") << "the step moved on to an empty row";
    editor->MoveCursorRows(-1);
    gui::RefreshWindows();
    EXPECT_EQ(editor->commandStatus->text, "Right  A02  Vol down 2") << "no hint once the cursor came back";
    ASSERT_TRUE(editor->KeyCode(0x11E));  // Alt+A
    gui::RefreshWindows();
    EXPECT_EQ(editor->commandStatus->text, "Right  a02  Set speed 2   A without Alt gives A: Vol down 2");
}

TEST_F(EditorWindow, HoldingTheLengthButtonStepsThenResizesOnce) {
    Open(EmptySong(4), {20, 20, 500, 400});
    Point plus = editor->ClientOrigin() + Point{216, 24};  // "+" (212..227, 18..33)
    MoveTo(plus.x, plus.y);
    Press();
    Then([] { AdvanceTicks(6); });
    Then([] { AdvanceTicks(1); });
    Then([] { AdvanceTicks(1); });
    Then([] { Release(); });
    Idle(2);
    Pump();
    EXPECT_EQ(PatternRows(*song, 0), 68);
    EXPECT_EQ(editHistory.Levels(), 1u);
    EXPECT_TRUE(editHistory.CanUndo({kPatternEditorScope, PatternKey(0)}));
    EXPECT_EQ(editor->lengthValue, 68);
}

TEST_F(EditorWindow, RemapDialogStartsWithinItsRangeWhateverTheCurrentInstrument) {
    Song* s = EmptySong(4);
    s->patterns[0].events[4] = PatternEvent{48, 255, 0, 0, 0, 0};
    s->patterns[0].events[5] = PatternEvent{48, 44, 0, 0, 0, 0};
    Open(s, {20, 20, 500, 400});
    currentInstrument = 300;
    Then([this] {
        Point at = manager->top->ClientOrigin() + Point{95, 37};  // "New number" minus: 255 -> 254
        Click(at.x, at.y);
    });
    Idle(2);
    Then([this] {
        Point at = manager->top->ClientOrigin() + Point{30, 64};  // OK
        Click(at.x, at.y);
    });
    Idle(2);
    editor->RemapInstrumentDialog(OperationScope::Pattern);
    EXPECT_EQ(ReadEvent(*song, 0, 1, 0).instrument, 254);
    EXPECT_EQ(ReadEvent(*song, 0, 1, 1).instrument, 44);
}

}  // namespace
