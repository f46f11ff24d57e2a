/*
 * Drives the mouse layer through the driver's host calls (MouseHostMove, MouseHostButton,
 * MouseHostWheel) and checks what the event queue, the state query and the software pointer make
 * of them. Time comes from a virtual monotonic clock that each fixture installs first and removes
 * last, so double-click limits and tick counts follow AdvanceTicks exactly. The MouseInput fixture
 * opens the driver, empties the queue, installs a handler and sets the range before every test.
 * The Pointer fixture draws on a memory screen cleared to colour 12, so any pixel left changed
 * once the pointer is hidden shows up in CountColour.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gui/mouse.h"
#include "gui/pointer.h"
#include "platform/bios_ticks.h"
#include "platform/mouse_driver.h"
#include "screen_fixture.h"

using namespace gui;

namespace {

// Virtual time: tests move it by whole BIOS ticks.
int64_t virtualNow = 0;
int64_t VirtualClock() { return virtualNow; }
// One tick is 65536 / 1193182 s, which in nanoseconds is 65536000000000 / 1193182 = 54925493 after
// integer division. The extra 1000 ns puts the clock just past the tick boundary, so Ticks(),
// which rounds down, reads the full count and not one less.
void AdvanceTicks(int ticks) { virtualNow += static_cast<int64_t>(ticks) * 65536 * 1000000000LL / 1193182 + 1000; }

class MouseInput : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before the clock is installed so every test starts at tick 0.
        virtualNow = 0;
        platform::SetMonotonicClock(&VirtualClock);
        ASSERT_TRUE(InitMouse());
        ResetMouseQueue();
        InstallMouseHandler(0x7F);
        // Positions are clamped to this range, as the state test checks with (700, -4).
        SetMouseRange({0, 0, 639, 399});
    }
    void TearDown() override {
        RemoveMouseHandler();
        ResetMouseQueue();
        platform::SetMonotonicClock(nullptr);
    }
    static void Click(int x, int y) {
        // Moves first so that both the press and the release are recorded at (x, y).
        platform::MouseHostMove(x, y);
        platform::MouseHostButton(0, true);
        platform::MouseHostButton(0, false);
    }
    // The press events of the queue, in order.
    static std::vector<uint16_t> Presses() {
        std::vector<uint16_t> presses;
        MouseEvent event;
        // Drains the whole queue; moves and releases are read and dropped.
        while (MouseEventAvailable()) {
            GetMouseEvent(event);
            if (event.events & (EventLeftPressed | EventRightPressed)) presses.push_back(event.events);
        }
        return presses;
    }
};

TEST_F(MouseInput, DoubleClickNeedsTimeAndDistanceBelowTheLimits) {
    // The limits these cases pin down: 5 ticks apart still pairs and 6 does not; 7 pixels on one
    // axis still pairs and 8 does not, even with no time between.
    struct Case {
        int ticks, dx, dy;
        uint16_t second;
    } cases[] = {
        {5, 7, 0, EventLeftPressed | EventLeftDoubleClick},
        {5, 0, -7, EventLeftPressed | EventLeftDoubleClick},
        {6, 7, 0, EventLeftPressed},
        {5, 8, 0, EventLeftPressed},
        {0, 0, 8, EventLeftPressed},
    };
    for (const Case& c : cases) {
        // The previous case's presses lie 20 ticks back, well past the time limit, so they cannot
        // pair with this case's first click.
        ResetMouseQueue();
        Click(100, 100);
        AdvanceTicks(c.ticks);
        Click(100 + c.dx, 100 + c.dy);
        std::vector<uint16_t> presses = Presses();
        ASSERT_EQ(presses.size(), 2u);
        EXPECT_EQ(presses[0], EventLeftPressed);
        EXPECT_EQ(presses[1], c.second) << c.ticks << " ticks, " << c.dx << "," << c.dy;
        AdvanceTicks(20);
    }
}

TEST_F(MouseInput, ThirdPressOfADoubleClickComparesWithTheFirst) {
    Click(50, 50);
    AdvanceTicks(2);
    Click(50, 50);  // completes a double click; the first press stays recorded
    AdvanceTicks(2);
    Click(50, 50);  // 4 ticks after the first: another double click
    AdvanceTicks(2);
    Click(50, 50);  // 6 ticks after the first: a new sequence
    std::vector<uint16_t> expected = {EventLeftPressed, EventLeftPressed | EventLeftDoubleClick,
                                      EventLeftPressed | EventLeftDoubleClick, EventLeftPressed};
    EXPECT_EQ(Presses(), expected);
}

TEST_F(MouseInput, RightAfterLeftIsNoDoubleClick) {
    Click(10, 10);
    // A right press just after a left click does not pair with the left press.
    platform::MouseHostButton(1, true);
    platform::MouseHostButton(1, false);
    std::vector<uint16_t> expected = {EventLeftPressed, EventRightPressed};
    EXPECT_EQ(Presses(), expected);
}

TEST_F(MouseInput, QueueHoldsFifteenEventsAndDropsTheSixteenth) {
    // Sixteen moves with x from 1 to 16, each queuing an event: the queue fills at 15 and the last
    // event is dropped, while the pointer position still takes x = 16.
    for (int i = 0; i < 16; ++i) platform::MouseHostMove(i + 1, 0);
    int count = 0;
    MouseEvent event;
    while (MouseEventAvailable()) {
        GetMouseEvent(event);
        // Events come out in arrival order, so the n-th read has x = n.
        EXPECT_EQ(event.x, count + 1);
        ++count;
    }
    EXPECT_EQ(count, 15);
    EXPECT_EQ(CurrentPointerPosition(), (Point{16, 0}));  // the position still follows
}

TEST_F(MouseInput, OnlyEventsOfTheMaskAreQueued) {
    // Reinstalling with only the left-press bit narrows the queue, so the click's release is
    // filtered out and one event is left.
    InstallMouseHandler(EventLeftPressed);
    EXPECT_EQ(CurrentEventMask(), EventLeftPressed);
    Click(5, 6);
    MouseEvent event;
    ASSERT_TRUE(MouseEventAvailable());
    GetMouseEvent(event);
    EXPECT_EQ(event.events, EventLeftPressed);
    EXPECT_EQ(event.buttons, ButtonLeft);
    // ButtonsAndEvents packs both words into one 32-bit value; the expected constant has 1 in the
    // low half and 2 in the high half.
    EXPECT_EQ(event.ButtonsAndEvents(), 1u | (2u << 16));
    EXPECT_FALSE(MouseEventAvailable());
}

TEST_F(MouseInput, StateTakesTheLastQueuedEventOrTheDriver) {
    platform::MouseHostMove(20, 30);
    platform::MouseHostButton(1, true);
    int16_t x, y;
    uint16_t buttons;
    // Reads the last queued move and press; the check below shows the read also leaves the queue
    // empty.
    GetMouseState(x, y, buttons);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(buttons, ButtonRight);
    EXPECT_FALSE(MouseEventAvailable());
    platform::MouseSetPosition(700, -4);  // clamped to the range
    // This read follows the driver's position, clamped to the SetUp range: 700 becomes 639 and -4
    // becomes 0.
    GetMouseState(x, y, buttons);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 0);
    // Lets the right button go so that no held button outlasts the test.
    platform::MouseHostButton(1, false);
}

TEST_F(MouseInput, PostedEventIsReadLikeAnyOther) {
    // An event made by the program goes into the same queue as the driver's events.
    PostMouseEvent({3, 4, 0, EventRightPressed});
    MouseEvent event;
    ASSERT_TRUE(MouseEventAvailable());
    GetMouseEvent(event);
    EXPECT_EQ(event.x, 3);
    EXPECT_EQ(event.events, EventRightPressed);
}

TEST(Ticks, EighteenPointTwoPerSecondFromTheClock) {
    virtualNow = 0;
    platform::SetMonotonicClock(&VirtualClock);
    EXPECT_EQ(Ticks(), 0u);
    virtualNow = 1000000000LL;
    // One second is 1193182 / 65536 = 18.2 ticks, which reads as 18.
    EXPECT_EQ(Ticks(), 18u);
    virtualNow = 3600LL * 1000000000LL;
    EXPECT_EQ(Ticks(), 65543u);  // 3600 s x 1193182 / 65536
    // Restores the default clock for the tests that follow.
    platform::SetMonotonicClock(nullptr);
}

// Places the arrow at (10, 10) on an 80x60 screen cleared to 12, without showing it; TearDown
// hides the pointer before the screen is released.
class Pointer : public MemoryScreen {
protected:
    void SetUp() override {
        SetUpScreen(80, 60);
        Clear(12);
        SetPointerShape(GetPointerShape(PointerArrow));
        SetPointerPosition({10, 10});
    }
    void TearDown() override {
        HidePointer();
        MemoryScreen::TearDown();
    }
};

TEST_F(Pointer, DrawnWithOrAndErasedWithAnd) {
    ShowPointer();
    EXPECT_EQ(At(10, 10), 12 | 64);  // the tip is outline
    // Shape bytes are 0, 64 or 128 and are ORed onto the screen, so each covered pixel keeps its
    // colour in the low bits.
    EXPECT_EQ(At(11, 12), 12 | 128);
    EXPECT_EQ(At(30, 30), 12);
    HidePointer();
    // Hiding takes the shape's bits back off, so every pixel reads 12 again.
    EXPECT_EQ(CountColour(12), 80 * 60);
}

TEST_F(Pointer, MovesWhenTheEventSourceIsPolled) {
    InstallMouseHandler(EventMoved);
    ShowPointer();
    platform::MouseHostMove(40, 20);
    EXPECT_EQ(At(10, 10), 12 | 64);  // not from inside the callback
    // Polling the queue is what moves the drawn pointer: the old spot is restored and the tip is
    // drawn at (40, 20).
    MouseEventAvailable();
    EXPECT_EQ(At(10, 10), 12);
    EXPECT_EQ(At(40, 20), 12 | 64);
    // Clears the handler and the queued moves so the next test starts empty.
    RemoveMouseHandler();
    ResetMouseQueue();
}

TEST_F(Pointer, DrawingUnderThePointerPutsItBackOnTop) {
    ShowPointer();
    DrawContext dc;
    dc.fill = 3;
    // The fill covers the pointer, and the pointer is then drawn again on top, so its tip reads 3
    // ORed with 64 and its state stays shown.
    FillRect(dc, {0, 0, 79, 59});
    EXPECT_EQ(PointerState(), PointerShown);
    EXPECT_EQ(At(10, 10), 3 | 64);
    EXPECT_EQ(At(50, 50), 3);
}

TEST_F(Pointer, ClippedAtTheScreenEdges) {
    const PointerShape* busy = GetPointerShape(PointerBusy);
    SetPointerShape(busy);
    // Corners, and spots past the left and top edges; showing then hiding at each must leave every
    // pixel at 12.
    for (Point p : {Point{0, 0}, Point{79, 59}, Point{-20, 30}, Point{78, -3}}) {
        SetPointerPosition(p);
        ShowPointer();
        HidePointer();
    }
    EXPECT_EQ(CountColour(12), 80 * 60);
}

TEST_F(Pointer, ShapesHaveTheirHotSpotsAndOnlyThreeByteValues) {
    const int16_t hot[PointerShapeCount][2] = {{0, 0},  {15, 15}, {2, 8},  {29, 8},  {8, 2},
                                              {8, 29}, {2, 2},   {29, 2}, {2, 29}, {29, 29}};
    // The ten 32x32 shapes side by side fill a 320x32 screen.
    SetUpScreen(320, 32);
    Clear(12);
    for (int id = 0; id < PointerShapeCount; ++id) {
        const PointerShape* shape = GetPointerShape(id);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->hotX, hot[id][0]);
        EXPECT_EQ(shape->hotY, hot[id][1]);
        EXPECT_NE(shape->pixels[shape->hotY * 32 + shape->hotX], 0) << "hot spot of shape " << id << " is transparent";
        for (uint8_t byte : shape->pixels) ASSERT_TRUE(byte == 0 || byte == 64 || byte == 128);
        // Copies shape id into the block at x = id * 32, where byte i of the shape sits at row i /
        // 32 and column i % 32.
        for (int i = 0; i < 32 * 32; ++i) screen->Pixels()[(i / 32) * 320 + id * 32 + i % 32] |= shape->pixels[i];
    }
    SetColourScheme(kDefaultColourScheme);
    PresetPointerColours();
    ExpectGolden("pointers");
}

}  // namespace

namespace {

// The wheel arrives as its own event with the notches in the high byte of
// the button word; the buttons held stay readable, and only handlers that
// ask for the wheel get it.
TEST_F(MouseInput, TheWheelQueuesItsNotchesWithTheButtonsHeld) {
    // Handlers get wheel events only when EventWheel is in their mask.
    InstallMouseHandler(0x7F | EventWheel);
    platform::MouseHostMove(100, 80);
    platform::MouseHostButton(1, true);
    // Notches beyond the range are limited, so -300 reads back as -127.
    for (int notches : {2, -1, -300}) platform::MouseHostWheel(notches);
    std::vector<int> seen;
    MouseEvent event;
    while (MouseEventAvailable()) {
        GetMouseEvent(event);
        if (!(event.events & EventWheel)) continue;
        seen.push_back(event.WheelNotches());
        EXPECT_EQ(event.buttons & 0xFF, 2) << "the right button is held";
        EXPECT_EQ(event.Position(), (Point{100, 80}));
    }
    EXPECT_EQ(seen, (std::vector<int>{2, -1, -127}));
    platform::MouseHostButton(1, false);
    // With EventWheel gone from the mask, the same kind of wheel turn queues no wheel event.
    InstallMouseHandler(0x7F);
    platform::MouseHostWheel(1);
    while (MouseEventAvailable()) {
        GetMouseEvent(event);
        EXPECT_FALSE(event.events & EventWheel);
    }
}

}  // namespace
