// The current pattern's name.
#pragma once

#include "gui/text_field.h"

class Editor;

class PatternNameField : public gui::QuietTextField {
public:
    PatternNameField(gui::Rect rect, Editor* editor);
    void Validate() override;
    // The name of the pattern now shown.
    static std::string CurrentName();
    Editor* editor;
};
