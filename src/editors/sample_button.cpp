/*
 * Runs the button's member-function operation on its editor, when both are set.
 */
#include "editors/sample_button.h"

#include "editors/sample_editor.h"

void SampleButton::Action() {
    if (editor && operation) (editor->*operation)();
}
