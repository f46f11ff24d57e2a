// A read-only number: formatted with a printf format and drawn opaque,
// pen 7 on 0. Setting its value redraws it.
#pragma once

#include <string>

#include "gui/event_zone.h"
#include "gui/font.h"
#include "gui/value_link.h"

namespace gui {

class Counter : public EventZone, public ValueLink {
public:
    Counter(Rect rect, int* value, const char* format = "%d", const BitmapFont& font = Font8x16);
    void Paint(Point origin, Rect localRect) override;
    void SetValue(int v) override;
    // Up raises the value, down lowers it.
    bool Wheel(Point local, int notches, uint8_t modifiers, Point origin) override {
        StepValue(*this, -notches);
        return true;
    }
    // Repaints at the current drawing origin (the holder's origin).
    void Redraw();

    const BitmapFont* font;
    std::string format;
};

}  // namespace gui
