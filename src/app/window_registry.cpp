#include "app/window_registry.h"

#include "app/main_manager.h"
#include "app/roomy_layout.h"
#include "editors/instrument_editor.h"
#include "editors/list_settings.h"
#include "editors/list_windows.h"
#include "editors/pattern_editor.h"
#include "editors/pattern_editor_settings.h"
#include "gui/config_record.h"
#include "gui/window_layout.h"
#include "settings/configuration.h"
#include "settings/file_commands.h"
#include "settings/help.h"
#include "settings/instrument_library.h"

namespace {

constexpr int kPatternEditorEntry = 8;
constexpr int kInstrumentEditorEntry = 12;
constexpr int kHelpEntry = kHelpLayoutNumber;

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
    // On a desktop with room for it, the editor first opens large.
    const gui::Rect roomy = RoomyPatternEditorRect();
    if (!roomy.Empty()) {
        auto* editor = new EntryWindow<PatternEditor, kPatternEditorEntry>(roomy);
        // Whole rows and tracks from the room's corner; the room's width is
        // kept for the tracks the song gains later.
        int width = roomy.x2 - roomy.x1 + 1, height = roomy.y2 - roomy.y1 + 1;
        editor->AdjustSize(width, height);
        editor->rect = {roomy.x1, roomy.y1, roomy.x1 + width - 1, roomy.y1 + height - 1};
        editor->origin = editor->rect.TopLeft();
        entry.defaultRect = editor->rect;
        return editor;
    }
    auto* editor = new EntryWindow<PatternEditor, kPatternEditorEntry>(rect);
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

gui::Window* CreateHelpEntry(WindowEntry& entry, gui::Rect rect) {
    // The viewer's height holds whole lines of text.
    int width = rect.x2 - rect.x1 + 1, height = rect.y2 - rect.y1 + 1;
    auto* help = new EntryWindow<Help, kHelpEntry>(rect);
    help->AdjustSize(width, height);
    entry.defaultRect.y2 = static_cast<int16_t>(entry.defaultRect.y1 + height - 1);
    return help;
}

// The settings windows keep for themselves, to and from the record.
void PatternEditorFromRecord(const ConfigRecord& record) {
    PatternEditorSettings& s = patternEditorSettings;
    s.noteEntryMode = record.noteEntryMode;
    s.tickQuantize = record.tickQuantize;
    s.recordKeyOff = record.recordKeyOff;
    s.recordVelocity = record.recordVelocity;
    s.wideTracks = record.wideTracks;
    s.noteNames = record.noteNames;
    s.skipLockedTracks = record.skipLockedTracks;
    s.cursorFollowsScroll = record.cursorFollowsScroll;
    s.pasteTransparent = record.pasteTransparent;
    s.editStep = record.editStep;
}

void PatternEditorToRecord(ConfigRecord& record) {
    const PatternEditorSettings& s = patternEditorSettings;
    record.noteEntryMode = s.noteEntryMode;
    record.tickQuantize = s.tickQuantize;
    record.recordKeyOff = s.recordKeyOff;
    record.recordVelocity = s.recordVelocity;
    record.wideTracks = s.wideTracks;
    record.noteNames = s.noteNames;
    record.skipLockedTracks = s.skipLockedTracks;
    record.cursorFollowsScroll = s.cursorFollowsScroll;
    record.pasteTransparent = s.pasteTransparent;
    record.editStep = static_cast<int8_t>(s.editStep);
}

void ListsFromRecord(const ConfigRecord& record) {
    SetNewPatternRowsSetting(record.newPatternRows);
    SetScopesStyle(record.scopesStyle);
}

void ListsToRecord(ConfigRecord& record) {
    record.newPatternRows = static_cast<uint16_t>(NewPatternRows());
    record.scopesStyle = static_cast<uint8_t>(ScopesStyle());
}

// The load and save dialogs' directory is remembered between runs; a path
// too long for the record is not kept (the record says so).
void ModuleDirectoryToRecord(ConfigRecord&) {
    if (!ModuleDirectory().empty()) StoreModuleDirectory(ModuleDirectory());
}

void RegisterIfNone(int number, WindowEntry::Factory factory) {
    if (factory && !RegisteredWindowFactory(number)) RegisterWindowFactory(number, factory);
}

}  // namespace

// Each tool window (editors, lists, scopes, help) registers here how its
// main-menu entry creates it, at start-up. A factory registered before
// (a test's stand-in) is kept.
void RegisterTrackerWindows() {
    AddConfigurationClient({PatternEditorFromRecord, PatternEditorToRecord});
    AddConfigurationClient({ListsFromRecord, ListsToRecord});
    AddConfigurationClient({nullptr, ModuleDirectoryToRecord});
    for (int number = 0; number < kWindowEntrySlots; ++number) RegisterIfNone(number, ListWindowFactory(number));
    RegisterIfNone(kPatternEditorEntry, CreatePatternEditorEntry);
    RegisterIfNone(kInstrumentEditorEntry, MakeInstrumentEditor);
    if (!RegisteredWindowFactory(kHelpEntry)) {
        RegisterWindowFactory(kHelpEntry, CreateHelpEntry);
        RegisterEntryRequest(kHelpEntry, HelpEntryRequest);
        SetHelpAvailableCheck(HelpFileExists);
    }
    RegisterIfNone(kLibraryLayoutNumber, MakeInstrumentLibrary);
}
