/*
 * Builds the key map page and keeps it in step with the live key map. ListSelect's radio buttons
 * pick a class of functions, and KeyMapList shows that class's functions beside the names of their
 * current codes in activeKeyMap. Enter or a press on a row sets the shared `waiting` flag, and the
 * next key is then bound through Capture. Changing the selection or class and both reset buttons
 * clear `waiting`. Every change is written straight into activeKeyMap and repainted at once.
 */
#include "settings/key_map_config.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gui/dialog_box.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/frame.h"
#include "gui/keyboard.h"
#include "gui/lift_button.h"
#include "gui/widget_art.h"

namespace {

using gui::Rect;

constexpr int kRowHeight = 14;
constexpr int kVisibleRows = 12;
// X offset of the key-name column within a row. Function names are drawn from x 1.
constexpr int kKeyColumn = 160;
// Longer key names are cut to this many characters so they stay inside the list.
constexpr size_t kLongestKeyName = 15;
constexpr uint8_t kTextPen = 7;
// Pen of the "Press key" prompt on the row that is waiting.
constexpr uint8_t kWaitingPen = 4;

// Compares the code arrays byte for byte, so any single differing code makes the maps unequal.
bool MapsEqual(const KeyMap& a, const KeyMap& b) { return std::memcmp(a.codes, b.codes, sizeof a.codes) == 0; }

// The name of the function other than `except` that holds `code`, or null.
const char* HolderOf(uint16_t code, KeyFunction except) {
    // Code 0 is never reported as held, so it never raises the "give it" question.
    if (code == 0) return nullptr;
    // Every class is searched, not only the one shown, so a key taken from a function on another
    // page is caught too. The first holder found is returned.
    for (const KeyFunctionClass& keyClass : keyFunctionClasses)
        for (int i = 0; i < keyClass.count; ++i) {
            const KeyFunction function = keyClass.entries[i].function;
            if (function != except && activeKeyMap.codes[function] == code) return keyClass.entries[i].name;
        }
    return nullptr;
}

}  // namespace

// The page opens on class 0, the same class ListSelect's classIndex starts at.
KeyMapList::KeyMapList(Rect rect)
    : gui::VerticalScrollList(rect, kRowHeight, keyFunctionClasses[0].count),
      table(keyFunctionClasses[0].entries),
      tableLength(keyFunctionClasses[0].count) {}

KeyFunction KeyMapList::SelectedFunction() const {
    // While nothing is selected (-1), row 0's function is used.
    int index = std::clamp(selected, 0, tableLength - 1);
    return table[index].function;
}

void KeyMapList::DrawItem(gui::Point origin, int index) {
    if (index < 0 || index >= tableLength) return;
    gui::DrawContext dc = gui::ContextAt(origin, 0, kTextPen);
    dc.textFlags = gui::TextProportional;
    gui::DrawText(dc, 1, 0, gui::Font8x14, table[index].name);
    // The row awaiting a key shows the prompt instead of its current key.
    if (waiting && index == selected) {
        dc.pen = kWaitingPen;
        gui::DrawText(dc, kKeyColumn, 0, gui::Font8x14, "Press key");
        return;
    }
    std::string name = KeyName(activeKeyMap.codes[table[index].function]);
    // For example, a 20-character key name is drawn as its first 15 characters.
    if (name.size() > kLongestKeyName) name.resize(kLongestKeyName);
    gui::DrawText(dc, kKeyColumn, 0, gui::Font8x14, name.c_str());
}

void KeyMapList::Select(int index) {
    // Choosing any row ends a capture. The row already selected is repainted here so its prompt
    // turns back into its key name.
    bool wasWaiting = waiting;
    waiting = false;
    if (wasWaiting && index == selected) RepaintRow(selected);
    gui::VerticalScrollList::Select(index);
}

void KeyMapList::Activate() {
    waiting = true;
    RepaintRow(selected);
}

bool KeyMapList::OnKey(uint32_t key) {
    // While waiting, every key except Esc is consumed as the new binding, so arrows and Enter do
    // not scroll or re-activate.
    if (waiting) {
        // Esc gives up the capture: the function keeps its key (Esc itself
        // is the main menu's, and "Default key" gives it back).
        if (key == gui::KeyEscape) {
            waiting = false;
            RepaintRow(selected);
            return true;
        }
        Capture(gui::KeyMapCode(key));
        return true;
    }
    if (key == gui::KeyEnter) {
        Activate();
        return true;
    }
    return gui::VerticalScrollList::OnKey(key);
}

// A key another function holds moves only when the user agrees: the other
// function is left without a key.
void KeyMapList::Capture(uint16_t code) {
    // Cleared first, so every repaint below shows key names rather than the prompt.
    waiting = false;
    if (selected < 0) return;
    const KeyFunction function = SelectedFunction();
    if (const char* holder = HolderOf(code, function)) {
        // The message box moves the global drawing origin. It is put back before the row is
        // repainted.
        const gui::Point origin = gui::drawingOrigin;
        const std::string question = KeyName(code) + " is the key of \"" + holder + "\".\nGive it to \"" +
                                     table[std::clamp(selected, 0, tableLength - 1)].name + "\" ?";
        // Button 1 is the first choice, "Yes".
        const bool agreed = gui::MessageBox("Key map", question, "Yes,No") == 1;
        gui::drawingOrigin = origin;
        if (!agreed) {
            RepaintRow(selected);
            return;
        }
    }
    // A successful bind repaints every row, since another visible function may have lost its key.
    // Otherwise only this row changes back.
    if (BindKey(function, code)) RepaintRows();
    else RepaintRow(selected);
}

void KeyMapList::ShowClass(int classIndex) {
    classIndex = std::clamp(classIndex, 0, kKeyClassCount - 1);
    waiting = false;
    table = keyFunctionClasses[classIndex].entries;
    tableLength = keyFunctionClasses[classIndex].count;
    itemCount = tableLength;
    selected = 0;
    firstVisible = 0;
    if (lift) {
        // The lift scrolls over the rows that do not fit. With 20 functions and 12 visible rows
        // its range is 0..8, and a class that fits gets 0..0.
        lift->SetRange(0, std::max(tableLength - kVisibleRows, 0), kVisibleRows);
        lift->SetValue(0);
    }
    RepaintRows();
}

ListSelect::ListSelect(Rect rect, KeyMapList* list)
    : gui::RadioButtonFrame(rect, "Class", &classIndex), list(list) {}

bool ListSelect::CanSelect(int value) {
    // Any class value is accepted. The list switches before the radio button shows it.
    if (list) list->ShowClass(value);
    return true;
}

void DefaultKeyButton::Action() {
    if (!list || list->selected < 0) return;
    list->waiting = false;
    KeyFunction function = list->SelectedFunction();
    // Only this function's code is copied back, and the other rows are left as they are.
    activeKeyMap.codes[function] = defaultKeyMap.codes[function];
    list->RepaintRow(list->selected);
}

void DefaultMapButton::Action() {
    // An already default map is not reset and asks no question.
    if (MapsEqual(activeKeyMap, defaultKeyMap)) return;
    // The origin is taken before the message box moves it, then restored before the list redraws.
    gui::Point origin = gui::drawingOrigin;
    if (gui::MessageBox("Warning", "Replace with default key map ?", "Yes,No") != 1) return;
    ResetKeyMap();
    if (!list) return;
    list->waiting = false;
    gui::drawingOrigin = origin;
    list->RepaintRows();
}

// Every zone is handed to `page`, which owns them. The list is created first because the class
// chooser, the lift and both buttons keep pointers to it. The chooser is added before its radio
// buttons, which name it as their group.
KeyMapList* KeyMapConfig(gui::EventZoneManager& page) {
    auto* list = new KeyMapList({104, 8, 381, 175});
    auto* classes = new ListSelect({8, 8, 96, 96}, list);
    page.Add(classes);
    page.Add(new gui::TextRadioButton(16, 24, "Global", classes, 0));
    page.Add(new gui::TextRadioButton(16, 40, "Move", classes, 1));
    page.Add(new gui::TextRadioButton(16, 56, "Editor", classes, 2));
    page.Add(new gui::TextRadioButton(16, 72, "Block", classes, 3));
    page.Add(new gui::Rectangle3D({103, 7, 400, 176}));
    page.Add(list);
    auto* lift = new gui::ListVerticalLift({382, 8, 399, 139}, list);
    page.Add(lift);
    page.Add(new gui::LiftUpButton({382, 140, 399, 157}, lift));
    page.Add(new gui::LiftDownButton({382, 158, 399, 175}, lift));
    page.Add(new DefaultKeyButton({8, 128, 95, 147}, list));
    page.Add(new DefaultMapButton({8, 156, 95, 175}, list));
    return list;
}
