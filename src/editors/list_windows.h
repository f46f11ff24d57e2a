// Factories of the main-menu windows built here: order list, instrument
// list, module variables, channels and scopes.
#pragma once

#include "gui/menu_control.h"

// The factory of the window of a main-menu entry number; null for the
// entries of other windows.
WindowEntry::Factory ListWindowFactory(int entryNumber);
