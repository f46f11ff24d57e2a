#include <gtest/gtest.h>

#include "gui/keyboard.h"
#include "gui/scroll_list.h"
#include "gui/text_field.h"
#include "window_fixture.h"

using namespace gui;

namespace {

constexpr uint32_t kLeft = ExtendedKey(75), kRight = ExtendedKey(77), kDelete = ExtendedKey(83);
constexpr uint32_t kHome = ExtendedKey(71), kUp = ExtendedKey(72), kPageUp = ExtendedKey(73);
constexpr uint32_t kEnd = ExtendedKey(79), kDown = ExtendedKey(80), kPageDown = ExtendedKey(81);
constexpr uint32_t kPress = EventLeftPressed << 16 | ButtonLeft;

using TextEditing = WindowScreen;

class ValidatingField : public TextField {
public:
    using TextField::TextField;
    void Validate() override { ++validations; }
    int validations = 0;
};

TEST_F(TextEditing, EditingKeys) {
    struct Case {
        const char* name;
        const char* start;
        int maximum;
        std::vector<uint32_t> keys;
        const char* text;
        int cursor;
    } cases[] = {
        {"type at the end", "ab", 8, {'c', 'd'}, "abcd", 4},
        {"backspace", "abc", 8, {8}, "ab", 2},
        {"backspace at the start", "abc", 8, {kLeft, kLeft, kLeft, 8}, "abc", 0},
        {"left then insert", "ac", 8, {kLeft, 'b'}, "abc", 2},
        {"right stops at the end", "ab", 8, {kRight, kRight}, "ab", 2},
        {"delete under the cursor", "abc", 8, {kLeft, kLeft, kDelete}, "ac", 1},
        {"delete at the end", "abc", 8, {kDelete}, "abc", 3},
        {"maximum length", "abc", 4, {'d', 'e', 'f'}, "abcd", 4},
        {"control characters are not text", "ab", 8, {7, 31}, "ab", 2},
    };
    for (const Case& c : cases) {
        ValidatingField field({10, 10, 209, 25}, c.start, c.maximum);
        // A press far right puts the cursor at the end.
        field.Mouse(true, {190, 5}, kPress, {10, 10});
        ASSERT_EQ(field.cursorIndex, static_cast<int>(std::string(c.start).size())) << c.name;
        for (uint32_t key : c.keys) field.OnKey(key);
        EXPECT_EQ(field.text, c.text) << c.name;
        EXPECT_EQ(field.cursorIndex, c.cursor) << c.name;
    }
}

// A name longer than its field: nothing is drawn outside the field, shown
// or edited, and while editing the cursor stays inside it.
TEST_F(TextEditing, LongTextsStayInsideTheirField) {
    const std::string name(255, 'W');
    const Rect field{10, 10, 209, 25};
    ValidatingField text(field, name, 255);
    auto outsideUntouched = [this, field] {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 640; ++x)
                if (!field.Contains({static_cast<int16_t>(x), static_cast<int16_t>(y)}) && At(x, y) != 32) return false;
        return true;
    };
    Clear(32);
    drawingOrigin = {0, 0};
    text.Paint({10, 10}, Rect{0, 0, 199, 15});
    EXPECT_TRUE(outsideUntouched()) << "shown";
    text.Mouse(true, {190, 5}, kPress, {10, 10});
    for (int i = 0; i < 40; ++i) text.OnKey(kRight);
    text.OnKey('x');
    EXPECT_TRUE(outsideUntouched()) << "edited";
    EXPECT_GT(text.cursorOffset, 0);
    EXPECT_LT(text.cursorOffset, 200);
    EXPECT_EQ(text.text.size(), 255u) << "the maximum length holds";
    text.OnKey(8);
    for (int i = 0; i < 300; ++i) text.OnKey(kLeft);
    EXPECT_EQ(text.cursorIndex, 0);
    EXPECT_EQ(text.cursorOffset, 1) << "scrolled back to the start";
}

TEST_F(TextEditing, PressPlacesTheCursorBetweenCharactersAndEnterValidates) {
    ValidatingField field({10, 10, 209, 25}, "WWWW", 8, 0, Font8x8, 0);  // fixed 8-pixel cells
    field.Mouse(true, {0, 5}, kPress, {10, 10});
    EXPECT_EQ(field.cursorIndex, 0);
    field.Mouse(true, {17, 5}, kPress, {10, 10});  // past two cells (offsets 1, 9, 17)
    EXPECT_EQ(field.cursorIndex, 2);
    field.Mouse(true, {20, 5}, kPress, {10, 10});  // inside the third cell: before it
    EXPECT_EQ(field.cursorIndex, 2);
    EXPECT_FALSE(field.OnKey(kUp));
    EXPECT_TRUE(field.OnKey(KeyEnter));
    EXPECT_EQ(field.validations, 1);
    field.Leave({0, 0});
    EXPECT_FALSE(field.OnKey('x'));  // not editing any more
    EXPECT_EQ(field.text, "WWWW");
}

TEST_F(TextEditing, ReplaceOptionReplacesTheWholeTextOnlyOnce) {
    ValidatingField field({10, 10, 209, 25}, "old name", 16, TextFieldReplaceOnType);
    field.Mouse(true, {5, 5}, kPress, {10, 10});
    field.OnKey('1');
    field.OnKey('2');
    EXPECT_EQ(field.text, "12");
    field.Leave({0, 0});
    EXPECT_EQ(field.validations, 1);  // a fresh edit is validated when left
    // Without the option a press and a key insert.
    ValidatingField plain({10, 10, 209, 25}, "ab", 16);
    plain.Mouse(true, {0, 5}, kPress, {10, 10});
    plain.OnKey('x');
    EXPECT_EQ(plain.text, "xab");
    plain.Leave({0, 0});
    EXPECT_EQ(plain.validations, 0);
}

TEST_F(TextEditing, QuietFieldsSilenceTheMusicalKeyboardWhileFocused) {
    SetMusicalKeyboard(true);
    {
        QuietTextField field({10, 10, 209, 25}, "", 8);
        field.Mouse(true, {5, 5}, kPress, {10, 10});
        EXPECT_FALSE(MusicalKeyboard());
        field.Mouse(true, {5, 5}, kPress, {10, 10});  // focused again: nothing more
        field.Leave({0, 0});
        EXPECT_TRUE(MusicalKeyboard());
        field.Mouse(true, {5, 5}, kPress, {10, 10});
        EXPECT_FALSE(MusicalKeyboard());
    }  // destroyed while focused
    EXPECT_TRUE(MusicalKeyboard());
    int value = 3;
    {
        QuietTextFieldCounter counter({10, 10, 49, 25}, &value, 0, 9);
        counter.Mouse(true, {5, 5}, kPress, {10, 10});
        EXPECT_FALSE(MusicalKeyboard());
        counter.Leave({0, 0});
        EXPECT_TRUE(MusicalKeyboard());
    }
}

class RecordingList : public VerticalScrollList {
public:
    using VerticalScrollList::VerticalScrollList;
    void Activate() override { ++activations; }
    int activations = 0;
};

using ScrollLists = WindowScreen;

TEST_F(ScrollLists, KeysMoveTheSelectionWithinTheItems) {
    struct Case {
        const char* name;
        int items, selected;
        uint32_t key;
        int expected, first;
    } cases[] = {
        {"home", 20, 9, kHome, 0, 0},
        {"up on item 0", 20, 0, kUp, 0, 0},
        {"page up stops at 0", 20, 3, kPageUp, 0, 0},
        {"end", 20, 0, kEnd, 19, 15},
        {"down scrolls", 20, 4, kDown, 5, 1},
        {"down at the end", 20, 19, kDown, 19, 15},
        {"page down", 20, 0, kPageDown, 5, 1},
        {"page down on the last item", 20, 19, kPageDown, 19, 15},
        {"end on an empty list", 0, -1, kEnd, -1, 0},
        {"down on an empty list", 0, -1, kDown, -1, 0},
        {"page down on a short list", 3, 0, kPageDown, 2, 0},
    };
    for (const Case& c : cases) {
        // Five rows of 14 pixels.
        RecordingList list({10, 10, 109, 79}, 14, c.items);
        drawingOrigin = {0, 0};
        if (c.selected >= 0) list.Select(c.selected);
        EXPECT_TRUE(list.OnKey(c.key)) << c.name;
        EXPECT_EQ(list.selected, c.expected) << c.name;
        EXPECT_EQ(list.firstVisible, c.first) << c.name;
    }
}

TEST_F(ScrollLists, PressesSelectRowsActivateTheSelectedOneAndIgnoreSpaceBelow) {
    RecordingList list({10, 10, 109, 79}, 14, 3);  // rows at y 0, 14, 28
    drawingOrigin = {0, 0};
    list.Mouse(true, {5, 16}, kPress, {10, 10});
    EXPECT_EQ(list.selected, 1);
    list.Mouse(true, {5, 20}, kPress, {10, 10});
    EXPECT_EQ(list.activations, 1);
    list.Mouse(true, {5, 50}, kPress, {10, 10});  // below the last item
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(list.activations, 1);
    list.SetItemCount(0);
    EXPECT_EQ(list.selected, -1);
    list.Mouse(true, {5, 2}, kPress, {10, 10});
    EXPECT_EQ(list.selected, -1);
}

TEST_F(ScrollLists, LiftFollowsTheListAndScrollsIt) {
    EventZoneManager zones;
    auto* list = new RecordingList({10, 10, 109, 79}, 14, 20);
    auto* lift = new ListVerticalLift({110, 10, 125, 79}, list);
    zones.Add(list);
    zones.Add(lift);
    drawingOrigin = {0, 0};
    list->Select(12);
    EXPECT_EQ(list->firstVisible, 8);
    EXPECT_EQ(lift->GetValue(), 8);
    EXPECT_EQ(lift->maximum, 15);
    // A press at the lift's bottom pages down: five rows.
    lift->Mouse(true, {5, 69}, kPress, {110, 10});
    EXPECT_EQ(lift->GetValue(), 13);
    EXPECT_EQ(list->firstVisible, 13);
}

}  // namespace
