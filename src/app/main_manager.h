// The application's window manager: the desktop around the windows, the
// main menu on a right click that no window takes, and the global keys.
// It owns every open window and the main menu, and keeps the quit request
// the main loop polls.
#pragma once

#include <cstdint>

#include "gui/menu.h"
#include "gui/menu_control.h"
#include "gui/window.h"
#include "gui/window_manager.h"

class MainManager;
class ControlBar;

extern MainManager* mainManager;

constexpr uint8_t kDesktopColour = 32;

// Gives the main menu's entries that have a key of the map its name, as
// the map stands now (done each time the menu opens).
void ShowMainMenuKeys(gui::Menu& menu);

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
    // A maximized window leaves the control bar in view: it fills the
    // desktop below the bar.
    gui::Rect MaximizedArea() override;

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
