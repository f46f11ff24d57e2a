// The instrument editor's list of the instrument's samples, rows of 14
// pixels with the index ("%02i") and the name; selecting a row rebinds the
// sample widgets. The name of the selected sample is edited in place by a
// SampleNameField over its row.
#pragma once

#include "gui/scroll_list.h"
#include "gui/text_field.h"

class InstrumentEditor;

class SampleList : public gui::VerticalScrollList {
public:
    SampleList(gui::Rect rect, InstrumentEditor* editor) : gui::VerticalScrollList(rect, 14, 0), editor(editor) {}
    void Select(int index) override;
    void DrawItem(gui::Point origin, int index) override;
    InstrumentEditor* editor;
};

// Edits the selected sample's name; the musical keyboard is off while it
// has the focus.
class SampleNameField : public gui::QuietTextField {
public:
    SampleNameField(gui::Rect rect, InstrumentEditor* editor);
    void Validate() override;
    void Paint(gui::Point origin, gui::Rect localRect) override;
    InstrumentEditor* editor;

protected:
    // Leaving the field keeps what was typed.
    void EndEdit() override;
};
