/*
 * Maps layout numbers to the rectangles where window places are kept, and holds the installed help
 * check. Numbers with a configuration field use that field; other numbers in range get a slot in a
 * static table.
 */
#include "gui/window_layout.h"

#include "gui/config_record.h"

namespace {

struct UnstoredSlots {
    UnstoredSlots() {
        // Every unstored slot starts with all four coordinates at kNoSavedPlace.
        for (gui::Rect& rect : rects) rect = {kNoSavedPlace, kNoSavedPlace, kNoSavedPlace, kNoSavedPlace};
    }
    gui::Rect rects[kHighestLayoutNumber + 1];
};
HelpAvailableCheck helpCheck = nullptr;

}  // namespace

gui::Rect* SavedRectSlot(int layoutNumber) {
    switch (layoutNumber) {
    case LayoutScopes: return &config.scopesRect;
    case LayoutInstrumentList: return &config.instrumentsRect;
    case LayoutChannels: return &config.channelsRect;
    case LayoutModuleVars: return &config.moduleVarsRect;
    case LayoutPatternEditor: return &config.editorRect;
    case LayoutOrder: return &config.orderRect;
    case LayoutInstrumentLibrary: return &config.libraryRect;
    case LayoutInstrumentEditor: return &config.instrumentEditorRect;
    case LayoutHelp: return &config.helpRect;
    case LayoutSampleEditor: return &config.sampleEditorRect;
    default: break;
    }
    // Only numbers without a configuration field get this far.
    if (layoutNumber < 0 || layoutNumber > kHighestLayoutNumber) return nullptr;
    static UnstoredSlots unstored;
    return &unstored.rects[layoutNumber];
}

void SetHelpAvailableCheck(HelpAvailableCheck check) { helpCheck = check; }

// Until a check is installed, help counts as available.
bool HelpAvailable() { return helpCheck ? helpCheck() : true; }
