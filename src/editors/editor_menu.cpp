/*
 * Menu items refresh their disabled and ticked flags from optional callbacks, and their shown key
 * from the active key map, each time they are prepared. The pull-down menu's face keeps showing
 * its own label item after any choice, and ShowMenuKeys links items to key map functions by
 * matching their text.
 */
#include "editors/editor_menu.h"

void EditorMenuItem::Prepare() {
    // An item without an enabled callback is always enabled, and one without a ticked callback is
    // never ticked.
    if (enabled && !enabled()) flags |= gui::MenuItemDisabled;
    else flags &= ~gui::MenuItemDisabled;
    if (ticked && ticked()) flags |= gui::MenuItemTicked;
    else flags &= ~gui::MenuItemTicked;
    // The key map may have changed since the menu last opened.
    keyText = keyFunction >= 0 ? KeyName(activeKeyMap.codes[keyFunction]) : std::string();
}

EditorMenu::EditorMenu(gui::Rect rect, std::string name) : gui::PullDownMenu(rect, new gui::Menu), label_(std::move(name)) {
    chosen = &label_;
}

void EditorMenu::Chose(gui::MenuItem* item) {
    SetChosen(&label_);
    if (item) item->Execute();
}

void EditorMenu::PopupAt(gui::Point screenPoint) { gui::PopupMenu(*menu, screenPoint); }

void ShowMenuKeys(gui::Menu& menu, std::initializer_list<MenuKey> keys) {
    for (gui::MenuItem* item = menu.first; item; item = item->next) {
        auto* editorItem = dynamic_cast<EditorMenuItem*>(item);
        if (!editorItem) continue;
        // When several keys carry an item's text, the last one in the list wins.
        for (const MenuKey& key : keys)
            if (item->text == key.text) editorItem->keyFunction = key.function;
    }
}
