// The horizontal lift over the tracks: its value is the first shown track.
#pragma once

#include "gui/lift.h"

class Editor;

class TrackLift : public gui::HorizontalLift {
public:
    TrackLift(gui::Rect rect, Editor* editor, int maximum, int page);
    void Changed() override;
    Editor* editor;
};
