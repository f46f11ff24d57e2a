#include "editors/editor_menu.h"

void EditorMenuItem::Prepare() {
    if (enabled && !enabled()) flags |= gui::MenuItemDisabled;
    else flags &= ~gui::MenuItemDisabled;
    if (ticked && ticked()) flags |= gui::MenuItemTicked;
    else flags &= ~gui::MenuItemTicked;
}

EditorMenu::EditorMenu(gui::Rect rect, std::string name) : gui::PullDownMenu(rect, new gui::Menu), label_(std::move(name)) {
    chosen = &label_;
}

void EditorMenu::Chose(gui::MenuItem* item) {
    SetChosen(&label_);
    if (item) item->Execute();
}

void EditorMenu::PopupAt(gui::Point screenPoint) { gui::PopupMenu(*menu, screenPoint); }
