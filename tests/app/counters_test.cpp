// The numbers a user turns: the control bar's counters (tracks, octave,
// instrument), the pattern editor's "Step" and the key map's list answer
// the mouse wheel over them, and a click on a number lets the user type
// one.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/control_bar.h"
#include "app/main_manager.h"
#include "app/tracker.h"
#include "edit/edit_history.h"
#include "edit/instrument_list_edits.h"
#include "edit/object_key.h"
#include "edit/song_door.h"
#include "editors/pattern_editor.h"
#include "gui/dialog_box.h"
#include "gui/keyboard.h"
#include "gui/window_manager.h"
#include "platform/mouse_driver.h"
#include "settings/configuration_dialog.h"
#include "settings/key_map_config.h"
#include "song/song.h"
#include "tracker_fixture.h"

namespace {

// kDigitScan is indexed by the digit meant: pressing entries 1 and 2 below types 12.
constexpr uint16_t kF2 = 0x3C, kEnter = 0x1C;
constexpr uint16_t kDigitScan[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

// Notches of the wheel over a point; negative turns away from the user
// (up), which raises a number.
void TurnWheel(gui::Point at, int notches) {
    // The pointer is moved first, so the wheel acts on whatever window and zone lie under at.
    platform::MouseHostMove(at.x, at.y);
    platform::MouseHostWheel(notches);
}

// A zone's rect is relative to the client area, so its midpoint is added to clientOrigin to get a
// screen point. window is not read.
gui::Point CentreOf(const gui::Window& window, const gui::EventZone& zone, gui::Point clientOrigin) {
    return clientOrigin + gui::Point{static_cast<int16_t>((zone.rect.x1 + zone.rect.x2) / 2),
                                     static_cast<int16_t>((zone.rect.y1 + zone.rect.y2) / 2)};
}

// Starts the tracker and requires a control bar, since the tests below work through its counters.
class Counters : public TrackerTest {
protected:
    void SetUp() override {
        TrackerTest::SetUp();
        ASSERT_EQ(Start(), kTrackerRunning);
        ASSERT_NE(controlBar, nullptr);
    }
    static gui::Point OnBar(const gui::EventZone& zone) { return CentreOf(*controlBar, zone, controlBar->origin); }
    // Reads the count from the song rather than from the counter, so a test sees whether a change
    // reached the song.
    static int Tracks() { return door::SongForReading()->trackCount; }
};

TEST_F(Counters, TheWheelTurnsTheControlBarsCounters) {
    struct Case {
        const char* name;
        const gui::EventZone* counter;
        std::function<int()> value;
        int notches, change;
    };
    // The instrument starts at 5 so that the case turning it down by 3 lands on 2.
    currentInstrument = 5;
    // A negative notch count raises the value and a positive one lowers it, one step per notch.
    // The two track cases run in order, so the second starts from the first one's result.
    const Case cases[] = {
        {"tracks up", controlBar->tracks, &Tracks, -2, 2},
        {"tracks down", controlBar->tracks, &Tracks, 1, -1},
        {"octave", controlBar->octave, [] { return gui::editingOctave; }, -1, 1},
        {"instrument", controlBar->instrument, [] { return currentInstrument; }, 3, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = c.value();
        TurnWheel(OnBar(*c.counter), c.notches);
        // One main-loop turn handles the queued wheel event before the value is read again.
        Turn();
        EXPECT_EQ(c.value(), before + c.change);
    }
    EXPECT_EQ(controlBar->tracks->GetValue(), Tracks()) << "the counter shows the song's tracks";
}

TEST_F(Counters, AClickOnABarNumberTakesATypedOne) {
    Click(OnBar(*controlBar->tracks));
    // While a counter takes typed digits, the musical keyboard is off. Ending the edit turns it
    // back on.
    EXPECT_TRUE(controlBar->tracks->Editing());
    EXPECT_FALSE(gui::MusicalKeyboard()) << "the digits type, they play no notes";
    PressKey(kDigitScan[1]);
    PressKey(kDigitScan[2]);
    PressKey(kEnter);
    Turn();
    EXPECT_EQ(Tracks(), 12);
    EXPECT_FALSE(controlBar->tracks->Editing());
    EXPECT_TRUE(gui::MusicalKeyboard());

    Click(OnBar(*controlBar->instrument));
    PressKey(kDigitScan[7]);
    Turn();
    // Another window clicked takes the number as typed.
    PressKey(kF2);
    // F2 opens the pattern editor. Clicking its client area then commits the typed 7 without
    // Enter.
    Turn();
    ASSERT_NE(patternEditor, nullptr);
    Click(patternEditor->ClientOrigin() + gui::Point{100, 120});
    EXPECT_EQ(currentInstrument, 7);
    EXPECT_FALSE(controlBar->instrument->Editing());
    EXPECT_TRUE(gui::MusicalKeyboard());
}

// The instrument's name in the control bar is typed in place, each key
// going to the song; a right press lists the instruments instead.
TEST_F(Counters, TheBarsInstrumentNameIsTypedInPlace) {
    constexpr uint16_t kL = 0x26, kE = 0x12, kA = 0x1E, kD = 0x20, kBackspace = 0x0E;
    // A new song starts on instrument 1, which is instruments[0]. songModified is cleared so the
    // check below shows that the typing set it.
    ASSERT_EQ(currentInstrument, 1);
    songModified = 0;
    Click(OnBar(*controlBar->instrumentName));
    ASSERT_TRUE(controlBar->instrumentName->Editing());
    EXPECT_FALSE(gui::MusicalKeyboard()) << "the letters type, they play no notes";
    // Five letters and a Backspace leave "lead".
    for (uint16_t key : {kL, kE, kA, kD, kD, kBackspace}) PressKey(key);
    Turn();
    EXPECT_STREQ(door::SongForReading()->instruments[0].name, "lead") << "written as it is typed";
    EXPECT_EQ(songModified, 1);
    PressKey(kEnter);
    Turn();
    EXPECT_FALSE(controlBar->instrumentName->Editing());
    EXPECT_TRUE(gui::MusicalKeyboard());

    bool listed = false;
    Then([&listed] {
        // Runs when the next window opens. It records whether something other than the bar or a
        // dialog box came on top, then returns false to close it unchosen.
        listed = gui::windowManager->top != nullptr && gui::windowManager->top != controlBar &&
                 dynamic_cast<gui::DialogBox*>(gui::windowManager->top) == nullptr;
        return false;  // the menu closes without a choice
    });
    MoveMouse(OnBar(*controlBar->instrumentName));
    // Press and release are handled in separate turns.
    MouseButton(1, true);
    Turn();
    MouseButton(1, false);
    Turn();
    EXPECT_TRUE(listed) << "the list of instruments opened";
    EXPECT_FALSE(controlBar->instrumentName->Editing());

    // The keys of one name are one step, taken back in the instrument
    // list, whose field edits the same name.
    EXPECT_TRUE(editHistory.Undo({kInstrumentListScope, InstrumentListKey()}));
    EXPECT_STREQ(door::SongForReading()->instruments[0].name, "");
}

TEST_F(Counters, TheWheelTurnsThePatternEditorsStep) {
    PressKey(kF2);
    Turn();
    ASSERT_NE(patternEditor, nullptr);
    gui::EventZone* stepField = nullptr;
    // The step field is found by the counter whose value points at patternEditor->step, not by its
    // position in the zone list.
    for (gui::EventZone* zone = patternEditor->head; zone; zone = zone->next)
        if (auto* counter = dynamic_cast<gui::TextFieldCounter*>(zone); counter && counter->value == &patternEditor->step)
            stepField = zone;
    ASSERT_NE(stepField, nullptr);
    const int step = patternEditor->step;
    // halfRows is kept to show that the wheel over the step field changes only the step and does
    // not scroll the pattern.
    const int row = patternEditor->halfRows;
    TurnWheel(CentreOf(*patternEditor, *stepField, patternEditor->ClientOrigin()), -2);
    Turn();
    EXPECT_EQ(patternEditor->step, step + 2);
    EXPECT_EQ(patternEditor->halfRows, row);
}

TEST_F(Counters, TheWheelScrollsTheKeyMapList) {
    int firstVisible = -1;
    Then([&firstVisible] {
        auto* dialog = dynamic_cast<EnvSetup*>(mainManager->top);
        if (!dialog) return false;
        // Shows the key map page, then turns the wheel two notches down 20 pixels inside the list.
        // The list's rect is relative to the page, which sits kPageInset inside the pages
        // container.
        dialog->pages->ShowPage(dialog->keyMapTab, dialog->ClientOrigin());
        KeyMapList* list = dialog->keyMapList;
        const gui::Point page = dialog->ClientOrigin() + dialog->pages->rect.TopLeft() +
                                gui::Point{gui::Container::kPageInset, gui::Container::kPageInset};
        TurnWheel(page + gui::Point{static_cast<int16_t>(list->rect.x1 + 20), static_cast<int16_t>(list->rect.y1 + 20)},
                  2);
        return true;
    });
    Then([&firstVisible] {
        auto* dialog = dynamic_cast<EnvSetup*>(mainManager->top);
        // Reads the list's first visible row after the wheel was handled.
        if (dialog) firstVisible = dialog->keyMapList->firstVisible;
        return false;  // closes the dialog
    });
    // Runs the dialog, which carries out the two queued steps in turn and returns once the second
    // closes it.
    ConfigurationDialog();
    EXPECT_GT(firstVisible, 0) << "the list moved down";
}

}  // namespace
