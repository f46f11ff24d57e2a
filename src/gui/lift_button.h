// Repeating buttons that step a linked value down or up, clamped to its
// range: arrows for lifts, minus and plus beside numeric fields.
#pragma once

#include "gui/button.h"
#include "gui/value_link.h"

namespace gui {

class LiftDecButton : public RepetitiveButton {
public:
    LiftDecButton(Rect rect, ValueLink* link) : RepetitiveButton(rect), link(link) {}
    void OnClick(uint32_t buttonsAndEvents) override;
    void Released() override;
    ValueLink* link;  // not owned
};

class LiftIncButton : public RepetitiveButton {
public:
    LiftIncButton(Rect rect, ValueLink* link) : RepetitiveButton(rect), link(link) {}
    void OnClick(uint32_t buttonsAndEvents) override;
    void Released() override;
    ValueLink* link;  // not owned
};

// The value after one step down / up from `value`, kept inside the range.
int StepDown(const ValueLink& link, int value);
int StepUp(const ValueLink& link, int value);

enum class ArrowDirection { Up, Down, Left, Right };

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
