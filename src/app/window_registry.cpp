#include "app/window_registry.h"

#include "app/main_manager.h"

// The tool windows (editors, lists, scopes, help) register here as they
// are built, for instance:
//   RegisterWindowFactory(LayoutOrder, &CreateOrderWindow);
// where the factory creates a SavedRealWindow whose slot is
// SavedRectSlot(LayoutOrder) and which holds a MenuControl(LayoutOrder).
void RegisterTrackerWindows() {}
