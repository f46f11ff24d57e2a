// The sample editor's play button: plays the selection, or stops it when
// it is sounding.
#pragma once

#include "gui/button.h"

class SampleEditor;

class PlaySampleButton : public gui::Button {
public:
    PlaySampleButton(gui::Rect rect, SampleEditor* editor) : gui::Button(rect), editor(editor) {}
    void Action() override;
    void PaintContents(gui::Point origin, bool pressed) override;

    SampleEditor* editor;
};
