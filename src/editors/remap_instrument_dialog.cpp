/*
 * Builds the remap dialog from two labelled counters bound by pointer to the caller's ints.
 * RunRemapInstrumentDialog clamps those ints into the counters' range before the dialog binds
 * them, then turns Run's result into a yes or no.
 */
#include "editors/remap_instrument_dialog.h"

#include <algorithm>

#include "gui/frame.h"
#include "gui/numeric_field.h"
#include "gui/text_field.h"

RemapInstrumentDialog::RemapInstrumentDialog(int* oldNumber, int* newNumber) : gui::DialogBox("Remap instrument") {
    Add(new gui::Text(8, 8, "Old number"));
    gui::AddNumericField(*this, new gui::QuietTextFieldCounter({120, 8, 151, 23}, oldNumber, 0, 255, "%3d"));
    Add(new gui::Text(8, 30, "New number"));
    gui::AddNumericField(*this, new gui::QuietTextFieldCounter({120, 30, 151, 45}, newNumber, 0, 255, "%3d"));
    Add(new gui::OKButton({8, 56, 71, 73}, this));
    Add(new gui::CancelButton({88, 56, 151, 73}, this));
}

bool RunRemapInstrumentDialog(int& oldNumber, int& newNumber) {
    // The counters' range holds whatever the current instrument is.
    oldNumber = std::clamp(oldNumber, 0, 255);
    newNumber = std::clamp(newNumber, 0, 255);
    auto* dialog = new RemapInstrumentDialog(&oldNumber, &newNumber);
    // Only a Run result of 1 counts as OK; every other result gives false.
    return dialog->Run(160, 82) == 1;
}
