// The desktop: the screen every window lies on, in pixels of its own. It is
// either one of the fixed modes (the host window is sized to it, and
// resizing the window only frames it) or a desktop that follows the host
// window: its size is the window's at a whole scale, so pixels stay crisp,
// and it changes at once when the window does. Everything above the
// platform sees only a desktop of some size (ScreenMaxX, ScreenMaxY).
//
// The configuration record says which (desktopFollowsWindow, videoMode,
// desktopScale) and keeps the window's size between runs.
#pragma once

namespace gui {

// A desktop is never smaller than this, so every window and dialog has
// room; a window too small for it shows its top-left part.
constexpr int kMinimumDesktopWidth = 640;
constexpr int kMinimumDesktopHeight = 480;
// Nor larger than this (a window rectangle of the configuration lies on
// it).
constexpr int kLargestDesktopWidth = 8192;
constexpr int kLargestDesktopHeight = 8192;
// The largest scale the configuration may choose.
constexpr int kHighestDesktopScale = 8;

struct DesktopSize {
    int width = 0;
    int height = 0;
    bool operator==(const DesktopSize&) const = default;
};

// The scale a window of this size shows the desktop at: `chosen` (1..)
// when it is one, else the largest whole scale that leaves the desktop at
// least the minimum (1 when even scale 1 does not).
int DesktopScaleFor(int windowWidth, int windowHeight, int chosen);
// The desktop a window shows at a scale: the whole desktop pixels it holds,
// never below the minimum nor above the largest.
DesktopSize DesktopFor(int windowWidth, int windowHeight, int scale);

// Starts the graphics as the configuration says: a fixed mode, or a
// desktop following a window opened at the size it had at the last exit
// (the whole screen, maximized, when none is kept). 0, or -1 with the
// reason in GraphicsError().
int OpenDesktop();
// Puts a changed choice of the configuration into effect at once, keeping
// the windows in place. False when the screen could not be switched (the
// record's choice is then the one still shown).
bool ApplyDesktopChoice();
// The configuration's choice changed while something is being handled (a
// button of a dialog): it takes effect when FollowHostWindow is next
// called, between two turns.
void RequestDesktopChoice();
// Puts a requested choice into effect; else follows the host window when
// its size changed since the last call and the desktop follows it. True
// when the desktop changed. Called each turn of the main loop and of the
// modal loops.
bool FollowHostWindow();
// After the desktop changed size: the windows stay where they were,
// moved (and, where they can be resized, shrunk) into the desktop when it
// got smaller; maximized windows fill it again; the mouse stays on it;
// everything is painted again.
void DesktopResized();

}  // namespace gui
