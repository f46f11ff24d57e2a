/*
 * Runs each idle step of a modal loop by resting until host input or by calling an installed test
 * hook, following the host window's size either way. Also counts keyboard owners and provides
 * TrackPress, which follows a held press, shows it pressed or released and repeats an action on
 * time.
 */
#include "gui/modal_loop.h"

#include "gui/desktop.h"
#include "gui/loop_rest.h"
#include "gui/mouse.h"
#include "gui/window_manager.h"
#include "midi/note_routing.h"
#include "platform/interrupt_lock.h"

namespace gui {
namespace {

ModalIdleHook idleHook = nullptr;

}  // namespace

// Returns the previous hook so a caller can put it back.
ModalIdleHook SetModalIdleHook(ModalIdleHook hook) {
    ModalIdleHook previous = idleHook;
    idleHook = hook;
    return previous;
}

bool ModalIdle() {
    // Without a hook the loop is never abandoned.
    if (!idleHook) {
        RestUntilInput();
        // A dialog open while the window is resized sees the new desktop.
        FollowHostWindow();
        return true;
    }
    bool carryOn = idleHook();
    CancelWake();
    FollowHostWindow();
    return carryOn;
}

void RefreshWindows() {
    if (windowManager) windowManager->RefreshDirty();
}

KeyboardOwner::KeyboardOwner() {
    platform::InterruptGuard guard;
    // A counter, so nested owners stack; the guard keeps interrupt-time code from seeing it
    // mid-update.
    ++modalKeyboardOwners;
}

KeyboardOwner::~KeyboardOwner() {
    platform::InterruptGuard guard;
    --modalKeyboardOwners;
}

MouseSnapshot ReadMouseSnapshot() {
    MouseSnapshot snapshot;
    // Polling the queue also moves the pointer on the screen.
    MouseEventAvailable();
    GetMouseState(snapshot.x, snapshot.y, snapshot.buttons);
    return snapshot;
}

}  // namespace gui

#include "gui/button.h"

namespace gui {

bool TrackPress(Rect screenRect, uint16_t heldButtons, const std::function<void(bool)>& show,
                const std::function<void()>* repeat, Point& release) {
    WindowManager::DispatchScope scope(windowManager);
    bool shownPressed = true;
    uint32_t nextRepeat = Ticks() + RepetitiveButton::kFirstRepeatTicks;
    for (;;) {
        RefreshWindows();
        MouseSnapshot snapshot = ReadMouseSnapshot();
        Point pointer{snapshot.x, snapshot.y};
        bool inside = screenRect.Contains(pointer);
        // Any change of buttons ends tracking, another button pressed alongside the held one
        // included.
        if (snapshot.buttons != heldButtons) {
            if (shownPressed) show(false);
            release = pointer;
            return inside;
        }
        if (inside != shownPressed) {
            show(inside);
            shownPressed = inside;
        }
        // Signed difference so a tick counter wrap still compares right: with nextRepeat 3 and
        // Ticks() at 0xFFFFFFFE the difference is -5, not yet due.
        if (repeat && inside && static_cast<int32_t>(Ticks() - nextRepeat) >= 0) {
            (*repeat)();
            nextRepeat = Ticks() + RepetitiveButton::kRepeatTicks;
        }
        // The held button repeats on time even when the mouse stays still.
        if (repeat && inside) WakeWithin(kDisplayFrameMilliseconds);
        // Abandoned: the press ends as released away from the widget, with release at (-1, -1).
        if (!ModalIdle()) {
            if (shownPressed) show(false);
            release = {-1, -1};
            return false;
        }
    }
}

}  // namespace gui
