/*
 * Implements the step buttons. StepDown and StepUp compute the next value in long long and clamp
 * it to the link's range. Each LiftStepButton calls the step it was given on every click and
 * repeat, stores the result and calls Changed. Releasing the button calls Validated. The
 * subclasses only choose the arrow or sign art.
 */
#include "gui/lift_button.h"

#include "gui/widget_art.h"

namespace gui {

// Example: value 2, step 5 and minimum 0 give -3, which is clamped to 0.
int StepDown(const ValueLink& link, int value) {
    long long next = static_cast<long long>(value) - link.step;
    return next < link.minimum ? link.minimum : static_cast<int>(next);
}

int StepUp(const ValueLink& link, int value) {
    long long next = static_cast<long long>(value) + link.step;
    return next > link.maximum ? link.maximum : static_cast<int>(next);
}

// A step that leaves the value unchanged, as at either end of the range, neither stores it nor
// calls Changed.
void LiftStepButton::OnClick(uint32_t) {
    if (!link) return;
    int value = link->GetValue();
    int next = step_(*link, value);
    if (next == value) return;
    link->SetValue(next);
    link->Changed();
}

void LiftStepButton::Released() {
    if (link) link->Validated();
}

void LiftStepButton::PaintArrow(Point origin, ArrowDirection direction) {
    DrawArrow(ContextAt(origin, face, 0), RectWidth(rect), RectHeight(rect), direction, Disabled() ? 10 : 0);
}

void LiftStepButton::PaintSign(Point origin, bool plus) {
    DrawSign(ContextAt(origin, face, 0), RectWidth(rect), RectHeight(rect), plus, Disabled() ? 10 : 0);
}

void LiftUpButton::PaintContents(Point origin, bool) { PaintArrow(origin, ArrowDirection::Up); }
void LiftDownButton::PaintContents(Point origin, bool) { PaintArrow(origin, ArrowDirection::Down); }
void LiftLeftButton::PaintContents(Point origin, bool) { PaintArrow(origin, ArrowDirection::Left); }
void LiftRightButton::PaintContents(Point origin, bool) { PaintArrow(origin, ArrowDirection::Right); }
void LiftMinusButton::PaintContents(Point origin, bool) { PaintSign(origin, false); }
void LiftPlusButton::PaintContents(Point origin, bool) { PaintSign(origin, true); }

}  // namespace gui
