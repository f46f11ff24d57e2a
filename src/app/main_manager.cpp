/*
 * Runs the tracker's desktop: builds the main menu, paints the desktop behind the windows, opens
 * the menu on an unclaimed right press, and turns keys into global commands. The constructor makes
 * the one MainManager the program's window manager through three globals, and the free commands
 * reach it, the control bar and the window entries through globals as well. Key passes each key
 * through a fixed order: Stop, Alt+Tab, the windows, the key map's global functions, Alt+Enter,
 * space, then digits. The shell and idle mode take the screen away: they drop the keyboard hook,
 * the mouse handler and the graphics, and restore them afterwards.
 */
#include "app/main_manager.h"

#include <algorithm>
#include <string>

#include "app/control_bar.h"
#include "app/song_replacement.h"
#include "app/tracker.h"
#include "edit/song_door.h"
#include "gui/dialog_box.h"
#include "gui/draw.h"
#include "gui/graphics.h"
#include "gui/key_map.h"
#include "gui/keyboard.h"
#include "gui/mouse.h"
#include "platform/bios_keyboard.h"
#include "platform/dos_process.h"
#include "platform/extender_version.h"
#include "platform/sdl_video.h"
#include "platform/terminal.h"
#include "platform/text_console.h"
#include "player/sequencer.h"
#include "settings/configuration_dialog.h"
#include "settings/file_commands.h"
#include "song/song.h"

MainManager* mainManager = nullptr;
const char* const kTrackerTitle = "Vexo Tracker";

namespace {

using gui::Point;
using gui::Rect;

// Bit that GlobalKey strips when a function accepts its key with this bit added as well.
constexpr uint16_t kShiftCode = 512;
constexpr uint32_t kAltTab = gui::ExtendedKey(165);
// Single steps reach 999. Ten-steps stop at 245, so adding 10 never goes past 255.
constexpr int kHighestInstrumentByStep = 999;
constexpr int kHighestInstrumentByTen = 245;
constexpr int kHighestOctave = 9;
constexpr int kIdleModePollMilliseconds = 100;

// Enter arrives as a carriage return from a raw terminal, as a line feed
// from a cooked one.
bool EnterPressed(const uint8_t* keys, size_t count) {
    // The whole buffer is scanned, so Enter counts even when other keys arrived in the same read.
    for (size_t i = 0; i < count; ++i)
        if (keys[i] == 13 || keys[i] == 10) return true;
    return false;
}


// Numbers of the main menu's window entries.
enum EntryNumber : int {
    // These numbers index windowEntries. The gaps are slots that no entry here fills.
    EntryScopes = 2,
    EntryInstrumentList = 4,
    EntryChannels = 5,
    EntryModuleVars = 7,
    EntryPatternEditor = 8,
    EntryOrder = 9,
    EntryInstrumentLibrary = 10,
    EntryInstrumentEditor = 12,
    EntryHelp = 13,
};

struct WindowEntryInfo {
    const char* text;
    int number;
    Rect defaultRect;
};

// In menu order. The windows themselves come with the editors, the help
// viewer and the settings; until then their entries stay disabled.
constexpr WindowEntryInfo kEntries[] = {
    {"Help", EntryHelp, {0, 174, 629, 475}},
    {"Pattern editor", EntryPatternEditor, {118, 174, 637, 475}},
    {"Instrument list", EntryInstrumentList, {60, 16, 379, 479}},
    {"Instrument editor", EntryInstrumentEditor, {0, 213, 631, 690}},
    {"Instrument library", EntryInstrumentLibrary, {221, 78, 538, 297}},
    {"Order", EntryOrder, {29, 74, 134, 182}},
    {"Module vars", EntryModuleVars, {202, 110, 566, 268}},
    {"Channels", EntryChannels, {29, 97, 604, 182}},
    {"Scopes", EntryScopes, {20, 100, 619, 273}},
};

void ExecuteEntry(int number) {
    // Numbers outside 0..kWindowEntrySlots-1 and empty slots are ignored.
    if (number >= 0 && number < kWindowEntrySlots && windowEntries[number]) windowEntries[number]->Execute();
}

// A window key opens its window or brings it to the front, never closes it.
void ShowEntry(int number) {
    if (number >= 0 && number < kWindowEntrySlots && windowEntries[number]) windowEntries[number]->Show();
}

void QuitCommand() {
    // Only sets the flag; the main loop does the quitting when it next polls.
    if (mainManager) mainManager->quitFlag = 1;
}

void AboutCommand() {
    gui::MessageBox("About",
                    std::string(kTrackerTitle) + " " VEXO_VERSION
                        "\n\nA pattern-based music tracker\nwith its own sound engine.\n\nWritten by the Vexo "
                        "Tracker developers.",
                    "OK");
}

void ShellCommand() { RunShell(); }
void IdleModeCommand() { RunIdleMode(); }

void MainMenuAtPointer() {
    if (mainManager) mainManager->ShowMainMenu(gui::CurrentPointerPosition());
}

void PlayCommand() {
    if (controlBar) controlBar->PlayKey();
}
void PlayPatternCommand() {
    if (controlBar) controlBar->PlayPatternKey();
}
void PlayFromCursorCommand() {
    if (controlBar) controlBar->PlayFromCursorKey();
}

void PreviousPosition() { StepPosition(-1); }
void NextPosition() { StepPosition(1); }

void OctaveDown() {
    if (gui::editingOctave > 0) --gui::editingOctave;
}
void OctaveUp() {
    if (gui::editingOctave < kHighestOctave) ++gui::editingOctave;
}
void PreviousInstrument() {
    if (currentInstrument > 0) --currentInstrument;
}
void NextInstrument() {
    if (currentInstrument < kHighestInstrumentByStep) ++currentInstrument;
}
void InstrumentMinusTen() {
    if (currentInstrument >= 10) currentInstrument -= 10;
}
void InstrumentPlusTen() {
    // At 245 this gives 255; at 246 or above nothing changes.
    if (currentInstrument <= kHighestInstrumentByTen) currentInstrument += 10;
}

// The manual's key shows it at the topic of the window in front, and on
// the manual itself closes it again.
void OpenHelp() { ExecuteEntry(EntryHelp); }
void OpenOrder() { ShowEntry(EntryOrder); }
void OpenScopes() { ShowEntry(EntryScopes); }
void OpenPatternEditor() { ShowEntry(EntryPatternEditor); }
void OpenInstrumentList() { ShowEntry(EntryInstrumentList); }
void OpenInstrumentEditor() { ShowEntry(EntryInstrumentEditor); }
void OpenChannels() { ShowEntry(EntryChannels); }
void OpenModuleVars() { ShowEntry(EntryModuleVars); }

// The sound device dialog is reached from the configuration's "Sound" tab.
void ConfigurationCommand() { ConfigurationDialog(); }

struct GlobalFunction {
    KeyFunction function;
    void (*command)();
    bool alsoWithShift;
};

// The global functions of the key map and what each does.
constexpr GlobalFunction kGlobalFunctions[] = {
    {KeyQuit, QuitCommand, false},
    {KeyHelp, OpenHelp, false},
    {KeyOrder, OpenOrder, false},
    {KeyScopes, OpenScopes, false},
    {KeyPatternEditor, OpenPatternEditor, false},
    {KeyInstrumentList, OpenInstrumentList, false},
    {KeyInstrumentEditor, OpenInstrumentEditor, false},
    {KeyChannels, OpenChannels, false},
    {KeyModuleVars, OpenModuleVars, false},
    {KeyLoad, LoadModuleCommand, false},
    {KeySave, SaveCommand, false},
    {KeyConfiguration, ConfigurationCommand, false},
    {KeyPlay, PlayCommand, false},
    {KeyPlayPattern, PlayPatternCommand, false},
    {KeyPlayFromCursor, PlayFromCursorCommand, false},
    {KeyMainMenu, MainMenuAtPointer, false},
    {KeyPreviousPosition, PreviousPosition, false},
    {KeyNextPosition, NextPosition, false},
    {KeyOctaveDown, OctaveDown, false},
    {KeyOctaveUp, OctaveUp, false},
    {KeyPreviousInstrument, PreviousInstrument, true},
    {KeyNextInstrument, NextInstrument, true},
    {KeyInstrumentMinus10, InstrumentMinusTen, false},
    {KeyInstrumentPlus10, InstrumentPlusTen, false},
};

// With alsoWithShift, a code carrying kShiftCode also matches when the rest of the code is bound
// to the function. This way the previous and next instrument keys work with Shift held.
bool Matches(const GlobalFunction& entry, uint16_t code) {
    if (KeyMatches(entry.function, code)) return true;
    return entry.alsoWithShift && (code & kShiftCode) && KeyMatches(entry.function, code & ~kShiftCode);
}

void FillDesktop(Point origin, Rect rect) {
    gui::DrawContext dc;
    dc.origin = origin;
    dc.fill = kDesktopColour;
    gui::FillRect(dc, rect);
}

}  // namespace

// The shell -----------------------------------------------------------------------

bool HasTerminal() { return platform::StandardInputIsTerminal() && platform::StandardOutputIsTerminal(); }

void RunShell() {
    if (!HasTerminal()) return;
    // The hook is removed, and later reinstalled, only if it is the GUI's own, so a foreign hook
    // is left alone.
    bool hooked = platform::CurrentKeyboardHook() == &gui::KeyboardHook;
    if (hooked) gui::RemoveKeyboardHook();
    gui::RemoveMouseHandler();
    gui::CloseGraphics();
    platform::ConsolePrint("%s: type \"exit\" to return.\n", kTrackerTitle);
    platform::RunCommandInterpreter();
    // When graphics cannot restart, the keyboard hook stays removed as well.
    if (StartGraphics() != 0) return;  // the screen stays in text mode
    if (hooked) gui::InstallKeyboardHook();
}

// True only when the extender reports its virtual memory flag.
bool OffersIdleMode() { return (platform::GetExtenderVersion().flags & platform::kExtenderVirtualMemory) != 0; }

void RunIdleMode() {
    if (!HasTerminal()) return;  // nobody could press Enter
    bool hooked = platform::CurrentKeyboardHook() == &gui::KeyboardHook;
    if (hooked) gui::RemoveKeyboardHook();
    gui::RemoveMouseHandler();
    gui::CloseGraphics();
    platform::ConsolePrint("Idle mode : press Enter to return to the environnement\n");
    uint8_t keys[64];
    for (;;) {
        size_t count = 0;
        // Each wait lasts at most 100 ms. A closed input ends idle mode as well as Enter does, so
        // the loop cannot hang on a lost terminal.
        const platform::KeyInput input = platform::WaitForKeys(kIdleModePollMilliseconds, true, keys, sizeof keys, &count);
        if (input == platform::KeyInput::Closed) break;
        if (input == platform::KeyInput::Keys && EnterPressed(keys, count)) break;
    }
    if (StartGraphics() != 0) return;  // the screen stays in text mode
    if (hooked) gui::InstallKeyboardHook();
}

// The manager -------------------------------------------------------------------

MainManager::MainManager() {
    // Registered before the menu is built, so commands and window entries created below already
    // find this manager.
    mainManager = this;
    entryWindowManager = this;
    gui::windowManager = this;
    menu = new gui::Menu;
    menu->Add(new gui::FunctionMenuItem("Load...", LoadModuleCommand));
    menu->Add(new gui::FunctionMenuItem("Save", SaveCommand));
    menu->Add(new gui::FunctionMenuItem("Save as...", SaveAsCommand));
    menu->Add(new gui::FunctionMenuItem("Render to WAV...", RenderToWavCommand));
    menu->AddSeparator();
    for (const WindowEntryInfo& entry : kEntries)
        menu->Add(new WindowEntry(entry.text, entry.number, entry.defaultRect, RegisteredWindowFactory(entry.number)));
    menu->Add(new gui::FunctionMenuItem("Configuration...", ConfigurationCommand));
    menu->AddSeparator();
    menu->Add(new gui::FunctionMenuItem("About", AboutCommand));
    menu->AddSeparator();
    // Without a terminal, the idle mode and shell entries are shown but disabled. Idle mode is
    // added at all only where OffersIdleMode allows it.
    const uint32_t needsTerminal = HasTerminal() ? 0u : static_cast<uint32_t>(gui::MenuItemDisabled);
    if (OffersIdleMode()) menu->Add(new gui::FunctionMenuItem("Idle mode", IdleModeCommand, needsTerminal));
    menu->Add(new gui::FunctionMenuItem("DOS shell", ShellCommand, needsTerminal));
    menu->Add(new gui::FunctionMenuItem("Quit", QuitCommand));
}

MainManager::~MainManager() {
    delete menu;
    menu = nullptr;
    // The windows go with the base class; the control bar among them.
    if (mainManager == this) mainManager = nullptr;
    if (entryWindowManager == this) entryWindowManager = nullptr;
}

void MainManager::Redraw(Point origin, Rect rect) {
    Rect clip;
    bool maskOn = gui::ScreenDC && gui::ScreenDC->maskEnabled;
    // With a mask active and no clip box, the windows draw first and mask their areas, so the
    // following fill lands only on the uncovered desktop.
    if (maskOn && !gui::BoxClip(clip)) {
        // Windows clear their parts of the mask, so the fill reaches only
        // the desktop between them.
        gui::WindowManager::Redraw(origin, rect);
        FillDesktop(origin, rect);
        return;
    }
    // Otherwise the desktop is filled first and the windows then paint over it.
    FillDesktop(origin, rect);
    gui::WindowManager::Redraw(origin, rect);
}

bool MainManager::Mouse(Point point, uint32_t buttonsAndEvents) {
    bool handled = gui::WindowManager::Mouse(point, buttonsAndEvents);
    if (!handled && (gui::EventsOf(buttonsAndEvents) & gui::EventRightPressed)) ShowMainMenu(point);
    // Always reports the event as handled, even when neither a window nor the menu took it.
    return true;
}

bool MainManager::GlobalKey(uint16_t code) {
    bool matched = false;
    // There is no break, so every entry matching the code runs, and two functions bound to one
    // code both fire.
    for (const GlobalFunction& entry : kGlobalFunctions) {
        if (!Matches(entry, code)) continue;
        entry.command();
        matched = true;
    }
    return matched;
}

bool MainManager::Key(uint32_t key) {
    uint16_t code = gui::KeyMapCode(key);
    // Checked before the windows see the key, so no window can swallow Stop. Every track is
    // released even when nothing was playing.
    if (KeyMatches(KeyStop, code)) {
        const Song* song = door::SongForReading();
        if (song && song->playing) {
            door::StopSong();
            SwitchTransportOff();
        }
        ReleaseEveryTrack();
        return true;
    }
    if (key == kAltTab) {
        // Only acts with at least two windows. The one just below the front one comes forward.
        if (top && top->below) BringToTop(top->below);
        return true;
    }
    if (gui::WindowManager::Key(key)) return true;
    if (GlobalKey(code)) return true;
    // Alt+Enter, as in most programs, while the key map gives it to none.
    if ((code == kAltEnterCode || code == kAltPadEnterCode) && !KeyCodeBound(code)) {
        platform::ToggleFullScreen();
        return true;
    }
    uint8_t character = key & 0xFF;
    // Only plain keys with nothing above the low 16 bits. Space raises an open pattern editor that
    // is not in front; otherwise it is left unhandled.
    if (key >> 16 == 0 && character == ' ') {
        WindowEntry* editor = windowEntries[EntryPatternEditor];
        if (editor && editor->window && IsOpen(editor->window) && top != editor->window) {
            BringToTop(editor->window);
            return true;
        }
        return false;
    }
    if (key >> 16 == 0 && character >= '0' && character <= '9' && gui::MusicalKeyboard()) {
        // Keeps the tens and replaces the units. For example, 37 with '5' gives 35.
        currentInstrument = currentInstrument / 10 * 10 + (character - '0');
        return true;
    }
    return false;
}

void MainManager::SetEventMask(uint16_t mask) {
    // Remembered so GetEventMask reports what was last installed rather than asking the mouse
    // driver.
    installedMask_ = mask;
    gui::InstallMouseHandler(mask);
}

uint16_t MainManager::GetEventMask() { return installedMask_; }

void MainManager::ShowMainMenu(Point point) {
    if (!menu) return;
    ShowMainMenuKeys(*menu);
    gui::PopupMenu(*menu, point);
}

void ShowMainMenuKeys(gui::Menu& menu) {
    struct EntryKey {
        const char* text;
        KeyFunction function;
    };
    static const EntryKey kEntryKeys[] = {
        {"Load...", KeyLoad},
        {"Save", KeySave},
        {"Help", KeyHelp},
        {"Pattern editor", KeyPatternEditor},
        {"Instrument list", KeyInstrumentList},
        {"Instrument editor", KeyInstrumentEditor},
        {"Order", KeyOrder},
        {"Module vars", KeyModuleVars},
        {"Channels", KeyChannels},
        {"Scopes", KeyScopes},
        {"Configuration...", KeyConfiguration},
        {"Quit", KeyQuit},
    };
    for (gui::MenuItem* item = menu.first; item; item = item->next) {
        // Cleared on every item first, so entries with no key, or whose key was unbound, show
        // nothing. Matching is by exact item text.
        item->keyText.clear();
        for (const EntryKey& entry : kEntryKeys)
            if (item->text == entry.text) item->keyText = KeyName(activeKeyMap.codes[entry.function]);
    }
}

gui::Rect MainManager::MaximizedArea() {
    gui::Rect area = gui::WindowManager::MaximizedArea();
    // For example, an area with y1 0 and a bar ending at y2 15 becomes y1 16. This only happens
    // when the bar is open and ends above the area's bottom.
    if (bar && IsOpen(bar) && bar->rect.y2 < area.y2) area.y1 = static_cast<int16_t>(std::max<int>(area.y1, bar->rect.y2 + 1));
    return area;
}

void MainManager::RedrawScreen() {
    // The full screen from (0,0) to the current ScreenMaxX and ScreenMaxY, through the same
    // fill-and-windows path as a partial redraw.
    Redraw({0, 0}, {0, 0, static_cast<int16_t>(gui::ScreenMaxX), static_cast<int16_t>(gui::ScreenMaxY)});
}
