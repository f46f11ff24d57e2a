/*
 * Implements tabbed pages. A Container owns its pages and passes mouse, wheel, key and leave
 * events to the current page only, shifting coordinates by the 2-pixel page inset. Each Thumb
 * takes a new page from its container when it is constructed, and the first thumb built for a
 * container makes its page current. A left press on a thumb calls ShowPage, which tells the old
 * page's active zone it was left, switches the current tab and page, and repaints both tabs and
 * the container.
 */
#include "gui/container.h"

#include "gui/draw.h"
#include "gui/mouse.h"
#include "gui/palette.h"
#include "gui/widget_art.h"

namespace gui {

namespace {
// Page zones are measured from this offset inside the container's corner.
constexpr Point kInset{Container::kPageInset, Container::kPageInset};
}

// The container takes every event so it can pass each one to the current page.
Container::Container(Rect rect) : EventZone(rect) { eventMask = 0xFFFF; }

Container::~Container() {
    // Each page is deleted here, so the `page` pointers held by its thumbs become invalid once the
    // container is destroyed.
    for (EventZoneManager* page : pages) delete page;
}

EventZoneManager* Container::NewPage() {
    pages.push_back(new EventZoneManager);
    return pages.back();
}

void Container::Paint(Point origin, Rect localRect) {
    int width = RectWidth(rect), height = RectHeight(rect);
    DrawContext dc = ContextAt(origin, 12, 0);
    // Only the interior is filled, and the 3D frame is drawn over the outer ring.
    FillRect(dc, {1, 1, static_cast<int16_t>(width - 2), static_cast<int16_t>(height - 2)});
    DrawFrame3D(dc, LocalRect(width, height), false);
    // The page is drawn shifted by the inset, and the area to repaint is moved into page
    // coordinates.
    if (currentPage) currentPage->Redraw(origin + kInset, localRect.Offset({-kPageInset, -kPageInset}));
}

bool Container::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    if (!currentPage) return false;
    // With no current page the event is not handled and false is returned.
    return currentPage->Mouse(local - kInset, buttonsAndEvents, origin + kInset);
}

bool Container::Wheel(Point local, int notches, uint8_t modifiers, Point origin) {
    if (!currentPage) return false;
    return currentPage->Wheel(local - kInset, notches, modifiers, origin + kInset);
}

bool Container::Key(uint32_t key, Point origin) {
    if (!currentPage) return false;
    // Unlike Mouse and Wheel, `origin` here is the holder's origin, so the container's corner is
    // added before the inset.
    return currentPage->Key(key, origin + rect.TopLeft() + kInset);
}

void Container::Leave(Point origin) {
    if (!currentPage || !currentPage->active) return;
    EventZone* zone = currentPage->active;
    // `active` is cleared before the zone is told it was left.
    currentPage->active = nullptr;
    zone->Leave(origin + rect.TopLeft() + kInset);
}

void Container::ShowPage(Thumb* tab, Point holderOrigin) {
    // A null tab, or the tab already current, does nothing and repaints nothing.
    if (!tab || tab == currentTab) return;
    // The old page's active zone must be told it was left before the current page changes.
    Leave(holderOrigin);
    Thumb* previous = currentTab;
    currentTab = tab;
    currentPage = tab->page;
    // The old tab is repainted as inactive, then the container with the new page, and the new tab
    // last so that it is drawn over the container.
    if (previous) previous->Paint(holderOrigin + previous->rect.TopLeft(), LocalRect(RectWidth(previous->rect), RectHeight(previous->rect)));
    Paint(holderOrigin + rect.TopLeft(), LocalRect(RectWidth(rect), RectHeight(rect)));
    tab->Paint(holderOrigin + tab->rect.TopLeft(), LocalRect(RectWidth(tab->rect), RectHeight(tab->rect)));
    // This lets later redraws of the container find the holder's origin.
    drawingOrigin = holderOrigin;
}

Thumb::Thumb(Rect rect, std::string label, Container* container)
    : EventZone(rect), label(std::move(label)), container(container), page(container ? container->NewPage() : nullptr) {
    // Only left presses reach a thumb.
    eventMask = EventLeftPressed;
    // The first thumb created for a container makes its page current.
    if (container && !container->currentTab) {
        container->currentTab = this;
        container->currentPage = page;
    }
}

bool Thumb::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    // Subtracting the thumb's corner turns the zone origin into the holder origin that ShowPage
    // expects.
    if ((EventsOf(buttonsAndEvents) & EventLeftPressed) && container) container->ShowPage(this, origin - rect.TopLeft());
    // Every event that reaches a thumb is consumed, pressed or not.
    return true;
}

void Thumb::Paint(Point origin, Rect localRect) {
    int width = RectWidth(rect), height = RectHeight(rect);
    bool active = Active();
    DrawContext dc = ContextAt(origin, 12, 0);
    // Inactive tabs are one pixel smaller on every side; the ring they
    // leave shows the window face.
    int inset = active ? 0 : 1;
    // The ring is drawn on the top, left and right only. The bottom edge is left out.
    if (!active) {
        dc.pen = 12;
        DrawHLine(dc, 0, width - 1, 0);
        DrawVLine(dc, 0, 0, height - 1);
        DrawVLine(dc, width - 1, 0, height - 1);
    }
    int x1 = inset, y1 = inset, x2 = width - 1 - inset, y2 = height - 1 - inset;
    FillRect(dc, Rect(x1, y1, x2, y2));
    dc.pen = Lighter(12);
    DrawHLine(dc, x1, x2 - 1, y1);
    DrawVLine(dc, x1, y1, y2);
    dc.pen = Darker(12);
    DrawVLine(dc, x2, y1 + 1, y2);
    if (active) {
        // Joins the page below.
        dc.pen = 12;
        // On the active tab, this line in the face colour covers the bottom edge so the tab joins
        // the page below.
        DrawHLine(dc, x1 + 1, x2 - 1, height - 1);
    }
    dc.pen = 0;
    int textWidth = TextWidth(Font8x16, TextProportional, label.c_str());
    // The label is centred. For example, with a width of 80 and a text width of 40, the text
    // starts at x = 20.
    DrawText(dc, (width - textWidth) / 2, (height - Font8x16.height) / 2, Font8x16, label.c_str());
}

}  // namespace gui
