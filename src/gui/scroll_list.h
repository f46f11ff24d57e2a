// Scrolling lists of rows with one selected item, moved by keys, clicks
// and an optional vertical lift. The selection always stays inside the
// items (-1 when there are none).
#pragma once

#include <cstdint>

#include "gui/event_zone.h"
#include "gui/lift.h"

namespace gui {

class VerticalScrollList;

// A lift over a list's first visible item; moving it scrolls the list.
class ListVerticalLift : public VerticalLift {
public:
    ListVerticalLift(Rect rect, VerticalScrollList* list);
    void Changed() override;
    VerticalScrollList* list;  // not owned
};

class ScrollList : public EventZone {
public:
    ScrollList(Rect rect, int rowHeight, int itemCount);
    // A press on the already selected row.
    virtual void Activate() {}

    int visibleRows;
    int itemCount;
    int firstVisible = 0;
    int selected;  // -1 when there are no items
    ListVerticalLift* lift = nullptr;  // not owned; set by the holder
    int rowHeight;
};

class VerticalScrollList : public ScrollList {
public:
    using ScrollList::ScrollList;

    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override;
    bool OnKey(uint32_t key) override;
    void Paint(Point origin, Rect localRect) override;
    // Three rows a notch; the selection stays.
    bool Wheel(Point local, int notches, uint8_t modifiers, Point origin) override {
        ScrollTo(firstVisible + 3 * notches);
        return true;
    }

    // Selects an item (clamped to the items), scrolling it into view.
    virtual void Select(int index);
    // The contents of one row; the row's background is already painted.
    virtual void DrawItem(Point origin, int index) {}

    // A new item count: the selection and the first row are clamped, the
    // lift follows, and the list repaints.
    void SetItemCount(int count);
    // Makes `first` the first visible item (clamped) and repaints.
    void ScrollTo(int first);
    int LastFirstVisible() const;
    // Repaints every row at the current drawing origin (the holder's).
    void RepaintRows();
    void RepaintRow(int index);

protected:
    void PaintRow(Point origin, int index);
    void SyncLift();
    Point ZoneOrigin() const;
};

}  // namespace gui
