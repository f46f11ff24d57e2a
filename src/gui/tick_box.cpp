/*
 * Tick boxes and radio buttons track a left press over their whole zone, showing the pressed look
 * through a callback, and act only when the button is let go inside. A tick box flips the byte it
 * points at when CanChange agrees. A radio button asks its RadioGroup through CanSelect, then
 * becomes the group's selected button, writes its value to the group's variable and moves the dot
 * from the previous button.
 */
#include "gui/tick_box.h"

#include "gui/draw.h"
#include "gui/modal_loop.h"
#include "gui/mouse.h"
#include "gui/palette.h"
#include "gui/widget_art.h"

namespace gui {
namespace {

// Tracks a press like a button over the whole zone; true when let go over it.
bool TrackZone(const EventZone& zone, Point origin, uint32_t buttonsAndEvents, const std::function<void(bool)>& show) {
    // The zone's rect is moved to the screen position given by the press's origin, and the pressed
    // look is drawn before tracking starts.
    Rect screenRect = zone.rect.Offset(origin - zone.rect.TopLeft());
    Point release;
    show(true);
    return TrackPress(screenRect, ButtonsOf(buttonsAndEvents), show, nullptr, release);
}

}  // namespace

TickBox::TickBox(Rect rect, uint8_t* value, Point centre, uint8_t face)
    : EventZone(rect), value(value), centre(centre), face(face) {
    eventMask = EventLeftPressed;
}

void TickBox::PaintBox(Point origin, bool pressed) {
    DrawContext dc = ContextAt(origin, face, 0);
    // The 12-by-12 box spans from centre minus 6 to centre plus 5. The tick uses pen 0 when
    // checked and the face value, which hides it, when not.
    int x = centre.x - 6, y = centre.y - 6;
    DrawBox3D(dc, Rect(x, y, x + 11, y + 11), pressed);
    DrawCheckMark(dc, x + 1, y + 2, Checked() ? 0 : face);
}

void TickBox::Paint(Point origin, Rect localRect) { PaintBox(origin, false); }

void TickBox::Redraw() { PaintBox(drawingOrigin + rect.TopLeft(), false); }

bool TickBox::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    if (!(EventsOf(buttonsAndEvents) & EventLeftPressed)) return true;
    bool letGoInside = TrackZone(*this, origin, buttonsAndEvents, [this, origin](bool pressed) { PaintBox(origin, pressed); });
    if (!letGoInside) return true;
    drawingOrigin = origin - rect.TopLeft();
    // drawingOrigin is kept even when nothing changes. A null value pointer or a refusal from
    // CanChange leaves the byte alone.
    if (!value || !CanChange(!Checked())) return true;
    *value = !*value;
    PaintBox(origin, false);
    return true;
}

// The zone is the label's width plus 24 pixels wide and 16 high, with the box centred at (8, 7);
// Paint draws the label from x 24.
TextTickBox::TextTickBox(int x, int y, std::string label, uint8_t* value)
    : TickBox({static_cast<int16_t>(x), static_cast<int16_t>(y),
               static_cast<int16_t>(x + TextWidth(Font8x16, TextProportional, label.c_str()) + 24 - 1),
               static_cast<int16_t>(y + 15)},
              value, {8, 7}),
      label(std::move(label)) {}

void TextTickBox::Paint(Point origin, Rect localRect) {
    PaintBox(origin, false);
    DrawText(ContextAt(origin, face, (flags & ZoneIgnoresMouse) ? 10 : 0), 24, 0, Font8x16, label.c_str());
}

RadioButton::RadioButton(Rect rect, RadioGroup* group, Point centre, int value, uint8_t face)
    : EventZone(rect), group(group), centre(centre), face(face), value(value) {
    eventMask = EventLeftPressed;
    // A button matching the group's current value registers as selected, so the first Choose can
    // clear its dot.
    if (group && group->Value() == value) group->selected = this;
}

void RadioButton::PaintButton(Point origin, bool pressed) {
    // A disc of radius 6: dark upper-left and light lower-right rim when
    // raised, swapped while pressed.
    static const int8_t kHalfWidths[13] = {2, 4, 5, 5, 6, 6, 6, 6, 6, 5, 5, 4, 2};
    DrawContext dc = ContextAt(origin, face, 0);
    uint8_t upper = pressed ? Darker(face) : Lighter(face);
    uint8_t lower = pressed ? Lighter(face) : Darker(face);
    // Each row draws a span in the face value, then colours its end pixels: the left one takes the
    // upper rim through row 6, the right one through row 5, and both take the lower rim below.
    for (int row = 0; row < 13; ++row) {
        int y = centre.y - 6 + row, half = kHalfWidths[row];
        dc.pen = face;
        DrawHLine(dc, centre.x - half, centre.x + half, y);
        DrawPixel(dc, centre.x - half, y, row < 7 ? upper : lower);
        DrawPixel(dc, centre.x + half, y, row < 6 ? upper : lower);
    }
    dc.pen = upper;
    DrawHLine(dc, centre.x - 2, centre.x + 2, centre.y - 6);
    dc.pen = lower;
    DrawHLine(dc, centre.x - 2, centre.x + 2, centre.y + 6);
    PaintDot(origin, group && group->Value() == value);
}

void RadioButton::PaintDot(Point origin, bool on) {
    static const int8_t kHalfWidths[5] = {1, 2, 2, 2, 1};
    DrawContext dc = ContextAt(origin, face, on ? 0 : face);
    for (int row = 0; row < 5; ++row) DrawHLine(dc, centre.x - kHalfWidths[row], centre.x + kHalfWidths[row], centre.y - 2 + row);
}

void RadioButton::Paint(Point origin, Rect localRect) { PaintButton(origin, false); }

void RadioButton::Choose(Point holderOrigin) {
    // Nothing happens without a group or when CanSelect refuses. The variable is written only when
    // the group has one.
    if (!group || !group->CanSelect(value)) return;
    RadioButton* previous = group->selected;
    group->selected = this;
    if (group->variable) *group->variable = value;
    // Only the dots repaint. Choosing the button that is already selected just redraws its own
    // dot.
    if (previous && previous != this) previous->PaintDot(holderOrigin + previous->rect.TopLeft(), false);
    PaintDot(holderOrigin + rect.TopLeft(), true);
}

bool RadioButton::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    if (!(EventsOf(buttonsAndEvents) & EventLeftPressed)) return true;
    bool letGoInside =
        TrackZone(*this, origin, buttonsAndEvents, [this, origin](bool pressed) { PaintButton(origin, pressed); });
    if (!letGoInside) return true;
    drawingOrigin = origin - rect.TopLeft();
    Choose(drawingOrigin);
    return true;
}

TextRadioButton::TextRadioButton(int x, int y, std::string label, RadioGroup* group, int value)
    : RadioButton({static_cast<int16_t>(x), static_cast<int16_t>(y),
                   static_cast<int16_t>(x + TextWidth(Font8x16, TextProportional, label.c_str()) + 24 - 1),
                   static_cast<int16_t>(y + 15)},
                  group, {8, 7}, value),
      label(std::move(label)) {}

void TextRadioButton::Paint(Point origin, Rect localRect) {
    PaintButton(origin, false);
    DrawText(ContextAt(origin, face, (flags & ZoneIgnoresMouse) ? 10 : 0), 24, 0, Font8x16, label.c_str());
}

}  // namespace gui
