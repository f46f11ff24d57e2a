#include <gtest/gtest.h>

#include "gui/button.h"
#include "gui/loop_rest.h"
#include "gui/real_window.h"
#include "window_fixture.h"

using namespace gui;

namespace {

class CountingButton : public TextButton {
public:
    CountingButton(Rect rect, int* actions) : TextButton(rect, "Go"), actions(actions) {}
    void Action() override { ++*actions; }
    int* actions;
};

class CountingRepeater : public RepetitiveButton {
public:
    using RepetitiveButton::RepetitiveButton;
    void OnClick(uint32_t) override { clickTicks.push_back(Ticks()); }
    void Released() override { ++released; }
    std::vector<uint32_t> clickTicks;
    int released = 0;
};

// A window whose button closes it from its own action; counts its
// destruction.
class SelfClosingWindow : public RealWindow {
public:
    SelfClosingWindow(Rect rect, int* destroyed) : RealWindow(rect, "Closing"), destroyed(destroyed) {}
    ~SelfClosingWindow() override { ++*destroyed; }
    int* destroyed;
};

class CloserButton : public TextButton {
public:
    explicit CloserButton(Rect rect) : TextButton(rect, "Close") {}
    void Action() override { windowManager->CloseTop(); }
    // Touches the button after the action, as a caller up the chain may.
    void Click(Point local, uint32_t buttonsAndEvents, Point origin) override {
        TextButton::Click(local, buttonsAndEvents, origin);
        face = 12;
    }
};

using Buttons = WindowScreen;

// Window at (100, 100); client origin (106, 124); button at client (10, 10)-(89, 28).
constexpr Rect kWindowRect{100, 100, 299, 219};
constexpr Point kButtonScreen{106 + 10 + 20, 124 + 10 + 5};

TEST_F(Buttons, ActsOnlyWhenLetGoOverItself) {
    struct Case {
        const char* name;
        std::vector<Point> movesWhileHeld;
        int expected;
    } cases[] = {
        {"released in place", {}, 1},
        {"released outside", {{400, 400}}, 0},
        {"out and back in", {{400, 400}, kButtonScreen}, 1},
    };
    for (const Case& c : cases) {
        int actions = 0;
        RealWindow* window = new RealWindow(kWindowRect, "Buttons");
        window->Add(new CountingButton({10, 10, 89, 28}, &actions));
        manager->Open(window);
        MoveTo(kButtonScreen.x, kButtonScreen.y);
        Press();
        for (Point p : c.movesWhileHeld) Then([p] { MoveTo(p.x, p.y); });
        Then([] { Release(); });
        Pump();
        EXPECT_EQ(actions, c.expected) << c.name;
        EXPECT_TRUE(script.empty()) << c.name;
        manager->CloseTop();
    }
}

TEST_F(Buttons, DisabledButtonIgnoresThePress) {
    int actions = 0;
    RealWindow* window = new RealWindow(kWindowRect, "Buttons");
    CountingButton* button = new CountingButton({10, 10, 89, 28}, &actions);
    button->state |= ButtonDisabled;
    window->Add(button);
    manager->Open(window);
    Click(kButtonScreen.x, kButtonScreen.y);
    Pump();
    EXPECT_EQ(actions, 0);
}

TEST_F(Buttons, RepeatsAfterSixTicksThenEveryTickWhileHeldInside) {
    RealWindow* window = new RealWindow(kWindowRect, "Repeat");
    CountingRepeater* button = new CountingRepeater({10, 10, 25, 25});
    window->Add(button);
    manager->Open(window);
    MoveTo(106 + 15, 124 + 15);
    Press();
    // Ten single ticks held inside, then three outside, then released.
    for (int i = 0; i < 10; ++i) Then([] { AdvanceTicks(1); });
    Then([] { MoveTo(500, 400); });
    for (int i = 0; i < 3; ++i) Then([] { AdvanceTicks(1); });
    Then([] { Release(); });
    Pump();
    // At the press (tick 0), then ticks 6, 7, 8, 9, 10; nothing outside.
    EXPECT_EQ(button->clickTicks, (std::vector<uint32_t>{0, 6, 7, 8, 9, 10}));
    EXPECT_EQ(button->released, 1);
}

// Repeats come on time with the mouse held still: while the button is held
// inside, the modal loop rests one display frame at most; outside, until
// input comes.
TEST_F(Buttons, HeldRepeatButtonWakesItsLoopEachDisplayFrame) {
    RealWindow* window = new RealWindow(kWindowRect, "Repeat");
    window->Add(new CountingRepeater({10, 10, 25, 25}));
    manager->Open(window);
    MoveTo(106 + 15, 124 + 15);
    Press();
    std::vector<int> rests;
    Then([&] { rests.push_back(RestMilliseconds()); });
    Then([] { MoveTo(500, 400); });
    Then([&] { rests.push_back(RestMilliseconds()); });
    Then([] { Release(); });
    Pump();
    EXPECT_EQ(rests, (std::vector<int>{kDisplayFrameMilliseconds, -1}));
    EXPECT_EQ(RestMilliseconds(), -1) << "the request ends with the loop";
}

TEST_F(Buttons, ButtonThatClosesItsWindowFinishesItsClick) {
    int destroyed = 0;
    SelfClosingWindow* window = new SelfClosingWindow(kWindowRect, &destroyed);
    window->Add(new CloserButton({10, 10, 89, 28}));
    manager->Open(window);
    Click(kButtonScreen.x, kButtonScreen.y);
    Pump();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(manager->top, nullptr);
}

TEST_F(Buttons, CloseButtonClosesTheWindow) {
    int destroyed = 0;
    manager->Open(new SelfClosingWindow(kWindowRect, &destroyed));
    // The close button sits in the title row at client (0, -18)-(17, -1).
    Click(106 + 8, 124 - 10);
    Pump();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
