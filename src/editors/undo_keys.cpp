#include "editors/undo_keys.h"

#include "edit/song_door.h"
#include "gui/key_map.h"
#include "gui/keyboard.h"

bool HandleUndoKey(uint32_t key, const UndoScope& scope) {
    const UndoKey which = UndoKeyOf(gui::KeyMapCode(key));
    if (which == UndoKey::None) return false;
    // The steps name things of the current song; without one there is
    // nothing to take back.
    if (!door::SongForReading()) return true;
    if (which == UndoKey::Undo) editHistory.Undo(scope);
    else editHistory.Redo(scope);
    return true;
}
