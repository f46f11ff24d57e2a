/*
 * Drawing primitives for widgets, all sent to the screen context (ScreenDC) and skipped when there
 * is none. Each public function shifts its coordinates by the DrawContext origin, then holds a
 * PointerSuspension over the touched rectangle for the rest of its body, and then calls the
 * context's HLine, VLine, PutPixel or glyph methods. Proportional text uses GlyphColumns and
 * ProportionalAdvance, and TextWidth and DrawText step through a string with the same advance
 * rules.
 */
#include "gui/draw.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "gui/display_context.h"
#include "gui/graphics.h"
#include "gui/palette.h"
#include "gui/pointer.h"

namespace gui {

// DrawContext's constructor copies this, so a context made inside a handler takes the origin that
// its dispatcher set.
Point drawingOrigin;

namespace {

// Saturates instead of wrapping when narrowing to int16_t, for example 40000 becomes 32767, so a
// far-off coordinate stays far off instead of coming back on screen.
int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

Rect ScreenRect(int x1, int y1, int x2, int y2) {
    return {Clamp16(x1), Clamp16(y1), Clamp16(x2), Clamp16(y2)};
}

// Only the rows are clamped here, for example y1 -100 and y2 5000 on a 480-row extent become
// 0..479; HLine clips the columns itself.
void Fill(int x1, int y1, int x2, int y2, uint8_t colour) {
    y1 = std::max(y1, 0);
    y2 = std::min(y2, ScreenDC->ExtentHeight() - 1);
    for (int y = y1; y <= y2; ++y) ScreenDC->HLine(x1, x2, y, colour);
}

// One bevel ring: top and left edges in `light`, bottom and right in `dark`,
// the two off-diagonal corners in `corner`.
void Ring(int x1, int y1, int x2, int y2, uint8_t light, uint8_t dark, uint8_t corner) {
    // The edges meet without overlapping, and the corners (x1,y2) and (x2,y1) are left out of
    // every edge, so the two PutPixel calls below paint those two pixels alone.
    ScreenDC->HLine(x1, x2 - 1, y1, light);
    ScreenDC->VLine(x1, y1, y2 - 1, light);
    ScreenDC->HLine(x1 + 1, x2, y2, dark);
    ScreenDC->VLine(x2, y1 + 1, y2, dark);
    ScreenDC->PutPixel({Clamp16(x1), Clamp16(y2)}, corner);
    ScreenDC->PutPixel({Clamp16(x2), Clamp16(y1)}, corner);
}

}  // namespace

void FillRect(const DrawContext& dc, Rect rect) {
    if (!ScreenDC) return;
    // Corners may come in any order: min and max give the top-left and bottom-right before the
    // origin is added.
    int x1 = std::min(rect.x1, rect.x2) + dc.origin.x, x2 = std::max(rect.x1, rect.x2) + dc.origin.x;
    int y1 = std::min(rect.y1, rect.y2) + dc.origin.y, y2 = std::max(rect.y1, rect.y2) + dc.origin.y;
    // Clamped only for the pointer rectangle; the fill itself keeps the full int coordinates.
    PointerSuspension pointer(ScreenRect(x1, y1, x2, y2));
    Fill(x1, y1, x2, y2, dc.fill);
}

void DrawHLine(const DrawContext& dc, int x1, int x2, int y) {
    if (!ScreenDC) return;
    x1 += dc.origin.x;
    x2 += dc.origin.x;
    y += dc.origin.y;
    PointerSuspension pointer(ScreenRect(x1, y, x2, y));
    ScreenDC->HLine(x1, x2, y, dc.pen);
}

void DrawVLine(const DrawContext& dc, int x, int y1, int y2) {
    if (!ScreenDC) return;
    x += dc.origin.x;
    y1 += dc.origin.y;
    y2 += dc.origin.y;
    PointerSuspension pointer(ScreenRect(x, y1, x, y2));
    ScreenDC->VLine(x, y1, y2, dc.pen);
}

void DrawRect(const DrawContext& dc, Rect rect) {
    if (!ScreenDC) return;
    int x1 = rect.x1 + dc.origin.x, x2 = rect.x2 + dc.origin.x;
    int y1 = rect.y1 + dc.origin.y, y2 = rect.y2 + dc.origin.y;
    PointerSuspension pointer(ScreenRect(x1, y1, x2, y2));
    ScreenDC->HLine(x1, x2, y1, dc.pen);
    ScreenDC->HLine(x1, x2, y2, dc.pen);
    ScreenDC->VLine(x1, y1, y2, dc.pen);
    ScreenDC->VLine(x2, y1, y2, dc.pen);
}

void DrawPixel(const DrawContext& dc, int x, int y, uint8_t colour) {
    if (!ScreenDC) return;
    x += dc.origin.x;
    y += dc.origin.y;
    PointerSuspension pointer(ScreenRect(x, y, x, y));
    ScreenDC->PutPixel({Clamp16(x), Clamp16(y)}, colour);
}

void DrawFrame3D(const DrawContext& dc, Rect rect, bool sunken) {
    if (!ScreenDC) return;
    int x1 = rect.x1 + dc.origin.x, x2 = rect.x2 + dc.origin.x;
    int y1 = rect.y1 + dc.origin.y, y2 = rect.y2 + dc.origin.y;
    PointerSuspension pointer(ScreenRect(x1, y1, x2, y2));
    uint8_t light = Lighter(dc.fill), dark = Darker(dc.fill);
    if (sunken) std::swap(light, dark);
    Ring(x1, y1, x2, y2, light, dark, dc.fill);
}

void DrawBox3D(const DrawContext& dc, Rect rect, bool sunken) {
    if (!ScreenDC) return;
    int x1 = rect.x1 + dc.origin.x, x2 = rect.x2 + dc.origin.x;
    int y1 = rect.y1 + dc.origin.y, y2 = rect.y2 + dc.origin.y;
    PointerSuspension pointer(ScreenRect(x1, y1, x2, y2));
    uint8_t light = Lighter(dc.fill), dark = Darker(dc.fill);
    // The inner ring uses the palette indices next to fill; the uint8_t cast wraps them modulo
    // 256.
    uint8_t innerLight = static_cast<uint8_t>(dc.fill + 1), innerDark = static_cast<uint8_t>(dc.fill - 1);
    if (sunken) {
        std::swap(light, dark);
        std::swap(innerLight, innerDark);
    }
    Ring(x1, y1, x2, y2, light, dark, dc.fill);
    Ring(x1 + 1, y1 + 1, x2 - 1, y2 - 1, innerLight, innerDark, dc.fill);
    // The interior starts two pixels inside the two rings. A rect from 10 to 14 leaves only column
    // 12; anything narrower fails the test below and is not filled.
    int ix1 = x1 + 2, iy1 = y1 + 2, ix2 = x2 - 2, iy2 = y2 - 2;
    Rect clip;
    // When BoxClip supplies a rectangle, the interior fill is narrowed to it, while both rings are
    // still drawn in full.
    if (BoxClip(clip)) {
        ix1 = std::max<int>(ix1, clip.x1);
        iy1 = std::max<int>(iy1, clip.y1);
        ix2 = std::min<int>(ix2, clip.x2);
        iy2 = std::min<int>(iy2, clip.y2);
    }
    if (ix1 <= ix2 && iy1 <= iy2) Fill(ix1, iy1, ix2, iy2, dc.fill);
}

void DrawLine(const DrawContext& dc, int x1, int y1, int x2, int y2) {
    if (!ScreenDC) return;
    x1 += dc.origin.x;
    x2 += dc.origin.x;
    y1 += dc.origin.y;
    y2 += dc.origin.y;
    PointerSuspension pointer(ScreenRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)));
    if (x1 == x2 && y1 == y2) {
        // Stepping would divide by the zero length; the line is its one pixel.
        ScreenDC->PutPixel({Clamp16(x1), Clamp16(y1)}, dc.pen);
        return;
    }
    // Stepping along the longer axis draws one pixel per step with no gaps. Steep lines swap x and
    // y here and swap them back at PutPixel.
    bool alongX = std::abs(y2 - y1) < std::abs(x2 - x1);
    if (!alongX) {
        std::swap(x1, y1);
        std::swap(x2, y2);
    }
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // 16.16 fixed point, in 64 bits so that large deltas times 65536 cannot overflow. The extra
    // 32768 rounds to the nearest row. For (0,0)-(4,2) the slope is 32768, and y runs 0,1,1,2,2,
    // ending exactly on y2.
    int64_t slope = (int64_t{y2 - y1} * 65536) / (x2 - x1);
    int64_t position = int64_t{y1} * 65536 + 32768;
    for (int x = x1; x <= x2; ++x, position += slope) {
        int y = static_cast<int>(position >> 16);
        if (alongX) ScreenDC->PutPixel({Clamp16(x), Clamp16(y)}, dc.pen);
        else ScreenDC->PutPixel({Clamp16(y), Clamp16(x)}, dc.pen);
    }
}

bool GlyphColumns(const BitmapFont& font, uint8_t character, int& high, int& low) {
    unsigned used = 0;
    // ORing every row gives the set of columns that any row uses. The zero check matters because
    // clz and ctz are undefined for 0.
    for (int r = 0; r < font.height; ++r) used |= font.Row(character, r);
    if (used == 0) return false;
    // Bit 7 is the leftmost column. For used 0b01111000, high is 6 and low is 3.
    high = 31 - __builtin_clz(used);
    low = __builtin_ctz(used);
    return true;
}

namespace {

// A character that advances like a space: space, 255, and any blank glyph
// (which has no columns to measure).
int ProportionalAdvance(const BitmapFont& font, uint8_t character, int* shift) {
    int high = 0, low = 0;
    if (character == ' ' || character == 255 || !GlyphColumns(font, character, high, low)) {
        // A shift of -1 tells DrawText there is nothing to draw, only the advance of 6.
        if (shift) *shift = -1;
        return 6;
    }
    // The shift moves the glyph left so that its leftmost used column lands at x. The advance is
    // the used width plus a one-pixel gap: high 6 and low 3 give shift 1 and advance 5.
    if (shift) *shift = 7 - high;
    return (high - low + 1) + 1;
}

}  // namespace

int TextWidth(const BitmapFont& font, uint32_t textFlags, const char* text) {
    if (!text) text = "";
    if (textFlags & TextProportional) {
        int width = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
            width += ProportionalAdvance(font, *p, nullptr);
        }
        // Drops the gap after the last character.
        return width - 1;
    }
    int count = 0;
    while (text[count]) ++count;
    return count * font.width;
}

void DrawText(const DrawContext& dc, int x, int y, const BitmapFont& font, const char* text) {
    if (!ScreenDC || !text) return;
    x += dc.origin.x;
    y += dc.origin.y;
    int width = TextWidth(font, dc.textFlags, text);
    // The pointer rectangle uses the measured width. The loop below advances 8 per fixed-width
    // glyph, which matches count times font.width because width is always 8.
    PointerSuspension pointer(ScreenRect(x, y, x + width - 1, y + font.height - 1));
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (dc.textFlags & TextProportional) {
            int shift = 0;
            int advance = ProportionalAdvance(font, *p, &shift);
            if (shift >= 0) ScreenDC->DrawGlyphTransparent(x - shift, y, font, *p, dc.pen);
            x += advance;
        } else if (dc.textFlags & TextOpaque) {
            ScreenDC->DrawGlyphOpaque(x, y, font, *p, dc.pen, dc.fill);
            x += 8;
        } else {
            ScreenDC->DrawGlyphTransparent(x, y, font, *p, dc.pen);
            x += 8;
        }
        // Anything further right is off every screen.
        if (x > 32767) break;
    }
}

void DrawTextF(const DrawContext& dc, int x, int y, const BitmapFont& font, const char* format, ...) {
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf always terminates the buffer, so DrawText gets a terminated string even when the
    // output is cut.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    DrawText(dc, x, y, font, buffer);
}

}  // namespace gui
