/*
 * Draws the slider's thumb as a 3D box, raised or sunken as asked, with the clamped value centred
 * in it as decimal text.
 */
#include "gui/slider.h"

#include <cstdio>

#include "gui/draw.h"
#include "gui/widget_art.h"

namespace gui {

void Slider::DrawThumb(Point origin, int offset, int length, bool sunken) {
    // A thumb of zero or negative length draws nothing.
    if (length <= 0) return;
    int height = RectHeight(rect);
    DrawContext dc = ContextAt(origin, sunken ? 21 : 20, sunken ? 0 : 7);
    DrawBox3D(dc, {static_cast<int16_t>(offset), 0, static_cast<int16_t>(offset + length - 1), static_cast<int16_t>(height - 1)},
              false);
    char text[16];
    std::snprintf(text, sizeof text, "%d", ClampedValue());
    int width = TextWidth(Font8x14, TextProportional, text);
    // Centring example: a 40-pixel thumb and 16-pixel-wide text put the text 12 pixels into the
    // thumb.
    DrawText(dc, offset + (length - width) / 2, (height - Font8x14.height) / 2, Font8x14, text);
}

}  // namespace gui
