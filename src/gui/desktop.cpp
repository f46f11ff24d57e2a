#include "gui/desktop.h"

#include <algorithm>

#include "gui/config_record.h"
#include "gui/graphics.h"
#include "gui/mouse.h"
#include "gui/pointer.h"
#include "gui/window_manager.h"
#include "platform/sdl_video.h"

namespace gui {
namespace {

bool FollowsWindow() { return config.desktopFollowsWindow == 1; }

bool choiceRequested = false;

// The choice the screen shows, given back to the record when a switch
// fails.
struct ShownChoice {
    uint8_t followsWindow = 0;
    int32_t videoMode = 0;
    uint8_t scale = 0;
};
ShownChoice shownChoice;

void ChoiceShown() { shownChoice = {config.desktopFollowsWindow, config.videoMode, config.desktopScale}; }

void ChoiceNotShown() {
    config.desktopFollowsWindow = shownChoice.followsWindow;
    config.videoMode = shownChoice.videoMode;
    config.desktopScale = shownChoice.scale;
}

// The command line's scale wins over the configuration's for this run.
int ChosenScale() {
    int forced = platform::RequestedWindowScale();
    return forced > 0 ? forced : config.desktopScale;
}

platform::FreeModeRequest RequestForWindow(int windowWidth, int windowHeight, platform::FreeWindowSizing sizing) {
    platform::FreeModeRequest request;
    request.scale = DesktopScaleFor(windowWidth, windowHeight, ChosenScale());
    const DesktopSize size = DesktopFor(windowWidth, windowHeight, request.scale);
    request.width = size.width;
    request.height = size.height;
    request.sizing = sizing;
    // Smaller, a chosen scale would cut the desktop; the automatic one
    // goes down to 1 instead.
    const int smallestScale = std::max(ChosenScale(), 1);
    request.minimumWindowWidth = kMinimumDesktopWidth * smallestScale;
    request.minimumWindowHeight = kMinimumDesktopHeight * smallestScale;
    return request;
}

// Kept for the next start: the window's size. (Whether the host showed it
// maximized is not: without a window manager the host keeps saying so of a
// window resized since.)
void RememberWindow(int width, int height) {
    config.windowWidth = static_cast<uint16_t>(std::clamp(width, 1, 0xFFFF));
    config.windowHeight = static_cast<uint16_t>(std::clamp(height, 1, 0xFFFF));
}

int OpenFollowingDesktop() {
    int screenWidth = kMinimumDesktopWidth, screenHeight = kMinimumDesktopHeight;
    platform::HostScreenSize(screenWidth, screenHeight);
    int width = config.windowWidth, height = config.windowHeight;
    platform::FreeWindowSizing sizing = platform::FreeWindowSizing::FitFrame;
    if (width == 0 || height == 0) {
        width = screenWidth;
        height = screenHeight;
        sizing = platform::FreeWindowSizing::Maximize;
    } else {
        // A window kept from a larger screen fits this one.
        width = std::min(width, screenWidth);
        height = std::min(height, screenHeight);
    }
    return InitFreeGraphics(RequestForWindow(width, height, sizing));
}

// The free screen shows this size at this scale already.
bool IsShown(const platform::FreeModeRequest& request) {
    return platform::FreeModeShown() && request.width == ScreenMaxX + 1 && request.height == ScreenMaxY + 1 &&
           request.scale == platform::WindowScale();
}

// Switches the screen with the pointer taken off it (it is drawn into the
// frame, which the switch replaces) and put back after.
template <typename Switch>
bool SwitchScreen(Switch switchScreen) {
    const bool pointerShown = PointerState() != PointerHidden;
    HidePointer();
    const bool switched = switchScreen() == 0;
    if (switched) DesktopResized();
    if (pointerShown) ShowPointer();
    return switched;
}

}  // namespace

int DesktopScaleFor(int windowWidth, int windowHeight, int chosen) {
    if (chosen >= 1) return std::min(chosen, kHighestDesktopScale);
    int scale = std::min(windowWidth / kMinimumDesktopWidth, windowHeight / kMinimumDesktopHeight);
    return std::clamp(scale, 1, kHighestDesktopScale);
}

DesktopSize DesktopFor(int windowWidth, int windowHeight, int scale) {
    scale = std::max(scale, 1);
    return {std::clamp(windowWidth / scale, kMinimumDesktopWidth, kLargestDesktopWidth),
            std::clamp(windowHeight / scale, kMinimumDesktopHeight, kLargestDesktopHeight)};
}

int OpenDesktop() {
    const int result = FollowsWindow() ? OpenFollowingDesktop() : InitGraphics(config.videoMode);
    if (result == 0) ChoiceShown();
    return result;
}

bool ApplyDesktopChoice() {
    // Without the graphics started there is nothing to switch yet: the
    // choice is taken at the start.
    if (!ScreenOpen()) return true;
    bool switched = false;
    if (!FollowsWindow()) {
        const bool shown = shownChoice.followsWindow == 0 && shownChoice.videoMode == config.videoMode;
        switched = shown || SwitchScreen([] { return InitGraphics(config.videoMode); });
    } else if (int width = 0, height = 0; platform::WindowClientSize(width, height)) {
        RememberWindow(width, height);
        const platform::FreeModeRequest request =
            RequestForWindow(width, height, platform::FreeWindowSizing::KeepWindow);
        switched = IsShown(request) || SwitchScreen([&request] { return InitFreeGraphics(request); });
    }
    if (switched) ChoiceShown();
    else ChoiceNotShown();
    return switched;
}

void RequestDesktopChoice() { choiceRequested = true; }

bool FollowHostWindow() {
    int width = 0, height = 0;
    const bool resized = platform::TakeWindowResize(width, height);
    if (choiceRequested) {
        // The choice is shown on the window as it is now.
        choiceRequested = false;
        return ApplyDesktopChoice();
    }
    if (!resized) return false;
    // A fixed mode stays as it is, framed in the window.
    if (!FollowsWindow() || !platform::FreeModeShown()) return false;
    RememberWindow(width, height);
    const platform::FreeModeRequest request = RequestForWindow(width, height, platform::FreeWindowSizing::KeepWindow);
    if (IsShown(request)) return false;
    return SwitchScreen([&request] { return InitFreeGraphics(request); });
}

void DesktopResized() {
    const Rect screen = {0, 0, ScreenMaxX, ScreenMaxY};
    SetMouseRange(screen);
    // The driver kept the pointer on the new screen; the queue learns where.
    SetPointerPosition(CurrentPointerPosition());
    ClearBoxClip();
    if (!windowManager) return;
    windowManager->FitToScreen(ScreenMaxX + 1, ScreenMaxY + 1);
    if (ScreenDC) ScreenDC->maskEnabled = 0;
    windowManager->Redraw(windowManager->DesktopOrigin(), screen);
}

}  // namespace gui
