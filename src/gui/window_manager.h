// The stack of overlapping windows: opening, closing, raising, moving and
// resizing them, routing mouse events and keys to them, and repainting
// exactly what changed. Partial repaints clip through the screen's
// visibility mask: the region to repaint is set visible, the areas of
// windows that must not be touched are cleared, and the windows paint.
//
// Closing a window unlinks it and repaints at once, but its destruction
// waits until no event dispatch or modal loop is running, so a widget may
// close its own window from its action and still finish its click.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/geometry.h"
#include "gui/window.h"

namespace gui {

class WindowManager {
public:
    WindowManager() = default;
    virtual ~WindowManager();  // destroys every window

    // Repaints `rect` (screen coordinates, `origin` the desktop origin).
    // With the mask on, windows paint from the top down, each clearing its
    // part of the mask; otherwise the rectangle is repainted the same way
    // over a mask made for it.
    virtual void Redraw(Point origin, Rect rect);
    virtual bool Mouse(Point point, uint32_t buttonsAndEvents);
    virtual bool Key(uint32_t key);
    virtual void SetEventMask(uint16_t mask) { eventMask_ = mask; }
    // The wheel turns what lies under the pointer, without bringing it to
    // the top; false when nothing took it.
    bool Wheel(Point point, int notches, uint8_t modifiers);
    virtual uint16_t GetEventMask() { return eventMask_; }
    virtual Point DesktopOrigin() { return {0, 0}; }

    // Takes ownership, puts the window on top and paints it.
    void Open(Window* window);
    // Closes the top window unless it refuses; false when nothing closed.
    bool CloseTop();
    void BringToTop(Window* window);
    void MoveTop(Point delta, bool paintNow);
    void SetWindowRect(Window* window, Rect newRect);
    // Prepares clipping for a window that draws outside a paint pass: true
    // (mask off) when nothing covers it, else false with the mask on and
    // the covering windows excluded. The drawing origin becomes the
    // window's client origin. EndWindowDraw switches the mask off.
    bool BeginWindowDraw(Window* window);
    void EndWindowDraw();
    void RefreshDirty();
    // After the screen changed size: windows that reach beyond it are kept
    // on it (KeptOnScreen); maximized windows fill the maximized area
    // again. The caller repaints.
    void FitToScreen(int width, int height);

    // The area a maximized window fills: the whole screen here; a manager
    // leaves out what must stay in view.
    virtual Rect MaximizedArea();
    // Grows the window to fill the maximized area, or gives a maximized one
    // its earlier place back (kept on the screen), and repaints.
    void ToggleMaximized(Window* window);
    static bool IsMaximized(const Window* window) { return (window->flags & WindowMaximized) != 0; }
    // The rectangle the window takes at `corner` for the size it asks for
    // (its AdjustSize and minimum size).
    Rect SizedAt(Window* window, Point corner, int width, int height);
    // The rectangle kept on a screen of width x height: along the edges the
    // window can be resized by it keeps its corner and shrinks to the room
    // beyond it (to the screen when the corner is off it); then it moves
    // inside, a window still larger than the screen keeping its left and
    // top edges on it.
    Rect KeptOnScreen(Window* window, Rect wanted, int width, int height);

    // The rectangle a window would take for `wanted`: its size through
    // AdjustSize and the minimum size, anchored at the right (bottom) edge
    // when x2 (y2) is the window's own, else at the left (top).
    Rect NormalizedRect(Window* window, Rect wanted);
    bool IsOpen(const Window* window) const;
    // The window keys go to: the top one, or the first below the windows
    // that pass keys on.
    Window* KeyWindow() const;
    int WindowCount() const;

    Window* top = nullptr;
    Window* bottom = nullptr;
    Window* maskWindow = nullptr;  // the mask excludes the windows above it
    Window* hovered = nullptr;

    // Holds destruction of closed windows while event code runs; windows
    // closed meanwhile are destroyed when the outermost scope ends. Every
    // dispatch and modal loop holds one.
    class DispatchScope {
    public:
        explicit DispatchScope(WindowManager* manager);
        ~DispatchScope();
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;

    private:
        WindowManager* manager_;
    };

    // Window move and resize options (from the configuration).
    bool opaqueMove = true;
    bool liveResize = true;

    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

protected:
    // Paints `rect` top-down through the mask that the caller prepared.
    void PaintWindowsMasked(Point origin, Rect rect);
    void Unlink(Window* window);
    void InstallEventMask();
    void ReleaseClosed();
    void SetHovered(Window* window);
    // Activates or deactivates a top window, and with a window that passes
    // keys the window below that has them.
    void SetActive(Window* window, bool active);

private:
    uint16_t eventMask_ = 0;
    int dispatchDepth_ = 0;
    std::vector<Window*> closed_;
    bool redrawClipping_ = false;
};

// The application's window manager; dialog boxes and menus open their
// windows on it.
extern WindowManager* windowManager;

}  // namespace gui
