/*
 * Implements the GUI's push buttons. Button draws a raised or sunk face and, on a left press,
 * tracks the pointer with TrackPress, calling Click when the press is released inside. TextButton,
 * CloseButton and MaximizeButton only draw their contents and reuse that path. RepetitiveButton
 * clicks at once and again on each repeat while held. PaintLook draws the bevel and then
 * PaintContents, offset by one pixel when pressed. drawingOrigin is set just before each Click and
 * reused by Redraw and the repeats.
 */
#include "gui/button.h"

#include "gui/draw.h"
#include "gui/modal_loop.h"
#include "gui/mouse.h"
#include "gui/palette.h"
#include "gui/widget_art.h"
#include "gui/window_manager.h"

namespace gui {

Button::Button(Rect rect, uint8_t face) : EventZone(rect), face(face) { eventMask = EventLeftPressed; }

void Button::SetDisabled(bool disabled) {
    // Only the ButtonDisabled bit changes, and the redraw is skipped when the state is already
    // right.
    uint8_t newState = disabled ? (state | ButtonDisabled) : (state & ~ButtonDisabled);
    if (newState == state) return;
    state = newState;
    Redraw();
}

void Button::PaintLook(Point origin, bool pressed) {
    int width = RectWidth(rect), height = RectHeight(rect);
    // A button with no area paints nothing.
    if (width <= 0 || height <= 0) return;
    // The fill is the face colour and the pen its lighter shade, which draws the raised look's top
    // and left edges.
    DrawContext dc = ContextAt(origin, face, Lighter(face));
    if (pressed) {
        // When pressed, the face is filled and framed in the darker shade, and the contents move
        // one pixel right and down.
        FillRect(dc, LocalRect(width, height));
        dc.pen = Darker(face);
        DrawRect(dc, LocalRect(width, height));
        PaintContents(origin + Point{1, 1}, true);
        return;
    }
    // When raised, the look is light top and left lines plus a two-pixel dark band along the
    // bottom and the right.
    FillRect(dc, {1, 1, static_cast<int16_t>(width - 3), static_cast<int16_t>(height - 3)});
    DrawHLine(dc, 0, width - 1, 0);
    DrawVLine(dc, 0, 0, height - 1);
    dc.fill = Darker(face);
    FillRect(dc, {1, static_cast<int16_t>(height - 2), static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1)});
    FillRect(dc, {static_cast<int16_t>(width - 2), 1, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1)});
    PaintContents(origin, false);
}

void Button::Paint(Point origin, Rect localRect) { PaintLook(origin, false); }

// drawingOrigin + rect.TopLeft() gives back the origin noted at the last press.
void Button::Redraw() { PaintLook(drawingOrigin + rect.TopLeft(), false); }

bool Button::Track(Point origin, uint32_t& buttonsAndEvents, Point& releasePoint, bool repeating) {
    // The button's rect is moved so its corner sits at origin.
    Rect screenRect = rect.Offset(origin - rect.TopLeft());
    std::function<void(bool)> show = [this, origin](bool pressed) { PaintLook(origin, pressed); };
    // The repeat lambda copies buttonsAndEvents as it is now, so later changes through the
    // reference are not seen.
    std::function<void()> repeat = [this, origin, buttonsAndEvents]() { Repeat(origin, buttonsAndEvents); };
    PaintLook(origin, true);
    Point release;
    // Only repeating tracks pass the repeat callback.
    bool inside = TrackPress(screenRect, ButtonsOf(buttonsAndEvents), show, repeating ? &repeat : nullptr, release);
    // The release point is turned into local coordinates by subtracting origin.
    releasePoint = release - origin;
    return inside;
}

bool Button::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    // Disabled buttons and events other than a left press are consumed without action.
    if (Disabled() || !(EventsOf(buttonsAndEvents) & EventLeftPressed)) return true;
    Point release;
    if (Track(origin, buttonsAndEvents, release, false)) {
        // Click may close this button's window: nothing of the button is
        // touched after it.
        drawingOrigin = origin - rect.TopLeft();
        Click(release, buttonsAndEvents, origin);
    }
    return true;
}

TextButton::TextButton(Rect rect, std::string label, uint8_t face) : Button(rect, face), label(std::move(label)) {}

void TextButton::PaintContents(Point origin, bool pressed) {
    int width = RectWidth(rect), height = RectHeight(rect);
    // Disabled labels use pen colour 10.
    DrawContext dc = ContextAt(origin, face, Disabled() ? 10 : 0);
    int textWidth = TextWidth(Font8x16, TextProportional, label.c_str());
    // The label is centred on both axes in the 8 x 16 font.
    DrawText(dc, (width - textWidth) / 2, (height - Font8x16.height) / 2, Font8x16, label.c_str());
}

void CloseButton::PaintContents(Point origin, bool pressed) {
    int width = RectWidth(rect), height = RectHeight(rect);
    DrawContext dc = ContextAt(origin, face, 0);
    // Draws an X with each stroke doubled one pixel to the right, inset 5 pixels at the top left
    // and 6 at the bottom right.
    int x1 = 5, y1 = 5, x2 = width - 7, y2 = height - 7;
    DrawLine(dc, x1, y1, x2, y2);
    DrawLine(dc, x1 + 1, y1, x2 + 1, y2);
    DrawLine(dc, x1, y2, x2, y1);
    DrawLine(dc, x1 + 1, y2, x2 + 1, y1);
}

void CloseButton::Action() {
    // Closes the window manager's top window.
    if (windowManager) windowManager->CloseTop();
}

void MaximizeButton::PaintContents(Point origin, bool pressed) {
    int width = RectWidth(rect), height = RectHeight(rect);
    DrawContext dc = ContextAt(origin, face, 0);
    auto frame = [&dc](int x1, int y1, int x2, int y2) {
        DrawHLine(dc, x1, x2, y1);
        DrawHLine(dc, x1, x2, y1 + 1);  // the title bar of the little window
        DrawHLine(dc, x1, x2, y2);
        DrawVLine(dc, x1, y1, y2);
        DrawVLine(dc, x2, y1, y2);
    };
    // A maximized window shows two overlapping frames; otherwise one frame is drawn.
    if (window && WindowManager::IsMaximized(window)) {
        frame(7, 4, width - 5, height - 8);
        // The front window hides what lies behind it.
        FillRect(dc, {5, 9, static_cast<int16_t>(width - 9), static_cast<int16_t>(height - 6)});
        frame(4, 7, width - 8, height - 5);
        return;
    }
    frame(4, 4, width - 5, height - 5);
}

void MaximizeButton::Action() {
    if (windowManager && window) windowManager->ToggleMaximized(window);
}

bool RepetitiveButton::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    if (Disabled() || !(EventsOf(buttonsAndEvents) & EventLeftPressed)) return true;
    WindowManager::DispatchScope scope(windowManager);
    // The first Click comes on the press itself, before any tracking. Track then runs with
    // repeating set, so Repeat clicks again while the button is held, and Released follows once it
    // is let go.
    PaintLook(origin, true);
    drawingOrigin = origin - rect.TopLeft();
    Click(local, buttonsAndEvents, origin);
    Point release;
    Track(origin, buttonsAndEvents, release, true);
    drawingOrigin = origin - rect.TopLeft();
    Released();
    return true;
}

void RepetitiveButton::Repeat(Point origin, uint32_t buttonsAndEvents) {
    drawingOrigin = origin - rect.TopLeft();
    // Repeats use the pointer's current position, turned into local coordinates, not the press
    // point.
    Click(CurrentPointerPosition() - origin, buttonsAndEvents, origin);
}

}  // namespace gui
