// The main loop at rest: a present only when the picture changed, a key
// press on the screen with the next present, and how long the loop may
// sleep (until input while stopped, one display frame while the song
// plays). The clock is virtual: each turn ends a display refresh after the
// one before.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/control_bar.h"
#include "app/tracker.h"
#include "gui/keyboard.h"
#include "gui/loop_rest.h"
#include "platform/bios_ticks.h"
#include "platform/sdl_video.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "tracker_fixture.h"

namespace {

constexpr uint16_t kKeypadStar = 0x37;  // raises the octave
constexpr uint16_t kF5 = 0x3F;
constexpr uint16_t kF8 = 0x42;

int64_t now = 0;
int64_t VirtualClock() { return now; }

// Every present, and whether it showed the same picture as the one before.
struct Presents {
    std::vector<std::vector<uint8_t>> frames;
    int repeated = 0;
};
Presents presents;

void RecordPresent(const platform::FrameBufferView& frame) {
    std::vector<uint8_t> pixels(frame.pixels, frame.pixels + static_cast<size_t>(frame.bytesPerLine) * frame.height);
    if (!presents.frames.empty() && presents.frames.back() == pixels) ++presents.repeated;
    presents.frames.push_back(std::move(pixels));
}

class LoopRest : public TrackerTest {
protected:
    void SetUp() override {
        TrackerTest::SetUp();
        now = 0;
        presents = {};
        platform::SetPresentHook(&RecordPresent);
    }
    void TearDown() override {
        platform::SetPresentHook(nullptr);
        TrackerTest::TearDown();
    }
    // Starts the tracker on the virtual clock and shows the first picture.
    void StartResting() {
        ASSERT_EQ(Start(), kTrackerRunning);
        platform::SetMonotonicClock(&VirtualClock);
        TurnAndShow();
        presents = {};
    }
    // A main loop turn ending a display refresh after the last one.
    void TurnAndShow() {
        Turn();
        now += 17'000'000;
        gui::ShowScreenChanges();
    }
    static std::vector<uint8_t> Screen() {
        platform::FrameBufferView frame = platform::CurrentFrameBuffer();
        return {frame.pixels, frame.pixels + static_cast<size_t>(frame.bytesPerLine) * frame.height};
    }
};

TEST_F(LoopRest, PresentsOnlyChangesAndAKeyShowsOnTheNextPresent) {
    StartResting();
    for (int i = 0; i < 5; ++i) TurnAndShow();
    // The status panel's free-memory figure follows the host, so a present
    // may happen untouched; never one of the same picture.
    EXPECT_EQ(presents.repeated, 0);
    EXPECT_EQ(gui::RestMilliseconds(), -1) << "stopped and untouched: sleeps until input";

    std::vector<uint8_t> before = Screen();
    presents = {};
    PressKey(kKeypadStar);
    TurnAndShow();
    EXPECT_EQ(gui::editingOctave, 5);
    ASSERT_EQ(presents.frames.size(), 1u);
    EXPECT_EQ(presents.frames.back(), Screen()) << "the present shows the frame the key left";
    gui::Rect counter = controlBar->octave->rect;
    gui::Point at = controlBar->origin;
    int changed = 0;
    for (int y = at.y + counter.y1; y <= at.y + counter.y2; ++y)
        for (int x = at.x + counter.x1; x <= at.x + counter.x2; ++x)
            changed += presents.frames.back()[y * 640 + x] != before[y * 640 + x];
    EXPECT_GT(changed, 0) << "the octave counter shows the new octave";
    EXPECT_EQ(presents.repeated, 0);
}

TEST_F(LoopRest, SleepsUntilInputWhenStoppedAndOneFrameWhilePlaying) {
    StartResting();
    delete[] currentSong->orders;
    currentSong->orders = new OrderEntry[2];
    currentSong->orderCount = 2;
    PrepareSong(currentSong);
    EXPECT_EQ(gui::RestMilliseconds(), -1);

    PressKey(kF5);
    TurnAndShow();
    ASSERT_EQ(currentSong->playing, 1);
    EXPECT_EQ(gui::RestMilliseconds(), gui::kDisplayFrameMilliseconds);

    // A change drawn less than a refresh after the last present waits for
    // the refresh.
    now += 5'000'000;
    MoveMouse({300, 300});
    EXPECT_EQ(gui::RestMilliseconds(), 0) << "a queued mouse event is handled at once";
    Turn();
    gui::ShowScreenChanges();
    EXPECT_EQ(gui::RestMilliseconds(), 12) << "the pointer moved: up to the next refresh";
    now += 12'000'000;
    gui::ShowScreenChanges();
    EXPECT_EQ(gui::RestMilliseconds(), gui::kDisplayFrameMilliseconds);

    PressKey(kF8);
    TurnAndShow();
    ASSERT_EQ(currentSong->playing, 0);
    EXPECT_EQ(gui::RestMilliseconds(), -1);
}

}  // namespace
