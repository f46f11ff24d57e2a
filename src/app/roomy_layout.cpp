#include "app/roomy_layout.h"

#include <algorithm>

#include "app/control_bar.h"
#include "editors/pattern_editor.h"
#include "gui/config_record.h"
#include "gui/desktop.h"
#include "gui/graphics.h"
#include "platform/sdl_video.h"

namespace {

// The screen mode records kept before the desktop followed the window; it
// was everybody's, so it says nothing of a choice.
constexpr int32_t kOldDefaultMode = 0x101;

int ControlBarHeight() { return kControlBarRect.y2 - kControlBarRect.y1 + 1; }
int ControlBarWidth() { return kControlBarRect.x2 - kControlBarRect.x1 + 1; }

}  // namespace

void RoomyDesktopSize(int& width, int& height) {
    int editorWidth = 0, editorHeight = 0;
    PatternEditor::SizeShowing(kRoomyRows, kRoomyTracks, editorWidth, editorHeight);
    width = std::max(ControlBarWidth(), editorWidth);
    height = ControlBarHeight() + editorHeight;
}

int FirstDesktopScale(int screenWidth, int screenHeight) {
    int width = 0, height = 0;
    RoomyDesktopSize(width, height);
    for (int scale = gui::kHighestDesktopScale; scale >= 1; --scale)
        if (screenWidth / scale >= width && screenHeight / scale >= height) return scale;
    return 0;
}

void ChooseFirstDesktop() {
    if (config.desktopFollowsWindow != kDesktopNotChosen) return;
    if (config.videoMode != kOldDefaultMode) {
        config.desktopFollowsWindow = 0;
        return;
    }
    config.desktopFollowsWindow = 1;
    config.windowWidth = config.windowHeight = 0;
    int screenWidth = 0, screenHeight = 0;
    const int scale = platform::HostScreenSize(screenWidth, screenHeight) ? FirstDesktopScale(screenWidth, screenHeight) : 0;
    config.desktopScale = static_cast<uint8_t>(scale);
    // The pattern editor's place of a record that never placed it is the
    // small screen's: on a roomy desktop the editor opens large instead.
    if (scale > 0 && config.editorRect == DefaultConfigRecord().editorRect)
        config.editorRect = {kNoSavedPlace, kNoSavedPlace, kNoSavedPlace, kNoSavedPlace};
}

gui::Rect RoomyPatternEditorRect() {
    int width = 0, height = 0;
    PatternEditor::SizeShowing(kRoomyRows, kRoomyTracks, width, height);
    const int top = kControlBarRect.y2 + 1;
    if (gui::ScreenMaxX + 1 < width || gui::ScreenMaxY + 1 - top < height) return {0, 0, -1, -1};
    return {0, top, width - 1, gui::ScreenMaxY};
}
