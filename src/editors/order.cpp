/*
 * Drives the order list window: three buttons and a pattern counter edit the song's order list
 * through the order_edits functions, and a list zone with a lift shows the entries around the
 * player's position. Each Update compares orderListShown with songGeneration, and every successful
 * edit or undo bumps orderListShown, so the next Update repaints all lines. Otherwise DrawLines
 * repaints only the lines whose cached content in shownPatterns_ changed. Paint and Moved reset
 * that cache, and PlaceLift keeps the list and lift sized to the window's whole number of lines.
 */
#include "editors/order.h"

#include <algorithm>
#include <cstdio>

#include "edit/song_door.h"
#include "editors/list_settings.h"
#include "editors/order_edits.h"
#include "editors/undo_keys.h"
#include "gui/button.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/lift_button.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"
#include "player/sequencer.h"
#include "song/song.h"

using gui::Point;
using gui::Rect;

namespace {

constexpr int kListWidth = 76;
constexpr int kLiftX = 78;
constexpr int kLiftWidth = 16;
// Fill colour of the line at the current position; other lines are filled with 0.
constexpr uint8_t kCurrentBar = 28;
constexpr int kMinimumLines = 3;
constexpr int kFrameHeight = 67;  // outer height without the lines

// Binds a button to one Order member function, called through the stored pointer when the button
// acts.
class OrderButton : public gui::TextButton {
public:
    using Operation = void (Order::*)();
    OrderButton(Rect rect, const char* label, Order* owner, Operation operation)
        : gui::TextButton(rect, label), owner(owner), operation(operation) {}
    void Action() override { (owner->*operation)(); }
    Order* owner;
    Operation operation;
};

// The lift of the list: scrolls it.
class PositionLift : public gui::VerticalLift {
public:
    // The lift writes firstVisible directly; the range 0..0 with page 1 only holds until
    // KeepPositionVisible sets the real range from the order count.
    PositionLift(Rect rect, Order* owner) : gui::VerticalLift(rect, &owner->firstVisible, 0, 0, 1), owner(owner) {}
    Order* owner;
};

}  // namespace

// The lines of the list; a left press on a line makes its position current.
class OrderPositionList : public gui::EventZone {
public:
    OrderPositionList(Rect rect, Order* owner) : gui::EventZone(rect), owner(owner) { eventMask = gui::EventLeftPressed; }
    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override {
        if (inside && (gui::EventsOf(buttonsAndEvents) & gui::EventLeftPressed))
            owner->ChooseLine(local.y / kOrderLineHeight);
        return true;
    }
    // Paint asks for every line (all = true), not only the changed ones.
    void Paint(Point origin, Rect localRect) override { owner->DrawLines(true, origin); }
    Order* owner;
};

// The pattern number of the current position.
class PatternNumberCounter : public gui::QuietTextFieldCounter {
public:
    // The value runs 0..999; each change goes through SetPatternNumber, which makes the order list
    // edit and its undo step.
    PatternNumberCounter(Rect rect, Order* owner)
        : gui::QuietTextFieldCounter(rect, &owner->patternValue, 0, kHighestPatternNumber, "%3i", 0, gui::Font8x16),
          owner(owner) {}
    void Changed() override { owner->SetPatternNumber(GetValue()); }
    Order* owner;
};

// Example: height 200 gives (200 - 67) / 14 = 9 lines, so 67 + 126 = 193; any height below 109
// gives 3 lines, so 109 is the smallest result.
int SnappedOrderHeight(int height) {
    const int lines = std::max(kMinimumLines, (height - kFrameHeight) / kOrderLineHeight);
    return kFrameHeight + kOrderLineHeight * lines;
}

Order::Order(Rect rect, Rect* savedRect, int entryNumber)
    : gui::SavedRealWindow(rect, "Order", savedRect, gui::StyleCloseButton | gui::StyleResizeVertical),
      menuControl_(entryNumber) {
    layoutNumber = kOrderListScope;
    // SnappedOrderHeight(0) is the three-line height, 109.
    minHeight = SnappedOrderHeight(0);
    Add(new OrderButton(Rect(0, 0, 29, 15), "Ins", this, &Order::Insert));
    Add(new OrderButton(Rect(32, 0, 61, 15), "Del", this, &Order::Delete));
    Add(new OrderButton(Rect(64, 0, 93, 15), "Copy", this, &Order::Copy));
    Add(new gui::Text(0, 20, "Pos", gui::Font8x14));
    counter = new PatternNumberCounter(Rect(62, 19, 93, 34), this);
    Add(counter);
    Add(new gui::LiftMinusButton(Rect(28, 19, 43, 34), counter));
    Add(new gui::LiftPlusButton(Rect(44, 19, 59, 34), counter));
    list = new OrderPositionList(Rect(0, kOrderListTop, kListWidth - 1, kOrderListTop + kOrderLineHeight * kMinimumLines - 1),
                                 this);
    Add(list);
    // The first PlaceLift call creates the lift and its two buttons; later calls only move them.
    PlaceLift(rect.y2 - rect.y1 + 1);
    orderListShown = songGeneration - 1;  // everything is drawn at the first update
}

void Order::PlaceLift(int height) {
    const int lines = std::max(kMinimumLines, (height - kFrameHeight) / kOrderLineHeight);
    const int bottom = kOrderListTop + kOrderLineHeight * lines - 1;
    list->rect = Rect(0, kOrderListTop, kListWidth - 1, bottom);
    const Rect liftRect = Rect(kLiftX, kOrderListTop + 16, kLiftX + kLiftWidth - 1, bottom - 16);
    const Rect downRect = Rect(kLiftX, bottom - 15, kLiftX + kLiftWidth - 1, bottom);
    if (lift) {
        lift->rect = liftRect;
        downButton_->rect = downRect;
        return;
    }
    lift = new PositionLift(liftRect, this);
    Add(lift);
    Add(new gui::LiftUpButton(Rect(kLiftX, kOrderListTop, kLiftX + kLiftWidth - 1, kOrderListTop + 15), lift));
    downButton_ = new gui::LiftDownButton(downRect, lift);
    Add(downButton_);
}

int Order::VisibleLines() const { return std::max(kMinimumLines, (Height() - kFrameHeight) / kOrderLineHeight); }

void Order::AdjustSize(int& width, int& height) { height = SnappedOrderHeight(height); }

void Order::Moved(Rect newRect) {
    PlaceLift(newRect.y2 - newRect.y1 + 1);
    // shownFirst_ of -1 never equals firstVisible, so the next DrawLines treats every line as
    // unknown.
    shownFirst_ = -1;
}

void Order::Paint(Point at, Rect localRect) {
    // The rectangle may have been set without Moved (a saved height).
    PlaceLift(Height());
    // With the cache emptied and the shown state reset, the next DrawLines draws each line again.
    shownPatterns_.clear();
    shownPosition_ = -1;
    shownFirst_ = -1;
    gui::RealWindow::Paint(at, localRect);
}

// Example: 20 entries and 9 lines give highestFirst 11; position 15 with first 0 moves first to 7,
// the lowest first that still shows 15 on the last line. The range is set again only when the
// count or the line count changed, and the value only when first moved.
void Order::KeepPositionVisible(int position) {
    const int lines = VisibleLines();
    const Song* song = door::SongForReading();
    const int count = song ? song->orderCount : 0;
    const int highestFirst = std::max(0, count - lines);
    if (lift->maximum != highestFirst || lift->page != lines) lift->SetRange(0, highestFirst, lines);
    int first = firstVisible;
    if (position < first) first = position;
    else if (position >= first + lines) first = position - lines + 1;
    first = std::clamp(first, 0, highestFirst);
    if (first != firstVisible) lift->SetValue(first);
}

void Order::DrawLines(bool all, Point listOrigin) {
    const Song* song = door::SongForReading();
    if (!song) return;
    const int lines = VisibleLines();
    const int position = GetPosition();
    const int count = song->orderCount;
    // Lines start at -2, which no shown value equals, so they are always drawn; assign resets
    // every line on a full redraw or a scroll, while resize marks only lines added when the window
    // grew.
    if (all || shownFirst_ != firstVisible) shownPatterns_.assign(lines, -2);
    shownPatterns_.resize(lines, -2);
    for (int line = 0; line < lines; ++line) {
        const int entry = firstVisible + line;
        const int pattern = entry < count ? song->orders[entry].pattern : -1;
        // Encodes what the line shows: the pattern and the current bar.
        const int shown = pattern < 0 ? -1 : pattern * 2 + (entry == position ? 1 : 0);
        if (shownPatterns_[line] == shown) continue;
        shownPatterns_[line] = shown;
        gui::DrawContext dc = gui::ContextAt(listOrigin, entry == position ? kCurrentBar : 0, 7);
        const int y = line * kOrderLineHeight;
        gui::FillRect(dc, Rect(0, y, kListWidth - 1, y + kOrderLineHeight - 1));
        if (pattern < 0) continue;
        gui::DrawTextF(dc, 4, y, gui::Font8x14, "%3i", entry);
        gui::DrawTextF(dc, 40, y, gui::Font8x14, "%3i", pattern);
    }
    shownFirst_ = firstVisible;
    shownPosition_ = position;
}

void Order::Update() {
    const Song* song = door::SongForReading();
    if (!song) return;
    const Point saved = gui::drawingOrigin;
    gui::drawingOrigin = ClientOrigin();
    bool all = false;
    // The song changed or an edit bumped orderListShown: every line is drawn.
    if (orderListShown != songGeneration) {
        orderListShown = songGeneration;
        all = true;
    }
    const int position = GetPosition();
    KeepPositionVisible(position);
    // A position past the end shows pattern 0; the counter is left alone while it is being typed
    // into, so typing is not overwritten.
    const int pattern = position < song->orderCount ? song->orders[position].pattern : 0;
    if (pattern != patternValue && !counter->Editing()) counter->SetValue(pattern);
    DrawLines(all, ClientOrigin() + list->rect.TopLeft());
    gui::drawingOrigin = saved;
}

bool Order::Key(uint32_t key) {
    // Undo keys count only while the counter is not being edited; otherwise every key goes to the
    // base window.
    if (!counter->Editing() && HandleUndoKey(key, {kOrderListScope, OrderListKey()})) {
        const Song* song = door::SongForReading();
        // Undoing an insert can leave the position past the shorter list; it moves to the last
        // entry.
        if (song && song->orderCount > 0 && GetPosition() >= song->orderCount)
            SetPosition(static_cast<uint16_t>(song->orderCount - 1));
        ++orderListShown;
        return true;
    }
    return gui::SavedRealWindow::Key(key);
}

void Order::Insert() {
    if (InsertOrder(door::ReadSong(), GetPosition())) ++orderListShown;
}

void Order::Copy() {
    if (CopyOrder(door::ReadSong(), GetPosition())) ++orderListShown;
}

void Order::Delete() {
    int position = GetPosition();
    // DeleteOrder moves the position to the new last entry when it fell past the end: deleting
    // position 4 of 5 entries leaves position 3.
    if (!DeleteOrder(door::ReadSong(), position)) return;
    SetPosition(static_cast<uint16_t>(position));
    ++orderListShown;
}

void Order::SetPatternNumber(int pattern) {
    const int position = GetPosition();
    if (!SetOrderPattern(door::ReadSong(), position, pattern)) return;
    SetPosition(static_cast<uint16_t>(position));
    ++orderListShown;
}

void Order::ChooseLine(int line) {
    const Song* song = door::SongForReading();
    if (!song) return;
    const int entry = firstVisible + line;
    // Clicks outside the visible lines or below the last entry change nothing.
    if (line < 0 || line >= VisibleLines() || entry >= song->orderCount) return;
    SetPosition(static_cast<uint16_t>(entry));
}
