// Shows the busy pointer for the life of a scope, so that a file read that
// keeps the program from answering the mouse is visible, and the previous
// shape comes back on every way out of the scope.
#pragma once

#include "gui/pointer.h"

namespace gui {

class BusyPointer {
public:
    BusyPointer() : previous_(SetPointerShape(GetPointerShape(PointerBusy))) {}
    ~BusyPointer() { SetPointerShape(previous_); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    const PointerShape* previous_;
};

}  // namespace gui
