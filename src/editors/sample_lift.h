// The horizontal lift under the waveform: its value is the first frame
// shown, its page the frames shown.
#pragma once

#include "gui/lift.h"

class SampleEditor;

class SampleLift : public gui::HorizontalLift {
public:
    SampleLift(gui::Rect rect, SampleEditor* editor, int* viewStart)
        : gui::HorizontalLift(rect, viewStart, 0, 0, 1), editor(editor) {}
    void Changed() override;

    SampleEditor* editor;
};
