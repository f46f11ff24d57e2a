// A 640x480 memory screen with a window manager, a virtual BIOS clock and
// scripted input for modal loops: each idle turn of a loop runs the next
// scripted step; when the script is used up the loop is abandoned, so no
// test can hang.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "gui/dialog_box.h"
#include "gui/keyboard.h"
#include "gui/modal_loop.h"
#include "gui/mouse.h"
#include "gui/window_manager.h"
#include "platform/bios_keyboard.h"
#include "platform/bios_ticks.h"
#include "platform/mouse_driver.h"
#include "screen_fixture.h"

// Paints the desktop around the windows like the application's manager.
class DesktopManager : public gui::WindowManager {
public:
    // Fills the damaged rect with pen 32, the fixture's clear value. When the screen mask is
    // enabled and BoxClip reports no clip box, the windows are redrawn first and the fill follows;
    // otherwise the fill goes first and the windows paint over it.
    void Redraw(gui::Point origin, gui::Rect rect) override {
        gui::DrawContext dc;
        dc.origin = origin;
        dc.fill = 32;
        bool clipOff = true;
        gui::Rect clip;
        if (gui::BoxClip(clip)) clipOff = false;
        if (gui::ScreenDC->maskEnabled && clipOff) {
            WindowManager::Redraw(origin, rect);
            gui::FillRect(dc, rect);
        } else {
            gui::FillRect(dc, rect);
            WindowManager::Redraw(origin, rect);
        }
    }
};

class WindowScreen : public MemoryScreen {
protected:
    // Sets up the screen and its mask, the screen limits, a virtual clock at 0, the keyboard, the
    // mouse and a fresh manager, then installs ScriptStep as the modal idle hook. The previous
    // limits and hook are saved so TearDown can restore them.
    void SetUp() override {
        SetUpScreen(640, 480);
        ASSERT_TRUE(screen->AllocMask(480));
        screen->FillMask(true);
        savedMaxX_ = gui::ScreenMaxX;
        savedMaxY_ = gui::ScreenMaxY;
        gui::ScreenMaxX = 639;
        gui::ScreenMaxY = 479;
        Clear(32);
        virtualNow = 0;
        platform::SetMonotonicClock(&VirtualClock);
        platform::SetKeyboardHook(nullptr);
        platform::BiosResetKeyboard();
        ASSERT_TRUE(gui::InitMouse());
        gui::ResetMouseQueue();
        gui::InstallMouseHandler(0x7F);
        gui::SetMouseRange({0, 0, 639, 479});
        manager = new DesktopManager;
        gui::windowManager = manager;
        script.clear();
        turns = 0;
        previousHook_ = gui::SetModalIdleHook(&ScriptStep);
    }
    // Restores the idle hook and deletes the manager before clearing gui::windowManager, then
    // takes down the mouse, clock and screen limits set in SetUp.
    void TearDown() override {
        gui::SetModalIdleHook(previousHook_);
        delete manager;
        gui::windowManager = nullptr;
        gui::RemoveMouseHandler();
        gui::ResetMouseQueue();
        platform::SetMonotonicClock(nullptr);
        gui::ScreenMaxX = savedMaxX_;
        gui::ScreenMaxY = savedMaxY_;
        MemoryScreen::TearDown();
    }

    // Host input.
    static void MoveTo(int x, int y) { platform::MouseHostMove(x, y); }
    static void Press(int button = 0) { platform::MouseHostButton(button, true); }
    static void Release(int button = 0) { platform::MouseHostButton(button, false); }
    static void Click(int x, int y) {
        MoveTo(x, y);
        Press();
        Release();
    }
    // Sends the make code, then the same code with bit 7 set as its release.
    static void TypeScan(uint8_t code) {
        platform::RaiseKeyboardInterrupt(code);
        platform::RaiseKeyboardInterrupt(code | 0x80);
    }
    // An extended key sends its press and its release each prefixed by 0xE0.
    static void TypeExtended(uint8_t code) {
        platform::RaiseKeyboardInterrupt(0xE0);
        platform::RaiseKeyboardInterrupt(code);
        platform::RaiseKeyboardInterrupt(0xE0);
        platform::RaiseKeyboardInterrupt(code | 0x80);
    }
    static void AdvanceTicks(int ticks) {
        // Converts BIOS ticks to nanoseconds: one tick is 65536 periods of the 1193182 Hz timer,
        // about 54.9 ms, plus 1000 ns beyond the exact span.
        virtualNow += static_cast<int64_t>(ticks) * 65536 * 1000000000LL / 1193182 + 1000;
    }

    // What the main loop does once: queued mouse events, then keys.
    void Pump() {
        // Drains every queued mouse event before any key, so the mouse events of a step are
        // handled before its keys.
        gui::MouseEvent event;
        while (gui::MouseEventAvailable()) {
            gui::GetMouseEvent(event);
            manager->Mouse(event.Position(), event.ButtonsAndEvents());
        }
        while (gui::KeyAvailable()) manager->Key(gui::GetKey());
    }

    // Steps run one per idle turn of a modal loop.
    static void Then(std::function<void()> step) { script.push_back(std::move(step)); }
    // Empty steps, which only keep a modal loop turning that many times.
    static void Idle(int turns) {
        for (int i = 0; i < turns; ++i) Then([] {});
    }

    // Presses the answer button labelled `label` of the dialog box on top.
    void Answer(const std::string& label) {
        // The test fails here if the top window is not a dialog box.
        auto* box = dynamic_cast<gui::DialogBox*>(manager->top);
        ASSERT_NE(box, nullptr);
        for (gui::EventZone* zone = box->head; zone; zone = zone->next)
            if (auto* button = dynamic_cast<gui::TextAnswerButton*>(zone); button && button->label == label) {
                button->Action();
                return;
            }
        ADD_FAILURE() << "no answer " << label << " in " << box->title;
    }

    // Static members, so the plain function pointers VirtualClock and ScriptStep can reach them.
    static inline int64_t virtualNow = 0;
    static inline std::deque<std::function<void()>> script;
    static inline int turns = 0;
    // Caps the steps run in one test, so even a loop that keeps receiving steps comes to an end.
    static constexpr int kMaximumTurns = 10000;

    DesktopManager* manager = nullptr;

private:
    static int64_t VirtualClock() { return virtualNow; }
    // Returns false once the script is empty or the cap is passed. The step is moved out and
    // popped before it runs, so it can queue more steps with Then.
    static bool ScriptStep() {
        if (script.empty() || ++turns > kMaximumTurns) return false;
        std::function<void()> step = std::move(script.front());
        script.pop_front();
        step();
        return true;
    }

    gui::ModalIdleHook previousHook_ = nullptr;
    int savedMaxX_ = 639;
    int savedMaxY_ = 399;
};
