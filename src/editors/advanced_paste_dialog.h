// "Advanced paste": the "Transparent" box and the six field mask boxes,
// kept between uses.
#pragma once

#include "editors/block_operations.h"
#include "gui/dialog_box.h"

class AdvancedPasteDialog : public gui::DialogBox {
public:
    AdvancedPasteDialog();
};

// True on OK, with the options to paste with.
bool RunAdvancedPasteDialog(PasteOptions& options);
