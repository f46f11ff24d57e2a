// Push buttons. A button tracks a left press until it is let go and acts
// only when it is let go over itself; a repeating button acts at once and
// then repeatedly while held over itself, timed by the BIOS tick counter.
#pragma once

#include <cstdint>
#include <string>

#include "gui/event_zone.h"
#include "gui/mouse.h"

namespace gui {

enum ButtonStateBits : uint8_t { ButtonDisabled = 1 };

class Button : public EventZone {
public:
    explicit Button(Rect rect, uint8_t face = 12);

    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override;
    void Paint(Point origin, Rect localRect) override;

    virtual void Click(Point local, uint32_t buttonsAndEvents, Point origin) { OnClick(buttonsAndEvents); }
    virtual void OnClick(uint32_t buttonsAndEvents) { Action(); }
    virtual void Action() {}
    // The face's contents (label, sign, arrow) with `origin` at the
    // button's top-left corner; pressed contents are painted one pixel
    // right and down.
    virtual void PaintContents(Point origin, bool pressed) {}

    bool Disabled() const { return state & ButtonDisabled; }
    void SetDisabled(bool disabled);
    // Repaints the button at `origin` (its top-left corner on the screen).
    void PaintLook(Point origin, bool pressed);
    // Repaints at the current drawing origin (the holder's origin).
    void Redraw();

    uint8_t face;
    uint8_t state = 0;

protected:
    // Follows the held button until it is let go (or the loop is
    // abandoned); true when it was let go over the button. `repeat` is
    // called at the press and then on every due tick while held inside.
    bool Track(Point origin, uint32_t& buttonsAndEvents, Point& releasePoint, bool repeating);
    virtual void Repeat(Point origin, uint32_t buttonsAndEvents) {}
};

class TextButton : public Button {
public:
    TextButton(Rect rect, std::string label, uint8_t face = 12);
    void PaintContents(Point origin, bool pressed) override;
    std::string label;
};

class TextFunctionButton : public TextButton {
public:
    using Function = void (*)();
    TextFunctionButton(Rect rect, std::string label, Function function)
        : TextButton(rect, std::move(label)), function(function) {}
    void Action() override {
        if (function) function();
    }
    Function function;
};

// Black cross in the title row; closes the top window (its own window is
// always the top one when it can be clicked).
class CloseButton : public Button {
public:
    explicit CloseButton(Rect rect) : Button(rect) {}
    void PaintContents(Point origin, bool pressed) override;
    void Action() override;
};

class Window;

// The title row's box that grows its window to fill the desktop, or gives
// a maximized window its place back; it shows one frame, or two overlapping
// ones while the window is maximized.
class MaximizeButton : public Button {
public:
    MaximizeButton(Rect rect, Window* window) : Button(rect), window(window) {}
    void PaintContents(Point origin, bool pressed) override;
    void Action() override;
    Window* window;  // the window the box belongs to, which owns it
};

// Clicks at the press, again 6 ticks later and then every tick while held
// over itself.
class RepetitiveButton : public Button {
public:
    using Button::Button;
    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override;
    // The button was let go.
    virtual void Released() {}

    static constexpr uint32_t kFirstRepeatTicks = 6;
    static constexpr uint32_t kRepeatTicks = 1;

protected:
    void Repeat(Point origin, uint32_t buttonsAndEvents) override;
};

}  // namespace gui
