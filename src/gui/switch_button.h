// On/off buttons: a press toggles them (when CanSwitch agrees); on shows
// the pressed look.
#pragma once

#include <string>

#include "gui/button.h"

namespace gui {

class SwitchButton : public Button {
public:
    SwitchButton(Rect rect, bool on = false, uint8_t face = 12) : Button(rect, face), on(on) {}
    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override;
    void Paint(Point origin, Rect localRect) override;
    void PaintContents(Point origin, bool pressed) override { PaintLabel(origin); }

    virtual bool CanSwitch(bool newState) { return true; }
    virtual void PaintLabel(Point origin) {}

    // Sets the state from outside and redraws when it changes.
    void SetOn(bool newState);
    uint8_t on;
};

class TextSwitchButton : public SwitchButton {
public:
    TextSwitchButton(Rect rect, std::string label, bool on = false, uint8_t face = 12)
        : SwitchButton(rect, on, face), label(std::move(label)) {}
    void PaintLabel(Point origin) override;
    std::string label;
};

}  // namespace gui
