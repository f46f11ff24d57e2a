// Passive widgets: a 3D outline, a plain bar, a text label and an etched
// group frame with its title in the top edge.
#pragma once

#include <cstdint>
#include <string>

#include "gui/draw.h"
#include "gui/event_zone.h"
#include "gui/font.h"

namespace gui {

// One-pixel 3D frame of colour 12 around its rectangle.
class Rectangle3D : public EventZone {
public:
    Rectangle3D(Rect rect, bool sunken = true) : EventZone(rect), sunken(sunken) {}
    void Paint(Point origin, Rect localRect) override;
    bool sunken;
};

class Bar : public EventZone {
public:
    Bar(Rect rect, uint8_t colour) : EventZone(rect), colour(colour) {}
    void Paint(Point origin, Rect localRect) override;
    uint8_t colour;
};

// Text drawn at the zone's top-left corner. With the opaque text flag the
// fill colour is the background.
class Text : public EventZone {
public:
    Text(Rect rect, std::string text, const BitmapFont& font = Font8x16, uint32_t textFlags = TextProportional,
         uint8_t pen = 0, uint8_t fill = 12);
    // A rectangle sized to the text at (x, y).
    Text(int x, int y, std::string text, const BitmapFont& font = Font8x16, uint32_t textFlags = TextProportional,
         uint8_t pen = 0, uint8_t fill = 12);
    void Paint(Point origin, Rect localRect) override;
    // Replaces the text and repaints it at the current drawing origin (the
    // holder's origin), clearing with `fill`.
    void SetText(std::string newText);

    const BitmapFont* font;
    std::string text;
    uint32_t textFlags;
    uint8_t pen;
    uint8_t fill;
};

// Etched group frame; the title sits at x 16 and interrupts the top edge.
class Frame : public EventZone {
public:
    Frame(Rect rect, std::string title) : EventZone(rect), title(std::move(title)) {}
    void Paint(Point origin, Rect localRect) override;
    std::string title;
};

}  // namespace gui
