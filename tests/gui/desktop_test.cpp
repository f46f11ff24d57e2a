// The desktop that follows the host window: its size and scale for a
// window's size, the screen made anew whenever the window is resized (a
// fixed mode stays as it is, framed in the window), and the window's
// points at the desktop's scale.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/config_record.h"
#include "gui/desktop.h"
#include "gui/graphics.h"
#include "gui/pointer.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"

using namespace gui;

namespace {

TEST(DesktopSize, TheLargestScaleThatLeavesTheSmallestDesktopAndTheWholePixelsItHolds) {
    struct Case {
        int windowWidth, windowHeight, chosen;
        int scale, width, height;
    };
    const Case cases[] = {
        {1920, 1200, 0, 2, 960, 600},    // 3 across but only 2 down
        {1920, 1200, 1, 1, 1920, 1200},  // the configuration's scale
        {1280, 960, 0, 2, 640, 480},
        {1279, 960, 0, 1, 1279, 960},
        {3840, 2160, 0, 4, 960, 540},
        {1921, 1201, 2, 2, 960, 600},  // the odd pixel is left over
        {640, 480, 0, 1, 640, 480},
        {600, 400, 0, 1, 640, 480},  // never below the smallest desktop
        {1000, 700, 3, 3, 640, 480},
        {20000, 20000, 1, 1, kLargestDesktopWidth, kLargestDesktopHeight},
        {20000, 20000, 0, kHighestDesktopScale, 2500, 2500},
        {1920, 1200, 12, kHighestDesktopScale, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowWidth << "x" << c.windowHeight << " chosen " << c.chosen);
        const int scale = DesktopScaleFor(c.windowWidth, c.windowHeight, c.chosen);
        EXPECT_EQ(scale, c.scale);
        EXPECT_EQ(DesktopFor(c.windowWidth, c.windowHeight, scale), (DesktopSize{c.width, c.height}));
    }
}

// The real screen (SDL's dummy driver without a display) on a host screen
// of 1920 x 1200.
class FollowingDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
        config = DefaultConfigRecord();
        config.desktopFollowsWindow = 1;
        platform::SetHostScreenSizeForTest(1920, 1200);
        HidePointer();
    }
    void TearDown() override {
        CloseGraphics();
        platform::SetHostScreenSizeForTest(0, 0);
        config = DefaultConfigRecord();
    }
    // The user drags the window to this size; true when the desktop
    // changed with it.
    static bool ResizeTo(int width, int height) {
        platform::ResizeHostWindow(width, height);
        platform::PumpHostEvents();
        return FollowHostWindow();
    }
};

TEST_F(FollowingDesktop, OpensFillingTheScreenAndTakesEachNewSizeOfTheWindow) {
    ASSERT_EQ(OpenDesktop(), 0) << GraphicsErrorMessage(GraphicsError());
    EXPECT_EQ(ScreenMaxX + 1, 960);
    EXPECT_EQ(ScreenMaxY + 1, 600);
    EXPECT_EQ(platform::WindowScale(), 2);
    struct Case {
        int windowWidth, windowHeight;
        int width, height, scale;
    };
    const Case cases[] = {
        {1000, 700, 1000, 700, 1},
        {1300, 1000, 650, 500, 2},
        {1920, 1440, 640, 480, 3},
        {1919, 1199, 959, 599, 2},
        {600, 400, 640, 480, 1},  // the window may not get smaller than the desktop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowWidth << "x" << c.windowHeight);
        EXPECT_TRUE(ResizeTo(c.windowWidth, c.windowHeight));
        EXPECT_EQ(ScreenMaxX + 1, c.width);
        EXPECT_EQ(ScreenMaxY + 1, c.height);
        EXPECT_EQ(platform::WindowScale(), c.scale);
        const platform::FrameBufferView frame = platform::CurrentFrameBuffer();
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(ScreenDC->ExtentWidth(), c.width) << "drawing goes to the new frame";
    }
    EXPECT_FALSE(ResizeTo(640, 480)) << "a window of the same size changes nothing";
    EXPECT_EQ(config.windowWidth, 640) << "kept for the next start";
    EXPECT_EQ(config.windowHeight, 480);
}

TEST_F(FollowingDesktop, TheConfiguredScaleAndAKeptWindowSizeOpenIt) {
    config.desktopScale = 1;
    config.windowWidth = 1500;
    config.windowHeight = 900;
    ASSERT_EQ(OpenDesktop(), 0);
    EXPECT_EQ(ScreenMaxX + 1, 1500);
    EXPECT_EQ(ScreenMaxY + 1, 900);
    int width = 0, height = 0;
    ASSERT_TRUE(platform::WindowClientSize(width, height));
    EXPECT_EQ(width, 1500);
    EXPECT_EQ(height, 900);
    CloseGraphics();
    // A window kept from a larger screen fits this one.
    config.windowWidth = 2500;
    config.windowHeight = 1600;
    ASSERT_EQ(OpenDesktop(), 0);
    EXPECT_EQ(ScreenMaxX + 1, 1920);
    EXPECT_EQ(ScreenMaxY + 1, 1200);
}

TEST_F(FollowingDesktop, AFixedModeStaysFramedInAResizedWindow) {
    config.desktopFollowsWindow = 0;
    config.videoMode = Mode800x600;
    ASSERT_EQ(OpenDesktop(), 0);
    EXPECT_FALSE(ResizeTo(1500, 1100));
    EXPECT_EQ(ScreenMaxX + 1, 800);
    EXPECT_EQ(ScreenMaxY + 1, 600);
    // Chosen in the configuration, the following desktop takes the window.
    config.desktopFollowsWindow = 1;
    RequestDesktopChoice();
    EXPECT_TRUE(FollowHostWindow());
    EXPECT_EQ(ScreenMaxX + 1, 750);
    EXPECT_EQ(ScreenMaxY + 1, 550);
    config.desktopFollowsWindow = 0;
    config.videoMode = Mode640x400;
    RequestDesktopChoice();
    EXPECT_TRUE(FollowHostWindow());
    EXPECT_EQ(ScreenMaxX + 1, 640);
    EXPECT_EQ(ScreenMaxY + 1, 400);
}

// At the desktop's scale each desktop pixel covers scale x scale window
// pixels from the window's corner; the pixels left over sit at the right and
// the bottom.
TEST_F(FollowingDesktop, WindowPointsMapToTheDesktopPixelShownThere) {
    config.desktopScale = 2;
    config.windowWidth = 1301;
    config.windowHeight = 1001;
    ASSERT_EQ(OpenDesktop(), 0);
    ASSERT_EQ(ScreenMaxX + 1, 650);
    ASSERT_EQ(ScreenMaxY + 1, 500);
    struct Case {
        int x, y, desktopX, desktopY;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 3, 1, 1}, {1299, 999, 649, 499}, {1300, 1000, 650, 500}};
    for (const Case& c : cases) {
        int x = c.x, y = c.y;
        platform::WindowToFrame(x, y);
        EXPECT_EQ(x, c.desktopX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.desktopY) << c.x << "," << c.y;
    }
}

}  // namespace
