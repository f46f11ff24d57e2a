// Menus: a list of items shown as a popup next to a point, or run from a
// drop-down zone. The chosen item executes after the menu has closed.
#pragma once

#include <cstdint>
#include <string>

#include "gui/event_zone.h"
#include "gui/geometry.h"

namespace gui {

enum MenuItemFlags : uint32_t {
    MenuItemDisabled = 1,
    MenuItemSeparator = 2,
    MenuItemTicked = 4,
};

class MenuItem {
public:
    explicit MenuItem(std::string text, uint32_t flags = 0) : flags(flags), text(std::move(text)) {}
    virtual ~MenuItem() = default;
    virtual void Execute() {}
    // Before the item is drawn (updates the tick).
    virtual void Prepare() {}

    bool Selectable() const { return !(flags & (MenuItemDisabled | MenuItemSeparator)); }
    int Height() const { return (flags & MenuItemSeparator) ? 8 : 16; }

    uint32_t flags;
    std::string text;
    // The key that does the same, shown at the right ("" for none).
    std::string keyText;
    MenuItem* previous = nullptr;
    MenuItem* next = nullptr;
};

class FunctionMenuItem : public MenuItem {
public:
    using Function = void (*)();
    FunctionMenuItem(std::string text, Function function, uint32_t flags = 0)
        : MenuItem(std::move(text), flags), function(function) {}
    void Execute() override {
        if (function) function();
    }
    Function function;
};

class Menu {
public:
    Menu() = default;
    virtual ~Menu();  // destroys the items

    // Takes ownership; appends.
    MenuItem* Add(MenuItem* item);
    MenuItem* AddSeparator();
    // Widest text + 31, and with key texts the widest of them + 16 more.
    int Width() const;
    int Height() const;  // 16 per item, 8 per separator
    // Every item's Prepare, before the menu is measured and shown.
    void Prepare();
    int Count() const;
    MenuItem* ItemAt(int index) const;

    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    MenuItem* first = nullptr;
    MenuItem* last = nullptr;
};

// Where a popup menu of this size goes for a point: right of it, or left
// when it would pass the screen's right edge; moved up so that its bottom
// stays on the screen, and never above or left of the screen.
Rect PopupMenuRect(const Menu& menu, Point point);
// Shows the menu at `rect`, lets the user choose, closes it; the chosen
// item (not yet executed) or null.
MenuItem* RunMenu(Menu& menu, Rect rect);
// Shows the menu next to the point and executes the chosen item.
void PopupMenu(Menu& menu, Point point);

// Shows the chosen item in a raised frame; a press runs the menu below it.
class PullDownMenu : public EventZone {
public:
    // The menu is owned by the zone.
    PullDownMenu(Rect rect, Menu* menu, MenuItem* chosen = nullptr);
    ~PullDownMenu() override;
    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override;
    void Paint(Point origin, Rect localRect) override;
    void SetChosen(MenuItem* item);

    Menu* menu;
    MenuItem* chosen;

protected:
    virtual void Chose(MenuItem* item);
    void PaintFrame(Point origin, bool sunken);
};

class SelectMenu : public PullDownMenu {
public:
    using PullDownMenu::PullDownMenu;
    virtual void Selected(MenuItem* item) {}

protected:
    void Chose(MenuItem* item) override;
};

}  // namespace gui
