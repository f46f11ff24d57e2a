/*
 * Switch buttons flip their on byte on a left press when CanSwitch agrees, and repaint through
 * PaintLook. SetOn changes the state from outside. TextSwitchButton supplies the centred label.
 */
#include "gui/switch_button.h"

#include "gui/draw.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"

namespace gui {

bool SwitchButton::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    if (Disabled() || !(EventsOf(buttonsAndEvents) & EventLeftPressed)) return true;
    bool newState = !on;
    // This is stored before CanSwitch, so SetOn can repaint from the holder's origin even after a
    // refused press.
    drawingOrigin = origin - rect.TopLeft();
    if (!CanSwitch(newState)) return true;
    on = newState;
    PaintLook(origin, on);
    return true;
}

void SwitchButton::Paint(Point origin, Rect localRect) { PaintLook(origin, on); }

void SwitchButton::SetOn(bool newState) {
    // on is a byte, so any non-zero value counts as on in this comparison.
    if (static_cast<bool>(on) == newState) return;
    on = newState;
    PaintLook(drawingOrigin + rect.TopLeft(), on);
}

void TextSwitchButton::PaintLabel(Point origin) {
    int width = RectWidth(rect), height = RectHeight(rect);
    // A disabled button uses its own pen, and otherwise the pen follows the state.
    uint8_t pen = Disabled() ? 10 : (on ? 7 : 0);
    DrawContext dc = ContextAt(origin, face, pen);
    int textWidth = TextWidth(Font8x16, TextProportional, label.c_str());
    DrawText(dc, (width - textWidth) / 2, (height - Font8x16.height) / 2, Font8x16, label.c_str());
}

}  // namespace gui
