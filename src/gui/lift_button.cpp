#include "gui/lift_button.h"

#include "gui/widget_art.h"

namespace gui {

int StepDown(const ValueLink& link, int value) {
    long long next = static_cast<long long>(value) - link.step;
    return next < link.minimum ? link.minimum : static_cast<int>(next);
}

int StepUp(const ValueLink& link, int value) {
    long long next = static_cast<long long>(value) + link.step;
    return next > link.maximum ? link.maximum : static_cast<int>(next);
}

namespace {

void StepLink(ValueLink* link, int (*step)(const ValueLink&, int)) {
    if (!link) return;
    int value = link->GetValue();
    int next = step(*link, value);
    if (next == value) return;
    link->SetValue(next);
    link->Changed();
}

}  // namespace

void LiftDecButton::OnClick(uint32_t) { StepLink(link, StepDown); }
void LiftIncButton::OnClick(uint32_t) { StepLink(link, StepUp); }

void LiftDecButton::Released() {
    if (link) link->Validated();
}
void LiftIncButton::Released() {
    if (link) link->Validated();
}

void LiftUpButton::PaintContents(Point origin, bool) {
    DrawArrow(ContextAt(origin, face, 0), RectWidth(rect), RectHeight(rect), ArrowDirection::Up, Disabled() ? 10 : 0);
}
void LiftDownButton::PaintContents(Point origin, bool) {
    DrawArrow(ContextAt(origin, face, 0), RectWidth(rect), RectHeight(rect), ArrowDirection::Down, Disabled() ? 10 : 0);
}
void LiftLeftButton::PaintContents(Point origin, bool) {
    DrawArrow(ContextAt(origin, face, 0), RectWidth(rect), RectHeight(rect), ArrowDirection::Left, Disabled() ? 10 : 0);
}
void LiftRightButton::PaintContents(Point origin, bool) {
    DrawArrow(ContextAt(origin, face, 0), RectWidth(rect), RectHeight(rect), ArrowDirection::Right, Disabled() ? 10 : 0);
}
void LiftMinusButton::PaintContents(Point origin, bool) {
    DrawSign(ContextAt(origin, face, 0), RectWidth(rect), RectHeight(rect), false, Disabled() ? 10 : 0);
}
void LiftPlusButton::PaintContents(Point origin, bool) {
    DrawSign(ContextAt(origin, face, 0), RectWidth(rect), RectHeight(rect), true, Disabled() ? 10 : 0);
}

}  // namespace gui
