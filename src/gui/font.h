// The three code page 437 bitmap fonts. A glyph is `height` bytes, one per
// row from the top, bit 7 the leftmost pixel; 256 glyphs in code order.
#pragma once

#include <cstdint>

namespace gui {

struct BitmapFont {
    const uint8_t* data;
    uint8_t width;   // always 8
    uint8_t height;  // rows per glyph

    // Row r of a glyph. The character is unsigned so that codes 128..255
    // never index before the table.
    uint8_t Row(uint8_t character, int row) const { return data[character * height + row]; }
};

extern const BitmapFont Font8x8;
extern const BitmapFont Font8x14;
extern const BitmapFont Font8x16;  // titles, buttons, most labels

}  // namespace gui
