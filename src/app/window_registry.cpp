#include "app/window_registry.h"

#include "app/main_manager.h"
#include "editors/instrument_editor.h"

namespace {

constexpr int kInstrumentEditorEntry = 12;

// The instrument editor opened from its entry unticks the entry when it
// closes.
class MenuInstrumentEditor : public InstrumentEditor {
public:
    using InstrumentEditor::InstrumentEditor;

private:
    MenuControl control_{kInstrumentEditorEntry};
};

gui::Window* MakeInstrumentEditor(WindowEntry& entry, gui::Rect rect) {
    return new MenuInstrumentEditor(rect, &savedWindowRects[entry.number]);
}

}  // namespace

// Each tool window (editors, lists, scopes, help) registers here how its
// main-menu entry creates it. Called whenever a main menu is built; the
// registrations are the same every time.
void RegisterTrackerWindows() {
    RegisterWindowFactory(kInstrumentEditorEntry, MakeInstrumentEditor);
}
