/*
 * Draws the widgets' small glyphs and button labels with the draw primitives. Each function copies
 * the caller's context and sets only the pen or fill colour on the copy, so the caller's own
 * colours stay as they were; all coordinates are relative to the context's origin.
 */
#include "gui/widget_art.h"

#include "gui/font.h"
#include "gui/lift_button.h"

namespace gui {

void DrawCheckMark(const DrawContext& dc, int x, int y, uint8_t colour) {
    DrawContext pen = dc;
    pen.pen = colour;
    // Each stroke is three pixels tall: columns 0 to 2 step down from rows 3-5 to rows 5-7, then
    // columns 3 to 8 climb from rows 5-7 to rows 0-2, which fills the 9 x 8 cell.
    for (int k = 0; k < 3; ++k) DrawVLine(pen, x + k, y + 3 + k, y + 5 + k);
    for (int j = 0; j < 6; ++j) DrawVLine(pen, x + 3 + j, y + 5 - j, y + 7 - j);
}

void DrawArrow(const DrawContext& dc, int width, int height, ArrowDirection direction, uint8_t colour) {
    DrawContext pen = dc;
    pen.pen = colour;
    constexpr int kDepth = 4;  // rows of the triangle
    // For an 11-pixel cell cx is 5; pointing up, row cy-2 gets a single pixel and row cy+1 gets
    // seven, from cx-3 to cx+3.
    int cx = (width - 1) / 2, cy = (height - 1) / 2;
    for (int i = 0; i < kDepth; ++i) {
        switch (direction) {
            case ArrowDirection::Up: DrawHLine(pen, cx - i, cx + i, cy - 2 + i); break;
            case ArrowDirection::Down: DrawHLine(pen, cx - i, cx + i, cy + 1 - i); break;
            case ArrowDirection::Left: DrawVLine(pen, cx - 2 + i, cy - i, cy + i); break;
            case ArrowDirection::Right: DrawVLine(pen, cx + 1 - i, cy - i, cy + i); break;
        }
    }
}

void DrawSign(const DrawContext& dc, int width, int height, bool plus, uint8_t colour) {
    DrawContext pen = dc;
    pen.fill = colour;
    int cx = (width - 1) / 2, cy = (height - 1) / 2;
    FillRect(pen, {static_cast<int16_t>(cx - 3), static_cast<int16_t>(cy), static_cast<int16_t>(cx + 4),
                   static_cast<int16_t>(cy + 1)});
    if (plus) {
        FillRect(pen, {static_cast<int16_t>(cx), static_cast<int16_t>(cy - 3), static_cast<int16_t>(cx + 1),
                       static_cast<int16_t>(cy + 4)});
    }
}

void DrawSmallButtonLabel(const DrawContext& dc, const Rect& rect, const std::string& label, bool pressed) {
    const int width = TextWidth(Font8x8, TextProportional, label.c_str());
    const int shift = pressed ? 1 : 0;
    // A 20-pixel-wide button with a 12-pixel label puts the text at x 4, or 5 while pressed.
    DrawText(dc, (RectWidth(rect) - width) / 2 + shift, (RectHeight(rect) - 8) / 2 + shift, Font8x8, label.c_str());
}

}  // namespace gui
