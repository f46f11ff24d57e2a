// The undo keys of the windows that edit the song: the key map's Undo
// (Shift+Backspace) and Ctrl+Z take back the window's last edit, Ctrl+Y
// and Shift+Ctrl+Backspace make it again.
#pragma once

#include <cstdint>

// Undoes or redoes in `scope` (the window's layout number) when `key` is
// one of those keys; true when it was.
bool HandleUndoKey(uint32_t key, int scope);
