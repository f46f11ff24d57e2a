// The application's window manager: the desktop around the windows, the
// main menu on a right click that no window takes, and the global keys.
// It owns every open window and the main menu, and keeps the quit request
// the main loop polls.
#pragma once

#include <cstdint>

#include "gui/menu.h"
#include "gui/window.h"
#include "gui/window_manager.h"

class MainManager;
class ControlBar;

extern MainManager* mainManager;

constexpr uint8_t kDesktopColour = 32;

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

// Gives the main menu's entries that have a key of the map its name, as
// the map stands now (done each time the menu opens).
void ShowMainMenuKeys(gui::Menu& menu);

// The entries by number (2..13); null where there is none.
constexpr int kWindowEntrySlots = 14;
extern WindowEntry* windowEntries[kWindowEntrySlots];

// Where each entry's window was last (x1 = -1: never), by entry number:
// the window's rectangle field of the configuration record (see
// settings/window_layout.h). Windows write their rectangle here when they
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

// A saved rectangle is used only when it is a real rectangle on the
// screen: x1 is not -1, x1 and y1 are not negative, x2 >= x1, y2 >= y1,
// x2 <= maxX and y2 <= maxY.
bool IsUsableSavedRect(gui::Rect saved, int maxX, int maxY);
// Where a window goes: at the saved corner with the saved width (height)
// only when it is resizable that way, else the default's; the default
// without a usable saved rectangle; then moved left and up to end on the
// screen.
gui::Rect PlaceWindowRect(gui::Rect defaultRect, gui::Rect savedRect, bool resizableHorizontally,
                          bool resizableVertically, int maxX, int maxY);
void OpenWindowAt(gui::Window* window, gui::WindowManager& manager, gui::Rect defaultRect, gui::Rect savedRect);

// Asks whether unsaved changes may be lost: true to proceed. Without
// changes it proceeds at once; "Yes" saves and proceeds only when that
// worked, "No" proceeds, "Cancel" or closing the box does not.
bool AskSaveChanges();

// Runs the user's command interpreter in the terminal the program was
// started from, with the graphics closed and the song playing on.
void RunShell();
// Leaves the graphics until Enter is pressed on the terminal; the song
// keeps playing meanwhile.
void RunIdleMode();
// Idle mode is offered only where the host pages memory out.
bool OffersIdleMode();
// True when the program was started from a terminal (the shell entry is
// disabled otherwise).
bool HasTerminal();

class MainManager : public gui::WindowManager {
public:
    MainManager();
    ~MainManager() override;  // the menu first, then every window

    void Redraw(gui::Point origin, gui::Rect rect) override;
    // A right press that no window takes opens the main menu; always
    // handled.
    bool Mouse(gui::Point point, uint32_t buttonsAndEvents) override;
    bool Key(uint32_t key) override;
    void SetEventMask(uint16_t mask) override;
    uint16_t GetEventMask() override;
    gui::Point DesktopOrigin() override { return {0, 0}; }

    // Shows the main menu next to the point and runs the chosen entry.
    void ShowMainMenu(gui::Point point);
    // Repaints the whole screen.
    void RedrawScreen();
    // The global key functions; true when one matched.
    bool GlobalKey(uint16_t code);

    uint8_t quitFlag = 0;
    gui::Menu* menu = nullptr;
    ControlBar* bar = nullptr;

private:
    uint16_t installedMask_ = 0;
};

// The program's title, as the title row and the About box show it.
extern const char* const kTrackerTitle;
