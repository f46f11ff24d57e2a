// When the window is presented: only when the picture changed (frame
// buffer through a screen context, palette, border, pointer, an exposed
// window), at most once per display refresh, and a present that sends only
// the changed rows still leaves the whole window right. Runs on SDL's dummy
// screen without a display; the clock is virtual.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "gui/draw.h"
#include "gui/graphics.h"
#include "gui/mouse.h"
#include "gui/palette.h"
#include "gui/pointer.h"
#include "platform/bios_ticks.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"

using namespace gui;

namespace {

constexpr int64_t kMillisecond = 1'000'000;
// Past one display refresh (1/60 s).
constexpr int64_t kNextRefresh = 17 * kMillisecond;

int64_t now = 0;
int64_t VirtualClock() { return now; }

int presents = 0;
std::vector<uint8_t> presented;

void RecordPresent(const platform::FrameBufferView& frame) {
    ++presents;
    presented.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.bytesPerLine) * frame.height);
}

// Linear frame buffer (false) or bank windows (true).
class ScreenPresents : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
        linearFrameBufferDisabled = GetParam();
        now = 1000 * kMillisecond;
        platform::SetMonotonicClock(&VirtualClock);
        platform::SetPresentHook(&RecordPresent);
        ASSERT_EQ(InitGraphics(Mode640x480), 0) << GraphicsErrorMessage(GraphicsError());
        SetColourScheme(kDefaultColourScheme);
        ScreenDC->SetBorderColour(0);
        dc.fill = 12;
        FillRect(dc, {0, 0, 639, 479});
        platform::PresentScreen();
        presents = 0;
    }
    void TearDown() override {
        HidePointer();
        SetPointerShape(nullptr);
        platform::SetPresentHook(nullptr);
        CloseGraphics();
        platform::SetWindowScale(0);
        platform::SetMonotonicClock(nullptr);
        linearFrameBufferDisabled = false;
    }
    // One display refresh later, what the main loop does at the end of a turn.
    bool PresentNextRefresh() {
        now += kNextRefresh;
        return platform::PresentScreenIfChanged();
    }
    // Window pixels that differ from the frame seen through the palette at
    // the window's whole-factor scale, centred.
    static int WindowMismatches() {
        std::vector<uint32_t> window;
        int width = 0, height = 0;
        if (!platform::CaptureWindow(window, width, height)) return -1;
        int scale = std::min(width / 640, height / 480);
        if (scale < 1) return -1;
        int left = (width - 640 * scale) / 2, top = (height - 480 * scale) / 2;
        platform::FrameBufferView frame = platform::CurrentFrameBuffer();
        uint8_t palette[768];
        platform::CurrentPaletteRgb(palette);
        int mismatches = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const uint8_t* rgb = palette + frame.pixels[y * frame.bytesPerLine + x] * 3;
                uint32_t expected = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
                uint32_t shown = window[(top + y * scale) * width + left + x * scale] | 0xFF000000u;
                if (shown != expected && mismatches++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
        return mismatches;
    }
    DrawContext dc;
};

TEST_P(ScreenPresents, PresentsOnlyWhenThePictureChanged) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool presents;
    };
    const uint8_t grey[3] = {100, 100, 100};
    const uint8_t red[3] = {252, 0, 0};
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    const Case cases[] = {
        {"nothing happened", [] {}, false},
        {"a pixel drawn", [] { ScreenDC->PutPixel({10, 300}, 3); }, true},
        {"the same colour drawn over it", [] { ScreenDC->PutPixel({10, 300}, 3); }, false},
        {"a text drawn", [&] { DrawText(dc, 20, 200, Font8x16, "Vexo"); }, true},
        {"a palette entry changed", [&] { ScreenDC->SetPalette(200, 200, red); }, true},
        {"the palette set to what it holds", [&] { ScreenDC->SetPalette(200, 200, red); }, false},
        {"another palette entry changed", [&] { ScreenDC->SetPalette(200, 200, grey); }, true},
        {"the border colour changed", [] { ScreenDC->SetBorderColour(5); }, true},
        {"the border colour set again", [] { ScreenDC->SetBorderColour(5); }, false},
        {"the pointer shown",
         [] {
             SetPointerShape(GetPointerShape(PointerArrow));
             ShowPointer();
             DrawPointer({100, 100});
         },
         true},
        {"the pointer drawn where it is", [] { DrawPointer({100, 100}); }, false},
        {"the pointer moved", [] { DrawPointer({300, 250}); }, true},
        {"the window exposed",
         [&] {
             SDL_PushEvent(&exposed);
             platform::PumpHostEvents();
         },
         true},
    };
    for (const Case& c : cases) {
        presents = 0;
        c.change();
        EXPECT_EQ(PresentNextRefresh(), c.presents) << c.name;
        EXPECT_EQ(presents, c.presents ? 1 : 0) << c.name;
        EXPECT_EQ(platform::MillisecondsUntilPresent(), -1) << c.name << ": nothing left to show";
        EXPECT_FALSE(PresentNextRefresh()) << c.name << ": shown once";
    }
}

TEST_P(ScreenPresents, AtMostOncePerDisplayRefresh) {
    ScreenDC->PutPixel({1, 1}, 4);
    EXPECT_EQ(platform::MillisecondsUntilPresent(), 17) << "the set-up has just presented";
    ASSERT_TRUE(PresentNextRefresh());
    ScreenDC->PutPixel({2, 2}, 4);
    now += 5 * kMillisecond;
    EXPECT_FALSE(platform::PresentScreenIfChanged()) << "5 ms after the last present";
    EXPECT_EQ(platform::MillisecondsUntilPresent(), 12) << "rounded up to the refresh";
    now += 11 * kMillisecond;
    EXPECT_FALSE(platform::PresentScreenIfChanged());
    EXPECT_EQ(platform::MillisecondsUntilPresent(), 1);
    now += 1 * kMillisecond;
    EXPECT_TRUE(platform::PresentScreenIfChanged()) << "a refresh after the last present";
    EXPECT_EQ(presents, 2);
    EXPECT_EQ(presented[2 * 640 + 2], 4);
}

// Only the changed rows go to the window; the rest of it must still show
// the frame, and the hook sees the frame as presented.
TEST_P(ScreenPresents, PartialPresentLeavesTheWholeWindowRight) {
    dc.fill = 20;
    DrawBox3D(dc, {100, 180, 539, 260}, false);
    dc.pen = 4;
    DrawText(dc, 120, 200, Font8x16, "only these rows change");
    ASSERT_TRUE(PresentNextRefresh());
    platform::FrameBufferView frame = platform::CurrentFrameBuffer();
    ASSERT_EQ(presented.size(), static_cast<size_t>(frame.bytesPerLine) * frame.height);
    EXPECT_TRUE(std::equal(presented.begin(), presented.end(), frame.pixels));

    EXPECT_EQ(WindowMismatches(), 0);
    EXPECT_EQ(presents, 1) << "nothing was left for the capture to present";
}

// A resized window has a new, empty surface: the next present, even of a
// single changed row, draws it whole.
TEST_P(ScreenPresents, ResizedWindowIsDrawnWhole) {
    platform::SetWindowScale(2);
    ScreenDC->PutPixel({320, 240}, 4);
    ASSERT_TRUE(PresentNextRefresh());
    EXPECT_EQ(WindowMismatches(), 0);
}

INSTANTIATE_TEST_SUITE_P(LinearAndBanked, ScreenPresents, ::testing::Values(false, true));

// At twice the size, each frame pixel covers 2x2 window pixels; points
// beside the frame map outside it (the mouse driver clamps them).
TEST(WindowPoints, MapToTheFramePixelShownThere) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform::SetWindowScale(2);
    ASSERT_EQ(InitGraphics(Mode640x480), 0) << GraphicsErrorMessage(GraphicsError());
    int wx = 0, wy = 0, width = 0, height = 0;
    ASSERT_TRUE(platform::WindowPlacement(wx, wy, width, height));
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 960);
    struct Case {
        int x, y, frameX, frameY;
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 1, 0, 0}, {2, 3, 1, 1}, {641, 480, 320, 240}, {1279, 959, 639, 479}, {-1, -2, -1, -1},
        {1280, 960, 640, 480},
    };
    for (const Case& c : cases) {
        int x = c.x, y = c.y;
        platform::WindowToFrame(x, y);
        EXPECT_EQ(x, c.frameX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.frameY) << c.x << "," << c.y;
    }
    CloseGraphics();
    platform::SetWindowScale(0);
}

}  // namespace
