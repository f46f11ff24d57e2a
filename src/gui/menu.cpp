/*
 * Implements menus as a doubly linked list of items that the menu owns, plus a modal loop that
 * shows one. RunMenu opens a cover window over the menu's rectangle and paints the items through
 * MenuView. It then takes mouse and key events until an item is chosen, the menu is dismissed, or
 * the cover is no longer the top window. It returns the chosen item without running it. PopupMenu
 * places the menu beside a point and runs the chosen item. PullDownMenu shows the chosen item's
 * text in a frame and opens its menu below on a left press.
 */
#include "gui/menu.h"

#include <algorithm>

#include "gui/draw.h"
#include "gui/graphics.h"
#include "gui/keyboard.h"
#include "gui/modal_loop.h"
#include "gui/mouse.h"
#include "gui/palette.h"
#include "gui/widget_art.h"
#include "gui/window.h"
#include "gui/window_manager.h"

namespace gui {
namespace {

// Extended scan codes of the Up and Down arrow keys, in the form GetKey returns.
constexpr uint32_t kUp = ExtendedKey(72);
constexpr uint32_t kDown = ExtendedKey(80);
constexpr int kTextX = 16;

// Positions are found by walking the list and summing item heights. highlighted is the index of
// the item drawn raised, or -1.
struct MenuView {
    Menu& menu;
    Rect rect;
    int highlighted = -1;

    int Top(int index) const {
        int y = 0;
        MenuItem* item = menu.first;
        for (int i = 0; item && i < index; ++i, item = item->next) y += item->Height();
        return y;
    }
    // Takes a screen point. Gives -1 outside the rectangle or below the last item. Separators and
    // disabled items still get an index, so callers check Selectable.
    int IndexAt(Point screen) const {
        if (!rect.Contains(screen)) return -1;
        int y = screen.y - rect.y1, top = 0, index = 0;
        for (MenuItem* item = menu.first; item; item = item->next, ++index) {
            if (y >= top && y < top + item->Height()) return index;
            top += item->Height();
        }
        return -1;
    }
    bool Selectable(int index) const {
        MenuItem* item = menu.ItemAt(index);
        return item && item->Selectable();
    }
    void PaintItem(int index) {
        MenuItem* item = menu.ItemAt(index);
        if (!item) return;
        int width = RectWidth(rect), top = Top(index);
        DrawContext dc = ContextAt(rect.TopLeft(), 12, 0);
        // The row keeps 2 pixels clear on each side for the menu's frame.
        Rect row{2, static_cast<int16_t>(top), static_cast<int16_t>(width - 3), static_cast<int16_t>(top + item->Height() - 1)};
        if (item->flags & MenuItemSeparator) {
            // A darker line above a lighter one makes an engraved separator at the row's middle.
            int middle = top + item->Height() / 2 - 1;
            dc.pen = Darker(12);
            DrawHLine(dc, 2, width - 3, middle);
            dc.pen = Lighter(12);
            DrawHLine(dc, 2, width - 3, middle + 1);
            return;
        }
        if (index == highlighted) DrawBox3D(dc, row, false);
        else FillRect(dc, row);
        // The key text ends where the item's text would if it were as wide
        // as the menu allows.
        int keyX = width - 15 - TextWidth(Font8x16, TextProportional, item->keyText.c_str());
        // Disabled text is drawn lighter, one pixel down and right, then darker on top.
        if (item->flags & MenuItemDisabled) {
            dc.pen = Lighter(12);
            DrawText(dc, kTextX + 1, top + 1, Font8x16, item->text.c_str());
            if (!item->keyText.empty()) DrawText(dc, keyX + 1, top + 1, Font8x16, item->keyText.c_str());
            dc.pen = Darker(12);
            DrawText(dc, kTextX, top, Font8x16, item->text.c_str());
            if (!item->keyText.empty()) DrawText(dc, keyX, top, Font8x16, item->keyText.c_str());
        } else {
            dc.pen = 0;
            DrawText(dc, kTextX, top, Font8x16, item->text.c_str());
            if (!item->keyText.empty()) DrawText(dc, keyX, top, Font8x16, item->keyText.c_str());
        }
        if (item->flags & MenuItemTicked) DrawCheckMark(dc, 4, top + 4, 0);
    }
    void PaintAll() {
        DrawBox3D(ContextAt(rect.TopLeft(), 12, 0), LocalRect(RectWidth(rect), RectHeight(rect)), false);
        int count = menu.Count();
        for (int i = 0; i < count; ++i) PaintItem(i);
    }
    void Highlight(int index) {
        // An unselectable index turns the highlight off. Only rows whose state changed are
        // repainted.
        if (!Selectable(index)) index = -1;
        if (index == highlighted) return;
        int previous = highlighted;
        highlighted = index;
        if (previous >= 0) PaintItem(previous);
        if (index >= 0) PaintItem(index);
    }
    // The next selectable item in `direction`, wrapping; the current one
    // (or -1) when there is none, so a menu of separators and disabled
    // items never loops.
    int Step(int direction) const {
        int count = menu.Count();
        if (count == 0) return -1;
        int index = highlighted;
        for (int tries = 0; tries < count; ++tries) {
            // With no highlight, the search starts at the first item going down or the last going
            // up. Adding count keeps the remainder non-negative. Example: 4 items, highlight 0 and
            // direction -1 give (0-1+4)%4 = 3.
            if (index < 0) index = direction > 0 ? 0 : count - 1;
            else index = (index + direction + count) % count;
            if (Selectable(index)) return index;
        }
        return highlighted;
    }
};

}  // namespace

// first and last are cleared before the walk, so the list reads as empty while its items are
// deleted.
Menu::~Menu() {
    MenuItem* item = first;
    first = last = nullptr;
    while (item) {
        MenuItem* next = item->next;
        delete item;
        item = next;
    }
}

// Appends and takes ownership. A null item is ignored and null is returned.
MenuItem* Menu::Add(MenuItem* item) {
    if (!item) return nullptr;
    item->previous = last;
    item->next = nullptr;
    if (last) last->next = item;
    else first = item;
    last = item;
    return item;
}

MenuItem* Menu::AddSeparator() { return Add(new MenuItem("", MenuItemSeparator)); }

// Separators are not measured. Key text, when any item has it, adds its widest width plus a 16
// pixel gap.
int Menu::Width() const {
    constexpr int kKeyGap = 16;
    int widest = 0, widestKey = 0;
    for (MenuItem* item = first; item; item = item->next) {
        if (item->flags & MenuItemSeparator) continue;
        widest = std::max(widest, TextWidth(Font8x16, TextProportional, item->text.c_str()));
        if (!item->keyText.empty())
            widestKey = std::max(widestKey, TextWidth(Font8x16, TextProportional, item->keyText.c_str()));
    }
    return widest + 31 + (widestKey > 0 ? widestKey + kKeyGap : 0);
}

int Menu::Height() const {
    int height = 0;
    for (MenuItem* item = first; item; item = item->next) height += item->Height();
    return height;
}

int Menu::Count() const {
    int count = 0;
    for (MenuItem* item = first; item; item = item->next) ++count;
    return count;
}

MenuItem* Menu::ItemAt(int index) const {
    if (index < 0) return nullptr;
    MenuItem* item = first;
    for (int i = 0; item && i < index; ++i) item = item->next;
    return item;
}

namespace {

// Keeps a rectangle of the given size on the screen; left and top win when
// it is larger than the screen.
Rect KeepOnScreen(int x, int y, int width, int height) {
    x = std::max(0, std::min(x, ScreenMaxX - width + 1));
    y = std::max(0, std::min(y, ScreenMaxY - height + 1));
    return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width - 1),
            static_cast<int16_t>(y + height - 1)};
}

}  // namespace

// Places the menu just right of the point, or just left of it when it would cross the right edge.
// A height of at least 1 keeps an empty menu's rectangle valid.
Rect PopupMenuRect(const Menu& menu, Point point) {
    int width = menu.Width(), height = std::max(1, menu.Height());
    int x = point.x + 1;
    if (x + width - 1 > ScreenMaxX) x = point.x - width - 1;
    return KeepOnScreen(x, point.y, width, height);
}

MenuItem* RunMenu(Menu& menu, Rect rect) {
    WindowManager* manager = windowManager;
    // With no window manager or an empty menu, nothing is shown and null is returned.
    if (!manager || !menu.first) return nullptr;
    WindowManager::DispatchScope scope(manager);
    KeyboardOwner keyboard;
    // The caller's drawingOrigin is restored at the end.
    Point savedOrigin = drawingOrigin;
    menu.Prepare();
    DummyWindow* cover = new DummyWindow(rect);
    manager->Open(cover);
    MenuView view{menu, rect};
    view.PaintAll();
    MenuItem* chosen = nullptr;
    bool done = false;
    while (!done) {
        manager->RefreshDirty();
        // Another window has taken the top, so the menu ends with no choice.
        if (manager->top != cover) break;
        while (!done && MouseEventAvailable()) {
            MouseEvent event;
            GetMouseEvent(event);
            Point at = event.Position();
            int index = view.IndexAt(at);
            if (index < 0) {
                // A press outside ends the menu with no choice. Releases outside change nothing.
                if (event.events & (EventLeftPressed | EventRightPressed)) {
                    // Hand the press back so that it reaches what lies under it.
                    PostMouseEvent(event);
                    done = true;
                } else if (event.events & EventMoved) {
                    view.Highlight(-1);
                }
                continue;
            }
            view.Highlight(index);
            // Either button's release over a selectable item chooses it, so press, drag and
            // release works as well as a click.
            if ((event.events & (EventLeftReleased | EventRightReleased)) && view.Selectable(index)) {
                chosen = menu.ItemAt(index);
                done = true;
            }
        }
        // Escape ends with no choice. Enter chooses the highlighted item and is ignored while none
        // is highlighted.
        while (!done && KeyAvailable()) {
            uint32_t key = GetKey();
            if (key == KeyEscape) done = true;
            else if (key == kUp) view.Highlight(view.Step(-1));
            else if (key == kDown) view.Highlight(view.Step(1));
            else if (key == KeyEnter && view.highlighted >= 0) {
                chosen = menu.ItemAt(view.highlighted);
                done = true;
            }
        }
        if (!done && !ModalIdle()) break;
    }
    // The cover is closed only if it is still on top.
    if (manager->top == cover) manager->CloseTop();
    drawingOrigin = savedOrigin;
    return chosen;
}

void Menu::Prepare() {
    for (MenuItem* item = first; item; item = item->next) item->Prepare();
}

void PopupMenu(Menu& menu, Point point) {
    menu.Prepare();
    // Dismissing the menu runs nothing.
    if (MenuItem* item = RunMenu(menu, PopupMenuRect(menu, point))) item->Execute();
}

PullDownMenu::PullDownMenu(Rect rect, Menu* menu, MenuItem* chosen) : EventZone(rect), menu(menu), chosen(chosen) {
    eventMask = EventLeftPressed;
}

// The pull-down owns its menu.
PullDownMenu::~PullDownMenu() { delete menu; }

void PullDownMenu::PaintFrame(Point origin, bool sunken) {
    int width = RectWidth(rect), height = RectHeight(rect);
    DrawContext dc = ContextAt(origin, 12, 0);
    FillRect(dc, LocalRect(width, height));
    DrawFrame3D(dc, LocalRect(width, height), sunken);
    if (!chosen) return;
    dc.pen = (chosen->flags & MenuItemDisabled) ? 10 : 0;
    // When sunken, the text shifts one pixel down and right. A disabled chosen item uses the grey
    // pen.
    DrawText(dc, 4 + (sunken ? 1 : 0), (height - Font8x16.height) / 2 + (sunken ? 1 : 0), Font8x16, chosen->text.c_str());
}

void PullDownMenu::Paint(Point origin, Rect localRect) { PaintFrame(origin, false); }

void PullDownMenu::SetChosen(MenuItem* item) {
    chosen = item;
    PaintFrame(drawingOrigin + rect.TopLeft(), false);
}

bool PullDownMenu::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    if (!(EventsOf(buttonsAndEvents) & EventLeftPressed) || !menu) return true;
    WindowManager::DispatchScope scope(windowManager);
    PaintFrame(origin, true);
    menu->Prepare();
    int width = menu->Width(), height = std::max(1, menu->Height());
    // The menu opens right below the frame, kept on screen, while the frame is shown sunken.
    Rect below = KeepOnScreen(origin.x, origin.y + RectHeight(rect), width, height);
    MenuItem* item = RunMenu(*menu, below);
    // chosen is updated before the frame is repainted, so the frame shows the new text.
    if (item) chosen = item;
    PaintFrame(origin, false);
    // drawingOrigin is set to the holder's origin before Chose, because RunMenu restored the value
    // it had at the press.
    drawingOrigin = origin - rect.TopLeft();
    if (item) Chose(item);
    return true;
}

void PullDownMenu::Chose(MenuItem* item) { item->Execute(); }

// Runs the item first, then reports the selection.
void SelectMenu::Chose(MenuItem* item) {
    item->Execute();
    Selected(item);
}

}  // namespace gui
