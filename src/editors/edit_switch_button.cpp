/*
 * Keeps PatternEditor::editMode in step with the button: it starts from the mode, and each switch
 * writes 1 or 0 back without refusing.
 */
#include "editors/edit_switch_button.h"

#include "editors/pattern_editor.h"

EditSwitchButton::EditSwitchButton(gui::Rect rect, PatternEditor* editor)
    : gui::TextSwitchButton(rect, "Edit", editor->editMode != 0), editor(editor) {}

bool EditSwitchButton::CanSwitch(bool newState) {
    editor->editMode = newState ? 1 : 0;
    return true;
}
