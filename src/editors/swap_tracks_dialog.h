// "Swap tracks": two 1-based track numbers and "In all patterns".
#pragma once

#include <cstdint>

#include "gui/dialog_box.h"

class SwapTracksDialog : public gui::DialogBox {
public:
    SwapTracksDialog(int* first, int* second, uint8_t* allPatterns, int trackCount);
};

// The counters start at the values passed and stay within the track count;
// true on OK.
bool RunSwapTracksDialog(int& first, int& second, uint8_t& allPatterns, int trackCount);
