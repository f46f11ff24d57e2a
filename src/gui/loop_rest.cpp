#include "gui/loop_rest.h"

#include <algorithm>

#include "gui/mouse.h"
#include "gui/pointer.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"

namespace gui {
namespace {

LiveDisplayQuery liveDisplay = nullptr;
int requestedWake = -1;

// The shorter of two rests, -1 being the longest.
int Sooner(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

}  // namespace

LiveDisplayQuery SetLiveDisplayQuery(LiveDisplayQuery query) {
    LiveDisplayQuery previous = liveDisplay;
    liveDisplay = query;
    return previous;
}

void WakeWithin(int milliseconds) { requestedWake = Sooner(requestedWake, std::max(milliseconds, 0)); }

void CancelWake() { requestedWake = -1; }

void ShowScreenChanges() {
    DrawPointer(CurrentPointerPosition());
    platform::PresentScreenIfChanged();
}

int RestMilliseconds() {
    // Events taken in while the turn read the keyboard are handled by the
    // next turn at once.
    if (MouseEventQueued()) return 0;
    int rest = Sooner(platform::MillisecondsUntilPresent(), requestedWake);
    if (liveDisplay && liveDisplay()) rest = Sooner(rest, kDisplayFrameMilliseconds);
    return rest;
}

void RestUntilInput() {
    ShowScreenChanges();
    int rest = RestMilliseconds();
    CancelWake();
    platform::WaitForHostEvents(rest);
}

}  // namespace gui
