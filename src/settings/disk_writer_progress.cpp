/*
 * Gives a rendering a small window that shows how far it has come and lets the user stop it.
 * DiskWriterProgressHooks stores the expected size and returns four functions that share this
 * file's window pointer and counters. Open centres a new ProgressWindow and resets the shown
 * percent and the stop flag. HandlePendingInput pumps host events, passes queued mouse events and
 * Escape to the window, then redraws the share. Once "Stop" or Escape has taken the window off the
 * top, stillOpen answers false, and Close records that as a stop by the user before it drops the
 * pointer.
 */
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
#include "gui/widget_art.h"
#include "gui/window_manager.h"
#include "platform/sdl_input.h"

namespace {

// The client area only; Open adds the frame's borders and title to get the outer size it centres.
constexpr int kClientWidth = 176;
constexpr int kClientHeight = 64;

class StopButton : public gui::TextButton {
public:
    explicit StopButton(gui::Rect rect) : TextButton(rect, "Stop") {}
    void Action() override {
        if (gui::windowManager) gui::windowManager->CloseTop();
    }
};

// A sunken bar filled from the left as far as the rendering has come.
class ProgressBar : public gui::EventZone {
public:
    explicit ProgressBar(gui::Rect rect) : EventZone(rect) {}
    // Repaints the whole trough first, so a smaller percent also shrinks the fill. For example,
    // with 158 inner pixels at 50 %, filled = 158 * 50 / 100 = 79. At 0 % only the trough is
    // drawn.
    void Paint(gui::Point origin, gui::Rect) override {
        const int width = gui::RectWidth(rect), height = gui::RectHeight(rect);
        gui::DrawContext dc = gui::ContextAt(origin, kTrough, 0);
        gui::DrawBox3D(dc, gui::LocalRect(width, height), true);
        gui::FillRect(dc, {1, 1, static_cast<int16_t>(width - 2), static_cast<int16_t>(height - 2)});
        const int filled = (width - 2) * percent / 100;
        if (filled <= 0) return;
        dc.fill = kFilled;
        gui::FillRect(dc, {1, 1, static_cast<int16_t>(filled), static_cast<int16_t>(height - 2)});
    }
    // Paints at once at drawingOrigin plus the bar's corner, so the caller must set drawingOrigin
    // to the window's client origin first, as ShowShare does.
    void Show(int newPercent) {
        percent = newPercent;
        Paint(gui::drawingOrigin + rect.TopLeft(), {});
    }
    int percent = 0;

private:
    static constexpr uint8_t kTrough = 10, kFilled = 4;
};

class ProgressWindow : public gui::RealWindow {
public:
    ProgressWindow() : RealWindow({}, "Disk writer", 0) {
        Add(new gui::Text(8, 4, "Writing sound to file..."));
        Add(bar = new ProgressBar(gui::Rect{8, 22, 167, 35}));
        Add(share = new gui::Text(gui::Rect{8, 40, 95, 55}, ""));
        Add(new StopButton(gui::Rect{104, 40, 167, 59}));
    }
    ProgressBar* bar = nullptr;
    gui::Text* share = nullptr;
};

// Shared by the hooks: the window is null before Open, after Close, and when there was no window
// manager to open it in.
ProgressWindow* window = nullptr;
uint64_t expected = 0;
// -1 is never a real percent, so the first ShowShare after Open always paints, even at 0 %.
int shownPercent = -1;
bool stoppedByUser = false;

// The window counts as open only while it is the top window; closing it by "Stop" or Escape ends
// that.
bool IsTop() { return window && gui::windowManager && gui::windowManager->top == window; }

// Without a window manager no window is made, and stillOpen then stays true for the whole
// rendering.
void Open() {
    if (!gui::windowManager) return;
    window = new ProgressWindow;
    const int width = kClientWidth + 2 * gui::kClientLeft, height = kClientHeight + gui::kClientTop + gui::kBorder;
    // Centred on the screen, but clamped to 0 so a window wider than the screen starts at its left
    // edge.
    const int x = std::max(0, (gui::ScreenMaxX + 1 - width) / 2), y = std::max(0, (gui::ScreenMaxY + 1 - height) / 2);
    window->rect = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width - 1),
                    static_cast<int16_t>(y + height - 1)};
    window->origin = window->rect.TopLeft();
    shownPercent = -1;
    stoppedByUser = false;
    gui::windowManager->Open(window);
}

// Does nothing when the size is unknown or the window is gone, and redraws only when the whole
// percent changes, so there are at most 101 repaints. drawingOrigin is restored afterwards.
void ShowShare(uint64_t bytesWritten) {
    if (!expected || !IsTop()) return;
    const int percent = RenderPercent(bytesWritten, expected);
    if (percent == shownPercent) return;
    shownPercent = percent;
    const gui::Point saved = gui::drawingOrigin;
    gui::drawingOrigin = window->ClientOrigin();
    window->share->SetText(std::to_string(percent) + " %");
    window->bar->Show(percent);
    gui::drawingOrigin = saved;
}

// Input that came while the last block was rendered: a press on "Stop" or
// Escape closes the window.
void HandlePendingInput(uint64_t bytesWritten) {
    // Host events are pumped first so that input which came during the block reaches the GUI
    // queues.
    platform::PumpHostEvents();
    gui::WindowManager* manager = gui::windowManager;
    if (!manager || !IsTop()) return;
    gui::WindowManager::DispatchScope scope(manager);
    while (IsTop() && gui::MouseEventAvailable()) {
        gui::MouseEvent event;
        gui::GetMouseEvent(event);
        // Mouse events outside the window are consumed and dropped; nothing behind the window gets
        // them.
        if (!window->rect.Contains(event.Position())) continue;
        gui::drawingOrigin = window->origin;
        window->Mouse(event.Position() - window->origin, event.ButtonsAndEvents(), window->origin);
    }
    while (IsTop() && gui::KeyAvailable()) {
        // Every other key is read and thrown away, so keys pressed during the rendering do not
        // pile up.
        if (gui::GetKey() == gui::KeyEscape) manager->CloseTop();
    }
    // The share is drawn after the input, and ShowShare checks IsTop, so a window just closed is
    // not repainted.
    ShowShare(bytesWritten);
}

void Close() {
    // A window that is no longer on top was closed by "Stop" or Escape.
    stoppedByUser = window != nullptr && !IsTop();
    // If "Stop" already closed the window, CloseTop is not called again, which would close
    // whatever window is now on top.
    if (IsTop()) gui::windowManager->CloseTop();
    window = nullptr;
}

}  // namespace

bool RenderStoppedByUser() { return stoppedByUser; }

// For example, 3000 of 12000 bytes gives 25; writing past the expected size is capped at 100; an
// unknown size of 0 gives 0.
int RenderPercent(uint64_t bytesWritten, uint64_t expectedBytes) {
    if (expectedBytes == 0) return 0;
    return static_cast<int>(std::min<uint64_t>(100, bytesWritten * 100 / expectedBytes));
}

RenderProgressHooks DiskWriterProgressHooks(uint64_t expectedBytes) {
    // Kept in a file-wide variable, so the hooks serve one rendering at a time.
    expected = expectedBytes;
    RenderProgressHooks hooks;
    hooks.open = Open;
    // True while no window exists, so a rendering without a window manager is never taken as
    // stopped.
    hooks.stillOpen = [] { return window == nullptr || IsTop(); };
    hooks.handlePendingInput = HandlePendingInput;
    hooks.close = Close;
    return hooks;
}
