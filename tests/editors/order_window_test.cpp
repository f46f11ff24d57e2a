// The order list window driven by clicks: the buttons, the lines, the
// counter, and the list keeping the current position in view.
#include <gtest/gtest.h>

#include <vector>

#include "editors/list_settings.h"
#include "editors/list_windows.h"
#include "editors/order.h"
#include "lists_window_fixture.h"

namespace {

class OrderWindow : public ListWindowTest {
protected:
    void SetUp() override {
        ListWindowTest::SetUp();
        LoadDemo();
        window = new Order({29, 74, 134, 182});
        manager->Open(window);
        Refresh();
        client = window->ClientOrigin();
    }
    void ClickClient(int x, int y) {
        Click(client.x + x, client.y + y);
        Pump();
        Refresh();
    }
    std::vector<int> Orders() const {
        std::vector<int> list;
        for (int i = 0; i < currentSong->orderCount; ++i) list.push_back(currentSong->orders[i].pattern);
        return list;
    }
    Order* window = nullptr;
    gui::Point client;
};

TEST_F(OrderWindow, HeightKeepsWholeLinesAndAtLeastThree) {
    struct Case {
        int wanted;
        int height;
    };
    for (Case c : {Case{109, 109}, Case{50, 109}, Case{130, 123}, Case{137, 137}}) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(SnappedOrderHeight(c.wanted), c.height);
    }
    EXPECT_EQ(window->VisibleLines(), 3);
}

TEST_F(OrderWindow, ButtonsEditTheListAndMarkTheSong) {
    const std::vector<int> demo = Orders();
    ASSERT_GE(demo.size(), 4u);
    const int patterns = currentSong->patternCount;
    ClickClient(10, kOrderListTop + 14 * 2 + 5);  // third line
    EXPECT_EQ(GetPosition(), 2);
    ClickClient(10, 8);  // "Ins"
    std::vector<int> expected = demo;
    expected.insert(expected.begin() + 2, demo[2]);
    EXPECT_EQ(Orders(), expected);
    EXPECT_EQ(songModified, 1);
    ClickClient(78, 8);  // "Copy"
    expected.insert(expected.begin() + 3, patterns);
    EXPECT_EQ(Orders(), expected);
    EXPECT_EQ(currentSong->patternCount, patterns + 1);
    ClickClient(45, 8);  // "Del": the copy's pattern stays (the entry after still names it)
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(Orders(), expected);
    EXPECT_EQ(currentSong->patternCount, patterns + 1);
}

TEST_F(OrderWindow, CounterStepsThePatternAndCreatesIt) {
    const int patterns = currentSong->patternCount;
    const int first = currentSong->orders[0].pattern;
    songModified = 0;
    // The plus button: the next number; past the last pattern one is created.
    for (int step = 1; step <= patterns - first; ++step) ClickClient(50, 25);
    EXPECT_EQ(currentSong->orders[0].pattern, patterns);
    EXPECT_EQ(currentSong->patternCount, patterns + 1);
    EXPECT_EQ(currentSong->patterns[patterns].lastRow, NewPatternRows() - 1);
    EXPECT_EQ(songModified, 1);
    EXPECT_EQ(window->patternValue, patterns);
    // The minus button back: the new empty pattern goes again.
    ClickClient(34, 25);
    EXPECT_EQ(currentSong->patternCount, patterns);
}

TEST_F(OrderWindow, ListFollowsTheCurrentPosition) {
    // Enough entries to scroll: the demo list doubled.
    for (int i = 0; i < 6; ++i) {
        SetPosition(0);
        ClickClient(10, 8);
    }
    const int count = currentSong->orderCount;
    ASSERT_GE(count, 10);
    SetPosition(static_cast<uint16_t>(count - 1));
    Refresh();
    EXPECT_EQ(window->firstVisible, count - 3);  // the last visible line
    EXPECT_EQ(window->lift->maximum, count - 3);
    SetPosition(1);
    Refresh();
    EXPECT_EQ(window->firstVisible, 1);
    // The current line is on the bar of colour 28, the others on black.
    EXPECT_EQ(At(client.x + 2, client.y + kOrderListTop + 1), 28);
    EXPECT_EQ(At(client.x + 2, client.y + kOrderListTop + 14 + 1), 0);
}

TEST_F(OrderWindow, ReplacedSongIsShownAfresh) {
    const uint32_t before = orderListShown;
    ++songGeneration;
    Refresh();
    EXPECT_NE(orderListShown, before);
    EXPECT_EQ(orderListShown, songGeneration);
}

}  // namespace

namespace {

// The main-menu entries of the five windows create them with their layout
// numbers; closing one stores its rectangle in the entry's slot.
TEST_F(ListWindowTest, MenuEntriesCreateTheWindows) {
    LoadDemo();
    struct Case {
        int number;
        const char* title;
    };
    const Case cases[] = {{2, "Scopes"}, {4, "Instrument list"}, {5, "Channels"}, {7, "Module vars"}, {9, "Order"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        WindowEntry::Factory factory = ListWindowFactory(c.number);
        ASSERT_NE(factory, nullptr);
        const gui::Rect rect{40, 40, 400, 300};
        WindowEntry entry(c.title, c.number, rect, factory);
        auto* window = dynamic_cast<gui::RealWindow*>(factory(entry, rect));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->title, c.title);
        EXPECT_EQ(window->layoutNumber, static_cast<uint32_t>(c.number));
        savedWindowRects[c.number] = {-1, -1, -1, -1};
        manager->Open(window);
        Refresh();
        manager->CloseTop();
        Refresh();
        EXPECT_EQ(savedWindowRects[c.number].x1, 40);
    }
    for (int other : {3, 8, 12, 13}) EXPECT_EQ(ListWindowFactory(other), nullptr) << other;
}

}  // namespace
