// A shown track's switch: a left click mutes or unmutes the track, a right
// click solos it (or, when it is already the only one on, switches every
// track back on).
#pragma once

#include "gui/switch_button.h"

class PatternEditor;

class TrackSwitchButton : public gui::SwitchButton {
public:
    TrackSwitchButton(gui::Rect rect, PatternEditor* editor, int track);
    bool Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;
    bool CanSwitch(bool newState) override;
    void PaintLabel(gui::Point origin) override;
    PatternEditor* editor;
    int track;
};
