/*
 * Shows the advanced-paste dialog, whose tick boxes are bound to fields of patternEditorSettings
 * so the choices are kept between uses, and after OK copies those settings into PasteOptions.
 */
#include "editors/advanced_paste_dialog.h"

#include "editors/pattern_editor_settings.h"
#include "gui/tick_box.h"

AdvancedPasteDialog::AdvancedPasteDialog() : gui::DialogBox("Advanced paste") {
    PatternEditorSettings& s = patternEditorSettings;
    Add(new gui::TextTickBox(8, 8, "Transparent", &s.pasteTransparent));
    const char* fields[6] = {"Note", "Instrument number", "Left command", "Left parameter", "Right command", "Right parameter"};
    for (int i = 0; i < 6; ++i) Add(new gui::TextTickBox(16, 48 + 16 * i, fields[i], &s.pasteMask[i]));
    Add(new gui::OKButton({16, 150, 87, 167}, this));
    Add(new gui::CancelButton({100, 150, 171, 167}, this));
}

bool RunAdvancedPasteDialog(PasteOptions& options) {
    auto* dialog = new AdvancedPasteDialog;
    // Any result other than 1 returns false and leaves options untouched.
    if (dialog->Run(192, 188) != 1) return false;
    const PatternEditorSettings& s = patternEditorSettings;
    // This makes Merged in block_operations.cpp apply the mask and transparency field by field
    // instead of copying whole events.
    options.fieldByField = true;
    options.transparent = s.pasteTransparent != 0;
    for (int i = 0; i < 6; ++i) options.mask[i] = s.pasteMask[i];
    return true;
}
