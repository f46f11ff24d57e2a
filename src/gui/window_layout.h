// Where windows remember their place, by layout number (the number of the
// main-menu entry that opens them; 10 the instrument library, 14 the sample
// editor), and how a saved layout reopens them.
//
// A window class that wants its place kept is a gui::SavedRealWindow whose
// slot is SavedRectSlot(its number); it is reopened after a restart when its
// main-menu entry has a factory (see RegisterWindowFactory in
// gui/menu_control.h; the tracker's are registered in
// app/window_registry.cpp).
#pragma once

#include "gui/geometry.h"

enum LayoutNumber : int {
    LayoutScopes = 2,
    LayoutInstrumentList = 4,
    LayoutChannels = 5,
    LayoutModuleVars = 7,
    LayoutPatternEditor = 8,
    LayoutOrder = 9,
    LayoutInstrumentLibrary = 10,
    LayoutInstrumentEditor = 12,
    LayoutHelp = 13,
    LayoutSampleEditor = 14,
};

constexpr int kHighestLayoutNumber = 14;

// The configuration field that keeps the place of the window with this
// layout number; numbers without a field get a slot that lives as long as
// the program but is not stored. Null outside 0..14.
gui::Rect* SavedRectSlot(int layoutNumber);

// Whether the help text of the current language exists; a saved help
// window is reopened only then. The help viewer installs its check; until
// then the help window is reopened whenever its entry can open it.
using HelpAvailableCheck = bool (*)();
void SetHelpAvailableCheck(HelpAvailableCheck check);
bool HelpAvailable();
