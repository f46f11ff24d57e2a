// The tracker as a whole: start-up, the desktop and its menu, the global
// keys, the transport and the status panel, quitting and the host window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/control_bar.h"
#include "app/main_manager.h"
#include "app/song_replacement.h"
#include "app/tracker.h"
#include "edit/edit_history.h"
#include "edit/instrument_list_edits.h"
#include "edit/song_door.h"
#include "editors/pattern_editor.h"
#include "editors/pattern_grid.h"
#include "gui/dialog_box.h"
#include "gui/graphics.h"
#include "gui/menu_control.h"
#include "gui/window.h"
#include "platform/bios_keyboard.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "settings/file_commands.h"
#include "song/formats/module_loader.h"
#include "song/formats/module_saver.h"
#include "song/song.h"
#include "sound/sound_device.h"
#include "test_support.h"
#include "tracker_fixture.h"

namespace {

// Set-1 codes of the function keys.
constexpr uint16_t kF5 = 0x3F;
constexpr uint16_t kF6 = 0x40;
constexpr uint16_t kF7 = 0x41;
constexpr uint16_t kF8 = 0x42;

// Positions that all play pattern 0, so that playback has somewhere to go.
void GiveSongPositions(Song& song, int positions) {
    // Replaces the order list with one of the given length, every entry playing pattern 0, and
    // freeing the old list first. PrepareSong is called afterwards so the song's prepared state
    // follows the new list.
    delete[] song.orders;
    song.orders = new OrderEntry[positions];
    song.orderCount = static_cast<uint16_t>(positions);
    for (int i = 0; i < positions; ++i) song.orders[i].pattern = 0;
    PrepareSong(&song);
}

void TickRows(int rows) {
    // One row lasts playState.speed ticks; at speed 6, five rows are 30 ticks.
    for (int i = 0; i < rows * playState.speed; ++i) PlayerTick();
}

TEST_F(TrackerTest, WelcomeBoxGreetsWhenNoLayoutWasRestored) {
    // Queued before Start because the welcome box opens during start-up, inside its own modal
    // loop.
    AnswerDialog("OK");
    ASSERT_EQ(Start(), kTrackerRunning);
    EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Welcome"});
    ASSERT_NE(controlBar, nullptr);
    EXPECT_EQ(mainManager->top, controlBar);
    EXPECT_EQ(controlBar->rect, kControlBarRect);
    EXPECT_TRUE(device.running) << "output runs from start-up on";
    ASSERT_NE(currentSong, nullptr);
    EXPECT_EQ(currentSong->trackCount, 4);
    EXPECT_EQ(currentSong->playing, 0);
    // The desktop shows below the bar.
    int desktopPixels = 0;
    // Every pixel of row 470, across all 640 columns, must be desktop colour; this row is below
    // the bar on the 640 x 480 desktop SetUp asks for.
    for (int16_t x = 0; x < 640; ++x) desktopPixels += gui::ScreenDC->GetPixel({x, 470}) == kDesktopColour;
    EXPECT_EQ(desktopPixels, 640);
    EXPECT_TRUE(Turn());
}

TEST_F(TrackerTest, RightClickOnTheDesktopOpensTheMainMenu) {
    ASSERT_EQ(Start(), kTrackerRunning);
    bool menuShown = false;
    // Queues two steps for the menu's modal loop. The first records whether a DummyWindow is in
    // front and lets the right button go, and the second sends Escape to close the menu.
    auto expectMenu = [&] {
        Then([&] {
            menuShown = dynamic_cast<gui::DummyWindow*>(gui::windowManager->top) != nullptr;
            MouseButton(1, false);
            return true;
        });
        PressEscape();
    };

    expectMenu();
    // A point below the control bar, on the desktop.
    MoveMouse({320, 300});
    MouseButton(1, true);
    Turn();
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(mainManager->top, controlBar) << "the menu closed again";

    // A widget that takes the right press keeps the menu away.
    menuShown = false;
    // The right press goes onto the Play button, and the release comes in a separate turn so the
    // widget sees both edges.
    MoveMouse(controlBar->origin + controlBar->play->rect.TopLeft() + gui::Point{3, 3});
    MouseButton(1, true);
    Turn();
    MouseButton(1, false);
    Turn();
    EXPECT_FALSE(menuShown);
}

TEST_F(TrackerTest, FunctionKeysDriveTheTransport) {
    ASSERT_EQ(Start(), kTrackerRunning);
    // Three positions of pattern 0 give playback room to move past the first.
    GiveSongPositions(*currentSong, 3);

    PressKey(kF5);
    Turn();
    EXPECT_EQ(currentSong->playing, 1);
    EXPECT_TRUE(controlBar->play->on);
    EXPECT_FALSE(controlBar->rep->on);
    // F5 plays with repeat off, which GetRepeatPattern reports as 0.
    EXPECT_EQ(GetRepeatPattern(), 0);

    // Five rows of ticks must have moved the row on, or the check that F7 keeps the row would
    // prove nothing.
    TickRows(5);
    uint16_t row = GetRow();
    ASSERT_GT(row, 0);
    PressKey(kF7);  // from the cursor: the row stays
    Turn();
    EXPECT_EQ(currentSong->playing, 1);
    EXPECT_EQ(GetRow(), row);
    EXPECT_TRUE(controlBar->play->on);
    EXPECT_FALSE(controlBar->pause->on);

    PressKey(kF6);  // the pattern, repeated, from its first row
    Turn();
    EXPECT_TRUE(controlBar->rep->on);
    // GetRepeatPattern gives 1 while repeat is on, matching the lit rep button, and F6 also puts
    // the row back to 0.
    EXPECT_EQ(GetRepeatPattern(), 1);
    EXPECT_EQ(GetRow(), 0);
    EXPECT_EQ(currentSong->playing, 1);

    // F8 stops: nothing plays and neither the play nor the pause button stays lit.
    PressKey(kF8);
    Turn();
    EXPECT_EQ(currentSong->playing, 0);
    EXPECT_FALSE(controlBar->play->on);
    EXPECT_FALSE(controlBar->pause->on);

    PressKey(kF5);  // Play takes the repeat off again
    Turn();
    EXPECT_EQ(currentSong->playing, 1);
    EXPECT_FALSE(controlBar->rep->on);
    EXPECT_EQ(GetRepeatPattern(), 0);
}

TEST_F(TrackerTest, TransportButtonsPlayPauseStopAndStep) {
    ASSERT_EQ(Start(), kTrackerRunning);
    GiveSongPositions(*currentSong, 3);

    // ClickBar runs the main-loop turn itself, so the effect can be checked straight after it.
    ClickBar(controlBar->play);
    EXPECT_EQ(currentSong->playing, 1);
    EXPECT_TRUE(controlBar->play->on);
    TickRows(6);
    ASSERT_GT(GetRow(), 0);

    ClickBar(controlBar->play);  // while playing: the position starts again
    EXPECT_EQ(GetRow(), 0);
    EXPECT_TRUE(controlBar->play->on);
    EXPECT_EQ(currentSong->playing, 1);

    TickRows(3);
    uint16_t pausedAt = GetRow();
    ASSERT_GT(pausedAt, 0);
    // Pause stops playback but keeps the row, which is remembered to check that Play resumes
    // there.
    ClickBar(controlBar->pause);
    EXPECT_EQ(currentSong->playing, 0);
    EXPECT_FALSE(controlBar->play->on);
    EXPECT_TRUE(controlBar->pause->on);
    ClickBar(controlBar->play);  // resumes where it paused
    EXPECT_EQ(currentSong->playing, 1);
    EXPECT_EQ(GetRow(), pausedAt);
    EXPECT_FALSE(controlBar->pause->on);

    ClickBar(controlBar->stop);
    EXPECT_EQ(currentSong->playing, 0);
    EXPECT_FALSE(controlBar->play->on);
    ClickBar(controlBar->play);  // after Stop: from the position's first row
    EXPECT_EQ(GetRow(), 0);

    // Rewind and forward move one position and stop at the ends; with 3 positions the range is 0
    // to 2.
    ClickBar(controlBar->rewind);  // at position 0: nothing
    EXPECT_EQ(GetPosition(), 0);
    ClickBar(controlBar->forward);
    ClickBar(controlBar->forward);
    EXPECT_EQ(GetPosition(), 2);
    ClickBar(controlBar->forward);  // the last position: nothing
    EXPECT_EQ(GetPosition(), 2);
    ClickBar(controlBar->rewind);
    EXPECT_EQ(GetPosition(), 1);

    // The rep button switches pattern repeat on, as F6 does.
    ClickBar(controlBar->rep);
    EXPECT_EQ(GetRepeatPattern(), 1);
}

TEST_F(TrackerTest, PlayRefusesASongWithoutPositions) {
    ASSERT_EQ(Start(), kTrackerRunning);
    // NewSong makes a fresh song, and its order list is then emptied by hand to a null list with
    // count 0, the case Play must refuse.
    NewSong();
    {
        // A song whose order list is empty after all.
        delete[] currentSong->orders;
        currentSong->orders = nullptr;
        currentSong->orderCount = 0;
    }
    ClickBar(controlBar->play);
    EXPECT_EQ(currentSong->playing, 0);
    EXPECT_FALSE(controlBar->play->on);
}

TEST_F(TrackerTest, StatusPanelFollowsThePlayer) {
    ASSERT_EQ(Start(), kTrackerRunning);
    GiveSongPositions(*currentSong, 3);
    // One turn lets the panel pick up the three positions given after start-up.
    Turn();
    // Counts come from the song: 3 positions, 1 pattern, 64 rows, speed 6 and tempo 125, each in
    // the panel's format.
    EXPECT_EQ(controlBar->status.Shown(StatusPosition), "000/003");
    EXPECT_EQ(controlBar->status.Shown(StatusPattern), "000/001");
    EXPECT_EQ(controlBar->status.Shown(StatusRow), "00/64 ");
    EXPECT_EQ(controlBar->status.Shown(StatusTempo), "  6/125");
    EXPECT_EQ(controlBar->status.Shown(StatusTime), "0:00:00");

    ClickBar(controlBar->play);
    // 64 + 7 rows run through all 64 rows of position 0 and 7 more, so the panel then shows
    // position 001.
    TickRows(64 + 7);
    Turn();
    EXPECT_EQ(controlBar->status.Shown(StatusPosition), "001/003");
    char row[16];
    // The expected row text is built from the player's own row, using the panel's row format.
    std::snprintf(row, sizeof row, "%02i/64 ", GetRow());
    EXPECT_EQ(controlBar->status.Shown(StatusRow), row);
    EXPECT_NE(GetRow(), 0);
}

TEST_F(TrackerTest, QuitWithUnsavedChangesAsksFirst) {
    struct Case {
        const char* answer;
        bool keepsRunning;
    };
    // Each case runs a whole tracker life inside one test and calls SetUp and TearDown itself, so
    // each answer starts from a fresh first start.
    for (const Case& c : {Case{"Cancel", true}, Case{"No", false}}) {
        SCOPED_TRACE(c.answer);
        SetUp();
        ASSERT_EQ(Start(), kTrackerRunning);
        Song* song = currentSong;
        songModified = 1;
        // A raised quitFlag makes the next turn try to quit; because songModified is set, it first
        // shows the Warning box, which the queued answer closes.
        mainManager->quitFlag = 1;
        AnswerDialog(c.answer);
        // Turn reports true while the tracker runs: Cancel keeps it running, and No quits without
        // saving.
        EXPECT_EQ(Turn(), c.keepsRunning);
        EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Warning"});
        if (c.keepsRunning) {
            EXPECT_EQ(mainManager->quitFlag, 0);
            EXPECT_EQ(currentSong, song);
            EXPECT_EQ(songModified, 1);
            EXPECT_TRUE(Turn());
        }
        TearDown();
    }
}

TEST_F(TrackerTest, NewModuleAsksBeforeReplacingAnUnsavedSong) {
    constexpr uint16_t kDown = 0x150;  // after the 0xE0 prefix
    constexpr uint16_t kEnter = 0x1C;
    struct Case {
        const char* answer;
        bool replaced;
    };
    for (const Case& c : {Case{"Cancel", false}, Case{"No", true}}) {
        SCOPED_TRACE(c.answer);
        SetUp();
        ASSERT_EQ(Start(), kTrackerRunning);
        GiveSongPositions(*currentSong, 2);
        ClickBar(controlBar->play);
        Song* song = currentSong;
        songModified = 1;
        // Remembered to show that replacing the song moves songGeneration on by exactly one.
        uint32_t generation = songGeneration;
        // "New" pressed and let go, then its first entry, "Module", chosen
        // with the keyboard.
        MoveMouse(controlBar->origin + controlBar->newMenu->rect.TopLeft() + gui::Point{3, 3});
        MouseButton(0, true);
        Then([] {
            MouseButton(0, false);
            return true;
        });
        Then([=] {
            PressKey(kDown);
            return true;
        });
        Then([=] {
            PressKey(kEnter);
            return true;
        });
        AnswerDialog(c.answer);
        Turn();
        // All five queued steps must have been used up within this one turn.
        EXPECT_TRUE(ScriptDone());
        EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Warning"});
        // A replaced song is new, unmodified and stopped, while a cancelled replacement leaves the
        // old song playing.
        if (c.replaced) {
            EXPECT_NE(currentSong, song);
            EXPECT_EQ(songGeneration, generation + 1);
            EXPECT_EQ(songModified, 0);
            EXPECT_EQ(currentSong->playing, 0);
            EXPECT_FALSE(controlBar->play->on);
        } else {
            EXPECT_EQ(currentSong, song);
            EXPECT_EQ(songModified, 1);
            EXPECT_EQ(currentSong->playing, 1);
        }
        TearDown();
    }
}

TEST_F(TrackerTest, ClosingTheHostWindowIsTheQuitBox) {
    ASSERT_EQ(Start(), kTrackerRunning);
    songModified = 1;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // A pushed SDL_QUIT, once pumped, acts as a quit request. With unsaved changes it shows the
    // Warning box, which Cancel dismisses.
    SDL_PushEvent(&quit);
    platform::PumpHostEvents();
    AnswerDialog("Cancel");
    EXPECT_TRUE(Turn());
    EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Warning"});

    songModified = 0;
    SDL_PushEvent(&quit);
    platform::PumpHostEvents();
    EXPECT_FALSE(Turn()) << "nothing to lose: quits at once";
}

TEST_F(TrackerTest, WindowTitleShowsTheSongAndUnsavedChanges) {
    ASSERT_EQ(Start(), kTrackerRunning);
    Turn();
    // Right after start-up the host title is the program name alone.
    EXPECT_STREQ(platform::WindowTitle(), "Vexo Tracker");
    std::strcpy(currentSong->name, "First Light");
    songModified = 1;
    Turn();
    // The host window puts the change mark and name before the program name. The bar's title row
    // puts them after it, with the asterisk joined to the name.
    EXPECT_STREQ(platform::WindowTitle(), "* First Light - Vexo Tracker");
    EXPECT_EQ(controlBar->TitleText(), "Vexo Tracker - *First Light");
    // Once it has a file, its name stands beside the song's.
    currentSongPath = "/music/light.xm";
    songModified = 0;
    Turn();
    // Only the file's base name is shown, in parentheses after the song name.
    EXPECT_STREQ(platform::WindowTitle(), "First Light (light.xm) - Vexo Tracker");
    EXPECT_EQ(controlBar->TitleText(), "Vexo Tracker - First Light (light.xm)");
    currentSongPath.clear();
}

// The title row says what an undo or redo took back or made again, or why
// it was refused, until the song changes again.
TEST_F(TrackerTest, TheTitleRowNamesWhatUndoDid) {
    ASSERT_EQ(Start(), kTrackerRunning);
    Turn();
    ASSERT_TRUE(AddInstrument(door::ReadSong()));
    // Undo and redo are asked for the instrument-list scope with its key, the list the added
    // instrument went into.
    const UndoScope list{kInstrumentListScope, InstrumentListKey()};
    editHistory.Undo(list);
    Turn();
    EXPECT_EQ(controlBar->TitleText(), "Undo: add instrument, the instrument list");
    editHistory.Redo(list);
    Turn();
    EXPECT_EQ(controlBar->TitleText(), "Redo: add instrument, the instrument list");
    ASSERT_TRUE(AddInstrument(door::ReadSong()));
    Turn();
    // rfind with position 0 matches only at the start, so this checks the title row is back to its
    // usual prefix.
    EXPECT_EQ(controlBar->TitleText().rfind("Vexo Tracker - ", 0), 0u) << "an edit ends the message";
}

TEST_F(TrackerTest, SoundDeviceFailureIsReportedAndEndsWithAnError) {
    AnswerDialog("OK");
    // Passing VXAInitFailed as the sound error makes start-up fail. Start then returns 1 after
    // showing the Sound System box, and the manager, bar, screen and song are all left null.
    EXPECT_EQ(Start({}, VXAInitFailed), 1);
    EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Sound System"});
    EXPECT_EQ(mainManager, nullptr);
    EXPECT_EQ(controlBar, nullptr);
    EXPECT_EQ(gui::ScreenDC, nullptr) << "graphics closed";
    EXPECT_EQ(currentSong, nullptr) << "no song was made";
}

TEST_F(TrackerTest, ModuleOnTheCommandLineIsLoadedAndPlayed) {
    // The module is saved before start-up so the path argument names a real file; the local Song
    // goes out of scope once saved.
    std::string path = MakeTempDirectory() + "/tune.qzm";
    {
        Song song;
        GiveSongPositions(song, 2);
        std::strcpy(song.name, "tune");
        ASSERT_EQ(SaveModuleFile(path.c_str(), &song), 0);
    }
    uint32_t generation = songGeneration;
    ASSERT_EQ(Start({path}), kTrackerRunning);
    EXPECT_STREQ(currentSong->name, "tune");
    EXPECT_EQ(currentSong->playing, 1);
    EXPECT_TRUE(controlBar->play->on);
    // Loading moves songGeneration on, and a freshly loaded song counts as unmodified.
    EXPECT_GT(songGeneration, generation);
    EXPECT_EQ(songModified, 0);
    std::remove(path.c_str());
}

TEST_F(TrackerTest, MissingModuleLeavesAnEmptySong) {
    // Answers are used in order: start-up shows the welcome box first, then the box for the load
    // error.
    AnswerDialog("OK");  // welcome
    AnswerDialog("OK");  // the load error
    ASSERT_EQ(Start({"/nonexistent/tune.xm"}), kTrackerRunning);
    EXPECT_EQ(DialogsSeen(), (std::vector<std::string>{"Welcome", "Error"}));
    ASSERT_NE(currentSong, nullptr);
    EXPECT_EQ(currentSong->playing, 0);
    EXPECT_FALSE(controlBar->play->on);
}

TEST(TrackerOptions, ScaleOption) {
    struct Case {
        std::vector<std::string> arguments;
        int scale;
    };
    // Only a whole positive number after --scale= counts, and the option may follow a song path.
    // Zero, words, trailing characters and negatives all give 0, the same as no option.
    const Case cases[] = {
        {{}, 0},
        {{"--scale=2"}, 2},
        {{"song.xm", "--scale=3"}, 3},
        {{"--scale=0"}, 0},
        {{"--scale=two"}, 0},
        {{"--scale=2x"}, 0},
        {{"--scale=-1"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"vexo"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        CommandLine commandLine = MakeCommandLine(static_cast<int>(argv.size()), argv.data());
        // The last argument of a failing case is streamed into the message to identify it.
        EXPECT_EQ(RequestedWindowScale(commandLine), c.scale) << (c.arguments.empty() ? "" : c.arguments.back());
    }
}

}  // namespace

TEST_F(TrackerTest, F2OpensThePatternEditorAndItsEditModeLightsTheRecordIndicator) {
    ASSERT_EQ(Start(), kTrackerRunning);
    constexpr uint16_t kF2 = 0x3C, kSpace = 0x39;
    const gui::Point indicator{581, 8};  // beside the text, on the box
    PressKey(kF2);
    Turn();
    ASSERT_NE(patternEditor, nullptr);
    EXPECT_EQ(mainManager->top, patternEditor);
    // Pen 4 at this point lights up only in edit mode, which Space switches on.
    EXPECT_NE(gui::ScreenDC->GetPixel(indicator), 4);
    PressKey(kSpace);
    Turn();
    EXPECT_EQ(patternEditor->editMode, 1);
    EXPECT_EQ(gui::ScreenDC->GetPixel(indicator), 4);
    PressKey(kF2);  // the window key keeps its window open
    Turn();
    ASSERT_NE(patternEditor, nullptr);
    EXPECT_EQ(mainManager->top, patternEditor);
    EXPECT_EQ(patternEditor->editMode, 1);
    EXPECT_EQ(gui::ScreenDC->GetPixel(indicator), 4);
    constexpr uint16_t kAlt = 0x38, kF3 = 0x3D;
    platform::RaiseKeyEvent(kAlt, false);  // Alt+F3 closes the window in front
    PressKey(kF3);
    platform::RaiseKeyEvent(kAlt, true);
    Turn();
    EXPECT_EQ(patternEditor, nullptr);
    EXPECT_NE(gui::ScreenDC->GetPixel(indicator), 4);
}

// Each window key brings its window to the front, or keeps it there: a
// second press never closes it; its main-menu entry still does.
TEST_F(TrackerTest, WindowKeysBringTheirWindowsToTheFrontAndNeverCloseThem) {
    ASSERT_EQ(Start(), kTrackerRunning);
    struct Case {
        const char* name;
        uint16_t key;
        uint32_t layout;
    };
    // Each key is pressed twice. Both times the window with the given layoutNumber must be in
    // front, so the second press keeps it there rather than closing it.
    constexpr uint16_t kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF10 = 0x44, kF11 = 0x57, kF12 = 0x58;
    const Case cases[] = {
        {"pattern editor", kF2, 8}, {"instrument list", kF3, 4}, {"order", kF4, 9},
        {"module vars", kF10, 7},   {"channels", kF11, 5},       {"scopes", kF12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int press = 0; press < 2; ++press) {
            PressKey(c.key);
            Turn();
            ASSERT_NE(mainManager->top, nullptr);
            EXPECT_EQ(mainManager->top->layoutNumber, c.layout) << "press " << press + 1;
        }
    }
    // Covered by the others, the pattern editor comes back to the front.
    PressKey(kF2);
    Turn();
    EXPECT_EQ(mainManager->top, patternEditor);
    // The menu entry toggles: chosen for the window in front, it closes it.
    windowEntries[8]->Execute();
    EXPECT_EQ(patternEditor, nullptr);
}

// The keys users of other programs try first: Ctrl+'S' saves, Ctrl+'O'
// opens the load dialog, Alt+Enter switches full screen on and off.
TEST_F(TrackerTest, CtrlSSavesCtrlOLoadsAndAltEnterFillsTheScreen) {
    ASSERT_EQ(Start(), kTrackerRunning);
    const std::string directory = MakeTempDirectory();
    // A path and the native format are set so Ctrl+S saves straight to that file, checked
    // afterwards by opening it.
    currentSongPath = directory + "/ctrl.qzm";
    currentSongFormat = FormatNative;
    constexpr uint16_t kCtrl = 0x1D, kAlt = 0x38, kS = 0x1F, kO = 0x18, kEnter = 0x1C;
    // Holds the modifier down around a full key press.
    auto chord = [](uint16_t modifier, uint16_t key) {
        platform::RaiseKeyEvent(modifier, false);
        PressKey(key);
        platform::RaiseKeyEvent(modifier, true);
    };
    chord(kCtrl, kS);
    Turn();
    EXPECT_TRUE(std::ifstream(currentSongPath).good()) << "Ctrl+S saved";
    std::string opened;
    // Runs inside the load dialog's modal loop, records the dialog's title and returns false to
    // abandon the loop.
    Then([&opened] {
        if (auto* dialog = dynamic_cast<gui::DialogBox*>(gui::windowManager->top)) opened = dialog->title;
        return false;  // closes it
    });
    chord(kCtrl, kO);
    Turn();
    EXPECT_EQ(opened, "Load Module");
    // Alt+Enter is a toggle: the first chord changes the full-screen state, and the second
    // restores it.
    const bool before = platform::FullScreen();
    chord(kAlt, kEnter);
    Turn();
    EXPECT_NE(platform::FullScreen(), before);
    chord(kAlt, kEnter);
    Turn();
    EXPECT_EQ(platform::FullScreen(), before);
    std::filesystem::remove_all(directory);
}

// A new song has an instrument to play and load: notes typed at once carry
// instrument 1, and "New" gives the same start.
TEST_F(TrackerTest, ANewSongStartsWithInstrumentOneCurrent) {
    ASSERT_EQ(Start(), kTrackerRunning);
    constexpr uint16_t kF2 = 0x3C, kSpace = 0x39, kZ = 0x2C;
    // The same checks run after start-up and after NewModule. currentInstrument is zeroed in
    // between, so the second pass shows NewModule sets it back to 1.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "start" : "New");
        ASSERT_NE(currentSong, nullptr);
        EXPECT_EQ(currentSong->instrumentCount, 1);
        EXPECT_EQ(currentInstrument, 1);
        currentInstrument = 0;
        ASSERT_TRUE(NewModule());
    }
    // F2 opens the pattern editor, Space enters edit mode, and Z types a note at row 0, track 0 of
    // the current pattern, at the octave 4 SetUp sets.
    PressKey(kF2);
    Turn();
    PressKey(kSpace);
    Turn();
    PressKey(kZ);
    Turn();
    const PatternEvent* event = EventAt(*currentSong, GetPattern(), 0, 0);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->note, 36);
    EXPECT_EQ(event->instrument, 1);
}
