#include "editors/edit_switch_button.h"

#include "editors/editor.h"

EditSwitchButton::EditSwitchButton(gui::Rect rect, Editor* editor)
    : gui::TextSwitchButton(rect, "Edit", editor->editMode != 0), editor(editor) {}

bool EditSwitchButton::CanSwitch(bool newState) {
    editor->editMode = newState ? 1 : 0;
    return true;
}
