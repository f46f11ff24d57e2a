#include <gtest/gtest.h>

#include "gui/counter.h"
#include "gui/keyboard.h"
#include "gui/lift.h"
#include "gui/lift_button.h"
#include "gui/numeric_field.h"
#include "gui/real_window.h"
#include "gui/text_field.h"
#include "window_fixture.h"

using namespace gui;

namespace {

// Counts the link's notifications.
template <typename Base>
class Counting : public Base {
public:
    using Base::Base;
    void Changed() override { ++changed; }
    void Validated() override { ++validated; }
    int changed = 0;
    int validated = 0;
};

using Values = WindowScreen;

TEST_F(Values, StepButtonsClampToTheRange) {
    struct Case {
        int value, step, minimum, maximum;
        bool up;
        int expected;
        int changed;
    } cases[] = {
        {63, 4, 0, 64, true, 64, 1},  // max - 1 with step 4 sets max
        {64, 4, 0, 64, true, 64, 0},  // at max: no change, no Changed
        {10, 4, 0, 64, true, 14, 1},
        {2, 4, 0, 64, false, 0, 1},
        {0, 4, 0, 64, false, 0, 0},
        {-5, 1, 1, 64, false, 1, 1},  // below the range comes back to it
    };
    for (const Case& c : cases) {
        int value = c.value;
        Counting<ValueLink> link;
        link.value = &value;
        link.minimum = c.minimum;
        link.maximum = c.maximum;
        link.step = c.step;
        LiftDecButton down({0, 0, 15, 15}, &link);
        LiftIncButton up({0, 0, 15, 15}, &link);
        if (c.up) up.OnClick(0);
        else down.OnClick(0);
        EXPECT_EQ(value, c.expected) << c.value << (c.up ? " up" : " down");
        EXPECT_EQ(link.changed, c.changed) << c.value;
    }
}

TEST_F(Values, TypedCounterValueOutsideTheRangeIsDropped) {
    struct Case {
        const char* typed;
        int expected;
        int notified;
    } cases[] = {{"0", 7, 0}, {"65", 7, 0}, {"abc", 7, 0}, {"", 7, 0}, {"64", 64, 1}, {"1", 1, 1}, {"12", 12, 1}};
    for (const Case& c : cases) {
        int value = 7;
        Counting<TextFieldCounter> field({40, 10, 79, 25}, &value, 1, 64, "%3d");
        field.Mouse(true, {30, 5}, EventLeftPressed << 16 | ButtonLeft, {40, 10});
        ASSERT_TRUE(field.Editing());
        EXPECT_EQ(field.text, "7");  // leading spaces and zeros go
        field.text = c.typed;
        field.Leave({0, 0});
        EXPECT_EQ(value, c.expected) << '"' << c.typed << '"';
        EXPECT_EQ(field.changed, c.notified) << c.typed;
        EXPECT_EQ(field.validated, c.notified) << c.typed;
        EXPECT_FALSE(field.Editing());
    }
}

TEST_F(Values, NumericFieldButtonsStepTheFieldAndRedrawIt) {
    int value = 63;
    EventZoneManager zones;
    auto* field = new TextFieldCounter({100, 10, 139, 25}, &value, 1, 64, "%2d");
    AddFramedNumericField(zones, field);
    int count = 0;
    LiftPlusButton* plus = nullptr;
    for (EventZone* z = zones.head; z; z = z->next) {
        ++count;
        if (auto* p = dynamic_cast<LiftPlusButton*>(z)) plus = p;
    }
    EXPECT_EQ(count, 4);
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(plus->rect, (Rect{84, 10, 99, 25}));
    plus->OnClick(0);
    plus->OnClick(0);
    EXPECT_EQ(value, 64);
}

TEST_F(Values, ThumbGeometryStaysInsideTheTrack) {
    struct Case {
        int track, page, minimum, maximum, value;
        int thumb, offset;
    } cases[] = {
        {100, 10, 0, 90, 45, 10, 45},
        {100, 1, 0, 100000, 100000, 8, 92},  // huge range: still 8 pixels
        {100, 10, 5, 5, 5, 100, 0},          // empty range: whole track, offset 0
        {6, 1, 0, 100, 50, 6, 0},            // track shorter than the minimum thumb
        {0, 1, 0, 10, 3, 0, 0},              // no track at all
        {100, 10, 0, 90, 200, 10, 90},       // value above the maximum paints at the end
    };
    for (const Case& c : cases) {
        int thumb = LiftThumbLength(c.track, c.page, c.minimum, c.maximum);
        EXPECT_EQ(thumb, c.thumb) << c.track << "/" << c.maximum;
        EXPECT_EQ(LiftThumbOffset(c.track, thumb, c.value, c.minimum, c.maximum), c.offset) << c.track << "/" << c.maximum;
        EXPECT_EQ(LiftValueAtOffset(c.track, thumb, 1000, c.minimum, c.maximum),
                  c.track > thumb && c.maximum > c.minimum ? c.maximum : c.minimum);
    }
}

TEST_F(Values, LiftDrawsOnlyInsideItsRectangle) {
    struct Case {
        Rect rect;
        int minimum, maximum, page;
        bool vertical;
    } cases[] = {
        {{20, 20, 35, 24}, 0, 100, 1, false},  // thin: 5 pixels across
        {{20, 20, 24, 25}, 0, 100, 1, true},   // 6 pixels of track
        {{20, 20, 120, 35}, 3, 3, 10, false},  // empty range
        {{20, 20, 35, 200}, 0, 0, 0, true},    // page and range both empty
    };
    for (const Case& c : cases) {
        Clear(99);
        int value = c.minimum;
        Lift lift(c.rect, c.vertical, &value, c.minimum, c.maximum, c.page);
        lift.Draw({0, 0}, c.rect);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (!c.rect.Contains({static_cast<int16_t>(x), static_cast<int16_t>(y)})) {
                    ASSERT_EQ(At(x, y), 99) << x << "," << y;
                }
            }
        }
        // Pressing beside the thumb of an empty range changes nothing.
        Counting<Lift> counting(c.rect, c.vertical, &value, c.minimum, c.maximum, c.page);
        counting.Mouse(true, {0, 0}, EventLeftPressed << 16 | ButtonLeft, c.rect.TopLeft());
        EXPECT_EQ(value, c.minimum);
    }
}

TEST_F(Values, PressBesideTheThumbMovesOnePageClamped) {
    int value = 5;
    Counting<HorizontalLift> lift({0, 0, 99, 15}, &value, 0, 90, 10);
    auto press = [&](int x) { lift.Mouse(true, {static_cast<int16_t>(x), 5}, EventLeftPressed << 16 | ButtonLeft, {0, 0}); };
    press(99);  // after the thumb
    EXPECT_EQ(value, 15);
    press(0);
    EXPECT_EQ(value, 5);
    press(0);
    EXPECT_EQ(value, 0);
    press(0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(lift.changed, 3);
}

TEST_F(Values, DraggingTheThumbFollowsThePointerAndIgnoresOutsideSets) {
    int value = 0;
    Counting<HorizontalLift> lift({0, 0, 99, 15}, &value, 0, 90, 10);
    // Thumb 10 pixels at offset 0; grab it at x 5 and drag to x 50.
    MoveTo(5, 5);
    Press();
    Then([&] {
        MoveTo(50, 5);
        lift.SetValue(3);  // from outside while dragging: ignored
    });
    Then([] { MoveTo(500, 5); });  // outside the lift: thumb stays
    Then([] { Release(); });
    gui::MouseEvent press;
    while (MouseEventAvailable()) GetMouseEvent(press);
    lift.Mouse(true, {5, 5}, press.ButtonsAndEvents(), {0, 0});
    // Offset 45 of 90 free pixels: value 45.
    EXPECT_EQ(value, 45);
    EXPECT_EQ(lift.changed, 1);
    EXPECT_FALSE(lift.Dragging());
}

TEST_F(Values, CounterShowsItsValueFormatted) {
    int value = 42;
    Counter counter({10, 10, 41, 25}, &value, "%03d");
    drawingOrigin = {0, 0};
    counter.SetValue(7);
    EXPECT_EQ(value, 7);
    // Opaque text on black: the field's first pixel column is black, and
    // some pixels are pen 7.
    int lit = 0;
    for (int y = 10; y <= 25; ++y) {
        for (int x = 10; x <= 41; ++x) lit += At(x, y) == 7;
    }
    EXPECT_GT(lit, 0);
    EXPECT_EQ(At(10, 10), 0);
}

}  // namespace

namespace {

// The wheel steps what lies under the pointer: counters up when it turns
// away from the user, lifts and lists on (three rows a notch vertically),
// always within their ranges; the window gets what no widget takes.
TEST_F(Values, TheWheelStepsTheWidgetUnderThePointer) {
    int counted = 10, lifted = 0;
    auto* window = new RealWindow({100, 100, 299, 299}, "Wheel");
    auto* counter = new Counting<Counter>({0, 0, 31, 15}, &counted);
    counter->minimum = 0;
    counter->maximum = 12;
    auto* lift = new Counting<VerticalLift>({40, 0, 55, 150}, &lifted, 0, 100, 10);
    window->Add(counter);
    window->Add(lift);
    manager->Open(window);
    const Point client = window->ClientOrigin();
    struct Case {
        Point at;
        int notches;
        int counted, lifted;
    } cases[] = {
        {{5, 5}, -1, 11, 0},  {{5, 5}, -5, 12, 0},  {{5, 5}, 3, 9, 0},
        {{45, 50}, 2, 9, 6},  {{45, 50}, -9, 9, 0}, {{45, 50}, 50, 9, 100},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(manager->Wheel(client + c.at, c.notches, 0));
        EXPECT_EQ(counted, c.counted) << c.notches;
        EXPECT_EQ(lifted, c.lifted) << c.notches;
    }
    EXPECT_GT(counter->changed, 0);
    EXPECT_GT(lift->validated, 0);
    EXPECT_FALSE(manager->Wheel(client + Point{150, 150}, 1, 0)) << "a plain window takes no wheel";
    EXPECT_FALSE(manager->Wheel({10, 10}, 1, 0)) << "nothing under the pointer";
}

}  // namespace
