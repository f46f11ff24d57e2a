/*
 * Keeps the main menu's window entries in fixed tables indexed by entry number, next to each
 * number's registered factory and request hook. An entry's Execute or Show asks the request hook
 * first, then raises or closes an open window, or creates one through the factory in OpenAt and
 * places it with PlaceWindowRect from the saved and default rectangles. A window's MenuControl
 * finds its entry through windowEntries when destroyed, so the tick and window pointer are cleared
 * without holding the entry itself.
 */
#include "gui/menu_control.h"

#include <algorithm>

#include "gui/graphics.h"
#include "gui/real_window.h"
#include "gui/window_layout.h"

gui::WindowManager* entryWindowManager = nullptr;
WindowEntry* windowEntries[kWindowEntrySlots] = {};
const SavedWindowRectTable savedWindowRects;

namespace {

using gui::Rect;

// Kept apart from the entries so RegisteredWindowFactory can answer with no entry built; the
// constructor takes its factory as an argument instead of reading this table.
WindowEntry::Factory windowFactories[kWindowEntrySlots] = {};
EntryRequest entryRequests[kWindowEntrySlots] = {};

}  // namespace

// Window entries ---------------------------------------------------------------

gui::Rect& SavedWindowRectTable::operator[](int number) const {
    gui::Rect* slot = SavedRectSlot(number);
    static gui::Rect outside;  // numbers no window has
    // A number without a slot gets one shared static set to {-1, -1, -1, -1} on every such call,
    // so it reads as never saved and anything written through it is lost at the next miss.
    if (!slot) {
        outside = {-1, -1, -1, -1};
        return outside;
    }
    return *slot;
}

void RegisterWindowFactory(int number, WindowEntry::Factory factory) {
    if (number < 0 || number >= kWindowEntrySlots) return;
    windowFactories[number] = factory;
    // An entry already built takes the new factory at once and is enabled or disabled to match it.
    if (WindowEntry* entry = windowEntries[number]) {
        entry->factory = factory;
        if (factory) entry->flags &= ~gui::MenuItemDisabled;
        else entry->flags |= gui::MenuItemDisabled;
    }
}

void RegisterEntryRequest(int number, EntryRequest request) {
    if (number >= 0 && number < kWindowEntrySlots) entryRequests[number] = request;
}

WindowEntry::Factory RegisteredWindowFactory(int number) {
    return number >= 0 && number < kWindowEntrySlots ? windowFactories[number] : nullptr;
}

WindowEntry::WindowEntry(std::string text, int number, Rect defaultRect, Factory factory)
    : gui::MenuItem(std::move(text), factory ? 0u : static_cast<uint32_t>(gui::MenuItemDisabled)),
      number(number),
      defaultRect(defaultRect),
      factory(factory) {
    // A later entry with the same number replaces this one in the table; out-of-range numbers are
    // never registered.
    if (number >= 0 && number < kWindowEntrySlots) windowEntries[number] = this;
}

WindowEntry::~WindowEntry() {
    // Cleared only while the slot still points here, so destroying a replaced entry leaves its
    // successor registered.
    if (number >= 0 && number < kWindowEntrySlots && windowEntries[number] == this) windowEntries[number] = nullptr;
}

void WindowEntry::Prepare() {
    if (window) flags |= gui::MenuItemTicked;
    else flags &= ~gui::MenuItemTicked;
}

void WindowEntry::Execute() {
    if (!entryWindowManager) return;
    // A registered request that returns true consumes the execution and nothing else happens.
    if (number >= 0 && number < kWindowEntrySlots && entryRequests[number] && entryRequests[number](number)) return;
    if (window && entryWindowManager->IsOpen(window)) {
        if (entryWindowManager->top == window) entryWindowManager->CloseTop();
        else entryWindowManager->BringToTop(window);
        return;
    }
    // An out-of-range number yields the never-saved rectangle, so the window opens at its default
    // place.
    OpenAt(savedWindowRects[number]);
}

void WindowEntry::Show() {
    if (!entryWindowManager) return;
    if (number >= 0 && number < kWindowEntrySlots && entryRequests[number] && entryRequests[number](number)) return;
    if (window && entryWindowManager->IsOpen(window)) {
        entryWindowManager->BringToTop(window);
        return;
    }
    OpenAt(savedWindowRects[number]);
}

void WindowEntry::OpenAt(Rect savedRect) {
    // Returns while the window is still open, so a second call never makes a second window.
    if (!entryWindowManager || !factory || (window && entryWindowManager->IsOpen(window))) return;
    gui::Window* created = factory(*this, defaultRect);
    if (!created) return;  // the entry stays unticked
    window = created;
    // The layout is saved by this number.
    if (created->layoutNumber == 0) created->layoutNumber = static_cast<uint32_t>(number);
    flags |= gui::MenuItemTicked;
    OpenWindowAt(created, *entryWindowManager, defaultRect, savedRect);
}

void WindowEntry::WindowClosed() {
    window = nullptr;
    flags &= ~gui::MenuItemTicked;
}

MenuControl::~MenuControl() {
    if (number_ >= 0 && number_ < kWindowEntrySlots && windowEntries[number_]) windowEntries[number_]->WindowClosed();
}

bool IsSavedPlace(Rect saved) {
    // x1 = -1 marks a rectangle never saved.
    if (saved.x1 == -1 || saved.x1 < 0 || saved.y1 < 0) return false;
    // A stored rectangle may be corrupt: an inverted one would make a
    // window of negative size.
    return saved.x2 >= saved.x1 && saved.y2 >= saved.y1;
}

bool IsUsableSavedRect(Rect saved, int maxX, int maxY) {
    return IsSavedPlace(saved) && saved.x2 <= maxX && saved.y2 <= maxY;
}

Rect PlaceWindowRect(Rect defaultRect, Rect savedRect, bool resizableHorizontally, bool resizableVertically,
                     int maxX, int maxY) {
    int x1 = defaultRect.x1, y1 = defaultRect.y1;
    int width = defaultRect.x2 - defaultRect.x1, height = defaultRect.y2 - defaultRect.y1;
    if (IsSavedPlace(savedRect)) {
        x1 = savedRect.x1;
        y1 = savedRect.y1;
        if (resizableHorizontally) width = savedRect.x2 - savedRect.x1;
        if (resizableVertically) height = savedRect.y2 - savedRect.y1;
    }
    // A place kept on a larger screen keeps its corner where that is on
    // this one and gives up size beyond it (the corner of one off the
    // screen moves in below).
    if (resizableHorizontally) width = std::min(width, x1 >= 0 && x1 <= maxX ? maxX - x1 : maxX);
    if (resizableVertically) height = std::min(height, y1 >= 0 && y1 <= maxY ? maxY - y1 : maxY);
    int x2 = x1 + width, y2 = y1 + height;
    if (x2 > maxX) {
        x1 -= x2 - maxX;
        x2 = maxX;
    }
    if (y2 > maxY) {
        y1 -= y2 - maxY;
        y2 = maxY;
    }
    // A window larger than the screen keeps its title row and left edge on it.
    if (x1 < 0) {
        x2 -= x1;
        x1 = 0;
    }
    if (y1 < 0) {
        y2 -= y1;
        y1 = 0;
    }
    return {x1, y1, x2, y2};
}

void OpenWindowAt(gui::Window* window, gui::WindowManager& manager, Rect defaultRect, Rect savedRect) {
    // Only a RealWindow can count as resizable here; any other window keeps the default's size and
    // takes only the saved corner.
    auto* framed = dynamic_cast<gui::RealWindow*>(window);
    bool horizontal = framed && (framed->style & gui::StyleResizeHorizontal);
    bool vertical = framed && (framed->style & gui::StyleResizeVertical);
    window->rect = PlaceWindowRect(defaultRect, savedRect, horizontal, vertical, gui::ScreenMaxX, gui::ScreenMaxY);
    window->origin = window->rect.TopLeft();
    manager.Open(window);
}
