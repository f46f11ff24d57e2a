/*
 * Keeps a window of visibleRows rows over itemCount items, with firstVisible as the top item and
 * selected as the highlighted one, and repaints only what changes. Select, SetItemCount and
 * ScrollTo clamp their input and then bring an attached ListVerticalLift into line, while the lift
 * calls back into ScrollTo from Changed. Keys and presses become Select calls, and a press on the
 * selected row calls Activate instead. Mouse records drawingOrigin, which the repaint helpers use
 * to find the zone later.
 */
#include "gui/scroll_list.h"

#include <algorithm>

#include "gui/draw.h"
#include "gui/keyboard.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"

namespace gui {
namespace {

constexpr uint32_t kHome = ExtendedKey(71);
constexpr uint32_t kUp = ExtendedKey(72);
constexpr uint32_t kPageUp = ExtendedKey(73);
constexpr uint32_t kEnd = ExtendedKey(79);
constexpr uint32_t kDown = ExtendedKey(80);
constexpr uint32_t kPageDown = ExtendedKey(81);

}  // namespace

// The range runs from 0 to the list's highest possible first row with a page of visibleRows, the
// same values SyncLift sets. Without a list the range is empty with a page of 1. The lift
// registers itself as the list's lift and starts at the list's firstVisible.
ListVerticalLift::ListVerticalLift(Rect rect, VerticalScrollList* list)
    : VerticalLift(rect, nullptr, 0, list ? std::max(0, list->itemCount - list->visibleRows) : 0,
                   list ? list->visibleRows : 1),
      list(list) {
    if (list) {
        list->lift = this;
        ownValue = list->firstVisible;
    }
}

void ListVerticalLift::Changed() {
    if (list) list->ScrollTo(GetValue());
}

// visibleRows counts whole rows only and is at least 1. A 100-pixel-high rect with rowHeight 16
// gives 6 rows, and Paint fills the 4 spare pixels. A rowHeight below 1 counts as 1, and a
// negative itemCount becomes 0 with no selection.
ScrollList::ScrollList(Rect rect, int rowHeight, int itemCount)
    : EventZone(rect),
      visibleRows(std::max(1, (rect.y2 - rect.y1 + 1) / std::max(1, rowHeight))),
      itemCount(std::max(0, itemCount)),
      selected(itemCount > 0 ? 0 : -1),
      rowHeight(std::max(1, rowHeight)) {
    eventMask = EventLeftPressed;
}

Point VerticalScrollList::ZoneOrigin() const { return drawingOrigin + rect.TopLeft(); }

// The highest top row that leaves no empty row at the bottom, or 0 when everything fits: 20 items
// in 6 rows give 14.
int VerticalScrollList::LastFirstVisible() const { return std::max(0, itemCount - visibleRows); }

void VerticalScrollList::SyncLift() {
    if (!lift) return;
    lift->SetRange(0, LastFirstVisible(), visibleRows);
    lift->SetValue(firstVisible);
}

void VerticalScrollList::PaintRow(Point origin, int index) {
    // Rows outside the window are skipped, so callers may pass any index, including -1 for no
    // previous selection. Rows past the last item get only the background.
    int row = index - firstVisible;
    if (row < 0 || row >= visibleRows) return;
    int y = row * rowHeight;
    bool isItem = index >= 0 && index < itemCount;
    DrawContext dc = ContextAt(origin, isItem && index == selected ? 28 : 0, 7);
    FillRect(dc, {0, static_cast<int16_t>(y), static_cast<int16_t>(RectWidth(rect) - 1),
                  static_cast<int16_t>(y + rowHeight - 1)});
    if (isItem) DrawItem(origin + Point{0, static_cast<int16_t>(y)}, index);
}

void VerticalScrollList::Paint(Point origin, Rect localRect) {
    for (int row = 0; row < visibleRows; ++row) PaintRow(origin, firstVisible + row);
    int used = visibleRows * rowHeight, height = RectHeight(rect);
    if (used < height) {
        FillRect(ContextAt(origin, 0, 0), {0, static_cast<int16_t>(used), static_cast<int16_t>(RectWidth(rect) - 1),
                                            static_cast<int16_t>(height - 1)});
    }
}

void VerticalScrollList::RepaintRows() { Paint(ZoneOrigin(), LocalRect(RectWidth(rect), RectHeight(rect))); }

void VerticalScrollList::RepaintRow(int index) { PaintRow(ZoneOrigin(), index); }

void VerticalScrollList::Select(int index) {
    if (itemCount <= 0) {
        selected = -1;
        return;
    }
    index = std::clamp(index, 0, itemCount - 1);
    int previous = selected;
    bool scrolled = false;
    if (index < firstVisible) {
        firstVisible = index;
        scrolled = true;
    } else if (index >= firstVisible + visibleRows) {
        // Scrolls just far enough to make the item the bottom row: with 5 visible rows, item 16
        // gives firstVisible 12.
        firstVisible = index - visibleRows + 1;
        scrolled = true;
    }
    selected = index;
    if (scrolled) {
        SyncLift();
        RepaintRows();
    } else {
        // Without scrolling, only the old and the new row change. An old value of -1 falls outside
        // the window and is skipped.
        RepaintRow(previous);
        RepaintRow(index);
    }
}

void VerticalScrollList::SetItemCount(int count) {
    itemCount = std::max(0, count);
    if (itemCount == 0) selected = -1;
    else selected = std::clamp(selected, 0, itemCount - 1);
    firstVisible = std::clamp(firstVisible, 0, LastFirstVisible());
    SyncLift();
    RepaintRows();
}

void VerticalScrollList::ScrollTo(int first) {
    first = std::clamp(first, 0, LastFirstVisible());
    if (first == firstVisible) return;
    // firstVisible is set before the lift moves. If the lift reports back through Changed, the
    // re-entered ScrollTo finds no change and returns.
    firstVisible = first;
    if (lift && lift->GetValue() != first) lift->SetValue(first);
    RepaintRows();
}

bool VerticalScrollList::OnKey(uint32_t key) {
    int target;
    switch (key) {
        case kHome: target = 0; break;
        case kUp: target = selected - 1; break;
        case kPageUp: target = selected - visibleRows; break;
        case kEnd: target = itemCount - 1; break;
        case kDown: target = selected + 1; break;
        case kPageDown: target = selected + visibleRows; break;
        default: return false;
    }
    // With no items the key is still consumed, but nothing moves.
    if (itemCount <= 0) return true;
    // Targets are clamped, so PageUp from item 3 with 10 visible rows lands on item 0.
    target = std::clamp(target, 0, itemCount - 1);
    if (target != selected) Select(target);
    return true;
}

bool VerticalScrollList::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    if (!(EventsOf(buttonsAndEvents) & EventLeftPressed) || local.y < 0) return true;
    int index = local.y / rowHeight + firstVisible;
    // Below the last item, or in the spare pixels under the last row.
    if (index >= itemCount || local.y >= visibleRows * rowHeight) return true;
    // The holder's origin is kept so that RepaintRows and RepaintRow, called later without an
    // origin, paint in the right place.
    drawingOrigin = origin - rect.TopLeft();
    if (index == selected) Activate();
    else Select(index);
    return true;
}

}  // namespace gui
