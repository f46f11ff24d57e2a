/*
 * Maps main-menu entry numbers to factories that construct the matching window class, passing each
 * window its entry number and its own saved-rectangle slot.
 */
#include "editors/list_windows.h"

#include "editors/channels.h"
#include "editors/instruments.h"
#include "editors/module_vars.h"
#include "editors/order.h"
#include "editors/oscilloscopes.h"

namespace {

template <typename WindowClass>
gui::Window* Create(WindowEntry& entry, gui::Rect rect) {
    // The rectangle slot is taken from savedWindowRects at the entry's number, so each entry keeps
    // its own saved position.
    return new WindowClass(rect, &savedWindowRects[entry.number], entry.number);
}

}  // namespace

WindowEntry::Factory ListWindowFactory(int entryNumber) {
    switch (entryNumber) {
        case 2:
            return Create<Oscilloscopes>;
        case 4:
            return Create<Instruments>;
        case 5:
            return Create<Channels>;
        case 7:
            return Create<ModuleVars>;
        case 9:
            return Create<Order>;
        default:
            return nullptr;
    }
}
