/*
 * Four passive widgets paint themselves at an origin through ContextAt, drawing in local
 * coordinates that run from 0 to the zone's width and height. Text can take a rectangle measured
 * from its string, and SetText repaints in place, widening the rectangle for longer text. Frame
 * draws its outline twice, one pixel apart, and leaves a gap in the top edge for the title.
 */
#include "gui/frame.h"

#include <algorithm>

#include "gui/palette.h"
#include "gui/widget_art.h"

namespace gui {

void Rectangle3D::Paint(Point origin, Rect localRect) {
    DrawFrame3D(ContextAt(origin, 12, 0), LocalRect(RectWidth(rect), RectHeight(rect)), sunken);
}

void Bar::Paint(Point origin, Rect localRect) {
    FillRect(ContextAt(origin, colour, colour), LocalRect(RectWidth(rect), RectHeight(rect)));
}

namespace {

// The width is at least 1, so an empty string still gives a non-empty rectangle. For x 10, y 5, a
// 40-pixel string and a 16-pixel font the result is (10, 5)-(49, 20).
Rect TextRect(int x, int y, const std::string& text, const BitmapFont& font, uint32_t flags) {
    int width = std::max(1, TextWidth(font, flags, text.c_str()));
    return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width - 1),
            static_cast<int16_t>(y + font.height - 1)};
}

}  // namespace

Text::Text(Rect rect, std::string text, const BitmapFont& font, uint32_t textFlags, uint8_t pen, uint8_t fill)
    : EventZone(rect), font(&font), text(std::move(text)), textFlags(textFlags), pen(pen), fill(fill) {}

Text::Text(int x, int y, std::string text, const BitmapFont& font, uint32_t textFlags, uint8_t pen, uint8_t fill)
    : EventZone(TextRect(x, y, text, font, textFlags)), font(&font), text(std::move(text)), textFlags(textFlags),
      pen(pen), fill(fill) {}

void Text::Paint(Point origin, Rect localRect) {
    DrawContext dc = ContextAt(origin, fill, pen);
    dc.textFlags = textFlags;
    DrawText(dc, 0, 0, *font, text.c_str());
}

void Text::SetText(std::string newText) {
    Point origin = drawingOrigin + rect.TopLeft();
    FillRect(ContextAt(origin, fill, fill), LocalRect(RectWidth(rect), RectHeight(rect)));
    text = std::move(newText);
    Rect wanted = TextRect(rect.x1, rect.y1, text, *font, textFlags);
    // The rectangle only widens, never narrows, so the next clear also covers a longer earlier
    // text; its height stays as it was.
    rect.x2 = std::max(rect.x2, wanted.x2);
    Paint(origin, LocalRect(RectWidth(rect), RectHeight(rect)));
}

void Frame::Paint(Point origin, Rect localRect) {
    int width = RectWidth(rect), height = RectHeight(rect);
    DrawContext dc = ContextAt(origin, 12, 0);
    // With a title 40 pixels wide the top edge breaks from x 8 to 64, leaving 8 pixels either side
    // of the title drawn at x 16.
    int titleWidth = title.empty() ? -16 : TextWidth(Font8x16, TextProportional, title.c_str());
    int gapFrom = 8, gapTo = titleWidth + 24;
    auto etched = [&](int inset, uint8_t colour) {
        dc.pen = colour;
        // Inset 0 is the dark pass and inset 1 the light pass, shifted one pixel right and down,
        // which gives the etched look.
        int x1 = inset, y1 = 6 + inset, x2 = width - 2 + inset, y2 = height - 2 + inset;
        if (title.empty()) {
            DrawHLine(dc, x1, x2, y1);
        } else {
            DrawHLine(dc, x1, std::min(x2, gapFrom - 1), y1);
            DrawHLine(dc, std::max(x1, gapTo + 1), x2, y1);
        }
        DrawHLine(dc, x1, x2, y2);
        DrawVLine(dc, x1, y1, y2);
        DrawVLine(dc, x2, y1, y2);
    };
    etched(0, Darker(12));
    etched(1, Lighter(12));
    if (!title.empty()) {
        dc.pen = 0;
        DrawText(dc, 16, 0, Font8x16, title.c_str());
    }
}

}  // namespace gui
