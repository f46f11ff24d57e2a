// The main menu's window entries: each opens, raises or closes one tool
// window, and the window, once open, tells its entry when it goes. The
// windows reach their entries here, by number; which window each entry
// creates is registered by the application (app/window_registry.cpp), the
// one place that knows every window.
#pragma once

#include <string>

#include "gui/geometry.h"
#include "gui/menu.h"
#include "gui/window.h"
#include "gui/window_manager.h"

// The manager the entries open their windows in: the main manager while it
// lives, else null (the entries then do nothing).
extern gui::WindowManager* entryWindowManager;

// A main-menu entry that opens, raises or closes one tool window. The
// entry is ticked while its window is open.
class WindowEntry : public gui::MenuItem {
public:
    // Creates the window at a rectangle; null when it cannot (or the window
    // does not exist in this build: the entry is then disabled).
    using Factory = gui::Window* (*)(WindowEntry& entry, gui::Rect rect);

    WindowEntry(std::string text, int number, gui::Rect defaultRect, Factory factory);
    ~WindowEntry() override;
    // Closes the window when it is the top one, raises it when covered,
    // opens it when closed.
    void Execute() override;
    // Opens the window when closed and brings it to the top when covered,
    // but never closes it: what the window keys do, so that pressing one
    // twice leaves the window where the user works.
    void Show();
    void Prepare() override;
    // Opens the window (when closed) placed by OpenWindowAt with a saved
    // rectangle; used when a saved layout is restored.
    void OpenAt(gui::Rect savedRect);
    // The window closed: the entry forgets it and loses its tick.
    void WindowClosed();

    int number;
    gui::Rect defaultRect;
    Factory factory;
    gui::Window* window = nullptr;
};

// The entries by number (2..13); null where there is none.
constexpr int kWindowEntrySlots = 14;
extern WindowEntry* windowEntries[kWindowEntrySlots];

// Where each entry's window was last (x1 = -1: never), by entry number:
// the window's rectangle field of the configuration record (see
// gui/window_layout.h). Windows write their rectangle here when they
// close; it outlives the menu, since the menu is destroyed before the
// windows.
struct SavedWindowRectTable {
    gui::Rect& operator[](int number) const;
};
extern const SavedWindowRectTable savedWindowRects;

// How the entry with this number creates its window; entries made after
// this call (and the entry already there) use it. The tracker's windows
// are registered in RegisterTrackerWindows (app/window_registry.cpp).
void RegisterWindowFactory(int number, WindowEntry::Factory factory);
WindowEntry::Factory RegisteredWindowFactory(int number);

// Asked first when the entry with this number is executed (from the menu or
// its key); true when it took the request, which the entry then leaves
// alone (the help entry first finds the section of the window on top).
using EntryRequest = bool (*)(int number);
void RegisterEntryRequest(int number, EntryRequest request);

// Held by a window opened from an entry: its destruction tells the entry,
// found by number so that a menu destroyed first is never reached.
class MenuControl {
public:
    explicit MenuControl(int number) : number_(number) {}
    ~MenuControl();
    MenuControl(const MenuControl&) = delete;
    MenuControl& operator=(const MenuControl&) = delete;

private:
    int number_;
};

// A real rectangle: x1 is not -1, x1 and y1 are not negative, x2 >= x1
// and y2 >= y1 (a place kept on a larger screen is one).
bool IsSavedPlace(gui::Rect saved);
// A saved place that is also wholly on the screen: x2 <= maxX and
// y2 <= maxY.
bool IsUsableSavedRect(gui::Rect saved, int maxX, int maxY);
// Where a window goes: at the saved corner with the saved width (height)
// only when it is resizable that way, else the default's; the default
// without a saved place. Then kept on the screen: along the edges it can
// be resized by it keeps its corner and gives up size beyond the screen
// (one whose corner is off the screen takes at most the screen's size);
// then it moves left and up to end on it (a window larger than the screen
// keeps its left and top edges on it).
gui::Rect PlaceWindowRect(gui::Rect defaultRect, gui::Rect savedRect, bool resizableHorizontally,
                          bool resizableVertically, int maxX, int maxY);
void OpenWindowAt(gui::Window* window, gui::WindowManager& manager, gui::Rect defaultRect, gui::Rect savedRect);
