// The vertical lift over the current pattern's rows: moving it moves the
// current row.
#pragma once

#include "gui/lift.h"

class PatternEditor;

class RowLift : public gui::VerticalLift {
public:
    RowLift(gui::Rect rect, PatternEditor* editor);
    void Changed() override;
    PatternEditor* editor;
};
