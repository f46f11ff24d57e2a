// The undo keys (UndoKeyOf, gui/key_map.h) of the windows that edit the
// song, acting on the edit history in the window's scope: the window's
// layout number and the object it shows.
#pragma once

#include <cstdint>

#include "edit/edit_history.h"

// Undoes or redoes in `scope` when `key` is one of those keys; true when it
// was. What it did, or why it was refused, is the history's last message
// (the status line shows it).
bool HandleUndoKey(uint32_t key, const UndoScope& scope);
