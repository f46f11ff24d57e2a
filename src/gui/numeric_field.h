// Numeric fields with their minus and plus buttons to the left, and
// optionally a sunken frame around all three.
#pragma once

#include "gui/event_zone.h"
#include "gui/text_field.h"

namespace gui {

// Adds the field, a LiftMinusButton at (x1 - 32, y1)-(x1 - 17, y1 + 15) and
// a LiftPlusButton at (x1 - 16, y1)-(x1 - 1, y1 + 15), both stepping the
// field's value.
void AddNumericField(EventZoneManager& manager, TextFieldCounter* field);
// The same, framed by a Rectangle3D from (x1 - 33, y1 - 1) to (x2 + 1, y2 + 1).
void AddFramedNumericField(EventZoneManager& manager, TextFieldCounter* field);

}  // namespace gui
