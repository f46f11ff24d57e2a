/*
 * Implements the instrument editor's bound widgets. Each one reports a user change by calling the
 * editor's Store with its field, and does nothing when it has no editor. ChoiceButton's CanSwitch
 * always refuses, and Paint turns a button on while the bound value equals its choice. Controls
 * that ignore the mouse are painted with pen 10, and VibratoWave draws its waveform as its label.
 */
#include "editors/instrument_field_widgets.h"

#include "editors/instrument_editor.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/lift_button.h"
#include "gui/widget_art.h"

namespace {

uint8_t Pen(const gui::EventZone& zone) { return (zone.flags & gui::ZoneIgnoresMouse) ? 10 : 0; }

}  // namespace

InstrumentFieldCounter::InstrumentFieldCounter(gui::Rect rect, InstrumentEditor* editor, InstrumentField field, int* value,
                                     int minimum, int maximum, const char* format)
    : gui::QuietTextFieldCounter(rect, value, minimum, maximum, format, gui::TextFieldReplaceOnType, gui::Font8x8),
      editor(editor),
      field(field) {}

void InstrumentFieldCounter::Changed() {
    if (editor) editor->Store(field);
}

void InstrumentSlider::Changed() {
    if (editor) editor->Store(field);
}

FlagTickBox::FlagTickBox(int x, int y, std::string text, InstrumentEditor* editor, InstrumentField field, uint8_t* value)
    : gui::TickBox(gui::Rect(x, y, x + gui::TextWidth(gui::Font8x8, gui::TextProportional, text.c_str()) + 16, y + 11), value,
                   {6, 6}),
      label(std::move(text)),
      editor(editor),
      field(field) {}

// Store runs only when the base handling really changed the value; the event is always reported as
// handled.
bool FlagTickBox::Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) {
    uint8_t before = value ? *value : 0;
    gui::TickBox::Mouse(inside, local, buttonsAndEvents, origin);
    if (value && *value != before && editor) editor->Store(field);
    return true;
}

void FlagTickBox::Paint(gui::Point origin, gui::Rect) {
    gui::DrawContext dc = gui::ContextAt(origin, 12, Pen(*this));
    gui::FillRect(dc, gui::LocalRect(gui::RectWidth(rect), gui::RectHeight(rect)));
    PaintBox(origin, false);
    gui::DrawText(dc, 15, 2, gui::Font8x8, label.c_str());
}

bool ChoiceButton::CanSwitch(bool newState) {
    // Pressing the chosen button again keeps it on; another choice is
    // stored and the editor sets every button of the set from the value.
    if (!newState || !value) return false;
    *value = choice;
    if (editor) editor->Store(field);
    return false;
}

void ChoiceButton::Paint(gui::Point origin, gui::Rect localRect) {
    on = value && *value == choice;
    gui::SwitchButton::Paint(origin, localRect);
}

void ChoiceButton::PaintLabel(gui::Point origin) {
    gui::DrawContext dc = gui::ContextAt(origin, face, Disabled() || (flags & gui::ZoneIgnoresMouse) ? 10 : 0);
    gui::DrawSmallButtonLabel(dc, rect, label, on);
}

void VibratoWave::PaintLabel(gui::Point origin) {
    gui::DrawContext dc = gui::ContextAt(origin, face, Disabled() || (flags & gui::ZoneIgnoresMouse) ? 10 : 0);
    int width = gui::RectWidth(rect), height = gui::RectHeight(rect);
    int top = 2, bottom = height - 3, middle = (top + bottom) / 2, left = 2, right = width - 3;
    int span = right - left;
    // Sine, square, ramp down, ramp up.
    int previousY = middle;
    for (int i = 0; i <= span; ++i) {
        int y = middle;
        // phase runs 0..64 across the drawing. Example: span 40 and i = 20 give phase 32, which is
        // sine entry 4 (the middle line) and the square's step from top to bottom.
        int phase = i * 64 / std::max(1, span);
        switch (choice) {
            case 0: {
                static constexpr int kSine[9] = {0, 7, 10, 7, 0, -7, -10, -7, 0};
                y = middle - kSine[phase * 8 / 64] * (middle - top) / 10;
                break;
            }
            case 1: y = phase < 32 ? top : bottom; break;
            case 2: y = top + (bottom - top) * phase / 64; break;
            default: y = bottom - (bottom - top) * phase / 64; break;
        }
        // Lines join consecutive columns, so the square's step draws as a vertical edge.
        if (i > 0) gui::DrawLine(dc, left + i - 1, previousY, left + i, y);
        previousY = y;
    }
}

void InstrumentButton::Action() {
    // Calls the bound member function; without an editor or an operation, a press does nothing.
    if (editor && operation) (editor->*operation)();
}

void InstrumentButton::PaintContents(gui::Point origin, bool pressed) {
    gui::DrawSmallButtonLabel(gui::ContextAt(origin, face, Disabled() ? 10 : 0), rect, label, pressed);
}

void AddCompactCounter(gui::EventZoneManager& manager, InstrumentFieldCounter* counter) {
    gui::Rect r = counter->rect;
    // Minus and plus sit in the 22 pixels left of the counter, at its height, and both are bound
    // to it; the counter is added last.
    manager.Add(new gui::LiftMinusButton(gui::Rect(r.x1 - 22, r.y1, r.x1 - 12, r.y2), counter));
    manager.Add(new gui::LiftPlusButton(gui::Rect(r.x1 - 11, r.y1, r.x1 - 1, r.y2), counter));
    manager.Add(counter);
}
