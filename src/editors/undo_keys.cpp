#include "editors/undo_keys.h"

#include "edit/edit_history.h"
#include "edit/song_door.h"
#include "gui/keyboard.h"
#include "settings/key_map.h"
#include "song/song.h"

namespace {

constexpr uint16_t kCtrlY = 25, kCtrlZ = 26, kCtrlBackspace = 127, kShift = 512;

}  // namespace

bool HandleUndoKey(uint32_t key, int scope) {
    const uint16_t code = gui::KeyMapCode(key);
    if (code == 0) return false;
    const bool undo = KeyMatches(KeyUndo, code) || code == kCtrlZ;
    const bool redo = code == kCtrlY || code == (kCtrlBackspace | kShift);
    if (!undo && !redo) return false;
    // The steps name things of the current song; without one there is
    // nothing to take back.
    if (!door::SongForReading()) return true;
    if (undo) editHistory.Undo(scope);
    else editHistory.Redo(scope);
    return true;
}
