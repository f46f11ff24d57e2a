/*
 * Draws a bound integer through a printf format on a cleared background and repaints it whenever
 * the value is set.
 */
#include "gui/counter.h"

#include <cstdio>

#include "gui/draw.h"
#include "gui/widget_art.h"

namespace gui {

Counter::Counter(Rect rect, int* value, const char* format, const BitmapFont& font)
    : EventZone(rect), ValueLink(value, 0, 0), font(&font), format(format ? format : "%d") {}

void Counter::Paint(Point origin, Rect localRect) {
    DrawContext dc = ContextAt(origin, 0, 7);
    FillRect(dc, LocalRect(RectWidth(rect), RectHeight(rect)));
    dc.textFlags = TextOpaque;
    char text[64];
    // Text longer than 63 characters is cut off.
    std::snprintf(text, sizeof text, format.c_str(), GetValue());
    DrawText(dc, 0, 0, *font, text);
}

void Counter::SetValue(int v) {
    ValueLink::SetValue(v);
    // The counter redraws at `drawingOrigin`, so that must already be set.
    Redraw();
}

void Counter::Redraw() { Paint(drawingOrigin + rect.TopLeft(), LocalRect(RectWidth(rect), RectHeight(rect))); }

}  // namespace gui
