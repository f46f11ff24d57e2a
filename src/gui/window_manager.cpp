/*
 * Keeps the windows as a doubly linked stack from top to bottom and routes input and repaints
 * through it. Operations that change the stack or a rectangle reset maskWindow, because a mask
 * built for one arrangement no longer fits another, and they repaint only the uncovered or moved
 * areas through the screen's visibility mask. Most operations that run window code hold a
 * DispatchScope, so windows closed meanwhile are deleted only when the outermost scope ends.
 * drawingOrigin is set to the receiving window's origin before Mouse, Wheel and Key calls, so
 * widgets draw at the right place.
 */
#include "gui/window_manager.h"

#include <algorithm>

#include "gui/display_context.h"
#include "gui/draw.h"
#include "gui/event_zone.h"
#include "gui/graphics.h"
#include "gui/keyboard.h"
#include "gui/mouse.h"

namespace gui {

// A manager's destructor clears this when it points at that manager.
WindowManager* windowManager = nullptr;

namespace {

// Key treats this code as the switch-window key.
constexpr uint32_t kAltTab = ExtendedKey(165);

Rect Bounding(const Rect& a, const Rect& b) {
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// Keeps computed edges inside int16_t: 32000 + 1000 gives 32767 instead of wrapping.
int16_t Clamp16(long value) { return static_cast<int16_t>(std::clamp<long>(value, -32768, 32767)); }

// These helpers do nothing while ScreenDC is null; SetMaskRect also skips empty rectangles.
void MaskOn() {
    if (ScreenDC) ScreenDC->maskEnabled = 1;
}
void MaskOff() {
    if (ScreenDC) ScreenDC->maskEnabled = 0;
}
bool MaskIsOn() { return ScreenDC && ScreenDC->maskEnabled; }
void FillMask(bool visible) {
    if (ScreenDC) ScreenDC->FillMask(visible);
}
void SetMaskRect(Rect rect, bool visible) {
    if (ScreenDC && !rect.Empty()) ScreenDC->SetMaskRect(rect, visible);
}

// Screen to window coordinates: with the window's origin at (100, 50), the screen point (110, 60)
// becomes (10, 10).
Rect LocalOf(const Window* window, Rect screenRect) {
    return screenRect.Offset({static_cast<int16_t>(-window->origin.x), static_cast<int16_t>(-window->origin.y)});
}

}  // namespace

WindowManager::DispatchScope::DispatchScope(WindowManager* manager) : manager_(manager) {
    if (manager_) ++manager_->dispatchDepth_;
}

WindowManager::DispatchScope::~DispatchScope() {
    // Only the outermost scope frees closed windows, so a window that closes itself from inside a
    // nested call stays alive until every call on the stack has returned.
    if (manager_ && --manager_->dispatchDepth_ == 0) manager_->ReleaseClosed();
}

WindowManager::~WindowManager() {
    // Each pass unlinks the current top before deleting it, so the loop ends when the stack is
    // empty; the windows waiting in closed_ are freed afterwards.
    while (top) {
        Window* window = top;
        Unlink(window);
        delete window;
    }
    for (Window* window : closed_) delete window;
    closed_.clear();
    if (windowManager == this) windowManager = nullptr;
}

void WindowManager::ReleaseClosed() {
    while (!closed_.empty()) {
        // The list is swapped out before deleting, so windows closed by a destructor land in a
        // fresh closed_ and are handled in the next round instead of changing the vector being
        // walked.
        std::vector<Window*> closing;
        closing.swap(closed_);
        for (Window* window : closing) delete window;
    }
}

bool WindowManager::IsOpen(const Window* window) const {
    for (Window* w = top; w; w = w->below) {
        if (w == window) return true;
    }
    return false;
}

int WindowManager::WindowCount() const {
    int count = 0;
    for (Window* w = top; w; w = w->below) ++count;
    return count;
}

void WindowManager::Unlink(Window* window) {
    if (window->above) window->above->below = window->below;
    else top = window->below;
    if (window->below) window->below->above = window->above;
    else bottom = window->above;
    window->above = window->below = nullptr;
    // Cleared so that neither pointer keeps naming a window that has left the stack.
    if (hovered == window) hovered = nullptr;
    if (maskWindow == window) maskWindow = nullptr;
}

void WindowManager::InstallEventMask() {
    uint16_t mask = top ? top->eventMask : 0;
    // The top window's mask is widened with presses and the wheel, the events Mouse uses to raise
    // lower windows and Wheel routes to any window under the pointer.
    SetEventMask(mask | EventLeftPressed | EventRightPressed | EventWheel);
}

void WindowManager::SetHovered(Window* window) {
    if (window == hovered) return;
    Window* previous = hovered;
    hovered = window;
    // Leave is told only when the hovered window really changes, and only after the new one is
    // recorded.
    if (previous) previous->Leave();
}

Rect WindowManager::NormalizedRect(Window* window, Rect wanted) {
    int width = wanted.x2 - wanted.x1 + 1;
    int height = wanted.y2 - wanted.y1 + 1;
    window->AdjustSize(width, height);
    width = std::max({width, window->minWidth, 1});
    height = std::max({height, window->minHeight, 1});
    Rect result;
    // A right edge equal to the current one means the left edge was dragged: with x2 at 200, a
    // wanted width of 151 and minWidth 200, x1 becomes 1 while x2 stays 200.
    if (wanted.x2 == window->rect.x2) {
        result.x2 = wanted.x2;
        result.x1 = Clamp16(static_cast<long>(wanted.x2) - width + 1);
    } else {
        result.x1 = wanted.x1;
        result.x2 = Clamp16(static_cast<long>(wanted.x1) + width - 1);
    }
    if (wanted.y2 == window->rect.y2) {
        result.y2 = wanted.y2;
        result.y1 = Clamp16(static_cast<long>(wanted.y2) - height + 1);
    } else {
        result.y1 = wanted.y1;
        result.y2 = Clamp16(static_cast<long>(wanted.y1) + height - 1);
    }
    return result;
}

void WindowManager::Open(Window* window) {
    if (!window || IsOpen(window)) return;
    DispatchScope scope(this);
    window->below = top;
    window->above = nullptr;
    if (top) {
        // The old top loses activation only when the new window takes it.
        if (!(window->flags & WindowNeverActivated)) SetActive(top, false);
        if (hovered == top) SetHovered(nullptr);
        top->above = window;
    }
    // The size is settled before linking; Moved hears the new rectangle before rect changes, and
    // the window paints with the mask off because nothing lies above it.
    Rect placed = NormalizedRect(window, window->rect);
    top = window;
    if (!bottom) bottom = window;
    maskWindow = nullptr;
    InstallEventMask();
    window->SetManager(this);
    window->Moved(placed);
    window->rect = placed;
    window->origin = placed.TopLeft();
    MaskOff();
    window->PaintAll();
    if (!(window->flags & WindowNeverActivated)) window->Activate(true);
}

bool WindowManager::CloseTop() {
    Window* window = top;
    // CanClose may itself change the stack; when the top is then another window, nothing is
    // closed.
    if (!window || !window->CanClose() || top != window) return false;
    DispatchScope scope(this);
    if (hovered == window) SetHovered(nullptr);
    bool activatesNext = !(window->flags & WindowNeverActivated);
    Rect area = window->rect;
    Unlink(window);
    maskWindow = nullptr;
    closed_.push_back(window);  // destroyed when the outermost dispatch ends

    // Only the closed window's area is made visible and clipped to, so the windows below repaint
    // just what it uncovered; afterwards the mask is left fully visible again.
    FillMask(false);
    SetMaskRect(area, true);
    SetBoxClip(area);
    MaskOn();
    Redraw(DesktopOrigin(), area);
    MaskOff();
    ClearBoxClip();
    FillMask(true);

    InstallEventMask();
    // The new top is activated only when the closed window had taken activation from it.
    if (top && activatesNext) SetActive(top, true);
    return true;
}

Window* WindowManager::KeyWindow() const {
    Window* window = top;
    while (window && (window->flags & WindowPassesKeys) && window->below) window = window->below;
    return window;
}

void WindowManager::SetActive(Window* window, bool active) {
    window->Activate(active);
    if (!(window->flags & WindowPassesKeys)) return;
    Window* below = window->below;
    while (below && (below->flags & WindowPassesKeys)) below = below->below;
    if (below) below->Activate(active);
}

void WindowManager::PaintWindowsMasked(Point origin, Rect rect) {
    for (Window* window = top; window; window = window->below) {
        // Top-down: each window paints its overlap and then masks it out, so lower windows cannot
        // paint over what is already drawn.
        if (window->flags & WindowSkipRedraw) continue;
        Rect overlap = window->rect.Intersect(rect);
        if (overlap.Empty()) continue;
        window->Paint(window->origin, LocalOf(window, overlap));
        MaskOn();
        SetMaskRect(overlap, false);
    }
}

void WindowManager::Redraw(Point origin, Rect rect) {
    if (rect.Empty()) return;
    maskWindow = nullptr;
    if (MaskIsOn()) {
        PaintWindowsMasked(origin, rect);
        return;
    }
    // Painting bottom-up without a mask would let a lower window's frame
    // cross windows above it that lie outside the rectangle, so the
    // rectangle gets a mask of its own.
    FillMask(false);
    SetMaskRect(rect, true);
    MaskOn();
    PaintWindowsMasked(origin, rect);
    MaskOff();
    FillMask(true);
}

void WindowManager::BringToTop(Window* window) {
    if (!window || window == top || !IsOpen(window)) return;
    DispatchScope scope(this);
    // A panel that passes keys on leaves the keyboard where it is.
    if (top && !(window->flags & (WindowNeverActivated | WindowPassesKeys))) SetActive(top, false);
    maskWindow = nullptr;
    FillMask(false);
    // Only the parts covered by windows above are made visible and repainted; an uncovered window
    // is already fully on screen and is not painted. The window is relinked at the top afterwards.
    bool covered = false;
    for (Window* above = window->above; above; above = above->above) {
        Rect overlap = above->rect.Intersect(window->rect);
        if (overlap.Empty()) continue;
        SetMaskRect(overlap, true);
        covered = true;
    }
    if (covered) {
        MaskOn();
        window->PaintAll();
        MaskOff();
    }
    FillMask(true);
    Unlink(window);
    window->below = top;
    if (top) top->above = window;
    top = window;
    if (!bottom) bottom = window;
    InstallEventMask();
    if (!(window->flags & WindowNeverActivated)) window->Activate(true);
}

void WindowManager::MoveTop(Point delta, bool paintNow) {
    Window* window = top;
    if (!window || (delta.x == 0 && delta.y == 0)) return;
    DispatchScope scope(this);
    // With paintNow the window paints at its new place; then the old rectangle minus the new one
    // is redrawn from the windows below. Moving a 100-wide window 10 pixels right leaves a
    // 10-column strip on its left to redraw.
    Rect old = window->rect;
    Rect moved = old.Offset(delta);
    window->Moved(moved);
    window->rect = moved;
    window->origin = moved.TopLeft();
    maskWindow = nullptr;
    if (paintNow) {
        MaskOff();
        window->PaintAll();
    }
    FillMask(false);
    SetMaskRect(old, true);
    SetMaskRect(moved, false);
    // Keeps the moved window from painting itself back into its old place.
    window->flags |= WindowSkipRedraw;
    MaskOn();
    Redraw(DesktopOrigin(), old);
    MaskOff();
    window->flags &= ~WindowSkipRedraw;
    FillMask(true);
}

void WindowManager::SetWindowRect(Window* window, Rect newRect) {
    if (!window || newRect == window->rect) return;
    DispatchScope scope(this);
    Rect old = window->rect;
    // When the caller already has the mask on, the bounding box of the old and new places is
    // redrawn inside that mask; otherwise a mask showing only those two rectangles is built first.
    bool alreadyClipping = MaskIsOn();
    maskWindow = nullptr;
    window->Moved(newRect);
    window->rect = newRect;
    window->origin = newRect.TopLeft();
    // A window not in the stack only takes the new rectangle; nothing is painted.
    if (!IsOpen(window)) return;
    Rect box = Bounding(old, newRect);
    if (alreadyClipping) {
        Redraw(DesktopOrigin(), box);
        return;
    }
    FillMask(false);
    SetMaskRect(old, true);
    SetMaskRect(newRect, true);
    MaskOn();
    Redraw(DesktopOrigin(), box);
    MaskOff();
    FillMask(true);
}

bool WindowManager::BeginWindowDraw(Window* window) {
    if (!window) return true;
    drawingOrigin = window->ClientOrigin();
    // maskWindow marks the mask built for this window, and stack or rectangle changes reset it, so
    // a match means the mask still fits and only needs switching on.
    if (maskWindow == window && ScreenDC) {
        MaskOn();
        return false;
    }
    bool covered = false;
    for (Window* above = window->above; above; above = above->above) {
        if (above->rect.Overlaps(window->rect)) covered = true;
    }
    if (!covered) {
        MaskOff();
        return true;
    }
    // The mask starts fully visible and loses the rectangle of every window above, whether it
    // overlaps or not.
    FillMask(true);
    for (Window* above = window->above; above; above = above->above) SetMaskRect(above->rect, false);
    MaskOn();
    maskWindow = window;
    return false;
}

void WindowManager::EndWindowDraw() { MaskOff(); }

void WindowManager::RefreshDirty() {
    DispatchScope scope(this);
    std::vector<Window*> windows;
    // The stack is copied first because Update may close or raise windows; closed ones fail IsOpen
    // and are still alive thanks to the scope.
    for (Window* window = top; window; window = window->below) windows.push_back(window);
    Point savedOrigin = drawingOrigin;
    for (Window* window : windows) {
        if (!IsOpen(window)) continue;
        if (window->flags & WindowDragged) continue;
        if (!window->IsDirty()) continue;
        BeginWindowDraw(window);
        window->Update();
        MaskOff();
    }
    // BeginWindowDraw moved drawingOrigin for each window, so the caller's origin is put back.
    drawingOrigin = savedOrigin;
}

Rect WindowManager::SizedAt(Window* window, Point corner, int width, int height) {
    window->AdjustSize(width, height);
    width = std::max({width, window->minWidth, 1});
    height = std::max({height, window->minHeight, 1});
    // When AdjustSize leaves the size alone, corner (100, 50), a requested 300 x 200 and minWidth
    // 320 give (100, 50, 419, 249).
    return {corner.x, corner.y, Clamp16(long{corner.x} + width - 1), Clamp16(long{corner.y} + height - 1)};
}

Rect WindowManager::KeptOnScreen(Window* window, Rect wanted, int width, int height) {
    Rect kept = wanted;
    int wantedWidth = wanted.x2 - wanted.x1 + 1, wantedHeight = wanted.y2 - wanted.y1 + 1;
    // A window keeps its corner where it is on the screen and gives up size
    // beyond it; one whose corner is off the screen takes the whole screen.
    int roomWidth = wanted.x1 >= 0 && wanted.x1 < width ? width - wanted.x1 : width;
    int roomHeight = wanted.y1 >= 0 && wanted.y1 < height ? height - wanted.y1 : height;
    bool narrower = window->CanResize(true) && wantedWidth > roomWidth;
    bool lower = window->CanResize(false) && wantedHeight > roomHeight;
    if (narrower || lower)
        kept = SizedAt(window, wanted.TopLeft(), narrower ? roomWidth : wantedWidth, lower ? roomHeight : wantedHeight);
    // On a 640 x 480 screen a fixed-width window at x1 600 and 200 wide ends at 799, so dx is -160
    // and it lands at 440..639; a horizontally resizable one keeps x1 600 and is asked for width
    // 40.
    int dx = kept.x2 >= width ? -(kept.x2 - width + 1) : 0;
    int dy = kept.y2 >= height ? -(kept.y2 - height + 1) : 0;
    // A window larger than the screen keeps its left and top edges on it.
    dx = std::max(dx, -static_cast<int>(kept.x1));
    // A fixed-width window 800 wide at x1 -100 would move by -60, which is raised to +100, putting
    // its left edge at 0.
    dy = std::max(dy, -static_cast<int>(kept.y1));
    return kept.Offset({static_cast<int16_t>(dx), static_cast<int16_t>(dy)});
}

Rect WindowManager::MaximizedArea() {
    return {0, 0, static_cast<int16_t>(ScreenMaxX), static_cast<int16_t>(ScreenMaxY)};
}

namespace {

// The rectangle a maximized window takes in `area`.
Rect FillingRect(WindowManager& manager, Window* window, Rect area) {
    return manager.SizedAt(window, area.TopLeft(), area.x2 - area.x1 + 1, area.y2 - area.y1 + 1);
}

}  // namespace

void WindowManager::FitToScreen(int width, int height) {
    // Only rectangles change here: Moved is told just the windows whose rectangle differs, and
    // nothing is repainted.
    maskWindow = nullptr;
    Rect area = MaximizedArea();
    for (Window* window = top; window; window = window->below) {
        Rect fitted = IsMaximized(window) ? FillingRect(*this, window, area) : KeptOnScreen(window, window->rect, width, height);
        if (fitted == window->rect) continue;
        window->Moved(fitted);
        window->rect = fitted;
        window->origin = fitted.TopLeft();
    }
}

void WindowManager::ToggleMaximized(Window* window) {
    if (!window || !IsOpen(window)) return;
    DispatchScope scope(this);
    Rect target;
    if (IsMaximized(window)) {
        window->flags &= ~WindowMaximized;
        // The flag is cleared first, and the remembered place is kept on the current screen size
        // before the window's own size is applied.
        target = KeptOnScreen(window, window->restoredRect, ScreenMaxX + 1, ScreenMaxY + 1);
        // Its own size again (the size it asks for may have changed since).
        target = SizedAt(window, target.TopLeft(), target.x2 - target.x1 + 1, target.y2 - target.y1 + 1);
    } else {
        // restoredRect is taken before the flag is set; SetWindowRect then repaints the change.
        window->restoredRect = window->rect;
        window->flags |= WindowMaximized;
        target = FillingRect(*this, window, MaximizedArea());
    }
    SetWindowRect(window, target);
}

bool WindowManager::Mouse(Point point, uint32_t buttonsAndEvents) {
    DispatchScope scope(this);
    uint16_t events = EventsOf(buttonsAndEvents);
    if (events & EventMoved) {
        // Movement hovers the topmost window under the pointer, even one below the top window, but
        // only the top window gets Mouse for points inside it.
        Window* under = top;
        while (under && !under->rect.Contains(point)) under = under->below;
        SetHovered(under);
        if (under) under->Hover(point - under->origin, buttonsAndEvents);
    }
    if (top && top->rect.Contains(point)) {
        Window* window = top;
        drawingOrigin = window->origin;
        return window->Mouse(point - window->origin, buttonsAndEvents, window->origin);
    }
    // Outside the top window only presses act: they raise the topmost window under the point and
    // hand it the press only if it really became the top.
    if (!(events & (EventLeftPressed | EventRightPressed))) return false;
    Window* lower = top ? top->below : nullptr;
    while (lower && !lower->rect.Contains(point)) lower = lower->below;
    if (!lower) return false;
    BringToTop(lower);
    if (top == lower) {
        drawingOrigin = lower->origin;
        lower->Mouse(point - lower->origin, buttonsAndEvents, lower->origin);
    }
    // True for a press on a lower window whether or not that window took the press.
    return true;
}

bool WindowManager::Wheel(Point point, int notches, uint8_t modifiers) {
    DispatchScope scope(this);
    Window* under = top;
    while (under && !under->rect.Contains(point)) under = under->below;
    if (!under) return false;
    drawingOrigin = under->origin;
    return under->Wheel(point - under->origin, notches, modifiers, under->origin);
}

bool WindowManager::Key(uint32_t key) {
    DispatchScope scope(this);
    // Each use raises the window just below the top, cycling through the stack.
    if (key == kAltTab) {
        // With a single window there is nothing to switch to.
        if (top && top->below) BringToTop(top->below);
        return true;
    }
    if (!top) return false;
    Window* window = top;
    drawingOrigin = window->origin;
    // The top window gets the key first; when it declines and a different key window lies below,
    // that window tries next.
    if (window->Key(key)) return true;
    Window* keyWindow = KeyWindow();
    if (keyWindow == window || !keyWindow) return false;
    drawingOrigin = keyWindow->origin;
    return keyWindow->Key(key);
}

}  // namespace gui
