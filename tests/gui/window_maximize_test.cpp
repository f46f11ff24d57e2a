// Windows on a desktop of changing size. The maximize box, a double click
// on the title, Ctrl+F10 and Alt+F10 grow a window that asks for it to the
// manager's maximized area, and give it its place back (Ctrl+F5 too); a
// window moved or sized by hand is no longer maximized. On a screen that
// got smaller windows keep their places where they fit; beyond it they keep
// their corner and give up size where they can be resized, else move in.
#include <gtest/gtest.h>

#include <string>

#include "gui/button.h"
#include "gui/graphics.h"
#include "gui/real_window.h"
#include "window_fixture.h"

using namespace gui;

namespace {

constexpr uint8_t kCtrl = 0x1D, kAlt = 0x38;
constexpr uint8_t kF5 = 0x3F, kF10 = 0x44;
constexpr uint8_t kBoth = StyleCloseButton | StyleResizeHorizontal | StyleResizeVertical;

// Snaps its size down to whole cells of 50 x 40 pixels, as the editors snap
// to rows and tracks.
class CellWindow : public RealWindow {
public:
    CellWindow(Rect rect, uint8_t style) : RealWindow(rect, "Cells", style) {
        minWidth = 100;
        minHeight = 80;
    }
    void AdjustSize(int& width, int& height) override {
        width -= width % 50;
        height -= height % 40;
    }
};

// The application's manager leaves its control bar out of the area.
class BarManager : public DesktopManager {
public:
    Rect MaximizedArea() override { return {0, 75, static_cast<int16_t>(ScreenMaxX), static_cast<int16_t>(ScreenMaxY)}; }
};

class WindowSizes : public WindowScreen {
protected:
    void SetUp() override {
        WindowScreen::SetUp();
        delete manager;
        manager = new BarManager;
        windowManager = manager;
    }
    void Chord(uint8_t modifier, uint8_t scan) {
        platform::RaiseKeyboardInterrupt(modifier);
        TypeScan(scan);
        platform::RaiseKeyboardInterrupt(modifier | 0x80);
        Pump();
    }
    static Point MaximizeBox(const Window& window) { return {static_cast<int16_t>(window.rect.x2 - 15), static_cast<int16_t>(window.rect.y1 + 14)}; }
    static Point Title(const Window& window) { return {static_cast<int16_t>((window.rect.x1 + window.rect.x2) / 2), static_cast<int16_t>(window.rect.y1 + 14)}; }
    void ClickAt(Point p) {
        Click(p.x, p.y);
        Pump();
    }
};

constexpr Rect kPlace = {100, 120, 399, 319};
constexpr Rect kBelowBar = {0, 75, 639, 479};

TEST_F(WindowSizes, KeysMaximizeAndGiveThePlaceBack) {
    struct Case {
        const char* name;
        uint8_t modifier, scan;
        bool maximized;
    };
    // In order, on one window.
    const Case cases[] = {
        {"Ctrl+F5 of a window in its place", kCtrl, kF5, false},
        {"Ctrl+F10", kCtrl, kF10, true},
        {"Ctrl+F10 again", kCtrl, kF10, false},
        {"Alt+F10", kAlt, kF10, true},
        {"Ctrl+F5", kCtrl, kF5, false},
        {"Alt+F10 once more", kAlt, kF10, true},
        {"Alt+F10 again", kAlt, kF10, false},
    };
    auto* window = new RealWindow(kPlace, "Big", kBoth | StyleMaximize);
    manager->Open(window);
    for (const Case& c : cases) {
        Chord(c.modifier, c.scan);
        EXPECT_EQ(WindowManager::IsMaximized(window), c.maximized) << c.name;
        EXPECT_EQ(window->rect, c.maximized ? kBelowBar : kPlace) << c.name;
    }
    // A window that does not ask for it stays as it is.
    auto* plain = new RealWindow({10, 100, 209, 199}, "Plain", kBoth);
    manager->Open(plain);
    for (const Case& c : cases) Chord(c.modifier, c.scan);
    EXPECT_EQ(plain->rect, (Rect{10, 100, 209, 199}));
    EXPECT_FALSE(WindowManager::IsMaximized(plain));
}

TEST_F(WindowSizes, TheBoxAndADoubleClickOnTheTitleMaximizeAndGiveThePlaceBack) {
    auto* window = new RealWindow(kPlace, "Big", kBoth | StyleMaximize);
    manager->Open(window);
    ClickAt(MaximizeBox(*window));
    EXPECT_EQ(window->rect, kBelowBar);
    ClickAt(MaximizeBox(*window));  // the box keeps to the title row's right end
    EXPECT_EQ(window->rect, kPlace);
    ClickAt(Title(*window));
    ClickAt(Title(*window));
    EXPECT_EQ(window->rect, kBelowBar) << "a double click";
    ClickAt(Title(*window));
    ClickAt(Title(*window));
    EXPECT_EQ(window->rect, kPlace);
    // Without the style a double click on the title only moves (nowhere).
    auto* plain = new RealWindow({10, 100, 209, 199}, "Plain", kBoth);
    manager->Open(plain);
    ClickAt(Title(*plain));
    ClickAt(Title(*plain));
    EXPECT_EQ(plain->rect, (Rect{10, 100, 209, 199}));
}

TEST_F(WindowSizes, AWindowMovedOrSizedByHandIsNoLongerMaximized) {
    auto* window = new RealWindow(kPlace, "Big", kBoth | StyleMaximize);
    manager->Open(window);
    Chord(kCtrl, kF10);
    ASSERT_TRUE(WindowManager::IsMaximized(window));
    // Up over the bar's row: the only way it can go.
    const Point title = Title(*window);
    MoveTo(title.x, title.y);
    Press();
    Then([] { MoveTo(320, 40); });
    Then([] { Release(); });
    Pump();
    EXPECT_FALSE(WindowManager::IsMaximized(window));
    EXPECT_EQ(window->rect.y1, 40 - 14) << "it went where it was dragged";
    Chord(kCtrl, kF5);
    EXPECT_EQ(window->rect.y1, 26) << "nothing to give back";
    // Sized by its right edge.
    Chord(kCtrl, kF10);
    ASSERT_TRUE(WindowManager::IsMaximized(window));
    MoveTo(637, 300);
    Press();
    Then([] { MoveTo(500, 300); });
    Then([] { Release(); });
    Pump();
    EXPECT_FALSE(WindowManager::IsMaximized(window));
    EXPECT_EQ(window->rect, (Rect{0, 75, 502, 479}));
}

TEST_F(WindowSizes, AWindowSnappingItsSizeFillsTheAreaFromItsCorner) {
    auto* window = new CellWindow(kPlace, kBoth | StyleMaximize);
    manager->Open(window);
    Chord(kCtrl, kF10);
    EXPECT_EQ(window->rect, (Rect{0, 75, 599, 474})) << "600 x 400: whole cells";
}

TEST_F(WindowSizes, KeptOnAScreenWindowsHoldTheirCornerAndGiveUpSize) {
    struct Case {
        const char* name;
        uint8_t style;
        Rect rect;
        Rect kept;  // on 500 x 400
    };
    const Case cases[] = {
        {"inside", kBoth, {10, 20, 209, 119}, {10, 20, 209, 119}},
        {"beyond the right edge", 0, {400, 20, 599, 119}, {300, 20, 499, 119}},
        {"beyond the bottom", 0, {10, 350, 209, 449}, {10, 300, 209, 399}},
        {"resizable, too large", kBoth, {100, 100, 799, 599}, {100, 100, 499, 399}},
        {"resizable across only", StyleResizeHorizontal, {100, 100, 799, 599}, {100, 0, 499, 499}},
        {"fixed, larger than the screen", 0, {50, 50, 749, 549}, {0, 0, 699, 499}},
        {"corner off the screen", kBoth, {900, 700, 1499, 1099}, {0, 0, 499, 399}},
        {"corner off, smaller than the screen", kBoth, {900, 700, 1099, 899}, {300, 200, 499, 399}},
        {"the minimum size moves it in", kBoth, {470, 380, 799, 599}, {430, 340, 499, 399}},
    };
    for (const Case& c : cases) {
        RealWindow window(c.rect, "Kept", c.style);
        window.minWidth = 70;
        window.minHeight = 60;
        EXPECT_EQ(manager->KeptOnScreen(&window, c.rect, 500, 400), c.kept) << c.name;
    }
}

TEST_F(WindowSizes, ASmallerScreenKeepsWindowsOnItAndTheMaximizedOneFillsIt) {
    auto* fits = new RealWindow({10, 80, 209, 179}, "Fits", kBoth);
    auto* wide = new CellWindow({200, 100, 599, 459}, kBoth);
    auto* big = new RealWindow(kPlace, "Big", kBoth | StyleMaximize);
    manager->Open(fits);
    manager->Open(wide);
    manager->Open(big);
    Chord(kCtrl, kF10);
    ScreenMaxX = 449;
    ScreenMaxY = 349;
    manager->FitToScreen(450, 350);
    EXPECT_EQ(fits->rect, (Rect{10, 80, 209, 179}));
    EXPECT_EQ(wide->rect, (Rect{200, 100, 449, 339})) << "whole cells from its corner";
    EXPECT_EQ(big->rect, (Rect{0, 75, 449, 349}));
    // Larger again: the maximized window follows, the others stay.
    ScreenMaxX = 639;
    ScreenMaxY = 479;
    manager->FitToScreen(640, 480);
    EXPECT_EQ(wide->rect, (Rect{200, 100, 449, 339}));
    EXPECT_EQ(big->rect, kBelowBar);
    Chord(kCtrl, kF5);
    EXPECT_EQ(big->rect, kPlace);
}

}  // namespace
