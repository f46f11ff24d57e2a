// An envelope of the current instrument as points joined by lines on a
// 336 x 69 grid: a left press on a point drags it, a left press elsewhere
// inserts a point there, a right press on a point deletes it. After every
// change the channels playing the instrument stop and the envelope's table
// is rebuilt aside and swapped in. A pitch envelope without points (as
// instruments have until one is drawn) gets a flat line at the first press.
#pragma once

#include <cstdint>

#include "edit/instrument_edits.h"
#include "gui/event_zone.h"

class InstrumentEditor;
struct Envelope;

class EnvelopeEditor : public gui::EventZone {
public:
    static constexpr int kWidth = 336;
    static constexpr int kHeight = 69;

    EnvelopeEditor(int x, int y, InstrumentEditor* editor, EnvelopeKind kind);
    EnvelopeEditor(int x, int y, InstrumentEditor* editor, bool panning)
        : EnvelopeEditor(x, y, editor, KindOf(panning)) {}
    void Paint(gui::Point origin, gui::Rect localRect) override;
    bool Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;

    // The envelope shown, or null without an instrument.
    const Envelope* Shown() const;
    int BaseRow() const { return kind == EnvelopeKind::Volume ? 64 : 32; }
    // Values per pixel row: the pitch envelope's -32..32 take a row each.
    int Scale() const { return kind == EnvelopeKind::Pitch ? 1 : 2; }
    int PointX(int ticks) const { return ticks + 2; }
    int PointY(int value) const { return BaseRow() - value / Scale() + 2; }
    // The value of a pixel row.
    int ValueAt(int y) const { return (BaseRow() - y + 2) * Scale(); }
    // The last point whose 5 x 5 box holds the pixel; -1 for none.
    int PointAt(gui::Point local) const;

    InstrumentEditor* editor;
    EnvelopeKind kind;
    bool panning;  // the panning envelope
    int selected = 0;

private:
    void Drag(gui::Point origin, int index, gui::Point grab);
    void Changed();
};
