#include "editors/undo_button.h"

#include "editors/editor.h"

void UndoButton::Action() { editor->Undo(); }
