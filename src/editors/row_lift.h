// The vertical lift over the current pattern's rows: moving it moves the
// current row.
#pragma once

#include "gui/lift.h"

class Editor;

class RowLift : public gui::VerticalLift {
public:
    RowLift(gui::Rect rect, Editor* editor);
    void Changed() override;
    Editor* editor;
};
