// An envelope of the current instrument as points joined by lines on a
// 336 x 69 grid: a left press on a point drags it, a left press elsewhere
// inserts a point there, a right press on a point deletes it. After every
// change the channels playing the instrument stop and the envelope's table
// is rebuilt aside and swapped in.
#pragma once

#include <cstdint>

#include "gui/event_zone.h"

class InstrumentEditor;
struct Envelope;

class EnvelopeEditor : public gui::EventZone {
public:
    static constexpr int kWidth = 336;
    static constexpr int kHeight = 69;

    EnvelopeEditor(int x, int y, InstrumentEditor* editor, bool panning);
    void Paint(gui::Point origin, gui::Rect localRect) override;
    bool Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;

    // The envelope shown, or null without an instrument.
    const Envelope* Shown() const;
    int BaseRow() const { return panning ? 32 : 64; }
    int PointX(int ticks) const { return ticks + 2; }
    int PointY(int value) const { return BaseRow() - value / 2 + 2; }
    // The last point whose 5 x 5 box holds the pixel; -1 for none.
    int PointAt(gui::Point local) const;

    InstrumentEditor* editor;
    bool panning;
    int selected = 0;

private:
    void Drag(gui::Point origin, int index, gui::Point grab);
    void Changed();
};
