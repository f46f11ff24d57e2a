// The drawing layer every widget uses. All coordinates are relative to the
// DrawContext's origin; everything goes to the screen context and is
// clipped to it. Each operation takes the mouse pointer off the area it
// touches while the pointer is shown, and puts it back afterwards.
#pragma once

#include <cstdint>

#include "gui/font.h"
#include "gui/geometry.h"

namespace gui {

enum TextFlags : uint32_t {
    TextOpaque = 1,        // fixed-width, pen on fill
    TextProportional = 2,  // transparent, glyphs packed by their used columns
};

// The drawing origin: the screen position of the coordinate origin of
// whatever is being handled or painted. Dispatchers set it before calling
// into a zone or window.
extern Point drawingOrigin;

struct DrawContext {
    uint8_t fill = 0;      // rectangles, base of 3D frames and boxes, opaque text background
    uint8_t pen = 0;       // lines, outlines, pixels, text
    uint8_t reserved = 0;  // always 0
    uint32_t textFlags = TextProportional;
    Point origin;

    DrawContext() : origin(drawingOrigin) {}
};

void FillRect(const DrawContext& dc, Rect rect);  // corners in any order
void DrawHLine(const DrawContext& dc, int x1, int x2, int y);
void DrawVLine(const DrawContext& dc, int x, int y1, int y2);
void DrawRect(const DrawContext& dc, Rect rect);
void DrawPixel(const DrawContext& dc, int x, int y, uint8_t colour);
// One-pixel bevel in shades of fill.
void DrawFrame3D(const DrawContext& dc, Rect rect, bool sunken);
// Two-pixel bevel with the interior filled with fill.
void DrawBox3D(const DrawContext& dc, Rect rect, bool sunken);
void DrawLine(const DrawContext& dc, int x1, int y1, int x2, int y2);
void DrawText(const DrawContext& dc, int x, int y, const BitmapFont& font, const char* text);
// printf conventions; the result is cut to 255 characters.
void DrawTextF(const DrawContext& dc, int x, int y, const BitmapFont& font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int TextWidth(const BitmapFont& font, uint32_t textFlags, const char* text);

// Columns a proportional glyph uses: its highest and lowest set bit over all
// rows (bit 7 is the leftmost column). False for a blank glyph.
bool GlyphColumns(const BitmapFont& font, uint8_t character, int& high, int& low);

}  // namespace gui
