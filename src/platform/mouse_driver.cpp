/*
 * Keeps one mouse state, created on first use, which host input updates and the program's driver
 * calls read and configure. Host moves are saturated to 16 bits and then clamped to the current
 * ranges. A move that changes the position, a button change or a wheel turn is passed to Notify.
 * Notify filters it by the event mask and calls the callback under the interrupt lock.
 */
#include "platform/mouse_driver.h"

#include <algorithm>

#include "platform/interrupt_lock.h"

namespace platform {
namespace {

// Defaults equal what MouseSoftwareReset restores; that reset leaves position, buttons, presence
// and region as they are.
struct MouseDriver {
    bool present = true;
    int16_t x = 0;
    int16_t y = 0;
    uint16_t buttons = 0;
    int16_t minX = 0, maxX = 639;
    int16_t minY = 0, maxY = 399;
    int ratioX = 8, ratioY = 16;
    uint16_t eventMask = 0;
    MouseDriverCallback callback = nullptr;
    int16_t region[4] = {0, 0, -1, -1};
};

MouseDriver& Driver() {
    static MouseDriver driver;
    return driver;
}

// Nothing is called without a callback or when the mask selects none of the events; high is ORed
// over the pressed-button bits.
void Notify(uint16_t events, uint16_t high = 0) {
    MouseDriver& d = Driver();
    uint16_t selected = events & d.eventMask;
    if (!d.callback || selected == 0) return;
    InterruptGuard interrupt;
    d.callback(selected, static_cast<uint16_t>(d.buttons | high), d.x, d.y);
}

}  // namespace

int MouseReset() {
    MouseDriver& d = Driver();
    if (!d.present) return 0;
    MouseSoftwareReset();
    return 3;
}

void MouseSoftwareReset() {
    InterruptGuard interrupt;
    MouseDriver& d = Driver();
    d.eventMask = 0;
    d.callback = nullptr;
    d.minX = 0;
    d.maxX = 639;
    d.minY = 0;
    d.maxY = 399;
    d.ratioX = 8;
    d.ratioY = 16;
}

void MouseGetState(int16_t& x, int16_t& y, uint16_t& buttons) {
    MouseDriver& d = Driver();
    x = d.x;
    y = d.y;
    buttons = d.buttons;
}

void MouseSetPosition(int16_t x, int16_t y) {
    MouseDriver& d = Driver();
    // The max keeps the upper bound no lower than the lower one, which std::clamp requires.
    d.x = std::clamp(x, d.minX, std::max(d.minX, d.maxX));
    d.y = std::clamp(y, d.minY, std::max(d.minY, d.maxY));
}

void MouseSetHorizontalRange(int16_t minimum, int16_t maximum) {
    MouseDriver& d = Driver();
    // Bounds given in either order are sorted, and the current position is pulled into the new
    // range at once.
    d.minX = std::min(minimum, maximum);
    d.maxX = std::max(minimum, maximum);
    MouseSetPosition(d.x, d.y);
}

void MouseSetVerticalRange(int16_t minimum, int16_t maximum) {
    MouseDriver& d = Driver();
    d.minY = std::min(minimum, maximum);
    d.maxY = std::max(minimum, maximum);
    MouseSetPosition(d.x, d.y);
}

void MouseSetRatio(int horizontal, int vertical) {
    Driver().ratioX = horizontal;
    Driver().ratioY = vertical;
}

void MouseGetRatio(int& horizontal, int& vertical) {
    horizontal = Driver().ratioX;
    vertical = Driver().ratioY;
}

void MouseSetCallback(uint16_t eventMask, MouseDriverCallback callback) {
    InterruptGuard interrupt;
    Driver().eventMask = eventMask;
    Driver().callback = callback;
}

void MouseSetUpdateRegion(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int16_t* region = Driver().region;
    region[0] = x1;
    region[1] = y1;
    region[2] = x2;
    region[3] = y2;
}

void MouseSetPresent(bool present) { Driver().present = present; }

void MouseHostMove(int x, int y) {
    MouseDriver& d = Driver();
    int16_t oldX = d.x, oldY = d.y;
    // Values beyond 16 bits saturate first: 40000 becomes 32767 before the range clamp.
    MouseSetPosition(static_cast<int16_t>(std::clamp(x, -32768, 32767)),
                     static_cast<int16_t>(std::clamp(y, -32768, 32767)));
    // A move that clamps to the same spot raises no event.
    if (d.x != oldX || d.y != oldY) Notify(MouseMoved);
}

void MouseHostButton(int button, bool pressed) {
    if (button < 0 || button > 2) return;
    MouseDriver& d = Driver();
    uint16_t bit = static_cast<uint16_t>(1u << button);
    // A repeated press or release changes nothing and sends no event.
    if (pressed == ((d.buttons & bit) != 0)) return;
    if (pressed) d.buttons |= bit;
    else d.buttons &= ~bit;
    // Event bits: left 2/4, right 8/16, middle 32/64.
    uint16_t pressBit = static_cast<uint16_t>(2u << (button * 2));
    // For the right button, 2 << 2 = 8 on press and 16 on release.
    Notify(pressed ? pressBit : static_cast<uint16_t>(pressBit << 1));
}

// As the wheel extension of the mouse driver reports it: event bit 7, and
// the signed count of notches (positive towards the user) in the high byte
// of the button word.
void MouseHostWheel(int notches) {
    notches = std::clamp(notches, -127, 127);
    if (notches == 0) return;
    // The count is narrowed to a byte: -1 becomes 0xFF and is sent as 0xFF00.
    Notify(kMouseWheelEvent, static_cast<uint16_t>(static_cast<uint8_t>(static_cast<int8_t>(notches)) << 8));
}

}  // namespace platform
