// "Lock": keeps recording, entry and block operations off a track. A
// right click locks every other track (or unlocks all when this is the
// only unlocked one).
#pragma once

#include "gui/switch_button.h"

class PatternEditor;

class LockButton : public gui::TextSwitchButton {
public:
    LockButton(gui::Rect rect, PatternEditor* editor, int track);
    bool Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;
    bool CanSwitch(bool newState) override;
    PatternEditor* editor;
    int track;
};
