// The scopes window: the demo song on a fixed tick in the three styles
// (golden images), silent voices drawn once, the previous trace across
// windows 1280 and 1920 pixels wide, and the style menu.
#include <gtest/gtest.h>

#include <cstring>

#include "editors/list_settings.h"
#include "editors/oscilloscopes.h"
#include "lists_window_fixture.h"
#include "player/voice_snapshot.h"

namespace {

class ScopesWindow : public ListWindowTest {
protected:
    void TearDown() override {
        SetScopesStyle(kDefaultScopesStyle);
        ListWindowTest::TearDown();
    }
    Oscilloscopes* Open(gui::Rect rect = {20, 100, 619, 273}) {
        auto* window = new Oscilloscopes(rect);
        manager->Open(window);
        return window;
    }
};

TEST_F(ScopesWindow, DemoSongOnAFixedTickInEachStyle) {
    LoadDemo();
    InstallMonitorSlots();
    Oscilloscopes* window = Open();
    EXPECT_EQ(window->scopeCount, 6);
    PlayTicks(6 * 16 + 2);
    const char* names[] = {"scopes_demo_dots", "scopes_demo_lines", "scopes_demo_surfaces"};
    for (int style = 0; style < 3; ++style) {
        SCOPED_TRACE(style);
        window->ChooseStyle(style);
        // Two updates: the second erases the first trace and draws the
        // trace of later positions.
        for (int k = 0; k < 32; ++k) monitorDevice.offset[k] = 200 + 53 * k;
        Refresh();
        for (int k = 0; k < 32; ++k) monitorDevice.offset[k] = 300 + 97 * k;
        Refresh();
        ExpectListGolden(names[style]);
    }
}

TEST_F(ScopesWindow, SilentVoiceIsDrawnOnceThenSkipped) {
    LoadDemo();
    InstallMonitorSlots();
    Oscilloscopes* window = Open();
    Refresh();
    ASSERT_EQ(window->slots[0].wasActive, 0);
    const int x = window->origin.x + window->slots[0].x + 3, y = window->origin.y + kScopeCentre;
    EXPECT_EQ(At(x, y), 7);
    // Anything drawn over the flat line stays: the scope is skipped.
    screen->Pixels()[y * 640 + x] = 99;
    Refresh();
    EXPECT_EQ(At(x, y), 99);
}

TEST_F(ScopesWindow, TrackCountChangeLaysOutAgainAndNarrowingDropsScopes) {
    LoadDemo();
    Oscilloscopes* window = Open();
    EXPECT_EQ(window->scopeCount, 6);
    currentSong->SetTrackCount(8);
    Refresh();
    EXPECT_EQ(window->layoutTrackCount, 8);
    EXPECT_EQ(window->scopeCount, 8);
    EXPECT_EQ(window->slots[0].width, 70);  // 600 pixels wide
    gui::Rect narrow = window->rect;
    narrow.x2 = static_cast<int16_t>(narrow.x1 + 140 - 1);
    manager->SetWindowRect(window, manager->NormalizedRect(window, narrow));
    // 8 scopes would be 12 pixels wide, 7 would be 14: six of 18 remain.
    EXPECT_EQ(window->scopeCount, 6);
    EXPECT_EQ(window->slots[5].x + window->slots[5].width, 140 - 6);
}

TEST_F(ScopesWindow, StyleMenuTicksTheStyleAndClearsTheScopes) {
    LoadDemo();
    Oscilloscopes* window = Open();
    Refresh();
    for (int style : {ScopeLines, ScopeSurfaces, ScopeDots}) {
        SCOPED_TRACE(style);
        const int x = window->origin.x + window->slots[1].x + 5, y = window->origin.y + kScopeCentre;
        screen->Pixels()[y * 640 + x] = 99;
        window->ChooseStyle(style);
        EXPECT_EQ(ScopesStyle(), style);
        EXPECT_EQ(At(x, y), 0);  // cleared
        EXPECT_EQ(window->slots[1].wasActive, 1);
        gui::MenuItem* item = window->styleMenu.ItemAt(style);
        item->Prepare();
        EXPECT_TRUE(item->flags & gui::MenuItemTicked);
        gui::MenuItem* other = window->styleMenu.ItemAt((style + 1) % 3);
        other->Prepare();
        EXPECT_FALSE(other->flags & gui::MenuItemTicked);
        Refresh();
        EXPECT_EQ(At(x, y), 7);
    }
    SetScopesStyle(5);  // not a style: "Dots"
    EXPECT_EQ(ScopesStyle(), ScopeDots);
    EXPECT_EQ(kDefaultScopesStyle, ScopeLines);
}

// A scopes window as wide as a screen: every column's trace is drawn and
// erased by the next update, beyond column 640 and past the 1280 columns
// of the largest fixed mode too.
class WideScopes : public MemoryScreen {
protected:
    void CheckEveryColumnOfAWindow(int width) {
        SetUpScreen(width, 200);
        Song song;
        Song* saved = currentSong;
        currentSong = &song;
        song.SetTrackCount(2);
        Oscilloscopes window({0, 0, static_cast<int16_t>(width - 1), 199});
        window.PaintAll();
        ASSERT_EQ(window.scopeCount, 2);
        const int right = window.slots[1].x + window.slots[1].width;
        ASSERT_EQ(right, width - 6);

        std::vector<int8_t> wave(8000);
        for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int8_t>((i * 5) % 256 - 128);
        Sample sample;
        sample.data = wave.data();
        sample.length = static_cast<uint32_t>(wave.size());
        VoiceSnapshot loud[32];
        for (VoiceSnapshot& voice : loud) {
            voice.active = 1;
            voice.volume = 64;
            voice.frequency = 44100;
            voice.sample = &sample;
            voice.offset = 500;
        }
        VoiceSnapshot quiet[32];
        for (int style : {ScopeDots, ScopeLines, ScopeSurfaces}) {
            SCOPED_TRACE(style);
            SetScopesStyle(style);
            window.DrawScopes(loud);
            int drawn = 0;
            for (int x = right - 574; x < right; ++x)
                for (int y = 40; y < 168; ++y) drawn += At(x, y) == 7 && y != kScopeCentre;
            EXPECT_GT(drawn, 500) << "the right scope's last columns";
            window.DrawScopes(quiet);  // the voices stopped: one flat line
            for (int x = 0; x < width; ++x)
                for (int y = 40; y < 168; ++y) ASSERT_TRUE(At(x, y) != 7 || y == kScopeCentre) << x << ", " << y;
            for (int k = 0; k < 2; ++k) window.slots[k].wasActive = 1;
        }
        SetScopesStyle(kDefaultScopesStyle);
        sample.data = nullptr;
        currentSong = saved;
    }
};

TEST_F(WideScopes, PreviousTraceCoversEveryColumn) { CheckEveryColumnOfAWindow(1280); }

TEST_F(WideScopes, ScopesPastTheLargestFixedModeAreDrawn) { CheckEveryColumnOfAWindow(1920); }

}  // namespace
