/*
 * Binds the lift to the editor's rowLiftValue over rows 0..63; each change restarts play from that
 * row and refreshes the editor.
 */
#include "editors/row_lift.h"

#include "editors/pattern_editor.h"
#include "player/sequencer.h"

RowLift::RowLift(gui::Rect rect, PatternEditor* editor)
    : gui::VerticalLift(rect, &editor->rowLiftValue, 0, 63, 1), editor(editor) {}

void RowLift::Changed() {
    PlayFromRow(static_cast<uint16_t>(GetValue()));
    editor->Refresh();
}
