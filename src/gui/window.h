// The abstract window of the stack, and the invisible window menus put
// over their area. Rectangles are in screen coordinates.
#pragma once

#include <cstdint>

#include "gui/geometry.h"

namespace gui {

class WindowManager;

enum WindowFlags : uint32_t {
    WindowNeverActivated = 1,  // opening it leaves the window below active
    WindowDragged = 2,         // being dragged: not updated
    WindowSkipRedraw = 4,      // skipped by redraws
    // A tool panel that keeps the keyboard where it was: raising it leaves
    // the window below active, keys it does not take go to that window,
    // and it is activated and deactivated together with it.
    WindowPassesKeys = 8,
    // Grown to fill the manager's maximized area; restoredRect is where it
    // was before. Moving or resizing it by hand ends that.
    WindowMaximized = 16,
};

// Layout number of windows that are never saved.
constexpr uint32_t kUnsavedLayout = 1;

class Window {
public:
    explicit Window(Rect rect = {}) : rect(rect), origin(rect.TopLeft()) {}

    virtual void Activate(bool active) {}
    virtual bool IsDirty() { return false; }
    virtual void Update() {}
    virtual bool CanClose() { return true; }
    virtual ~Window() = default;
    virtual bool Key(uint32_t key) { return false; }
    // The wheel over a point of the window (window coordinates).
    virtual bool Wheel(Point local, int notches, uint8_t modifiers, Point origin) { return false; }
    // `local` is relative to the window's corner; `origin` is that corner.
    virtual bool Mouse(Point local, uint32_t buttonsAndEvents, Point origin) = 0;
    // `origin` is the window's corner; `localRect` the part to paint,
    // relative to it.
    virtual void Paint(Point origin, Rect localRect) {}
    virtual void AdjustSize(int& width, int& height) {}
    // Told before the rectangle changes.
    virtual void Moved(Rect newRect) {}
    virtual void SetManager(WindowManager* manager) {}
    virtual void Hover(Point local, uint32_t buttonsAndEvents) {}
    virtual void Leave() {}

    // Where the window's widgets have their origin (its corner for plain
    // windows, the client area for framed ones).
    virtual Point ClientOrigin() const { return origin; }
    // Whether the user may change the window's width (or height).
    virtual bool CanResize(bool horizontally) const { return false; }

    int Width() const { return rect.x2 - rect.x1 + 1; }
    int Height() const { return rect.y2 - rect.y1 + 1; }
    // Paints the whole window at its place.
    void PaintAll() { Paint(origin, {0, 0, static_cast<int16_t>(Width() - 1), static_cast<int16_t>(Height() - 1)}); }

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Rect rect;
    Point origin;  // rect's top-left corner
    Window* above = nullptr;
    Window* below = nullptr;
    uint32_t layoutNumber = 0;
    int minWidth = 0;
    int minHeight = 0;
    uint32_t flags = 0;
    uint16_t eventMask = 0xFFFF;
    Rect restoredRect;  // while maximized
};

// Covers an area so that nothing else paints there; takes no input.
class DummyWindow : public Window {
public:
    explicit DummyWindow(Rect rect) : Window(rect) { flags = WindowNeverActivated; }
    bool Mouse(Point local, uint32_t buttonsAndEvents, Point origin) override { return false; }
};

}  // namespace gui
