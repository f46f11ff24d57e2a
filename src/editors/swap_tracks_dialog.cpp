/*
 * Builds the swap tracks dialog and runs it modally. Its two counters, limited to 1..trackCount,
 * and its tick box write straight into the caller's variables.
 */
#include "editors/swap_tracks_dialog.h"

#include <algorithm>

#include "gui/frame.h"
#include "gui/numeric_field.h"
#include "gui/text_field.h"
#include "gui/tick_box.h"

SwapTracksDialog::SwapTracksDialog(int* first, int* second, uint8_t* allPatterns, int trackCount)
    : gui::DialogBox("Swap tracks") {
    Add(new gui::Text(8, 8, "Swap track"));
    gui::AddNumericField(*this, new gui::QuietTextFieldCounter({120, 8, 143, 23}, first, 1, trackCount, "%2i"));
    Add(new gui::Text(8, 30, "and"));
    gui::AddNumericField(*this, new gui::QuietTextFieldCounter({120, 30, 143, 45}, second, 1, trackCount, "%2i"));
    Add(new gui::TextTickBox(8, 54, "In all patterns", allPatterns));
    Add(new gui::OKButton({8, 80, 67, 97}, this));
    Add(new gui::CancelButton({80, 80, 139, 97}, this));
}

bool RunSwapTracksDialog(int& first, int& second, uint8_t& allPatterns, int trackCount) {
    // A track count below 1 is raised to 1 so the clamp ranges stay valid. The starting values are
    // clamped before the counters see them: first 40 with 32 tracks starts at 32.
    trackCount = std::max(trackCount, 1);
    first = std::clamp(first, 1, trackCount);
    second = std::clamp(second, 1, trackCount);
    auto* dialog = new SwapTracksDialog(&first, &second, &allPatterns, trackCount);
    // Only a Run result of 1 counts as OK.
    return dialog->Run(154, 108) == 1;
}
