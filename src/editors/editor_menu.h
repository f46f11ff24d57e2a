// The pattern editor's drop-down menus ("Block", "Track", "Pattern",
// "Options"): the face always shows the menu's name; items decide whether
// they are enabled or ticked each time the menu opens.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "gui/key_map.h"
#include "gui/menu.h"

class EditorMenuItem : public gui::MenuItem {
public:
    EditorMenuItem(std::string text, std::function<void()> action, std::function<bool()> enabled = {},
                   std::function<bool()> ticked = {})
        : gui::MenuItem(std::move(text)), action(std::move(action)), enabled(std::move(enabled)), ticked(std::move(ticked)) {}
    void Execute() override {
        if (action) action();
    }
    void Prepare() override;

    std::function<void()> action;
    std::function<bool()> enabled;
    std::function<bool()> ticked;
    // The function of the key map that does the same (its key is shown);
    // -1 for none.
    int keyFunction = -1;
};

// Gives the items of a menu with these texts their key map functions.
struct MenuKey {
    const char* text;
    KeyFunction function;
};
void ShowMenuKeys(gui::Menu& menu, std::initializer_list<MenuKey> keys);

class EditorMenu : public gui::PullDownMenu {
public:
    EditorMenu(gui::Rect rect, std::string name);
    // Runs the menu next to a point, as a popup.
    void PopupAt(gui::Point screenPoint);

protected:
    void Chose(gui::MenuItem* item) override;

private:
    gui::MenuItem label_;
};
