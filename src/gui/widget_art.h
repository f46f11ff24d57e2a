// Small pixel art shared by the widgets: the check mark, arrows, signs.
#pragma once

#include <cstdint>
#include <string>

#include "gui/draw.h"
#include "gui/geometry.h"

namespace gui {

// A rectangle of the given size at the origin.
inline Rect LocalRect(int width, int height) { return {0, 0, width - 1, height - 1}; }
inline int RectWidth(const Rect& r) { return r.x2 - r.x1 + 1; }
inline int RectHeight(const Rect& r) { return r.y2 - r.y1 + 1; }
// A DrawContext whose origin is `origin`.
inline DrawContext ContextAt(Point origin, uint8_t fill, uint8_t pen) {
    DrawContext dc;
    dc.origin = origin;
    dc.fill = fill;
    dc.pen = pen;
    return dc;
}

// Check mark whose 9 x 8 cell has its top-left corner at (x, y): three
// short strokes falling to the bottom point, six rising to the right.
void DrawCheckMark(const DrawContext& dc, int x, int y, uint8_t colour);

enum class ArrowDirection;
// A filled triangle pointing in `direction`, centred in a w x h cell.
void DrawArrow(const DrawContext& dc, int width, int height, ArrowDirection direction, uint8_t colour);
// A minus or plus sign centred in a w x h cell.
void DrawSign(const DrawContext& dc, int width, int height, bool plus, uint8_t colour);

// A small button's label in the 8 x 8 font, centred in a button of
// `rect`'s size, a pixel down and right while pressed.
void DrawSmallButtonLabel(const DrawContext& dc, const Rect& rect, const std::string& label, bool pressed);

}  // namespace gui
