// A text button of the sample editor whose action runs one of its
// operations.
#pragma once

#include <string>

#include "gui/button.h"

class SampleEditor;

class SampleButton : public gui::TextButton {
public:
    using Operation = void (SampleEditor::*)();
    SampleButton(gui::Rect rect, std::string label, SampleEditor* editor, Operation operation)
        : gui::TextButton(rect, std::move(label)), editor(editor), operation(operation) {}
    void Action() override;

    SampleEditor* editor;  // the window that holds the button
    Operation operation;
};
