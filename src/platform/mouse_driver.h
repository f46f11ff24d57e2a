// The mouse driver of this machine. The host's pointer moves and buttons
// arrive through MouseHostMove/MouseHostButton (from the SDL input pump or
// from tests); the driver keeps position and buttons inside its ranges and
// calls the installed callback, holding the interrupt lock, for the events
// its mask selects.
#pragma once

#include <cstdint>

namespace platform {

enum MouseDriverEvents : uint16_t {
    MouseMoved = 1,
    MouseLeftPressed = 2,
    MouseLeftReleased = 4,
    MouseRightPressed = 8,
    MouseRightReleased = 16,
    MouseMiddlePressed = 32,
    MouseMiddleReleased = 64,
};

using MouseDriverCallback = void (*)(uint16_t events, uint16_t buttons, int16_t x, int16_t y);

// Reset: the number of buttons, 0 when there is no mouse.
int MouseReset();
void MouseSoftwareReset();
void MouseGetState(int16_t& x, int16_t& y, uint16_t& buttons);
void MouseSetPosition(int16_t x, int16_t y);
void MouseSetHorizontalRange(int16_t minimum, int16_t maximum);
void MouseSetVerticalRange(int16_t minimum, int16_t maximum);
// Mickeys per 8 pixels. The host pointer is followed in absolute
// positions, so the ratio is kept but does not scale movement.
void MouseSetRatio(int horizontal, int vertical);
void MouseGetRatio(int& horizontal, int& vertical);
void MouseSetCallback(uint16_t eventMask, MouseDriverCallback callback);
// The region the pointer may not be drawn over by the driver itself.
void MouseSetUpdateRegion(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Whether the machine has a mouse (true by default).
void MouseSetPresent(bool present);

// Host input: an absolute position in frame-buffer pixels, and a button
// change (0 left, 1 right, 2 middle).
void MouseHostMove(int x, int y);
void MouseHostButton(int button, bool pressed);
// The wheel turned by this many notches (positive: towards the user).
constexpr uint16_t kMouseWheelEvent = 128;
void MouseHostWheel(int notches);

}  // namespace platform
