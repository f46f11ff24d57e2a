// The mouse layer: the driver's callback feeds a 16-entry event queue with
// double-click detection; the foreground takes events from it and draws the
// pointer whenever it polls.
#pragma once

#include <cstdint>

#include "gui/geometry.h"

namespace gui {

enum MouseEventBits : uint16_t {
    EventMoved = 1,
    EventLeftPressed = 2,
    EventLeftReleased = 4,
    EventRightPressed = 8,
    EventRightReleased = 16,
    EventMiddlePressed = 32,
    EventMiddleReleased = 64,
    // The wheel turned: the signed notches (towards the user positive) are
    // the high byte of the button word.
    EventWheel = 128,
    EventLeftDoubleClick = 256,
    EventRightDoubleClick = 1024,
    EventMiddleDoubleClick = 4096,
};

enum MouseButtonBits : uint16_t { ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 4 };

struct MouseEvent {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t buttons = 0;
    uint16_t events = 0;

    Point Position() const { return {x, y}; }
    int WheelNotches() const { return static_cast<int8_t>(buttons >> 8); }
    // The second word handlers receive: buttons | events × 65536.
    uint32_t ButtonsAndEvents() const { return buttons | (static_cast<uint32_t>(events) << 16); }
};

constexpr int kMouseQueueSize = 16;  // holds 15 events
constexpr uint32_t kDoubleClickTicks = 6;
constexpr int kDoubleClickDistance = 8;

// False when there is no mouse.
bool InitMouse();
void InstallMouseHandler(uint16_t eventMask);
uint16_t CurrentEventMask();
void RemoveMouseHandler();
void SetMouseRange(Rect rect);
// Horizontal ratio n, vertical 2n.
void SetMouseSpeed(int n);
void SetPointerPosition(Point p);
Point CurrentPointerPosition();

// Draws the pointer at the current position, then tells whether an event
// is queued.
bool MouseEventAvailable();
// Whether an event is queued, without taking in host input.
bool MouseEventQueued();
// Waits for an event and removes it from the queue.
void GetMouseEvent(MouseEvent& event);
// The last queued event (emptying the queue), or the driver's state.
void GetMouseState(int16_t& x, int16_t& y, uint16_t& buttons);
// Appends an event (menus hand a click back this way); dropped when full.
void PostMouseEvent(const MouseEvent& event);

// The BIOS tick counter, 18.2 per second.
uint32_t Ticks();

// The driver callback (interrupt context). Public so input can be injected.
void MouseCallback(uint16_t events, uint16_t buttons, int16_t x, int16_t y);
// Empties the queue and forgets the last press.
void ResetMouseQueue();

}  // namespace gui
