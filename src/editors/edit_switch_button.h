// "Edit": the pattern editor's edit mode.
#pragma once

#include "gui/switch_button.h"

class Editor;

class EditSwitchButton : public gui::TextSwitchButton {
public:
    EditSwitchButton(gui::Rect rect, Editor* editor);
    bool CanSwitch(bool newState) override;
    Editor* editor;
};
