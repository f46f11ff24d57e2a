// Framed, titled windows with widgets: a raised face with an etched inner
// frame, an optional close box at the left end of the title row and
// maximize box at its right end, moved by the title and resized by the
// edges the style allows. Widgets are in client coordinates
// (6 right of and 24 below the window's corner).
#pragma once

#include <cstdint>
#include <string>

#include "gui/event_zone.h"
#include "gui/window.h"

namespace gui {

enum RealWindowStyle : uint8_t {
    StyleActive = 1,
    StyleCloseButton = 2,
    StyleResizeHorizontal = 4,  // left and right edges
    StyleResizeVertical = 8,    // top and bottom edges
    // A maximize box at the title row's right end; a double click on the
    // title, Ctrl+F10 or Alt+F10 do the same, Ctrl+F5 gives a maximized
    // window its place back.
    StyleMaximize = 16,
};

constexpr int kClientLeft = 6;
constexpr int kClientTop = 24;
constexpr int kBorder = 6;

class RealWindow : public Window, public EventZoneManager {
public:
    // The title row's boxes are added as the style asks.
    RealWindow(Rect rect, std::string title, uint8_t style = StyleCloseButton);

    void Activate(bool active) override;
    bool Key(uint32_t key) override;
    bool Mouse(Point local, uint32_t buttonsAndEvents, Point origin) override;
    void Paint(Point origin, Rect localRect) override;
    void SetManager(WindowManager* manager) override { this->manager = manager; }
    void Hover(Point local, uint32_t buttonsAndEvents) override;
    void Leave() override;
    Point ClientOrigin() const override { return origin + Point{kClientLeft, kClientTop}; }
    bool CanResize(bool horizontally) const override;

    virtual void DrawTitle(bool active);
    // The wheel over the client area goes to the widget under the pointer,
    // then to OnWheel (client coordinates).
    bool Wheel(Point local, int notches, uint8_t modifiers, Point origin) override;
    virtual bool OnWheel(Point client, int notches, uint8_t modifiers) { return false; }
    void SetEventMask(uint16_t mask) override { eventMask = mask; }
    uint16_t GetEventMask() override { return eventMask; }

    // Width and height of the client area.
    int ClientWidth() const { return Width() - 2 * kClientLeft; }
    int ClientHeight() const { return Height() - kClientTop - kBorder; }
    // Replaces the title and redraws the title bar.
    void SetTitle(std::string newTitle);

    std::string title;
    int titleLeftInset = 0;
    int titleRightInset = 0;
    uint8_t style;
    WindowManager* manager = nullptr;

protected:
    // Adds the title row's boxes the style asks for; a window that deletes
    // all its zones to lay itself out again calls it afterwards.
    void AddTitleButtons();
    void PlaceMaximizeBox();
    // Which edges a press at `local` (window coordinates) would resize:
    // bits 1 left, 2 right, 4 top, 8 bottom.
    int ResizeEdgesAt(Point local) const;
    void MoveLoop(Point pressLocal);
    void ResizeLoop(Point pressScreen, int edges);
};

// Remembers its last rectangle in a slot owned by someone else (the
// configuration) when it is destroyed.
class SavedRealWindow : public RealWindow {
public:
    SavedRealWindow(Rect rect, std::string title, Rect* savedRect, uint8_t style = StyleCloseButton)
        : RealWindow(rect, std::move(title), style), savedRect(savedRect) {}
    ~SavedRealWindow() override {
        if (savedRect) *savedRect = rect;
    }
    Rect* savedRect;
};

}  // namespace gui
