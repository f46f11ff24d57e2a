// "Remap instrument": old and new instrument numbers, 0..255.
#pragma once

#include "gui/dialog_box.h"

class RemapInstrumentDialog : public gui::DialogBox {
public:
    RemapInstrumentDialog(int* oldNumber, int* newNumber);
};

// The counters start at the values passed; true on OK.
bool RunRemapInstrumentDialog(int& oldNumber, int& newNumber);
