// The undo keys (UndoKeyOf, gui/key_map.h) of the windows that edit the
// song, acting on the edit history.
#pragma once

#include <cstdint>

// Undoes or redoes in `scope` (the window's layout number) when `key` is
// one of those keys; true when it was.
bool HandleUndoKey(uint32_t key, int scope);
