// The instrument list and module variables windows driven by clicks and
// keys: selection, the buttons, the name field, and every edit marking the
// song modified.
#include <gtest/gtest.h>

#include "edit/edit_history.h"
#include "editors/instruments.h"
#include "editors/module_vars.h"
#include "editors/optimizer.h"
#include "player/play_state.h"
#include "lists_window_fixture.h"

namespace {

// Scan codes the tests type into name fields; they expect these to enter "a" and "b".
constexpr uint8_t kScanA = 0x1E;
constexpr uint8_t kScanB = 0x30;

// Every test here works on the demo song, loaded fresh as the current song.
class ListWindows : public ListWindowTest {
protected:
    void SetUp() override {
        ListWindowTest::SetUp();
        LoadDemo();
    }
    template <typename WindowClass>
    WindowClass* Open(gui::Rect rect) {
        auto* window = new WindowClass(rect);
        // The manager keeps the window; the tests never delete it, and the fixture's TearDown
        // deletes the manager.
        manager->Open(window);
        Refresh();
        // Clicks below are given in client coordinates, from this origin.
        client = window->ClientOrigin();
        return window;
    }
    void ClickClient(int x, int y) {
        // Pumping lets the window handle the click; refreshing redraws dirty windows as the main
        // loop would, so screen reads see the result.
        Click(client.x + x, client.y + y);
        Pump();
        Refresh();
    }
    void Type(uint8_t scan) {
        TypeScan(scan);
        Pump();
        Refresh();
    }
    gui::Point client;
};

TEST_F(ListWindows, LinesSelectTheCurrentInstrumentInTheirPens) {
    Instruments* window = Open<Instruments>({60, 16, 379, 479});
    ASSERT_EQ(currentSong->instrumentCount, 6);
    // Lines are 14 pixels high from kInstrumentListTop, so y = top + 32 hits the third line,
    // instrument 3.
    ClickClient(10, kInstrumentListTop + 14 * 2 + 4);
    EXPECT_EQ(currentInstrument, 3);
    // The name field lies over the third line and shows the name.
    EXPECT_FALSE(window->nameField->flags & gui::ZoneNotDrawn);
    EXPECT_EQ(window->nameField->rect.y1, kInstrumentListTop + 28);
    EXPECT_EQ(window->nameField->text, currentSong->instruments[2].name);
    // A line past the instruments still selects its number; the field hides.
    ClickClient(10, kInstrumentListTop + 14 * 10 + 4);
    EXPECT_EQ(currentInstrument, 11);
    EXPECT_TRUE(window->nameField->flags & gui::ZoneNotDrawn);
    // The number of an instrument with samples in pen 7, of an empty one in 10.
    ClickClient(10, 8);  // "Add": instrument 7, empty
    ASSERT_EQ(currentSong->instrumentCount, 7);
    // Scans a 30 by 14 box at the start of a list line for a pixel of the given palette index.
    auto hasPen = [&](int line, uint8_t pen) {
        for (int x = 0; x < 30; ++x)
            for (int y = 0; y < 14; ++y)
                if (At(client.x + x, client.y + kInstrumentListTop + 14 * line + y) == pen) return true;
        return false;
    };
    EXPECT_TRUE(hasPen(0, 7));
    EXPECT_FALSE(hasPen(0, 10));
    EXPECT_TRUE(hasPen(6, 10));
}

TEST_F(ListWindows, ButtonsAddSubClearAndMarkTheSong) {
    Open<Instruments>({60, 16, 379, 479});
    // (308 - 12) / 4 = 74: the button row is split in four, so x = 84 lands on "Sub" and 2 * 74 +
    // 14 = 162 on "Clear".
    const int third = (308 - 12) / 4;
    struct Step {
        const char* name;
        int x;
        int count;
    };
    // From the demo's six: Add to 7, Sub to 6, Sub to 5, Add to 6.
    const Step steps[] = {{"Add", 10, 7}, {"Sub", third + 10, 6}, {"Sub", third + 10, 5}, {"Add", 10, 6}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        songModified = 0;
        ClickClient(step.x, 8);
        EXPECT_EQ(currentSong->instrumentCount, step.count);
        EXPECT_EQ(songModified, 1);
    }
    // Clear acts on the current instrument: number 2 is instruments[1], emptied of samples and
    // name while the count stays the same.
    currentInstrument = 2;
    songModified = 0;
    ClickClient(2 * third + 14, 8);  // "Clear"
    EXPECT_EQ(currentSong->instruments[1].sampleCount, 0);
    EXPECT_EQ(currentSong->instruments[1].name[0], 0);
    EXPECT_EQ(songModified, 1);
}

// "Add" makes what it added the current instrument, scrolled into view,
// ready to be named and given a sample.
TEST_F(ListWindows, AddSelectsWhatItAddedAndShowsIt) {
    // A window only 134 high shows fewer than 8 lines, so adding instruments 7 and 8 must scroll.
    Instruments* window = Open<Instruments>({60, 16, 379, 150});
    const int lines = window->VisibleLines();
    ASSERT_LT(lines, 8);
    currentInstrument = 1;
    for (int added = 7; added <= 8; ++added) {
        ClickClient(10, 8);  // "Add"
        ASSERT_EQ(currentSong->instrumentCount, added);
        EXPECT_EQ(currentInstrument, added);
        // firstVisible counts from 0, so instrument n is shown when firstVisible + 1 ≤ n ≤
        // firstVisible + lines.
        EXPECT_LE(window->firstVisible + 1, added);
        EXPECT_GE(window->firstVisible + lines, added) << "the new line is shown";
        EXPECT_FALSE(window->nameField->flags & gui::ZoneNotDrawn) << "its name can be typed";
    }
}

TEST_F(ListWindows, NameFieldRenamesTheCurrentInstrument) {
    Instruments* window = Open<Instruments>({60, 16, 379, 479});
    currentInstrument = 1;
    Refresh();
    songModified = 0;
    const std::string before = currentSong->instruments[0].name;
    // 150 pixels into the field is past the text, which puts the cursor at the end, so typing
    // appends.
    ClickClient(window->nameField->rect.x1 + 150, window->nameField->rect.y1 + 4);  // the end of the name
    Type(kScanA);
    Type(kScanB);
    EXPECT_EQ(std::string(currentSong->instruments[0].name), before + "ab");
    EXPECT_EQ(songModified, 1);
}

TEST_F(ListWindows, ModuleVariablesMarkTheSongAndAreHeardAtOnce) {
    ModuleVars* window = Open<ModuleVars>({202, 110, 566, 268});
    const int right = window->ClientWidth() - 1;
    struct Case {
        const char* name;
        int x, y;  // client point clicked
        bool (*check)(const Song&);
    };
    // Buttons are placed from the client's right edge; speed goes 6 to 7 in the song and in
    // playState, tempo 125 to 124, and the two radio lines set and clear linear frequencies.
    const Case cases[] = {
        {"speed plus", right - 23 - 8, 55, [](const Song& s) { return s.initialSpeed == 7 && playState.speed == 7; }},
        {"tempo minus", right - 31 - 24, 77, [](const Song& s) { return s.initialTempo == 124; }},
        {"periodic", 16, 68, [](const Song& s) { return (s.flags & SongLinearFrequencies) == 0; }},
        {"linear", 16, 88, [](const Song& s) { return (s.flags & SongLinearFrequencies) != 0; }},
    };
    currentSong->initialSpeed = 6;
    currentSong->initialTempo = 125;
    // Bind is called after the speed and tempo are set, so the counters start from 6 and 125.
    window->Bind();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        songModified = 0;
        ClickClient(c.x, c.y);
        EXPECT_TRUE(c.check(*currentSong));
        EXPECT_EQ(songModified, 1);
    }
    // The recording device received the new tempo, so the change is heard at once.
    EXPECT_EQ(device->tempo, 124);
    songModified = 0;
    ClickClient(right - 4, 8);  // the end of the song name
    Type(kScanA);
    EXPECT_EQ(std::string(currentSong->name).back(), 'a');
    EXPECT_EQ(songModified, 1);
    songModified = 0;
    ClickClient(right - 4, 28);  // the composer
    Type(kScanB);
    EXPECT_EQ(std::string(currentSong->composer).back(), 'b');
    EXPECT_EQ(songModified, 1);
}

// Ctrl+Z and Ctrl+Y in the module variables window: clicks on one counter
// are one step, and what comes back is heard at once.
TEST_F(ListWindows, ModuleVariablesAreUndoneInTheirWindow) {
    ModuleVars* window = Open<ModuleVars>({202, 110, 566, 268});
    const int right = window->ClientWidth() - 1;
    currentSong->initialSpeed = 6;
    currentSong->initialTempo = 125;
    currentSong->SetFrequencyTable(currentSong->flags | SongLinearFrequencies);
    window->Bind();
    editHistory.Clear();
    // Three clicks on one counter must make one undo step, so the third Ctrl+Z below goes from 9
    // straight back to 6.
    for (int click = 0; click < 3; ++click) ClickClient(right - 23 - 8, 55);  // speed plus
    ClickClient(right - 31 - 24, 77);                                          // tempo minus
    ClickClient(16, 68);                                                       // periodic
    ASSERT_EQ(currentSong->initialSpeed, 9);
    ASSERT_EQ(currentSong->initialTempo, 124);
    ASSERT_EQ(currentSong->flags & SongLinearFrequencies, 0);

    // The ASCII control codes of Ctrl+Z and Ctrl+Y: Z and Y are the 26th and 25th letters.
    constexpr uint32_t kCtrlZ = 26, kCtrlY = 25;
    ASSERT_TRUE(window->Key(kCtrlZ));
    EXPECT_NE(currentSong->flags & SongLinearFrequencies, 0);
    ASSERT_TRUE(window->Key(kCtrlZ));
    EXPECT_EQ(currentSong->initialTempo, 125);
    EXPECT_EQ(device->tempo, 125) << "heard at once";
    ASSERT_TRUE(window->Key(kCtrlZ));
    EXPECT_EQ(currentSong->initialSpeed, 6);
    EXPECT_EQ(playState.speed, 6);
    EXPECT_EQ(window->speed, 6) << "the counter shows it";
    // Exactly three steps were recorded: the speed clicks, the tempo and the frequency table.
    EXPECT_FALSE(editHistory.CanUndo({kModuleVarsScope, SongVariablesKey()}));
    ASSERT_TRUE(window->Key(kCtrlY));
    EXPECT_EQ(currentSong->initialSpeed, 9);
    editHistory.Clear();
}

}  // namespace
