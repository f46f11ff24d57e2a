/*
 * Connects the mouse driver to the GUI: the driver's callback stores the pointer position and
 * queues button events, giving a press repeated nearby within kDoubleClickTicks double-click bits.
 * The foreground reads events one at a time with GetMouseEvent or drains them for the latest state
 * with GetMouseState. The pointer is drawn in software into a 32 by 32 square of screen bytes,
 * redrawn on each MouseEventAvailable poll and by ShowPointer. PointerSuspension suspends a shown
 * pointer for a screen rectangle and shows it again when destroyed.
 */
#include "gui/mouse.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "gui/display_context.h"
#include "gui/graphics.h"
#include "gui/pointer.h"
#include "platform/bios_ticks.h"
#include "platform/interrupt_lock.h"
#include "platform/mouse_driver.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"

namespace gui {
namespace {

// Written by the callback (write index, current position) and read by the
// foreground (read index); each index has one writer.
struct MouseQueue {
    // Ring buffer with one slot always empty to tell full from empty, so it holds at most
    // kMouseQueueSize - 1 events.
    MouseEvent entries[kMouseQueueSize];
    std::atomic<int> write{0};
    std::atomic<int> read{0};
    // Set while the callback runs, so a callback entered again before the first finishes only
    // updates the position.
    std::atomic<bool> inCallback{false};
    // x and y packed into one atomic word, so the foreground never reads an x from one move with a
    // y from another.
    std::atomic<uint32_t> position{0};
    // The press a new press is compared with; a press that was a double click does not replace it.
    uint32_t lastPressTime = 0;
    int16_t lastPressX = 0;
    int16_t lastPressY = 0;
    uint16_t lastPressEvents = 0;
    bool havePress = false;
    uint16_t eventMask = 0;
    int buttonCount = 0;
};

MouseQueue& Queue() {
    static MouseQueue queue;
    return queue;
}

bool Enqueue(const MouseEvent& event) {
    MouseQueue& q = Queue();
    int write = q.write.load();
    int next = (write + 1) % kMouseQueueSize;
    // Full: the event is dropped and false returned.
    if (next == q.read.load()) return false;
    q.entries[write] = event;
    q.write.store(next);
    return true;
}

// The pointer as last drawn.
struct Pointer {
    uint8_t state = PointerHidden;
    const PointerShape* shape = nullptr;
    bool drawn = false;
    Point drawnAt;  // top-left of the drawn square
    const PointerShape* drawnShape = nullptr;
};

Pointer& ThePointer() {
    static Pointer pointer;
    return pointer;
}

template <typename PixelFunction>
void ForSquare(Point topLeft, PixelFunction function) {
    if (!ScreenDC) return;
    int width = ScreenDC->ExtentWidth(), height = ScreenDC->ExtentHeight();
    // Clipped to the screen extent, so a pointer partly off an edge draws and erases only its
    // visible part.
    for (int y = std::max<int>(topLeft.y, 0); y < std::min<int>(topLeft.y + 32, height); ++y) {
        for (int x = std::max<int>(topLeft.x, 0); x < std::min<int>(topLeft.x + 32, width); ++x) {
            uint32_t offset = static_cast<uint32_t>(y) * ScreenDC->bytesPerLine + x;
            uint8_t* read = ScreenDC->ReadAddress(offset);
            if (!read) continue;
            uint8_t value = *read;
            uint8_t result = function(x - topLeft.x, y - topLeft.y, value);
            if (result != value) {
                if (uint8_t* write = ScreenDC->WriteAddress(offset)) *write = result;
            }
        }
    }
}

void ErasePointer() {
    Pointer& p = ThePointer();
    if (!p.drawn) return;
    // Clears the top two bits (pixel & 63) of every pixel in the drawn square.
    ForSquare(p.drawnAt, [](int, int, uint8_t pixel) { return static_cast<uint8_t>(pixel & 63); });
    p.drawn = false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Driver callback and queue

void MouseCallback(uint16_t events, uint16_t buttons, int16_t x, int16_t y) {
    MouseQueue& q = Queue();
    // Stored before the reentry check, so even a nested call keeps the position current.
    q.position.store(PackPoint({x, y}));
    if (q.inCallback.exchange(true)) return;
    // With the queue full the event is dropped, and no press is recorded for double-click timing
    // either.
    if ((q.write.load() + 1) % kMouseQueueSize != q.read.load()) {
        constexpr uint16_t kPresses = EventLeftPressed | EventRightPressed | EventMiddlePressed;
        if (events & kPresses) {
            uint32_t now = Ticks();
            if (q.havePress && now - q.lastPressTime < kDoubleClickTicks &&
                std::abs(x - q.lastPressX) < kDoubleClickDistance && std::abs(y - q.lastPressY) < kDoubleClickDistance) {
                // 2, 8, 32 times 128 are the double-click bits 256, 1024, 4096.
                events = static_cast<uint16_t>(events + ((events & q.lastPressEvents) & kPresses) * 128);
            } else {
                // Only a press that was not a double click lands here, so a third quick press near
                // the first also gets double-click bits.
                q.havePress = true;
                q.lastPressTime = now;
                q.lastPressX = x;
                q.lastPressY = y;
                q.lastPressEvents = events;
            }
        }
        Enqueue({x, y, buttons, events});
    }
    q.inCallback.store(false);
}

void ResetMouseQueue() {
    // The guard keeps the callback from enqueuing while the indices are reset.
    platform::InterruptGuard interrupt;
    MouseQueue& q = Queue();
    q.write.store(0);
    q.read.store(0);
    q.havePress = false;
    q.inCallback.store(false);
}

bool InitMouse() {
    int buttons = platform::MouseReset();
    if (buttons == 0) return false;
    Queue().buttonCount = buttons;
    // Centers the pointer: a ScreenMaxX of 639 gives x 320.
    if (ScreenDC) SetPointerPosition({static_cast<int16_t>((ScreenMaxX + 1) / 2), static_cast<int16_t>((ScreenMaxY + 1) / 2)});
    return true;
}

void InstallMouseHandler(uint16_t eventMask) {
    Queue().eventMask = eventMask;
    platform::MouseSetCallback(eventMask, &MouseCallback);
}

uint16_t CurrentEventMask() { return Queue().eventMask; }

void RemoveMouseHandler() {
    Queue().eventMask = 0;
    platform::MouseSetCallback(0, nullptr);
    platform::MouseReset();
}

void SetMouseRange(Rect rect) {
    platform::MouseSetHorizontalRange(rect.x1, rect.x2);
    platform::MouseSetVerticalRange(rect.y1, rect.y2);
}

void SetMouseSpeed(int n) { platform::MouseSetRatio(n, 2 * n); }

void SetPointerPosition(Point p) {
    platform::MouseSetPosition(p.x, p.y);
    int16_t x, y;
    uint16_t buttons;
    platform::MouseGetState(x, y, buttons);
    // Stores what the driver reports after the move rather than p itself.
    Queue().position.store(PackPoint({x, y}));
}

Point CurrentPointerPosition() { return UnpackPoint(Queue().position.load()); }

bool MouseEventAvailable() {
    platform::PumpHostEvents();
    // Each poll redraws the pointer at the latest callback position and presents the screen if it
    // changed, which is how the pointer moves on screen.
    DrawPointer(CurrentPointerPosition());
    platform::PresentScreenIfChanged();
    return MouseEventQueued();
}

bool MouseEventQueued() { return Queue().read.load() != Queue().write.load(); }

void GetMouseEvent(MouseEvent& event) {
    while (!MouseEventAvailable()) platform::WaitForHostEvents(10);
    MouseQueue& q = Queue();
    int read = q.read.load();
    event = q.entries[read];
    q.read.store((read + 1) % kMouseQueueSize);
}

void GetMouseState(int16_t& x, int16_t& y, uint16_t& buttons) {
    platform::PumpHostEvents();
    MouseQueue& q = Queue();
    // Drains every queued event and reports only the last; with none queued the driver's own state
    // answers.
    if (q.read.load() != q.write.load()) {
        MouseEvent last;
        while (q.read.load() != q.write.load()) {
            int read = q.read.load();
            last = q.entries[read];
            q.read.store((read + 1) % kMouseQueueSize);
        }
        x = last.x;
        y = last.y;
        buttons = last.buttons & 0xFF;  // a wheel event's notches are not buttons
        return;
    }
    platform::MouseGetState(x, y, buttons);
}

void PostMouseEvent(const MouseEvent& event) {
    // The guard keeps this foreground write from overlapping the callback's, since Enqueue assumes
    // a single writer of the write index.
    platform::InterruptGuard interrupt;
    Enqueue(event);
}

uint32_t Ticks() { return platform::BiosTicks(); }

// ---------------------------------------------------------------------------
// Pointer

uint8_t PointerState() { return ThePointer().state; }

void DrawPointer(Point position) {
    Pointer& p = ThePointer();
    const PointerShape* shape = p.shape;
    Point topLeft{};
    // The square's top-left is the position minus the shape's hot spot; with no shape it stays at
    // (0, 0).
    if (shape) topLeft = {static_cast<int16_t>(position.x - shape->hotX), static_cast<int16_t>(position.y - shape->hotY)};
    // Erased when it moved, its shape changed or the pointer is hidden, then redrawn below unless
    // hidden or shapeless.
    if (p.drawn && (!(p.drawnAt == topLeft) || p.drawnShape != shape || p.state == PointerHidden)) ErasePointer();
    if (p.state == PointerHidden || !shape) return;
    ForSquare(topLeft, [shape](int x, int y, uint8_t pixel) {
        uint8_t byte = shape->pixels[y * 32 + x];
        // Nonzero shape bytes are ORed into the screen; zero bytes leave the pixel unchanged.
        return byte ? static_cast<uint8_t>(pixel | byte) : pixel;
    });
    p.drawn = true;
    p.drawnAt = topLeft;
    p.drawnShape = shape;
}

void ShowPointer() {
    Pointer& p = ThePointer();
    if (p.state == PointerShown) return;
    p.state = PointerShown;
    DrawPointer(CurrentPointerPosition());
}

void HidePointer() {
    Pointer& p = ThePointer();
    if (p.state == PointerHidden) return;
    ErasePointer();
    p.state = PointerHidden;
}

void SuspendPointer(Rect screenRect) {
    Pointer& p = ThePointer();
    if (p.state == PointerSuspended) return;
    // Each edge moves 16 pixels outward, clamped to the int16 range: x1 = 5 becomes -11.
    auto grow = [](int v, int d) { return static_cast<int16_t>(std::clamp(v + d, -32768, 32767)); };
    platform::MouseSetUpdateRegion(grow(screenRect.x1, -16), grow(screenRect.y1, -16), grow(screenRect.x2, 16),
                                   grow(screenRect.y2, 16));
    p.state = PointerSuspended;
}

const PointerShape* SetPointerShape(const PointerShape* shape) {
    Pointer& p = ThePointer();
    const PointerShape* previous = p.shape;
    p.shape = shape;
    return previous;
}

// Remembers whether the pointer was shown, so only a pointer this object suspended is shown again.
PointerSuspension::PointerSuspension(Rect screenRect) : wasShown_(PointerState() == PointerShown) {
    if (wasShown_) SuspendPointer(screenRect);
}

PointerSuspension::~PointerSuspension() {
    if (wasShown_) ShowPointer();
}

}  // namespace gui
