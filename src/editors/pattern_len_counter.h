// The current pattern's row count, 1..999; a new value resizes the pattern.
#pragma once

#include "gui/text_field.h"

class PatternEditor;

class PatternLenCounter : public gui::QuietTextFieldCounter {
public:
    PatternLenCounter(gui::Rect rect, PatternEditor* editor);
    void Validated() override;
    PatternEditor* editor;
};
