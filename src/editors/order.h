// The order list window: which pattern plays at which position. The
// current position is the player's; "Ins", "Del" and "Copy" edit the list,
// the counter sets the current entry's pattern (creating or trimming
// patterns), and the list keeps the current position in view.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/lift.h"
#include "gui/menu_control.h"
#include "gui/real_window.h"
#include "gui/text_field.h"

class OrderPositionList;
class PatternNumberCounter;

constexpr int kOrderLineHeight = 14;
constexpr int kOrderListTop = 37;  // client y of the first line
// The outer height holds whole lines, at least 3.
int SnappedOrderHeight(int height);

class Order : public gui::SavedRealWindow {
public:
    Order(gui::Rect rect, gui::Rect* savedRect = nullptr, int entryNumber = -1);

    bool IsDirty() override { return true; }
    void Update() override;
    // The undo keys take back or make again the last order list edit.
    bool Key(uint32_t key) override;
    void Paint(gui::Point origin, gui::Rect localRect) override;
    void AdjustSize(int& width, int& height) override;
    void Moved(gui::Rect newRect) override;

    int VisibleLines() const;
    // The operations of the buttons and the counter, on the current song.
    void Insert();
    void Delete();
    void Copy();
    void SetPatternNumber(int pattern);
    // A click on a list line.
    void ChooseLine(int line);

    int firstVisible = 0;
    int patternValue = 0;  // the counter's value
    OrderPositionList* list = nullptr;
    PatternNumberCounter* counter = nullptr;
    gui::VerticalLift* lift = nullptr;

private:
    friend class OrderPositionList;
    // listOrigin: the screen position of the list's corner.
    void DrawLines(bool all, gui::Point listOrigin);
    void KeepPositionVisible(int position);
    void PlaceLift(int height);
    // Entries as the lines show them: (position, pattern), -1 for blanks.
    std::vector<int> shownPatterns_;
    int shownPosition_ = -1;
    int shownFirst_ = -1;
    gui::EventZone* downButton_ = nullptr;
    MenuControl menuControl_;
};
