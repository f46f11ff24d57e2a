// "Edit": the pattern editor's edit mode.
#pragma once

#include "gui/switch_button.h"

class PatternEditor;

class EditSwitchButton : public gui::TextSwitchButton {
public:
    EditSwitchButton(gui::Rect rect, PatternEditor* editor);
    bool CanSwitch(bool newState) override;
    PatternEditor* editor;
};
