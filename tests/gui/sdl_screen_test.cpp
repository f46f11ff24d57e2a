// Opens the real screen: SDL's dummy video driver when there is no display,
// the X server otherwise (tools/screenshot_check.sh runs it under Xvfb).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/draw.h"
#include "gui/graphics.h"
#include "gui/mouse.h"
#include "gui/palette.h"
#include "gui/pointer.h"
#include "platform/mouse_driver.h"
#include "platform/sdl_video.h"

using namespace gui;

namespace {

// Parameterised on linearFrameBufferDisabled: false opens the linear frame buffer and true the
// banked one, as the context's name then shows. TearDown clears the flag so that later tests get
// the linear one again.
class SdlScreen : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
        linearFrameBufferDisabled = GetParam();
    }
    void TearDown() override {
        HidePointer();
        CloseGraphics();
        linearFrameBufferDisabled = false;
    }
};

// What the window shows, pixel for pixel, is the frame buffer through the
// palette at the window's whole-factor scale, pointer included.
TEST_P(SdlScreen, WindowShowsTheFrameBufferAndPointer) {
    // Mode640x480 gives a 640x480 screen, so ScreenMaxX and ScreenMaxY are the last indices, 639
    // and 479.
    ASSERT_EQ(InitGraphics(Mode640x480), 0) << GraphicsErrorMessage(GraphicsError());
    EXPECT_STREQ(ScreenDC->GetName(), GetParam() ? "Banked" : "Linear");
    EXPECT_EQ(ScreenMaxX, 639);
    EXPECT_EQ(ScreenMaxY, 479);
    SetColourScheme(kDefaultColourScheme);
    DrawContext dc;
    dc.fill = 12;
    FillRect(dc, {0, 0, 639, 479});
    dc.fill = 20;
    DrawBox3D(dc, {100, 80, 539, 399}, false);
    dc.pen = 4;
    DrawText(dc, 120, 100, Font8x16, "Vexo Tracker screen check");
    dc.pen = 1;
    DrawLine(dc, 0, 479, 639, 0);
    ASSERT_TRUE(InitMouse());
    InstallMouseHandler(EventMoved);
    SetPointerShape(GetPointerShape(PointerArrow));
    platform::MouseHostMove(320, 240);
    ShowPointer();
    // The pointer is drawn when the queue is polled and not from the move callback, so this poll
    // puts it at (320, 240); the queue and the handler are then cleared.
    MouseEventAvailable();
    ResetMouseQueue();
    RemoveMouseHandler();

    platform::FrameBufferView frame = platform::CurrentFrameBuffer();
    ASSERT_NE(frame.pixels, nullptr);
    // The 0xC0 mask drops the scene's colour, leaving only the two pointer bits.
    EXPECT_EQ(frame.pixels[240 * 640 + 320] & 0xC0, 64);  // the pointer's tip, ORed in
    uint8_t palette[768];
    platform::CurrentPaletteRgb(palette);
    std::vector<uint32_t> window;
    int width = 0, height = 0;
    ASSERT_TRUE(platform::CaptureWindow(window, width, height));
    // The window must be a whole multiple of 640x480, with the same factor on both axes.
    int scale = width / 640;
    ASSERT_GE(scale, 1);
    ASSERT_EQ(height / 480, scale);
    // Spare space is split evenly so the frame is centred: a 1400-wide window at scale 2 leaves 60
    // on each side.
    int offsetX = (width - 640 * scale) / 2, offsetY = (height - 480 * scale) / 2;
    int mismatches = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint8_t* rgb = palette + frame.pixels[y * frame.bytesPerLine + x] * 3;
            uint32_t expected = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
            // Each frame pixel is checked at the top-left window pixel of its scale-by-scale
            // block, with the alpha byte forced on both sides so that only colour is compared.
            uint32_t shown = window[(offsetY + y * scale) * width + offsetX + x * scale] | 0xFF000000u;
            // Only the first five mismatches are reported, but all of them are counted.
            if (shown != expected && mismatches++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(mismatches, 0);

    // For tools/screenshot_check.sh: the expected picture, where the window
    // is, and a screenshot of the whole X screen taken while it shows.
    if (const char* directory = std::getenv("VEXO_SCREENSHOT_DIR"); directory && !GetParam()) {
        // Runs only for the linear case, so one set of files is written per run.
        std::string base(directory);
        FILE* expected = std::fopen((base + "/expected.ppm").c_str(), "wb");
        ASSERT_NE(expected, nullptr);
        // Binary PPM header with width, height and a channel maximum of 255, followed by three
        // bytes per pixel.
        std::fprintf(expected, "P6\n640 480\n255\n");
        for (int i = 0; i < 640 * 480; ++i) std::fwrite(palette + frame.pixels[i] * 3, 1, 3, expected);
        std::fclose(expected);
        int wx = 0, wy = 0, ww = 0, wh = 0;
        ASSERT_TRUE(platform::WindowPlacement(wx, wy, ww, wh));
        FILE* placement = std::fopen((base + "/window.txt").c_str(), "w");
        std::fprintf(placement, "%d %d %d %d\n", wx, wy, ww, wh);
        std::fclose(placement);
        // Presents once more so that the window shows the frame when the X screenshot is taken.
        platform::PresentScreen();
        std::string command = "xwd -root -silent -out " + base + "/screen.xwd";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(LinearAndBanked, SdlScreen, ::testing::Values(false, true));

TEST(Graphics, UnknownModeIsNotCompatible) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    // InitGraphics does not know mode 0x180: it returns -1, records GraphicsNotCompatible and
    // leaves ScreenDC null.
    EXPECT_EQ(InitGraphics(0x180), -1);
    EXPECT_EQ(GraphicsError(), GraphicsNotCompatible);
    EXPECT_STREQ(GraphicsErrorMessage(GraphicsError()), "Device not compatible");
    EXPECT_EQ(ScreenDC, nullptr);
}

}  // namespace
