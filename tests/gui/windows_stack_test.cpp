/*
 * Tests of the window manager's stack: what is repainted, and in what order, when the top window
 * closes; how a press raises a covered window; Alt+Tab; what the manager forgets about a closed
 * window; and how placement, dragging and resizing keep windows on the 640x480 screen. SolidWindow
 * logs each Paint by name into paintLog and records its activations and leaves, so the tests can
 * check order and counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gui/button.h"
#include "gui/dialog_box.h"
#include "gui/keyboard.h"
#include "gui/real_window.h"
#include "window_fixture.h"

using namespace gui;

namespace {

// Shared by all SolidWindows; tests clear it just before the step they check.
std::vector<std::string> paintLog;

// A window that fills what it is asked to paint with its own colour.
class SolidWindow : public Window {
public:
    SolidWindow(Rect rect, uint8_t colour, const char* name) : Window(rect), colour(colour), name(name) {}
    // Takes every mouse event.
    bool Mouse(Point, uint32_t, Point) override { return true; }
    // Fills only the asked area, so the pixel check can tell whether exactly the closed region was
    // repainted.
    void Paint(Point origin, Rect localRect) override {
        paintLog.push_back(name);
        DrawContext dc;
        dc.origin = origin;
        dc.fill = colour;
        FillRect(dc, localRect);
    }
    void Activate(bool active) override { activations.push_back(active); }
    void Leave() override { ++leaves; }
    uint8_t colour;
    const char* name;
    std::vector<bool> activations;
    int leaves = 0;
};

using WindowStack = WindowScreen;

TEST_F(WindowStack, ClosingTheTopRepaintsExactlyItsAreaInStackingOrder) {
    manager->Open(new SolidWindow({50, 50, 249, 199}, 40, "bottom"));
    manager->Open(new SolidWindow({150, 100, 349, 249}, 41, "middle"));
    Rect closed{200, 150, 399, 299};
    manager->Open(new SolidWindow(closed, 42, "top"));
    // Anything outside the closed area must stay untouched.
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Everything outside the closed area is marked 99, so any stray repaint shows up.
            if (!closed.Contains({static_cast<int16_t>(x), static_cast<int16_t>(y)})) screen->Pixels()[y * 640 + x] = 99;
        }
    }
    paintLog.clear();
    ASSERT_TRUE(manager->CloseTop());
    // Each lower window is painted once, "middle" before "bottom".
    EXPECT_EQ(paintLog, (std::vector<std::string>{"middle", "bottom"}));
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            Point p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
            uint8_t expected = 99;
            if (closed.Contains(p)) {
                if (Rect{150, 100, 349, 249}.Contains(p)) expected = 41;
                else if (Rect{50, 50, 249, 199}.Contains(p)) expected = 40;
                else expected = 32;
            }
            ASSERT_EQ(At(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(manager->WindowCount(), 2);
    // The drawing mask is off again once the close is done.
    EXPECT_EQ(screen->maskEnabled, 0);
}

class CountingButton : public Button {
public:
    CountingButton(Rect rect, int* presses) : Button(rect), presses(presses) {}
    void Action() override { ++*presses; }
    int* presses;
};

TEST_F(WindowStack, PressOnACoveredWindowRaisesItAndReachesItsWidget) {
    int presses = 0;
    RealWindow* lower = new RealWindow({50, 50, 349, 249}, "Lower");
    lower->Add(new CountingButton({10, 10, 109, 39}, &presses));  // screen (66, 84)-(165, 113)
    manager->Open(lower);
    SolidWindow* upper = new SolidWindow({140, 60, 400, 300}, 41, "upper");
    manager->Open(upper);
    paintLog.clear();
    // (80, 100) lies inside the lower window's button and left of the upper window, which starts
    // at x 140.
    Click(80, 100);
    Pump();
    EXPECT_EQ(manager->top, lower);
    EXPECT_EQ(presses, 1);
    // Raising the lower window draws it over the upper one, so the upper window gets no Paint.
    EXPECT_TRUE(paintLog.empty());  // the upper window is not repainted
    // The part that was hidden now shows the lower window's face.
    EXPECT_NE(At(200, 150), 41);
    EXPECT_EQ(At(380, 280), 41);
    // The upper window was activated when it opened and deactivated when the lower one was raised.
    EXPECT_EQ(upper->activations, (std::vector<bool>{true, false}));
}

TEST_F(WindowStack, AltTabSwitchesOnlyWhenThereIsAnotherWindow) {
    constexpr uint32_t kAltTab = ExtendedKey(165);
    SolidWindow* first = new SolidWindow({10, 10, 100, 100}, 40, "first");
    manager->Open(first);
    // With a single window the key is consumed, but the top stays the same and the window is not
    // activated again.
    EXPECT_TRUE(manager->Key(kAltTab));
    EXPECT_EQ(manager->top, first);
    EXPECT_EQ(first->activations, (std::vector<bool>{true}));
    SolidWindow* second = new SolidWindow({50, 50, 150, 150}, 41, "second");
    manager->Open(second);
    manager->Key(kAltTab);
    // With two windows, each Alt+Tab swaps the top: first, then back to second.
    EXPECT_EQ(manager->top, first);
    manager->Key(kAltTab);
    EXPECT_EQ(manager->top, second);
}

TEST_F(WindowStack, ClosingAWindowForgetsItAsHoveredAndAsMaskWindow) {
    SolidWindow* lower = new SolidWindow({10, 10, 200, 200}, 40, "lower");
    manager->Open(lower);
    manager->Open(new SolidWindow({100, 100, 300, 300}, 41, "upper"));
    // (250, 250) lies only in the upper window, which becomes hovered.
    manager->Mouse({250, 250}, EventMoved << 16);
    EXPECT_NE(manager->hovered, nullptr);
    EXPECT_FALSE(manager->BeginWindowDraw(lower));  // covered: the mask is cached for it
    manager->EndWindowDraw();
    manager->CloseTop();
    // Closing the upper window drops both the hovered pointer and the cached mask window.
    EXPECT_EQ(manager->hovered, nullptr);
    EXPECT_EQ(manager->maskWindow, nullptr);
    // The lower window is now uncovered, so drawing into it is direct.
    EXPECT_TRUE(manager->BeginWindowDraw(lower));
    manager->EndWindowDraw();
    // A move over the remaining window hovers it; the next move away leaves it.
    manager->Mouse({20, 20}, EventMoved << 16);
    EXPECT_EQ(manager->hovered, lower);
    manager->Mouse({500, 400}, EventMoved << 16);
    EXPECT_EQ(manager->hovered, nullptr);
    // Moving away from the window calls Leave exactly once.
    EXPECT_EQ(lower->leaves, 1);
}

TEST_F(WindowStack, WindowsLargerThanTheScreenArePlacedOnIt) {
    struct Case {
        int width, height;
        Point pointer;
        Rect expected;
    } cases[] = {
        {100, 50, {320, 240}, {264, 200, 375, 279}},
        {100, 50, {630, 470}, {528, 400, 639, 479}},   // pushed back from the bottom-right
        {100, 50, {0, 0}, {0, 0, 111, 79}},
        {900, 700, {320, 240}, {0, 0, 911, 729}},     // larger than the screen: corner on it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogRect(c.width, c.height, c.pointer, 639, 479), c.expected) << c.width;
    }
    // Painting a window far larger than the screen stays in the frame buffer.
    RealWindow* huge = new RealWindow({-50, -50, 1500, 1200}, "Huge", StyleCloseButton | StyleResizeHorizontal);
    manager->Open(huge);
    // The huge window is moved so its top-left corner is on the screen.
    manager->FitToScreen(640, 480);
    EXPECT_EQ(huge->rect.x1, 0);
    EXPECT_EQ(huge->rect.y1, 0);
    manager->Redraw({0, 0}, {0, 0, 639, 479});
    manager->CloseTop();
}

TEST_F(WindowStack, MovedWindowStopsAtTheScreenEdges) {
    // Runs once with opaque dragging and once with outline dragging.
    for (bool opaque : {true, false}) {
        manager->opaqueMove = opaque;
        RealWindow* window = new RealWindow({100, 100, 299, 199}, "Moving");
        manager->Open(window);
        // Grab the title at (200, 110) and pull far past the top-left corner.
        MoveTo(200, 110);
        Press();
        Then([] { MoveTo(150, 60); });
        Then([] { MoveTo(0, 0); });
        Then([] { Release(); });
        Pump();
        // The 200x100 window, pulled past the top-left, stops at the corner.
        EXPECT_EQ(window->rect, (Rect{0, 0, 199, 99})) << (opaque ? "opaque" : "outline");
        // Grabs the title again at its new place.
        MoveTo(100, 10);
        Press();
        Then([] { MoveTo(639, 479); });
        Then([] { Release(); });
        Pump();
        // Pulled to the far corner, the right and bottom edges stop at 639 and 479: 640 - 200 =
        // 440 and 480 - 100 = 380.
        EXPECT_EQ(window->rect, (Rect{440, 380, 639, 479})) << (opaque ? "opaque" : "outline");
        // The dragged flag is cleared after the release.
        EXPECT_EQ(window->flags & WindowDragged, 0u);
        EXPECT_TRUE(script.empty());
        manager->CloseTop();
    }
}

TEST_F(WindowStack, ResizedWindowKeepsItsMinimumAndTheScreen) {
    for (bool live : {true, false}) {
        manager->liveResize = live;
        RealWindow* window = new RealWindow({100, 100, 299, 249}, "Sizing", StyleResizeHorizontal | StyleResizeVertical);
        window->minWidth = 120;
        window->minHeight = 80;
        manager->Open(window);
        // Bottom-right corner: pull it far in, then far out.
        MoveTo(297, 247);
        Press();
        Then([] { MoveTo(150, 150); });
        Then([] { Release(); });
        Pump();
        // The pull to (150, 150) would leave 51x51, so the minimum 120x80 holds: 100 + 120 - 1 =
        // 219 and 100 + 80 - 1 = 179.
        EXPECT_EQ(window->rect, (Rect{100, 100, 219, 179})) << live;
        // The grip has moved with the corner, now at (219, 179) less 2.
        MoveTo(217, 177);
        Press();
        Then([] { MoveTo(700, 600); });
        Then([] { Release(); });
        Pump();
        // Pulled past the screen, the corner stops at (639, 479).
        EXPECT_EQ(window->rect, (Rect{100, 100, 639, 479})) << live;
        manager->CloseTop();
    }
}

}  // namespace
