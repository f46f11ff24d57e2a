/*
 * These tests drive MainManager's global key handling and check its main menu. Each test first
 * resets the key map or registers the tracker windows, as start-up does, so that a newly built
 * manager sees the same bindings and window entries. The key tests set the global octave and
 * instrument, press one key and read the globals back. The menu tests list the items in order, as
 * text and enabled state, and check that the extender flags decide which items are shown.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/main_manager.h"
#include "app/window_registry.h"
#include "gui/key_map.h"
#include "gui/keyboard.h"
#include "platform/extender_version.h"
#include "song/song.h"

namespace {

// This is added to a key code to mark it as pressed with Shift.
constexpr uint16_t kShift = 512;

TEST(GlobalKeys, OctaveAndInstrumentStayInTheirRanges) {
    MainManager manager;
    ResetKeyMap();
    struct Case {
        const char* name;
        uint16_t code;
        int octave;
        int instrument;
        int expectedOctave;
        int expectedInstrument;
    };
    // "<" and ">" step the instrument by one, from 0 up to 999, with or without Shift. "-" and "+"
    // step by 10, only when the whole step stays in 0 to 255. Every key counts as handled, even
    // when nothing changes.
    const Case cases[] = {
        {"/ lowers the octave", '/', 4, 0, 3, 0},
        {"/ at 0 changes nothing", '/', 0, 0, 0, 0},
        {"* raises the octave", '*', 4, 0, 5, 0},
        {"* at 9 changes nothing", '*', 9, 0, 9, 0},
        {"< at 0 changes nothing", '<', 4, 0, 4, 0},
        {"< lowers the instrument", '<', 4, 12, 4, 11},
        {"< with Shift", '<' + kShift, 4, 12, 4, 11},
        {"> with Shift", '>' + kShift, 4, 12, 4, 13},
        // The single steps reach 999, past the byte range of the counters.
        {"> past 255", '>', 4, 255, 4, 256},
        {"> up to 999", '>', 4, 998, 4, 999},
        {"> at 999 changes nothing", '>', 4, 999, 4, 999},
        {"- below 10 changes nothing", '-', 4, 9, 4, 9},
        {"- at 10", '-', 4, 10, 4, 0},
        {"+ at 245", '+', 4, 245, 4, 255},
        {"+ at 246 changes nothing", '+', 4, 246, 4, 246},
    };
    for (const Case& c : cases) {
        gui::editingOctave = c.octave;
        currentInstrument = c.instrument;
        EXPECT_TRUE(manager.GlobalKey(c.code)) << c.name;
        EXPECT_EQ(gui::editingOctave, c.expectedOctave) << c.name;
        EXPECT_EQ(currentInstrument, c.expectedInstrument) << c.name;
    }
    // The globals are put back so that later tests start from octave 4 and instrument 0.
    gui::editingOctave = 4;
    currentInstrument = 0;
}

TEST(GlobalKeys, QuitKeySetsTheRequestAndUnknownKeysMatchNothing) {
    MainManager manager;
    ResetKeyMap();
    // Plain 'q' and code 0 are not handled; only 0x11, the Ctrl+Q control code, sets the quit
    // flag.
    EXPECT_FALSE(manager.GlobalKey('q'));
    EXPECT_FALSE(manager.GlobalKey(0));
    EXPECT_EQ(manager.quitFlag, 0);
    EXPECT_TRUE(manager.GlobalKey(0x11));  // Ctrl+Q
    EXPECT_EQ(manager.quitFlag, 1);
}

// A separator is recorded as "-", and enabled gets one flag for each item, in menu order.
std::vector<std::string> MenuTexts(const MainManager& manager, std::vector<bool>* enabled) {
    std::vector<std::string> texts;
    for (gui::MenuItem* item = manager.menu->first; item; item = item->next) {
        texts.push_back(item->flags & gui::MenuItemSeparator ? "-" : item->text);
        enabled->push_back(!(item->flags & gui::MenuItemDisabled));
    }
    return texts;
}

TEST(GlobalKeys, MainMenuHasItsEntriesInOrder) {
    RegisterTrackerWindows();  // as start-up does
    MainManager manager;
    std::vector<bool> enabled;
    const std::vector<std::string> texts = MenuTexts(manager, &enabled);
    const std::vector<std::string> expected = {
        "Load...",     "Save",     "Save as...",      "Render to WAV...", "-",      "Help",          "Pattern editor",
        "Instrument list", "Instrument editor", "Instrument library", "Order", "Module vars", "Channels", "Scopes",
        "Configuration...", "-", "About", "-", "Idle mode", "DOS shell", "Quit",
    };
    EXPECT_EQ(texts, expected);
    // Indices 5 to 13 are the nine window items from Help to Scopes.
    for (int window = 5; window <= 13; ++window) EXPECT_TRUE(enabled[window]) << texts[window];
    EXPECT_TRUE(enabled[1]) << "Save";
    EXPECT_TRUE(enabled[3]) << "Render to WAV...";
    EXPECT_TRUE(enabled[16]) << "About";
    EXPECT_EQ(enabled[18], HasTerminal()) << "idle mode waits for Enter on the terminal";
    EXPECT_EQ(enabled[19], HasTerminal()) << "the shell needs a terminal";
    EXPECT_TRUE(enabled[20]) << "Quit";
    // Every window entry can be reached by its number.
    for (int number : {2, 4, 5, 7, 8, 9, 10, 12, 13}) ASSERT_NE(windowEntries[number], nullptr) << number;
    EXPECT_EQ(windowEntries[8]->text, "Pattern editor");
    EXPECT_EQ(windowEntries[12]->defaultRect, (gui::Rect{0, 213, 631, 690}));
}

TEST(GlobalKeys, IdleModeIsOfferedOnlyWithVirtualMemory) {
    RegisterTrackerWindows();
    // With only the 32-bit extender flag set, the manager built in the block leaves Idle mode out,
    // so DOS shell moves to second from last.
    platform::SetExtenderFlags(platform::kExtender32Bit);
    std::vector<bool> enabled;
    std::vector<std::string> texts;
    {
        MainManager manager;
        texts = MenuTexts(manager, &enabled);
    }
    platform::ResetExtenderFlags();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Idle mode"), 0);
    EXPECT_EQ(texts.end()[-2], "DOS shell");
}

}  // namespace
