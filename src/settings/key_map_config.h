// The "Key map" page of the configuration dialog: a class chooser, the
// list of that class's functions with their keys, capture of a new key for
// the selected function, and the two reset buttons. Changes act on the
// active map at once.
#pragma once

#include <cstdint>

#include "gui/button.h"
#include "gui/event_zone.h"
#include "gui/key_map.h"
#include "gui/scroll_list.h"
#include "gui/tick_box.h"

class KeyMapList : public gui::VerticalScrollList {
public:
    explicit KeyMapList(gui::Rect rect);

    bool OnKey(uint32_t key) override;
    void DrawItem(gui::Point origin, int index) override;
    void Select(int index) override;
    // A press on the selected row starts waiting for a key.
    void Activate() override;

    // Shows another class, its first row at the top and selected.
    void ShowClass(int classIndex);
    // Stores a captured key code for the selected function. When another
    // function holds it, a question asks first; on "Yes" that function
    // loses it, otherwise nothing changes. Esc ends a capture without one.
    void Capture(uint16_t code);
    KeyFunction SelectedFunction() const;

    const KeyFunctionEntry* table;
    int tableLength;
    bool waiting = false;
};

// The "Class" radio buttons.
class ListSelect : public gui::RadioButtonFrame {
public:
    ListSelect(gui::Rect rect, KeyMapList* list);
    bool CanSelect(int value) override;
    int classIndex = 0;
    KeyMapList* list;  // not owned
};

// The selected function gets its default key back.
class DefaultKeyButton : public gui::TextButton {
public:
    DefaultKeyButton(gui::Rect rect, KeyMapList* list) : gui::TextButton(rect, "Default key"), list(list) {}
    void Action() override;
    KeyMapList* list;  // not owned
};

// The whole map goes back to the defaults, after a question when it
// differs from them.
class DefaultMapButton : public gui::TextButton {
public:
    DefaultMapButton(gui::Rect rect, KeyMapList* list) : gui::TextButton(rect, "Default map"), list(list) {}
    void Action() override;
    KeyMapList* list;  // not owned
};

// Builds the page into `page` (which owns the zones); returns the list.
KeyMapList* KeyMapConfig(gui::EventZoneManager& page);
