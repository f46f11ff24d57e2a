/*
 * Builds a numeric entry from a TextFieldCounter. It adds the field itself, then a minus and a
 * plus button left of it, each 16 by 16 pixels and both holding the field pointer. The framed
 * variant then adds a sunken frame around them. A null field adds nothing.
 */
#include "gui/numeric_field.h"

#include "gui/frame.h"
#include "gui/lift_button.h"

namespace gui {

void AddNumericField(EventZoneManager& manager, TextFieldCounter* field) {
    if (!field) return;
    Rect r = field->rect;
    manager.Add(field);
    manager.Add(new LiftMinusButton({static_cast<int16_t>(r.x1 - 32), r.y1, static_cast<int16_t>(r.x1 - 17),
                                     static_cast<int16_t>(r.y1 + 15)},
                                    field));
    manager.Add(new LiftPlusButton({static_cast<int16_t>(r.x1 - 16), r.y1, static_cast<int16_t>(r.x1 - 1),
                                    static_cast<int16_t>(r.y1 + 15)},
                                   field));
}

void AddFramedNumericField(EventZoneManager& manager, TextFieldCounter* field) {
    if (!field) return;
    Rect r = field->rect;
    AddNumericField(manager, field);
    // The frame runs from one pixel left of the minus button to one pixel outside the field's top,
    // right and bottom edges.
    manager.Add(new Rectangle3D({static_cast<int16_t>(r.x1 - 33), static_cast<int16_t>(r.y1 - 1),
                                 static_cast<int16_t>(r.x2 + 1), static_cast<int16_t>(r.y2 + 1)}));
}

}  // namespace gui
