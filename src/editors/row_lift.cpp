#include "editors/row_lift.h"

#include "editors/editor.h"
#include "player/sequencer.h"

RowLift::RowLift(gui::Rect rect, Editor* editor)
    : gui::VerticalLift(rect, &editor->rowLiftValue, 0, 63, 1), editor(editor) {}

void RowLift::Changed() {
    PlayFromRow(static_cast<uint16_t>(GetValue()));
    editor->Refresh();
}
