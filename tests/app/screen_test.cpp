// The tracker on host screens of several sizes: what a first start picks
// for the screen, the pattern editor opened large where there is room, the
// desktop following the window while the windows keep their places, the
// editors maximized and given their place back, and the window's size and
// the windows' places kept across a restart on another screen.
#include <gtest/gtest.h>

#include <vector>

#include "app/control_bar.h"
#include "app/main_manager.h"
#include "app/roomy_layout.h"
#include "app/tracker.h"
#include "edit/instrument_list_edits.h"
#include "editors/instrument_editor.h"
#include "editors/pattern_editor.h"
#include "editors/sample_editor.h"
#include "gui/button.h"
#include "gui/config_record.h"
#include "gui/dialog_box.h"
#include "gui/graphics.h"
#include "gui/window_layout.h"
#include "platform/bios_keyboard.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"
#include "song/song.h"
#include "tracker_fixture.h"

namespace {

using gui::Rect;

// Key codes pressed through PressKey, with kCtrl held around another key by CtrlKey: F2 opens the
// pattern editor, Ctrl+F10 maximizes it and Ctrl+F5 gives its place back, as the tests below
// check.
constexpr uint16_t kF2 = 0x3C, kF5 = 0x3F, kF10 = 0x44, kCtrl = 0x1D;

TEST(FirstDesktop, TheLargestScaleWithRoomForThirtyTwoRowsAndEightTracks) {
    int width = 0, height = 0;
    RoomyDesktopSize(width, height);
    EXPECT_EQ(width, 640);
    // 75 + 33 × 14 + 137 = 75 + 462 + 137 = 674 lines, against a width of 640.
    EXPECT_EQ(height, 75 + 33 * 14 + 137) << "the control bar over the editor's 33 rows";
    struct Case {
        int screenWidth, screenHeight, scale;
    };
    // Every case agrees with the smaller of width / 640 and height / 674, rounded down. 2560 x
    // 1440 gives min(4, 2) = 2, 7680 x 4320 gives min(12, 6) = 6 and 1366 x 768 gives min(2, 1) =
    // 1, while 1280 x 673 falls one line short of 674, so it gets 0.
    const Case cases[] = {
        {1920, 1200, 1}, {1920, 1080, 1}, {2560, 1440, 2}, {3840, 2160, 3}, {7680, 4320, 6},
        {1366, 768, 1},  {1280, 720, 1},  {1024, 600, 0},  {640, 480, 0},   {1280, 673, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstDesktopScale(c.screenWidth, c.screenHeight), c.scale) << c.screenWidth << "x" << c.screenHeight;
}

// A record that never chose: a first start, or one kept from before the
// desktop could follow the window, whose 640 x 480 mode was everybody's.
TEST(FirstDesktop, ARecordThatNeverChoseFollowsTheWindowUnlessAModeWasChosen) {
    // Every corner is kNoSavedPlace, so the record holds no place for the editor; only the large
    // first start is expected to leave this.
    const Rect noPlace = {kNoSavedPlace, kNoSavedPlace, kNoSavedPlace, kNoSavedPlace};
    // A rect unlike the defaults, standing for an editor the user placed; the case that has it
    // expects it unchanged.
    const Rect userPlace = {10, 90, 529, 400};
    struct Case {
        const char* name;
        int screenWidth, screenHeight;
        uint8_t followsWindow;
        int32_t videoMode;
        Rect editorRect;
        uint8_t followsAfter, scaleAfter;
        Rect editorAfter;
    };
    const Rect defaults = DefaultConfigRecord().editorRect;
    // With no choice made, 1920 x 1200 turns following on at scale 1 and clears the editor's
    // place, and 1024 x 600 follows at scale 0 and keeps the defaults. A chosen value is left
    // alone, even scale 0 on a 3840 x 2160 screen whose table scale is 3.
    const Case cases[] = {
        {"first start, large screen", 1920, 1200, kDesktopNotChosen, 0x101, defaults, 1, 1, noPlace},
        {"first start, small screen", 1024, 600, kDesktopNotChosen, 0x101, defaults, 1, 0, defaults},
        {"kept 640x480, a placed editor", 1920, 1200, kDesktopNotChosen, 0x101, userPlace, 1, 1, userPlace},
        {"kept 1024x768", 1920, 1200, kDesktopNotChosen, 0x105, defaults, 0, 0, defaults},
        {"chosen: a fixed mode", 1920, 1200, 0, 0x101, defaults, 0, 0, defaults},
        {"chosen: following at scale 0", 3840, 2160, 1, 0x101, defaults, 1, 0, defaults},
    };
    for (const Case& c : cases) {
        // config and the host screen size are globals, so each case starts from the defaults and
        // the last case's outcome is not fed into the next.
        config = DefaultConfigRecord();
        platform::SetHostScreenSizeForTest(c.screenWidth, c.screenHeight);
        config.desktopFollowsWindow = c.followsWindow;
        config.videoMode = c.videoMode;
        config.editorRect = c.editorRect;
        ChooseFirstDesktop();
        EXPECT_EQ(config.desktopFollowsWindow, c.followsAfter) << c.name;
        EXPECT_EQ(config.desktopScale, c.scaleAfter) << c.name;
        // In every case the video mode comes out as it went in; only the following flag, the scale
        // and the editor place vary.
        EXPECT_EQ(config.videoMode, c.videoMode) << c.name;
        EXPECT_EQ(config.editorRect, c.editorAfter) << c.name;
    }
    platform::SetHostScreenSizeForTest(0, 0);
    config = DefaultConfigRecord();
}

class TrackerScreen : public TrackerTest {
protected:
    // The host screen is set before Start, since the desktop the start picks depends on it.
    void StartOn(int screenWidth, int screenHeight) {
        platform::SetHostScreenSizeForTest(screenWidth, screenHeight);
        ASSERT_EQ(Start(), kTrackerRunning);
    }
    // The user drags the window to a new size; the next turn follows it.
    void ResizeWindow(int width, int height) {
        platform::ResizeHostWindow(width, height);
        // Pumping delivers the resize to the tracker's input, and the Turn lets the tracker act on
        // it before the test looks.
        platform::PumpHostEvents();
        Turn();
    }
    static void CtrlKey(uint16_t setOneCode) {
        // In this pairing false presses the key and true lets it go, so the key in between arrives
        // with Ctrl held.
        platform::RaiseKeyEvent(kCtrl, false);
        PressKey(setOneCode);
        platform::RaiseKeyEvent(kCtrl, true);
    }
    // halfRows rows on each side of a middle row: halfRows 16 gives 33.
    static int Rows(const PatternEditor& editor) { return 2 * editor.halfRows + 1; }
    // ScreenMaxX and ScreenMaxY are the last column and row, so the size is one more: 1919 gives
    // 1920.
    static int DesktopWidth() { return gui::ScreenMaxX + 1; }
    static int DesktopHeight() { return gui::ScreenMaxY + 1; }
    PatternEditor* OpenPatternEditor() {
        PressKey(kF2);
        Turn();
        return patternEditor;
    }
    void SetTracks(int count) {
        // Changed is called by hand so the tracker hears of the new count as it would from the
        // user.
        controlBar->tracks->SetValue(count);
        controlBar->tracks->Changed();
        Turn();
    }
};

TEST_F(TrackerScreen, AFirstStartOnALargeScreenShowsThirtyTwoRowsAndEightTracks) {
    StartOn(1920, 1200);
    EXPECT_EQ(DesktopWidth(), 1920);
    EXPECT_EQ(DesktopHeight(), 1200);
    PatternEditor* editor = OpenPatternEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->rect.x1, 0);
    EXPECT_EQ(editor->rect.y1, 75) << "below the control bar";
    EXPECT_GE(Rows(*editor), 32);
    EXPECT_EQ(editor->visibleTracks, 4) << "the new song's tracks";
    // The editor opened showing 4 tracks, and raising the count to 8 must widen it without pushing
    // it past the desktop's edges.
    SetTracks(8);
    EXPECT_EQ(editor->visibleTracks, 8) << "the editor grows to the width it opened for";
    EXPECT_GE(Rows(*editor), 32);
    EXPECT_LE(editor->rect.x2, gui::ScreenMaxX);
    EXPECT_LE(editor->rect.y2, gui::ScreenMaxY);
}

TEST_F(TrackerScreen, OnASmallScreenTheFirstStartKeepsTheSmallDesktop) {
    // 1024 x 600 gets scale 0 in the first-desktop table, so the editor keeps the record's default
    // place and shows fewer than 32 rows.
    StartOn(1024, 600);
    EXPECT_EQ(DesktopWidth(), 1024);
    EXPECT_EQ(DesktopHeight(), 600);
    PatternEditor* editor = OpenPatternEditor();
    ASSERT_NE(editor, nullptr);
    const Rect usual = DefaultConfigRecord().editorRect;
    EXPECT_EQ(editor->rect.x2, usual.x2) << "its usual place";
    EXPECT_EQ(editor->rect.y2, usual.y2);
    EXPECT_LT(Rows(*editor), 32);
}

TEST_F(TrackerScreen, TheDesktopFollowsTheWindowAndWindowsKeepTheirPlaces) {
    StartOn(1920, 1200);
    PatternEditor* editor = OpenPatternEditor();
    ASSERT_NE(editor, nullptr);
    SetTracks(8);
    const Rect opened = editor->rect;
    // Shrinking to 700 lines makes 699 the last row, so the editor's bottom must come up while its
    // top-left corner and its 8 tracks stay.
    ResizeWindow(1000, 700);
    EXPECT_EQ(DesktopWidth(), 1000);
    EXPECT_EQ(DesktopHeight(), 700);
    EXPECT_EQ(editor->rect.x1, opened.x1) << "its corner stays";
    EXPECT_EQ(editor->rect.y1, opened.y1);
    EXPECT_LE(editor->rect.y2, 699) << "it gives up the rows below the desktop";
    EXPECT_EQ(editor->visibleTracks, 8);
    EXPECT_EQ(controlBar->rect, kControlBarRect);
    // Growing back to 1920 x 1200 keeps this shrunken place; the editor does not return to opened.
    const Rect kept = editor->rect;
    ResizeWindow(1920, 1200);
    EXPECT_EQ(DesktopWidth(), 1920);
    EXPECT_EQ(editor->rect, kept) << "a larger desktop leaves it where it is";
    // Maximized, it follows the desktop.
    CtrlKey(kF10);
    Turn();
    EXPECT_EQ(editor->rect.y1, 75);
    // Maximized, the editor runs from 75 to near the bottom of 1200 lines. Whole rows may leave a
    // few lines unused, hence only a lower bound.
    EXPECT_GT(editor->rect.y2, 1150);
    // While maximized it follows a smaller desktop: its bottom must land between 781 and 799, the
    // last row of 800.
    ResizeWindow(1200, 800);
    EXPECT_EQ(editor->rect.y1, 75);
    EXPECT_GT(editor->rect.y2, 780);
    EXPECT_LE(editor->rect.y2, 799);
    // Ctrl+F5 gives back kept, the place before maximizing, not opened.
    CtrlKey(kF5);
    Turn();
    EXPECT_EQ(editor->rect, kept) << "its place back";
}

TEST_F(TrackerScreen, ADialogOpenWhileTheWindowIsResizedSeesTheNewDesktop) {
    StartOn(1920, 1200);
    std::vector<int> widths;
    // The queued steps run while the message box below waits. The first resizes the host window
    // and pumps its events; the second reads the desktop width with the box still on top.
    Then([] {
        platform::ResizeHostWindow(1100, 800);
        platform::PumpHostEvents();
        return true;
    });
    Then([&widths] {
        widths.push_back(gui::ScreenMaxX + 1);
        auto* box = dynamic_cast<gui::DialogBox*>(mainManager->top);
        EXPECT_NE(box, nullptr);
        if (box) {
            EXPECT_LE(box->rect.x2, gui::ScreenMaxX) << "the box is on the desktop";
        }
        return true;
    });
    AnswerDialog("OK");
    gui::MessageBox("Resize", "The window changes size.", "OK");
    EXPECT_EQ(widths, std::vector<int>{1100});
}

TEST_F(TrackerScreen, ThePatternEditorHasItsCloseBox) {
    StartOn(640, 480);
    PatternEditor* editor = OpenPatternEditor();
    ASSERT_NE(editor, nullptr);
    gui::CloseButton* close = nullptr;
    for (gui::EventZone* zone = editor->head; zone; zone = zone->next)
        if (auto* button = dynamic_cast<gui::CloseButton*>(zone)) close = button;
    ASSERT_NE(close, nullptr);
    // Zone rects are in client coordinates; adding ClientOrigin turns the point into a screen
    // point 5 pixels in from the box's corner.
    Click(editor->ClientOrigin() + close->rect.TopLeft() + gui::Point{5, 5});
    EXPECT_EQ(patternEditor, nullptr);
}

TEST_F(TrackerScreen, TheSampleEditorIsMaximizedByItsBox) {
    StartOn(1280, 1024);
    // The sample editor opens on instrument 1's sample 0, so the test first adds the instrument,
    // makes it current, opens its editor and adds a sample there.
    ASSERT_TRUE(AddInstrument(*currentSong));
    currentInstrument = 1;
    windowEntries[LayoutInstrumentEditor]->Execute();
    auto* instruments = dynamic_cast<InstrumentEditor*>(windowEntries[LayoutInstrumentEditor]->window);
    ASSERT_NE(instruments, nullptr);
    instruments->AddSample();
    SampleEditor* editor = OpenSampleEditor(1, 0);
    ASSERT_NE(editor, nullptr);
    const Rect place = editor->rect;
    gui::MaximizeButton* box = nullptr;
    for (gui::EventZone* zone = editor->head; zone; zone = zone->next)
        if (auto* button = dynamic_cast<gui::MaximizeButton*>(zone)) box = button;
    ASSERT_NE(box, nullptr);
    Click(editor->ClientOrigin() + box->rect.TopLeft() + gui::Point{5, 5});
    // On 1280 x 1024 the desktop has the screen's size, and maximizing fills it from the control
    // bar's bottom at 75 to column 1279 and row 1023.
    EXPECT_EQ(editor->rect, (Rect{0, 75, 1279, 1023})) << "the desktop below the control bar";
    EXPECT_EQ(editor->displayWidth, editor->ClientWidth()) << "the waveform takes the width";
    CtrlKey(kF5);
    Turn();
    EXPECT_EQ(editor->rect, place);
}

// The window's size and a maximized editor's place are kept at exit; the
// next start on a smaller screen opens what fits and keeps the editor on
// it.
TEST_F(TrackerScreen, TheWindowAndThePlacesOutliveARestartOnAnotherScreen) {
    StartOn(1920, 1200);
    PatternEditor* editor = OpenPatternEditor();
    ASSERT_NE(editor, nullptr);
    // Maximized so that the place kept at exit follows the desktop; the window then shrinks to
    // 1500 x 900 before shutdown.
    CtrlKey(kF10);
    Turn();
    ASSERT_EQ(editor->rect.x1, 0);
    ResizeWindow(1500, 900);
    ShutdownTracker();
    // This is the same 1920 x 1200 screen, yet the desktop comes back at 1500 x 900, because the
    // size kept at exit wins over the screen's.
    StartOn(1920, 1200);
    EXPECT_EQ(DesktopWidth(), 1500) << "the window's size at exit";
    EXPECT_EQ(DesktopHeight(), 900);
    ASSERT_NE(patternEditor, nullptr) << "the layout brought it back";
    EXPECT_EQ(patternEditor->rect.y1, 75);
    EXPECT_GT(patternEditor->rect.y2, 850);
    ShutdownTracker();
    // On a small screen the kept window is too large: it fits the screen,
    // and the editor fits the desktop.
    StartOn(640, 480);
    EXPECT_EQ(DesktopWidth(), 640);
    EXPECT_EQ(DesktopHeight(), 480);
    ASSERT_NE(patternEditor, nullptr);
    EXPECT_EQ(patternEditor->rect.x1, 0);
    // Whole rows: it may end a little below its corner.
    EXPECT_GE(patternEditor->rect.y1, 75);
    EXPECT_LT(patternEditor->rect.y1, 75 + 14);
    EXPECT_LE(patternEditor->rect.x2, 639);
    EXPECT_EQ(patternEditor->rect.y2, 479);
}

}  // namespace
