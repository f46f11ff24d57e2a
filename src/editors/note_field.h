// The base note: shown as a note name ("C-4"); a click shows "???" and
// waits for a note played on the musical keyboard (it becomes the base
// note) or a mouse press (nothing changes).
#pragma once

#include <cstdint>
#include <string>

#include "gui/event_zone.h"

class InstrumentEditor;

std::string NoteName(int note);

class NoteField : public gui::EventZone {
public:
    NoteField(gui::Rect rect, InstrumentEditor* editor, int* value);
    void Paint(gui::Point origin, gui::Rect localRect) override;
    bool Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;

    InstrumentEditor* editor;
    int* value;
    bool waiting = false;
};
