// The instrument editor's piano: six octaves of 70 x 50 pixels from the
// first octave, each key showing the sample its note maps to. A left drag
// maps a range of notes to the selected sample; a right press plays the
// note under the pointer and follows it from key to key.
#pragma once

#include <cstdint>

#include "gui/event_zone.h"

class InstrumentEditor;

// The piano's note under a point (x, y) of its 420 x 50 pixels; points
// left or right of it count as its first or last column.
int PianoNoteAt(int x, int y, int firstOctave);

class Piano : public gui::EventZone {
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 50;
    static constexpr int kOctaveWidth = 70;

    Piano(int x, int y, InstrumentEditor* editor);
    void Paint(gui::Point origin, gui::Rect localRect) override;
    bool Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;

    InstrumentEditor* editor;
    // The highlighted range while a left drag runs (-1: none).
    int rangeFirst = -1;
    int rangeLast = -1;

private:
    void PaintOctave(gui::Point origin, int octave);
    void DragRange(gui::Point origin, gui::Point local);
    void PlayFollowing(gui::Point origin, gui::Point local);
};
