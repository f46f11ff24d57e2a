// The current pattern's name.
#pragma once

#include "gui/text_field.h"

class PatternEditor;

class PatternNameField : public gui::QuietTextField {
public:
    PatternNameField(gui::Rect rect, PatternEditor* editor);
    void Validate() override;
    // The name of the pattern now shown.
    static std::string CurrentName();
    PatternEditor* editor;
};
