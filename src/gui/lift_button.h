// Repeating buttons that step a linked value down or up, clamped to its
// range: arrows for lifts, minus and plus beside numeric fields.
#pragma once

#include "gui/button.h"
#include "gui/value_link.h"

namespace gui {

// The value after one step down / up from `value`, kept inside the range.
int StepDown(const ValueLink& link, int value);
int StepUp(const ValueLink& link, int value);

enum class ArrowDirection { Up, Down, Left, Right };

// Steps the linked value once per click and repeat; the value is
// validated when the button is let go.
class LiftStepButton : public RepetitiveButton {
public:
    using Step = int (*)(const ValueLink& link, int value);
    LiftStepButton(Rect rect, ValueLink* link, Step step) : RepetitiveButton(rect), link(link), step_(step) {}
    void OnClick(uint32_t buttonsAndEvents) override;
    void Released() override;
    ValueLink* link;  // not owned

protected:
    // The button's art over its whole face, grey while disabled.
    void PaintArrow(Point origin, ArrowDirection direction);
    void PaintSign(Point origin, bool plus);

private:
    Step step_;
};

class LiftDecButton : public LiftStepButton {
public:
    LiftDecButton(Rect rect, ValueLink* link) : LiftStepButton(rect, link, StepDown) {}
};

class LiftIncButton : public LiftStepButton {
public:
    LiftIncButton(Rect rect, ValueLink* link) : LiftStepButton(rect, link, StepUp) {}
};

class LiftUpButton : public LiftDecButton {
public:
    using LiftDecButton::LiftDecButton;
    void PaintContents(Point origin, bool pressed) override;
};
class LiftDownButton : public LiftIncButton {
public:
    using LiftIncButton::LiftIncButton;
    void PaintContents(Point origin, bool pressed) override;
};
class LiftLeftButton : public LiftDecButton {
public:
    using LiftDecButton::LiftDecButton;
    void PaintContents(Point origin, bool pressed) override;
};
class LiftRightButton : public LiftIncButton {
public:
    using LiftIncButton::LiftIncButton;
    void PaintContents(Point origin, bool pressed) override;
};
// 16 x 16, left of numeric fields.
class LiftMinusButton : public LiftDecButton {
public:
    using LiftDecButton::LiftDecButton;
    void PaintContents(Point origin, bool pressed) override;
};
class LiftPlusButton : public LiftIncButton {
public:
    using LiftIncButton::LiftIncButton;
    void PaintContents(Point origin, bool pressed) override;
};

}  // namespace gui
