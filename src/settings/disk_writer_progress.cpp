#include "settings/disk_writer_progress.h"

#include <algorithm>
#include <string>

#include "gui/button.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/graphics.h"
#include "gui/keyboard.h"
#include "gui/mouse.h"
#include "gui/real_window.h"
#include "gui/window_manager.h"
#include "platform/sdl_input.h"

namespace {

constexpr int kClientWidth = 176;
constexpr int kClientHeight = 64;

class StopButton : public gui::TextButton {
public:
    explicit StopButton(gui::Rect rect) : TextButton(rect, "Stop") {}
    void Action() override {
        if (gui::windowManager) gui::windowManager->CloseTop();
    }
};

class ProgressWindow : public gui::RealWindow {
public:
    ProgressWindow() : RealWindow({}, "Disk writer", 0) {
        Add(new gui::Text(8, 4, "Writing sound to file..."));
        Add(share = new gui::Text(gui::Rect{8, 24, 95, 39}, ""));
        Add(new StopButton(gui::Rect{104, 40, 167, 59}));
    }
    gui::Text* share = nullptr;
};

ProgressWindow* window = nullptr;
uint64_t expected = 0;
int shownPercent = -1;

bool IsTop() { return window && gui::windowManager && gui::windowManager->top == window; }

void Open() {
    if (!gui::windowManager) return;
    window = new ProgressWindow;
    const int width = kClientWidth + 2 * gui::kClientLeft, height = kClientHeight + gui::kClientTop + gui::kBorder;
    const int x = std::max(0, (gui::ScreenMaxX + 1 - width) / 2), y = std::max(0, (gui::ScreenMaxY + 1 - height) / 2);
    window->rect = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width - 1),
                    static_cast<int16_t>(y + height - 1)};
    window->origin = window->rect.TopLeft();
    shownPercent = -1;
    gui::windowManager->Open(window);
}

void ShowShare(uint64_t bytesWritten) {
    if (!expected || !IsTop()) return;
    const int percent = RenderPercent(bytesWritten, expected);
    if (percent == shownPercent) return;
    shownPercent = percent;
    const gui::Point saved = gui::drawingOrigin;
    gui::drawingOrigin = window->ClientOrigin();
    window->share->SetText(std::to_string(percent) + " %");
    gui::drawingOrigin = saved;
}

// Input that came while the last block was rendered: a press on "Stop" or
// Escape closes the window.
void HandlePendingInput(uint64_t bytesWritten) {
    platform::PumpHostEvents();
    gui::WindowManager* manager = gui::windowManager;
    if (!manager || !IsTop()) return;
    gui::WindowManager::DispatchScope scope(manager);
    while (IsTop() && gui::MouseEventAvailable()) {
        gui::MouseEvent event;
        gui::GetMouseEvent(event);
        if (!window->rect.Contains(event.Position())) continue;
        gui::drawingOrigin = window->origin;
        window->Mouse(event.Position() - window->origin, event.ButtonsAndEvents(), window->origin);
    }
    while (IsTop() && gui::KeyAvailable()) {
        if (gui::GetKey() == gui::KeyEscape) manager->CloseTop();
    }
    ShowShare(bytesWritten);
}

void Close() {
    if (IsTop()) gui::windowManager->CloseTop();
    window = nullptr;
}

}  // namespace

int RenderPercent(uint64_t bytesWritten, uint64_t expectedBytes) {
    if (expectedBytes == 0) return 0;
    return static_cast<int>(std::min<uint64_t>(100, bytesWritten * 100 / expectedBytes));
}

RenderProgressHooks DiskWriterProgressHooks(uint64_t expectedBytes) {
    expected = expectedBytes;
    RenderProgressHooks hooks;
    hooks.open = Open;
    hooks.stillOpen = [] { return window == nullptr || IsTop(); };
    hooks.handlePendingInput = HandlePendingInput;
    hooks.close = Close;
    return hooks;
}
