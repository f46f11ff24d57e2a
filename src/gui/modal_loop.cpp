#include "gui/modal_loop.h"

#include "gui/mouse.h"
#include "gui/window_manager.h"
#include "platform/sdl_input.h"

namespace gui {
namespace {

ModalIdleHook idleHook = nullptr;

// Short enough that the displays keep following playback.
constexpr int kIdleWaitMilliseconds = 5;

}  // namespace

ModalIdleHook SetModalIdleHook(ModalIdleHook hook) {
    ModalIdleHook previous = idleHook;
    idleHook = hook;
    return previous;
}

bool ModalIdle() {
    if (idleHook) return idleHook();
    platform::WaitForHostEvents(kIdleWaitMilliseconds);
    return true;
}

void RefreshWindows() {
    if (windowManager) windowManager->RefreshDirty();
}

MouseSnapshot ReadMouseSnapshot() {
    MouseSnapshot snapshot;
    GetMouseState(snapshot.x, snapshot.y, snapshot.buttons);
    return snapshot;
}

}  // namespace gui
