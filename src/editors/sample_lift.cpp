/*
 * Forwards each move of the lift to the editor, so the waveform view follows.
 */
#include "editors/sample_lift.h"

#include "editors/sample_editor.h"

void SampleLift::Changed() {
    if (editor) editor->ViewScrolled();
}
