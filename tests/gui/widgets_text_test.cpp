/*
 * Drives text fields, numeric counters and vertical scroll lists directly through their Mouse,
 * OnKey, Leave and Paint methods on the fixture's memory screen, then checks the text, the cursor
 * index and pixel offset, the selection and the scroll position. Each field test first presses
 * inside the field to start editing, since a field that is not editing does not take keys.
 * Table-driven tests build a fresh widget for each case, so no cursor or text carries over between
 * cases. Small subclasses count Validate, Activate and Changed calls so the tests can see which
 * notifications fired and how often.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/keyboard.h"
#include "gui/scroll_list.h"
#include "gui/text_field.h"
#include "gui/widget_art.h"
#include "window_fixture.h"

using namespace gui;

namespace {

// Navigation keys built with ExtendedKey; in the cases, printable characters and 8 (backspace, as
// the case names show) are passed as their own codes.
constexpr uint32_t kLeft = ExtendedKey(75), kRight = ExtendedKey(77), kDelete = ExtendedKey(83);
constexpr uint32_t kHome = ExtendedKey(71), kUp = ExtendedKey(72), kPageUp = ExtendedKey(73);
constexpr uint32_t kEnd = ExtendedKey(79), kDown = ExtendedKey(80), kPageDown = ExtendedKey(81);
// Puts the event kind in the upper 16 bits and the button in the lower ones, giving the packed
// value Mouse takes for a left press.
constexpr uint32_t kPress = EventLeftPressed << 16 | ButtonLeft;

using TextEditing = WindowScreen;

// Counts Validate calls, so a test can tell an applied edit (Enter, or leaving a replaced text)
// from a dropped one (Escape).
class ValidatingField : public TextField {
public:
    using TextField::TextField;
    void Validate() override { ++validations; }
    int validations = 0;
};

// Each case starts with the cursor at the end of its start text, feeds its keys and checks the
// text and cursor; for example, "ac" with kLeft then 'b' gives "abc" with the cursor at 2, just
// after the inserted b.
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
        // maximum caps the length; "abc" with maximum 4 takes only the 'd' of 'd', 'e', 'f'.
        ValidatingField field({10, 10, 209, 25}, c.start, c.maximum);
        // A press far right puts the cursor at the end.
        field.Mouse(true, {190, 5}, kPress, {10, 10});
        // The expected cursors in the table assume this starting point, so the case stops here if
        // the press did not reach the end.
        ASSERT_EQ(field.cursorIndex, static_cast<int>(std::string(c.start).size())) << c.name;
        for (uint32_t key : c.keys) field.OnKey(key);
        EXPECT_EQ(field.text, c.text) << c.name;
        EXPECT_EQ(field.cursorIndex, c.cursor) << c.name;
    }
}

// A name longer than its field: nothing is drawn outside the field, shown
// or edited, and while editing the cursor stays inside it.
TEST_F(TextEditing, LongTextsStayInsideTheirField) {
    // 255 characters, equal to the field's maximum, so any further typed character must be
    // refused.
    const std::string name(255, 'W');
    const Rect field{10, 10, 209, 25};
    ValidatingField text(field, name, 255);
    // Scans the top 40 rows; every pixel outside the field rect must still hold the cleared value
    // 32.
    auto outsideUntouched = [this, field] {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 640; ++x)
                if (!field.Contains({static_cast<int16_t>(x), static_cast<int16_t>(y)}) && At(x, y) != 32) return false;
        return true;
    };
    // Clearing to 32 first makes any pixel painted outside the field show up as a change.
    Clear(32);
    drawingOrigin = {0, 0};
    // Paints at the field's own corner, with a clip rect the size of the field (200 x 16) in local
    // coordinates.
    text.Paint({10, 10}, Rect{0, 0, 199, 15});
    EXPECT_TRUE(outsideUntouched()) << "shown";
    text.Mouse(true, {190, 5}, kPress, {10, 10});
    for (int i = 0; i < 40; ++i) text.OnKey(kRight);
    text.OnKey('x');
    EXPECT_TRUE(outsideUntouched()) << "edited";
    // cursorOffset is the cursor's pixel position inside the field; a value between 0 and 200
    // keeps it within the 200-pixel width.
    EXPECT_GT(text.cursorOffset, 0);
    EXPECT_LT(text.cursorOffset, 200);
    EXPECT_EQ(text.text.size(), 255u) << "the maximum length holds";
    // The backspace leaves 254 characters, so 300 moves left are more than enough to reach index
    // 0.
    text.OnKey(8);
    for (int i = 0; i < 300; ++i) text.OnKey(kLeft);
    EXPECT_EQ(text.cursorIndex, 0);
    // An offset of 1 at index 0 is the first cell boundary, as in the press test with fixed cells.
    EXPECT_EQ(text.cursorOffset, 1) << "scrolled back to the start";
}

// A text that does not fit its field shows three dots where it is cut;
// being edited, it shows the part around the cursor without them.
TEST_F(TextEditing, ACutTextShowsThatItIsCut) {
    // Exposes FittingText so the test can read what the field would show for its current text.
    struct ShownField : public ValidatingField {
        using ValidatingField::ValidatingField;
        std::string Shown() const { return FittingText(text); }
    };
    const Rect rect{10, 10, 109, 25};
    // The room the shown text must fit in, two pixels narrower than the field.
    const int room = RectWidth(rect) - 2;
    ShownField fits(rect, "Song", 32);
    EXPECT_EQ(fits.Shown(), "Song");
    ShownField cut(rect, "A song whose name is too long for it", 40);
    const std::string shown = cut.Shown();
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    // Without its three dots, the shown text must be a prefix of the full name.
    EXPECT_EQ(std::string("A song whose name is too long for it").compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0);
    EXPECT_LE(TextWidth(*cut.font, cut.textFlags, shown.c_str()), room);
    // A press starts editing, and the edited view drops the cut marker.
    cut.Mouse(true, {5, 5}, kPress, {10, 10});
    ASSERT_TRUE(cut.Editing());
    EXPECT_EQ(cut.Shown().find("..."), std::string::npos);
}

// With Font8x8 each character is an 8-pixel cell starting at offset 1, so the cursor index follows
// from where the press lands.
TEST_F(TextEditing, PressPlacesTheCursorBetweenCharactersAndEnterValidates) {
    ValidatingField field({10, 10, 209, 25}, "WWWW", 8, 0, Font8x8, 0);  // fixed 8-pixel cells
    field.Mouse(true, {0, 5}, kPress, {10, 10});
    EXPECT_EQ(field.cursorIndex, 0);
    field.Mouse(true, {17, 5}, kPress, {10, 10});  // past two cells (offsets 1, 9, 17)
    EXPECT_EQ(field.cursorIndex, 2);
    field.Mouse(true, {20, 5}, kPress, {10, 10});  // inside the third cell: before it
    EXPECT_EQ(field.cursorIndex, 2);
    // Up is not a text-field key, so OnKey returns false and leaves it to others.
    EXPECT_FALSE(field.OnKey(kUp));
    EXPECT_TRUE(field.OnKey(KeyEnter));
    EXPECT_EQ(field.validations, 1);
    field.Leave({0, 0});
    EXPECT_FALSE(field.OnKey('x'));  // not editing any more
    EXPECT_EQ(field.text, "WWWW");
}

// Home and End both return true, and typing after each one inserts at that end: 'x' before "abc",
// then 'y' after "xabc".
TEST_F(TextEditing, HomeAndEndMoveTheCursorToTheEnds) {
    ValidatingField field({10, 10, 209, 25}, "abc", 8);
    field.Mouse(true, {190, 5}, kPress, {10, 10});
    EXPECT_TRUE(field.OnKey(kHome));
    EXPECT_EQ(field.cursorIndex, 0);
    field.OnKey('x');
    EXPECT_EQ(field.text, "xabc");
    EXPECT_TRUE(field.OnKey(kEnd));
    EXPECT_EQ(field.cursorIndex, 4);
    field.OnKey('y');
    EXPECT_EQ(field.text, "xabcy");
}

// Enter applies and ends the edit; Escape brings back the text (or the
// value) from before it, ends it and applies nothing. Both keys are taken,
// so they never reach the window (Escape used to open the main menu).
TEST_F(TextEditing, EnterAppliesAndEscapeRestoresBothEndingTheEdit) {
    ValidatingField field({10, 10, 209, 25}, "old", 8);
    field.Mouse(true, {190, 5}, kPress, {10, 10});
    field.OnKey('s');
    // Escape brings back "old", drops the typed 's' and does not validate.
    EXPECT_TRUE(field.OnKey(KeyEscape));
    EXPECT_FALSE(field.Editing());
    EXPECT_EQ(field.text, "old");
    EXPECT_EQ(field.validations, 0);
    // A second press starts a new edit on the restored text.
    field.Mouse(true, {190, 5}, kPress, {10, 10});
    field.OnKey('s');
    EXPECT_TRUE(field.OnKey(KeyEnter));
    EXPECT_FALSE(field.Editing());
    EXPECT_EQ(field.text, "olds");
    EXPECT_EQ(field.validations, 1);
    EXPECT_FALSE(field.OnKey(KeyEscape)) << "a field not being edited leaves Escape to others";

    // Counts Changed calls, so the cases can check that only an applied value notifies.
    class CountingCounter : public TextFieldCounter {
    public:
        using TextFieldCounter::TextFieldCounter;
        void Changed() override { ++changes; }
        int changes = 0;
    };
    // Every case starts at value 7 with range 1..64; the edit text starts as "7". For example,
    // kEnd, backspace, '2', '5' gives "25"; Home then '1' gives "17"; kEnd with '9', '9' gives
    // "799", which is above 64, so it is dropped and 7 stays.
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;
        int value;
        int changes;
    } cases[] = {
        {"Enter applies", {kEnd, 8, '2', '5', KeyEnter}, 25, 1},
        {"Escape restores", {kEnd, 8, '2', '5', KeyEscape}, 7, 0},
        {"Escape after nothing typed", {KeyEscape}, 7, 0},
        {"out of range: dropped on Enter", {kEnd, '9', '9', KeyEnter}, 7, 0},
        {"Home, insert, Enter", {kHome, '1', KeyEnter}, 17, 1},
    };
    // A fresh value and counter for each case, so one case's applied value cannot change the start
    // of the next.
    for (const Case& c : cases) {
        int value = 7;
        CountingCounter counter({10, 10, 49, 25}, &value, 1, 64, "%02i");
        counter.Mouse(true, {30, 5}, kPress, {10, 10});
        ASSERT_TRUE(counter.Editing());
        // Every key, Enter and Escape included, must be taken by the counter.
        for (uint32_t key : c.keys) EXPECT_TRUE(counter.OnKey(key)) << c.name;
        EXPECT_FALSE(counter.Editing()) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(counter.changes, c.changes) << c.name;
        // The shown text is zero-padded to two digits by "%02i", for example "07" or "25".
        EXPECT_EQ(counter.ShownText(), (value < 10 ? "0" : "") + std::to_string(value)) << c.name;
    }
}

// Tab and Shift+Tab hand the editing to the next and the previous field of
// the holder in the order the fields were added, skipping other zones and
// hidden fields, wrapping at the ends; the field left applies its value.
TEST_F(TextEditing, TabMovesTheEditingBetweenTheFieldsOfTheHolder) {
    EventZoneManager holder;
    int a = 1, b = 2;
    auto* first = new TextFieldCounter({10, 10, 49, 25}, &a, 0, 99);
    auto* button = new EventZone({60, 10, 79, 25});
    auto* hidden = new TextField({90, 10, 129, 25}, "hidden", 8);
    // These flags mark the field as hidden, and Tab must skip it.
    hidden->flags |= ZoneIgnoresMouse | ZoneNotDrawn;
    auto* second = new TextFieldCounter({140, 10, 179, 25}, &b, 0, 99);
    auto* third = new ValidatingField({190, 10, 259, 25}, "name", 8);
    for (EventZone* zone : std::initializer_list<EventZone*>{first, button, hidden, second, third}) holder.Add(zone);
    // A press at (20, 15) lies in the first counter's rect, which starts its edit.
    holder.Mouse({20, 15}, kPress, {0, 0});
    ASSERT_TRUE(first->Editing());
    // End, backspace and '5' turn the first counter's "1" into "5"; Tab then applies it to a.
    holder.Key(kEnd, {0, 0});
    holder.Key(8, {0, 0});
    holder.Key('5', {0, 0});
    EXPECT_TRUE(holder.Key(kTabKey, {0, 0}));
    EXPECT_FALSE(first->Editing());
    EXPECT_EQ(a, 5) << "the field left applies";
    EXPECT_TRUE(second->Editing());
    EXPECT_EQ(holder.active, second);
    // b is 2, a single digit, so the cursor at the end sits at index 1.
    EXPECT_EQ(second->cursorIndex, 1) << "the cursor at the end";
    holder.Key(kTabKey, {0, 0});
    EXPECT_TRUE(third->Editing());
    holder.Key(kTabKey, {0, 0});
    EXPECT_TRUE(first->Editing()) << "wraps to the first";
    holder.Key(kShiftTabKey, {0, 0});
    EXPECT_TRUE(third->Editing()) << "Shift+Tab wraps back to the last";
    holder.Key(kShiftTabKey, {0, 0});
    EXPECT_TRUE(second->Editing());
    EXPECT_FALSE(hidden->Editing());
    // Escape ends the last edit, so afterwards no field is editing and Tab is not taken.
    holder.Key(KeyEscape, {0, 0});
    EXPECT_FALSE(second->Editing());
    EXPECT_FALSE(holder.Key(kTabKey, {0, 0})) << "Tab without a field being edited is left to the window";
}

// With TextFieldReplaceOnType, the first key after the press replaces the whole text and later
// keys append, and Leave validates. The plain field inserts at the press position, and Leave does
// not validate it.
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

// The keyboard is switched on first, so each check shows whether focusing the quiet field switched
// it off.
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
    // Destroying the field while it is focused must bring the keyboard back on.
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

// Counts Activate calls, which a press on the already selected row triggers.
class RecordingList : public VerticalScrollList {
public:
    using VerticalScrollList::VerticalScrollList;
    void Activate() override { ++activations; }
    int activations = 0;
};

using ScrollLists = WindowScreen;

// Five rows are visible, so with 20 items the last page starts at 15. "down scrolls" moves from 4,
// the last visible row, to 5 and scrolls first to 1; "page down" from 0 lands on 5 with first 1.
// On empty lists the selection stays -1.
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
        // -1 in the table means no selection, which the empty-list cases need.
        if (c.selected >= 0) list.Select(c.selected);
        // Every listed key is taken, even on an empty list.
        EXPECT_TRUE(list.OnKey(c.key)) << c.name;
        EXPECT_EQ(list.selected, c.expected) << c.name;
        EXPECT_EQ(list.firstVisible, c.first) << c.name;
    }
}

// A press on row 1 (y 16) selects it; a second press on the same row (y 20) activates it; y 50
// lies past the last row, which ends at 41, and changes nothing. SetItemCount(0) clears the
// selection to -1.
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

// With 20 items and 5 visible rows, selecting 12 scrolls it into the last visible row, so the
// first visible row is 8. The lift mirrors firstVisible with maximum 15, that is 20 - 5, and a
// page press adds 5 to give 13.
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
