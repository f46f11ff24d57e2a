// "Undo": gives back the pattern as it was before the last edit.
#pragma once

#include "gui/button.h"

class PatternEditor;

class UndoButton : public gui::TextButton {
public:
    UndoButton(gui::Rect rect, PatternEditor* editor) : gui::TextButton(rect, "Undo"), editor(editor) {}
    void Action() override;
    PatternEditor* editor;
};
