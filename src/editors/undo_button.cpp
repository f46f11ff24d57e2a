/*
 * Passes the Undo button's press to the pattern editor's Undo.
 */
#include "editors/undo_button.h"

#include "editors/pattern_editor.h"

void UndoButton::Action() { editor->Undo(); }
