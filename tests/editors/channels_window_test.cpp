// The channels window: height snapping, the rows on a fixed tick of the
// demo song (golden image), effect texts, and the panning menu.
#include <gtest/gtest.h>

#include "editors/channels.h"
#include "editors/panning_slider.h"
#include "lists_window_fixture.h"
#include "platform/interrupt_lock.h"
#include "player/effect_names.h"

namespace {

class ChannelsWindow : public ListWindowTest {
protected:
    // The default rectangle spans y 97 to 182 inclusive, which is 86 pixels, so it shows (86 - 30)
    // / 14 = 4 rows, as the next test expects.
    Channels* Open(gui::Rect rect = {29, 97, 604, 182}) {
        auto* window = new Channels(rect);
        manager->Open(window);
        return window;
    }
};

TEST(ChannelsHeight, SnapsToWholeRows) {
    struct Case {
        int wanted;
        int height;
        int rows;
    };
    // A height snaps down to 30 plus a whole number of 14-pixel rows: 95 gives 86 (four rows,
    // since 65 / 14 = 4), 43 gives 30 (no rows), and 600 stops at 478, which is 30 + 14 * 32.
    const Case cases[] = {{86, 86, 4}, {95, 86, 4}, {100, 100, 5}, {478, 478, 32}, {600, 478, 32}, {30, 30, 0}, {43, 30, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(SnappedChannelsHeight(c.wanted), c.height);
        EXPECT_EQ((SnappedChannelsHeight(c.wanted) - 30) / 14, c.rows);
    }
}

TEST_F(ChannelsWindow, ResizingGivesWholeRows) {
    LoadDemo();
    Channels* window = Open();
    EXPECT_EQ(window->rowsShown, 4);
    gui::Rect wanted = window->rect;
    // The rectangle's edges are inclusive, so y2 = y1 + 100 - 1 asks for exactly 100 pixels.
    wanted.y2 = static_cast<int16_t>(wanted.y1 + 100 - 1);
    manager->SetWindowRect(window, manager->NormalizedRect(window, wanted));
    EXPECT_EQ(window->Height(), 100);
    EXPECT_EQ(window->rowsShown, 5);
    wanted.y2 = static_cast<int16_t>(wanted.y1 + 95 - 1);
    manager->SetWindowRect(window, manager->NormalizedRect(window, wanted));
    EXPECT_EQ(window->Height(), 86);
    EXPECT_EQ(window->rowsShown, 4);
}

TEST_F(ChannelsWindow, RowsOnAFixedTickOfTheDemoSong) {
    LoadDemo();
    InstallMonitorSlots();
    // Gives the six tracks the panning values -48, -29, -10, 9, 28 and 47, and marks track 5 as
    // surround, so each row's slider differs in the golden image.
    for (int k = 0; k < 6; ++k) monitorDevice.panning[k] = -48 + 19 * k;
    monitorDevice.surround[5] = 1;
    // 30 + 14 * 6 pixels high, so exactly six rows are shown.
    Channels* window = Open({29, 97, 604, 97 + 30 + 14 * 6 - 1});
    // 6 * 16 + 2 = 98 ticks, the tick named in the golden image.
    PlayTicks(6 * 16 + 2);
    Refresh();
    Refresh();
    EXPECT_EQ(window->rows[5].slider->surround, 1);
    EXPECT_EQ(window->rows[0].panning, -48);
    ExpectListGolden("channels_demo_tick_98");
}

TEST_F(ChannelsWindow, EffectTextsFollowThePlayedRowAndVanishWhenStopped) {
    // A song built here: row 0 carries commands on track 1, the second
    // position's pattern has rows but no events.
    Song* song = new Song;
    song->patternCount = 2;
    song->patterns = new Pattern[2];
    song->patterns[0].events = AllocatePatternEvents(4, 64);
    // Index 1 of a 4-track pattern is track 1 of row 0; the first command pair is the right one
    // and the second the left one, as the names fetched below show.
    song->patterns[0].events[1] = NoteWith(EventNone, 0, 0x0A, 0x0F, 0x0C, 0x20);
    song->patterns[1].events = nullptr;
    song->orderCount = 2;
    song->orders = new OrderEntry[2];
    song->orders[1].pattern = 1;
    UseSong(song);
    Channels* window = Open();
    const EffectNameInfo right = EffectName(0x0A, 0x0F), left = EffectName(0x0C, 0x20);
    // Both names must be non-empty, or the later checks for cleared texts could not tell a cleared
    // row from a shown one.
    ASSERT_NE(std::string(right.text), "");
    ASSERT_NE(std::string(left.text), "");
    Refresh();
    EXPECT_EQ(window->rows[1].rightText, "") << "stopped";
    PlayTicks(1);
    Refresh();
    EXPECT_EQ(window->rows[1].rightText, right.text);
    EXPECT_EQ(window->rows[1].leftText, left.text);
    EXPECT_EQ(window->rows[1].rightColour, right.group);
    // Track 0 carries no commands, so its row stays blank.
    EXPECT_EQ(window->rows[0].rightText, "");
    // Position 1: a pattern with rows but no events.
    SetPosition(1);
    PlayTicks(1);
    Refresh();
    EXPECT_EQ(window->rows[1].rightText, "");
    EXPECT_EQ(window->rows[1].leftText, "");
    // Going back to position 0 brings the text back, so the blank rows at position 1 come from
    // that pattern and not from a stuck state.
    SetPosition(0);
    PlayTicks(1);
    Refresh();
    EXPECT_EQ(window->rows[1].rightText, right.text);
    // Stopping clears the texts even though the current row still carries commands.
    currentSong->Stop();
    Refresh();
    EXPECT_EQ(window->rows[1].rightText, "");
    EXPECT_EQ(window->rows[1].leftText, "");
}

TEST_F(ChannelsWindow, PanningMenuChoices) {
    LoadDemo();
    InstallMonitorSlots();
    Channels* window = Open();
    Refresh();
    struct Case {
        int choice;
        bool surround;
        int value;
    };
    // Surround is chosen a second time after Right, and Center is chosen after surround, so both
    // leaving surround and entering it again are checked.
    const Case cases[] = {{PanSurround, true, 0}, {PanLeft, false, -64}, {PanRight, false, 64},
                          {PanSurround, true, 0}, {PanCenter, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        window->ApplyPanningChoice(2, c.choice);
        Refresh();
        EXPECT_EQ(window->rows[2].slider->surround, c.surround ? 1 : 0);
        EXPECT_EQ(window->rows[2].slider->GetValue(), c.value);
    }
    // "Srn" in pen 4 on the thumb of colour 20 while in surround.
    window->ApplyPanningChoice(2, PanSurround);
    Refresh();
    const gui::Point client = window->ClientOrigin();
    int pen4 = 0;
    // Rows are 14 pixels high, so y 28 to 41 is row 2's band, and x 404 to 563 covers its slider;
    // more than 10 pixels in pen 4 means the surround text was drawn there.
    for (int x = 404; x <= 563; ++x)
        for (int y = 28; y < 42; ++y) pen4 += At(client.x + x, client.y + y) == 4;
    EXPECT_GT(pen4, 10);
    // A user's slider change goes to the player as the voice's panning.
    window->rows[3].slider->ValueLink::SetValue(-20);
    window->rows[3].slider->Changed();
    EXPECT_EQ(voices[3].panning, -40);
    EXPECT_EQ(device->LastPanning(3), -20);
}

// The menu asks the player, which changes the voice's panning holding the
// interrupt lock: the mixer never reads a voice half changed.
TEST_F(ChannelsWindow, PanningMenuChangesTheVoiceHoldingTheLock) {
    LoadDemo();
    InstallMonitorSlots();
    Channels* window = Open();
    Refresh();
    // The counters are static because the capture-less lambdas below cannot capture locals; they
    // are reset here on every run.
    static int calls, unlocked;
    calls = unlocked = 0;
    VXA.SetVoicePanning = [](int, int32_t) {
        ++calls;
        if (!platform::InterruptsDisabledHere()) ++unlocked;
    };
    VXA.SetVoiceSurround = [](int, int) {
        ++calls;
        if (!platform::InterruptsDisabledHere()) ++unlocked;
    };
    for (int choice : {PanSurround, PanLeft, PanCenter, PanRight}) {
        SCOPED_TRACE(choice);
        const int before = calls;
        window->ApplyPanningChoice(2, choice);
        // Each choice must reach at least one hook, and no call across all four choices may come
        // with interrupts enabled.
        EXPECT_GT(calls, before);
        EXPECT_EQ(unlocked, 0);
    }
}

TEST_F(ChannelsWindow, RightPressOnASliderOpensThePanningMenuForItsTrack) {
    LoadDemo();
    InstallMonitorSlots();
    Channels* window = Open();
    Refresh();
    const gui::Point client = window->ClientOrigin();
    // No script: the menu closes unchosen at once.
    MoveTo(client.x + 480, client.y + 14 * 3 + 5);
    platform::MouseHostButton(1, true);
    platform::MouseHostButton(1, false);
    Pump();
    EXPECT_EQ(window->menuTrack, 3);
    EXPECT_EQ(window->rows[3].slider->GetValue(), 0);  // no page step
}

}  // namespace
