// Tick boxes and radio buttons: both track a press like a button and act
// when it is let go over them.
#pragma once

#include <cstdint>
#include <string>

#include "gui/event_zone.h"
#include "gui/frame.h"

namespace gui {

// A 12 x 12 box centred at `centre`, ticked while the byte is non-zero.
class TickBox : public EventZone {
public:
    TickBox(Rect rect, uint8_t* value, Point centre, uint8_t face = 12);
    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override;
    void Paint(Point origin, Rect localRect) override;
    virtual bool CanChange(bool newValue) { return true; }

    bool Checked() const { return value && *value; }
    // Repaints at the current drawing origin (the holder's origin).
    void Redraw();

    uint8_t* value;  // not owned
    Point centre;
    uint8_t face;

protected:
    void PaintBox(Point origin, bool pressed);
};

// Box centre (8, 7), label at x 24; the rectangle is label width + 24 by 16
// from (x, y).
class TextTickBox : public TickBox {
public:
    TextTickBox(int x, int y, std::string label, uint8_t* value);
    void Paint(Point origin, Rect localRect) override;
    std::string label;
};

class RadioButton;

// The variable a set of radio buttons chooses, and the selected button.
class RadioGroup {
public:
    explicit RadioGroup(int* variable) : variable(variable) {}
    virtual ~RadioGroup() = default;
    virtual bool CanSelect(int value) { return true; }
    int Value() const { return variable ? *variable : 0; }

    int* variable;  // not owned
    RadioButton* selected = nullptr;
};

class RadioButton : public EventZone {
public:
    // Becomes the group's selected button when the variable equals value.
    RadioButton(Rect rect, RadioGroup* group, Point centre, int value, uint8_t face = 12);
    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override;
    void Paint(Point origin, Rect localRect) override;
    // Makes this button the group's choice (when CanSelect agrees) and
    // moves the dot; `origin` is the holder's origin.
    void Choose(Point holderOrigin);

    RadioGroup* group;  // not owned
    Point centre;
    uint8_t face;
    int value;

protected:
    void PaintButton(Point origin, bool pressed);
    void PaintDot(Point origin, bool on);
};

class TextRadioButton : public RadioButton {
public:
    TextRadioButton(int x, int y, std::string label, RadioGroup* group, int value);
    void Paint(Point origin, Rect localRect) override;
    std::string label;
};

// A group frame that owns the radio group of the buttons inside it.
class RadioButtonFrame : public Frame, public RadioGroup {
public:
    RadioButtonFrame(Rect rect, std::string title, int* variable)
        : Frame(rect, std::move(title)), RadioGroup(variable) {}
};

}  // namespace gui
