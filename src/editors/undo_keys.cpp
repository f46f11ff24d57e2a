#include "editors/undo_keys.h"

#include "edit/edit_history.h"
#include "gui/keyboard.h"
#include "settings/key_map.h"

namespace {

constexpr uint16_t kCtrlY = 25, kCtrlZ = 26, kCtrlBackspace = 127, kShift = 512;

}  // namespace

bool HandleUndoKey(uint32_t key, int scope) {
    const uint16_t code = gui::KeyMapCode(key);
    if (code == 0) return false;
    if (KeyMatches(KeyUndo, code) || code == kCtrlZ) {
        editHistory.Undo(scope);
        return true;
    }
    if (code == kCtrlY || code == (kCtrlBackspace | kShift)) {
        editHistory.Redo(scope);
        return true;
    }
    return false;
}
