// The horizontal lift over the tracks: its value is the first shown track.
#pragma once

#include "gui/lift.h"

class PatternEditor;

class TrackLift : public gui::HorizontalLift {
public:
    TrackLift(gui::Rect rect, PatternEditor* editor, int maximum, int page);
    void Changed() override;
    PatternEditor* editor;
};
