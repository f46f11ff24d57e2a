// The tracker's tool windows and how each main-menu entry creates its own.
#pragma once

// Registers the factory of every tool window of this build with its
// main-menu entry (RegisterWindowFactory). Called once before the main
// manager is created; a window is added by registering its factory here,
// and its place is kept in SavedRectSlot(number) (gui/window_layout.h).
void RegisterTrackerWindows();
