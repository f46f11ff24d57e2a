// A horizontal lift whose thumb is a coloured box showing the value.
#pragma once

#include "gui/lift.h"

namespace gui {

class Slider : public HorizontalLift {
public:
    using HorizontalLift::HorizontalLift;
    void DrawThumb(Point origin, int offset, int length, bool sunken) override;
};

}  // namespace gui
