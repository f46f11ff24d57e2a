// The sample editor's button for the sustain loop's type: its label says
// the type ("Sus off", "Sus ->", "Sus <->"), a press moves to the next one.
#pragma once

#include "editors/sample_button.h"

class SustainLoopButton : public SampleButton {
public:
    SustainLoopButton(gui::Rect rect, SampleEditor* editor);
    void PaintContents(gui::Point origin, bool pressed) override;
};
