// The rows of the pattern editor as a mouse target: a right press opens the
// "Block" menu at the pointer, a left press marks a block by dragging.
#pragma once

#include "gui/event_zone.h"
#include "gui/mouse.h"

class PatternEditor;

class PatternArea : public gui::EventZone {
public:
    PatternArea(gui::Rect rect, PatternEditor* editor) : gui::EventZone(rect), editor(editor) {
        flags |= gui::ZoneNotDrawn;
        eventMask = gui::EventLeftPressed | gui::EventRightPressed;
    }
    bool Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;
    PatternEditor* editor;
};
