#include "app/window_registry.h"

#include "app/main_manager.h"
#include "settings/instrument_library.h"
#include "editors/instrument_editor.h"
#include "editors/editor.h"
#include "editors/list_windows.h"

namespace {

constexpr int kPatternEditorEntry = 8;
constexpr int kInstrumentEditorEntry = 12;

// A window opened from an entry, which tells the entry when it goes and
// leaves its last rectangle in the entry's slot.
template <typename WindowType, int Number>
class EntryWindow : public WindowType {
public:
    using WindowType::WindowType;
    ~EntryWindow() override { savedWindowRects[Number] = this->rect; }

private:
    MenuControl control_{Number};
};

gui::Window* CreatePatternEditorEntry(WindowEntry& entry, gui::Rect rect) {
    auto* editor = new EntryWindow<Editor, kPatternEditorEntry>(rect);
    // The editor snaps its size to whole rows and tracks.
    entry.defaultRect = editor->rect;
    return editor;
}

gui::Window* MakeInstrumentLibrary(WindowEntry& entry, gui::Rect rect) {
    return new EntryWindow<InstrumentLibrary, kLibraryLayoutNumber>(rect, &savedWindowRects[entry.number]);
}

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

void RegisterIfNone(int number, WindowEntry::Factory factory) {
    if (factory && !RegisteredWindowFactory(number)) RegisterWindowFactory(number, factory);
}

}  // namespace

// Each tool window (editors, lists, scopes, help) registers here how its
// main-menu entry creates it, at start-up. A factory registered before
// (a test's stand-in) is kept.
void RegisterTrackerWindows() {
    for (int number = 0; number < kWindowEntrySlots; ++number) RegisterIfNone(number, ListWindowFactory(number));
    RegisterIfNone(kPatternEditorEntry, CreatePatternEditorEntry);
    RegisterIfNone(kInstrumentEditorEntry, MakeInstrumentEditor);
    RegisterIfNone(kLibraryLayoutNumber, MakeInstrumentLibrary);
}
