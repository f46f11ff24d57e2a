// Modal loops (button tracking, drags, menus, dialog boxes) run inside an
// event handler and read the mouse and the keyboard themselves. Each turn
// they let the windows update and then call ModalIdle(), which shows what
// changed and rests until input comes (gui/loop_rest.h). Tests install a
// hook that feeds scripted input instead; a hook that returns false
// abandons the loop, which then ends as if everything had been let go away
// from the widget (no action, a menu closes with no choice, a dialog box
// closes with answer 0). This keeps every modal loop bounded under test.
#pragma once

#include <cstdint>

namespace gui {

using ModalIdleHook = bool (*)();

// Returns the previous hook; null restores the default (rest until host
// input).
ModalIdleHook SetModalIdleHook(ModalIdleHook hook);
// One idle step of a modal loop; false abandons the loop.
bool ModalIdle();

// Lets every window that reports changes update itself (through the
// application's window manager, when there is one).
void RefreshWindows();

// Held by a dialog box or a menu while it runs: it owns the keyboard, so
// the notes of the musical keyboard preview instead of reaching the
// pattern editor behind it.
class KeyboardOwner {
public:
    KeyboardOwner();
    ~KeyboardOwner();
    KeyboardOwner(const KeyboardOwner&) = delete;
    KeyboardOwner& operator=(const KeyboardOwner&) = delete;
};

// Mouse state as modal loops read it: the last queued event, or the driver's
// state when nothing is queued.
struct MouseSnapshot {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t buttons = 0;
};
MouseSnapshot ReadMouseSnapshot();

}  // namespace gui

#include <functional>

#include "gui/geometry.h"

namespace gui {

// Follows a held mouse press over `screenRect` until the held buttons
// change. `show(pressed)` is told whenever the pointer leaves or comes back;
// `repeat`, when given, runs every due tick while the pointer is inside (the
// first time kFirstRepeatTicks after the press, then every kRepeatTicks).
// True when let go inside; `release` gets the pointer's screen position.
bool TrackPress(Rect screenRect, uint16_t heldButtons, const std::function<void(bool)>& show,
                const std::function<void()>* repeat, Point& release);

}  // namespace gui
