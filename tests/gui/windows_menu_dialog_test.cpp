/*
 * Tests of popup menus and message boxes run through their modal loops. Each test queues steps
 * with Then, which the fixture plays while RunMenu or MessageBox waits for input; the test then
 * checks the returned item or answer and that the manager's top is empty again. The layout
 * functions PopupMenuRect, LayoutMessageBox, MessageBoxLines and DialogRect are also checked
 * directly, and their numbers are used to aim clicks and pixel probes at the drawn boxes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "gui/dialog_box.h"
#include "gui/menu.h"
#include "gui/real_window.h"
#include "window_fixture.h"

using namespace gui;

namespace {

// PC scan codes: Escape and Enter are sent plainly, while Up and Down are sent as extended keys.
constexpr uint8_t kEscape = 1, kEnter = 28, kUp = 72, kDown = 80;

using Menus = WindowScreen;

// The caller owns the returned menu; the tests hold it in a unique_ptr.
Menu* MakeMenu(std::initializer_list<std::pair<const char*, uint32_t>> items) {
    Menu* menu = new Menu;
    for (auto [text, flags] : items) menu->Add(new MenuItem(text, flags));
    return menu;
}

TEST_F(Menus, PopupOpensLeftAndUpwardNearTheBottomRightCorner) {
    std::unique_ptr<Menu> menu(MakeMenu({{"Load...", 0}, {"", MenuItemSeparator}, {"Quit", 0}}));
    int width = menu->Width(), height = menu->Height();
    EXPECT_EQ(height, 40);
    Rect normal = PopupMenuRect(*menu, {100, 100});
    // Normally the menu opens one pixel right of the pointer, with its top at the pointer's row.
    EXPECT_EQ(normal.x1, 101);
    EXPECT_EQ(normal.y1, 100);
    // At (630, 470) the menu would pass the right and bottom edges, so it sits left of the pointer
    // by its width plus one, and its bottom rests on the last row, 479.
    Rect corner = PopupMenuRect(*menu, {630, 470});
    EXPECT_EQ(corner.x1, 630 - width - 1);
    EXPECT_EQ(corner.y2, 479);
    EXPECT_EQ(corner.y1, 479 - height + 1);
}

TEST_F(Menus, UpAndDownSkipSeparatorsAndDisabledItems) {
    std::unique_ptr<Menu> menu(
        MakeMenu({{"First", 0}, {"", MenuItemSeparator}, {"Off", MenuItemDisabled}, {"Last", 0}}));
    // The separator and the disabled item are never highlighted: two Downs end on "Last", and
    // later two Ups end on "First".
    Then([] { TypeExtended(kDown); });
    Then([] { TypeExtended(kDown); });
    Then([] { TypeScan(kEnter); });
    MenuItem* chosen = RunMenu(*menu, PopupMenuRect(*menu, {100, 100}));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->text, "Last");
    EXPECT_EQ(manager->top, nullptr);  // the cover window is gone
    Then([] { TypeExtended(kUp); });
    Then([] { TypeExtended(kUp); });
    Then([] { TypeScan(kEnter); });
    chosen = RunMenu(*menu, PopupMenuRect(*menu, {100, 100}));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->text, "First");
}

// With nothing selectable, the arrows must not search forever and Enter chooses nothing; only
// Escape ends the loop.
TEST_F(Menus, MenuWithoutSelectableItemsDoesNotLoop) {
    std::unique_ptr<Menu> menu(MakeMenu({{"", MenuItemSeparator}, {"Off", MenuItemDisabled}}));
    Then([] { TypeExtended(kDown); });
    Then([] { TypeExtended(kUp); });
    Then([] { TypeScan(kEnter); });
    Then([] { TypeScan(kEscape); });
    EXPECT_EQ(RunMenu(*menu, PopupMenuRect(*menu, {100, 100})), nullptr);
    // An empty script proves all four steps were played, so Enter did not end the loop early.
    EXPECT_TRUE(script.empty());
}

TEST_F(Menus, ReleaseOverAnItemChoosesItAndAPressOutsideIsHandedBack) {
    std::unique_ptr<Menu> menu(MakeMenu({{"One", 0}, {"Two", 0}}));
    Rect rect = PopupMenuRect(*menu, {100, 100});  // items at y 100 and 116
    Then([] {
        // (120, 120) lies in the second row, which spans y 116 to 131.
        MoveTo(120, 120);
        Press();
        Release();
    });
    MenuItem* chosen = RunMenu(*menu, rect);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->text, "Two");
    Then([] {
        // A press outside the menu ends it with nullptr and stays in the event queue for the
        // caller, as checked below.
        MoveTo(400, 400);
        Press();
    });
    EXPECT_EQ(RunMenu(*menu, rect), nullptr);
    MouseEvent event;
    ASSERT_TRUE(MouseEventAvailable());
    GetMouseEvent(event);
    EXPECT_EQ(event.x, 400);
    EXPECT_TRUE(event.events & EventLeftPressed);
    // Lets the button up again, so the mouse is not left pressed for later tests.
    Release();
}

using Dialogs = WindowScreen;

// An item's key text widens the menu by its width and a gap, and is drawn
// right-aligned; menus without key texts keep their width.
TEST_F(Menus, KeyTextsWidenTheMenuAndShowAtTheRight) {
    Menu menu;
    MenuItem* load = menu.Add(new MenuItem("Load..."));
    menu.Add(new MenuItem("About"));
    const int plain = menu.Width();
    EXPECT_EQ(plain, TextWidth(Font8x16, TextProportional, "Load...") + 31);
    load->keyText = "Alt+'L'";
    const int keyWidth = TextWidth(Font8x16, TextProportional, "Alt+'L'");
    // A key text adds its own width plus a 16-pixel gap to the plain width.
    EXPECT_EQ(menu.Width(), plain + keyWidth + 16);
    Rect rect = PopupMenuRect(menu, {100, 100});
    // The first row's black pixels right of the item's text: the key text.
    int keyPixels = 0, firstKeyColumn = 9999;
    Then([&] {
        // The item's text starts 16 pixels in from the menu's left edge; the scan runs from just
        // past its end to 2 pixels short of the right edge, over rows 2 to 15.
        const int textEnd = rect.x1 + 16 + TextWidth(Font8x16, TextProportional, "Load...");
        for (int y = rect.y1 + 2; y < rect.y1 + 16; ++y) {
            for (int x = textEnd + 1; x < rect.x2 - 2; ++x) {
                if (At(x, y) != 0) continue;
                ++keyPixels;
                firstKeyColumn = std::min(firstKeyColumn, x);
            }
        }
        // The count is made inside a step, while the menu is drawn, and Escape then ends the loop.
        TypeScan(kEscape);
    });
    EXPECT_EQ(RunMenu(menu, rect), nullptr);
    EXPECT_GT(keyPixels, 20);
    // The leftmost key pixel lies no more than 15 + keyWidth from the right edge.
    EXPECT_GE(firstKeyColumn, rect.x2 - 15 - keyWidth) << "right-aligned";
}

TEST_F(Dialogs, MessageBoxLayout) {
    // "Hi" is narrower than one 80-pixel button, so the width is the button plus 16 on each side,
    // the same 16 as buttonsX; the height has a single 16-pixel text line.
    MessageBoxLayout ok = LayoutMessageBox("Hi", "OK");
    EXPECT_EQ(ok.clientWidth, 32 + 80);  // the button is wider than the text
    EXPECT_EQ(ok.clientHeight, 16 + 16 + 51);
    EXPECT_EQ(ok.buttonsX, 16);
    MessageBoxLayout three = LayoutMessageBox("Current song will be lost !\nSave ?", "Yes,No,Cancel");
    EXPECT_EQ(three.answerCount, 3);
    // Buttons are 96 apart and the last has no gap after it: 3 * 96 - 16 = 272, plus 32 gives 304.
    EXPECT_EQ(three.clientWidth, 32 + 96 * 3 - 16);
    EXPECT_EQ(three.clientHeight, 16 + 32 + 51);
    // Buttons start below the text: the 16 top margin plus two lines of 16 plus a 16 gap gives 64.
    EXPECT_EQ(three.buttonsY, 16 + 32 + 16);
}

// A long path wraps between its directories, a long word anywhere, and a
// text of more lines than the screen holds ends in "..."; the box is
// always within the screen.
TEST_F(Dialogs, LongMessagesStayOnTheScreen) {
    std::string path = "/home/user";
    // Twelve long directory names make the path far wider than the screen.
    for (int i = 0; i < 12; ++i) path += "/a-rather-long-directory-name-" + std::to_string(i);
    const std::string word(300, 'W');
    std::string many;
    for (int i = 0; i < 60; ++i) many += "line\n";
    for (const std::string& text : {"Unable to load " + path + "/song.xm\nFile does not exist", word, many}) {
        const std::vector<std::string> lines = MessageBoxLines(text);
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines)
            EXPECT_LE(TextWidth(Font8x16, TextProportional, line.c_str()), 640 - 12 - 32) << line;
        const MessageBoxLayout layout = LayoutMessageBox(text, "OK");
        EXPECT_LE(layout.clientWidth + 2 * 6, 640);
        EXPECT_LE(layout.clientHeight + 24 + 6, 480);
    }
    const std::vector<std::string> wrapped = MessageBoxLines("Unable to load " + path + "/song.xm\nFile does not exist");
    EXPECT_GT(wrapped.size(), 2u);
    std::string joined;
    // All lines but the last, joined, give back the first source line exactly, so wrapping drops
    // no character, not even a slash.
    for (size_t i = 0; i + 1 < wrapped.size(); ++i) joined += wrapped[i];
    EXPECT_EQ(joined, "Unable to load " + path + "/song.xm") << "nothing of the path is lost";
    EXPECT_EQ(wrapped.back(), "File does not exist");
    // The second line starts with "a-rather", so the break falls right after a slash and the slash
    // stays on the line above.
    EXPECT_EQ(wrapped[1].front(), 'a') << "broken after a slash";
    EXPECT_EQ(MessageBoxLines(many).back(), "...");
    // A short text comes back as one unchanged line.
    EXPECT_EQ(MessageBoxLines("Save ?"), std::vector<std::string>{"Save ?"});
}

TEST_F(Dialogs, MessageBoxReturnsTheChosenAnswerOrZero) {
    MoveTo(320, 240);
    // Yes,No,Cancel: client 304 x 83 centred on (320, 240) -> corner (162, 186);
    // buttons at client y 48, x 16 + 96 * i.
    MessageBoxLayout layout = LayoutMessageBox("Save ?", "Yes,No,Cancel");
    Rect box = DialogRect(layout.clientWidth, layout.clientHeight, {320, 240}, 639, 479);
    // Centre of the second button: the client origin (box + 6, box + 24), plus buttonsX, one 96
    // pitch and half of 80, with 9 down; for (162, 186) this is (320, 267).
    Point second{static_cast<int16_t>(box.x1 + 6 + layout.buttonsX + 96 + 40),
                 static_cast<int16_t>(box.y1 + 24 + layout.buttonsY + 9)};
    Then([second] { Click(second.x, second.y); });
    // Answers count from 1, so "No" is 2.
    EXPECT_EQ(MessageBox("Warning", "Save ?", "Yes,No,Cancel"), 2);
    EXPECT_EQ(manager->top, nullptr);

    Then([] { TypeScan(kEscape); });
    EXPECT_EQ(MessageBox("Warning", "Save ?", "Yes,No,Cancel"), 0);

    Then([] { Click(10, 10); });  // outside the box: dropped
    Then([] { TypeScan(kEscape); });
    EXPECT_EQ(MessageBox("Error", "Failed.", "OK"), 0);
    EXPECT_EQ(manager->top, nullptr);
}

// Enter takes the first answer; Space the focused one, which Tab, the
// arrows and Shift+Tab move (wrapping) and a frame inside the button shows.
TEST_F(Dialogs, MessageBoxAnswersFromTheKeyboard) {
    // PC scan codes for Space, Tab, left Shift, and the right and left arrows; the arrows are sent
    // as extended keys.
    constexpr uint8_t kSpace = 0x39, kTab = 0x0F, kLeftShift = 0x2A, kRightArrow = 0x4D, kLeftArrow = 0x4B;
    struct Case {
        const char* name;
        std::vector<std::function<void()>> keys;
        int answer;
    };
    const Case cases[] = {
        {"Enter: the default", {[] { TypeScan(kEnter); }}, 1},
        {"Space: the focused one, at first the default", {[] { TypeScan(kSpace); }}, 1},
        {"Tab then Space", {[] { TypeScan(kTab); }, [] { TypeScan(kSpace); }}, 2},
        {"Right twice then Space", {[] { TypeExtended(kRightArrow); }, [] { TypeExtended(kRightArrow); },
                                    [] { TypeScan(kSpace); }}, 3},
        {"Left wraps to the last", {[] { TypeExtended(kLeftArrow); }, [] { TypeScan(kSpace); }}, 3},
        {"Shift+Tab wraps to the last",
         {[] {
              // Shift is held with its make code and let go with the 0x80 bit set, around the Tab.
              platform::RaiseKeyboardInterrupt(kLeftShift);
              TypeScan(kTab);
              platform::RaiseKeyboardInterrupt(kLeftShift | 0x80);
          },
          [] { TypeScan(kSpace); }},
         3},
        {"Enter after moving still takes the default", {[] { TypeScan(kTab); }, [] { TypeScan(kEnter); }}, 1},
    };
    for (const Case& c : cases) {
        MoveTo(320, 240);
        for (const auto& key : c.keys) Then(key);
        EXPECT_EQ(MessageBox("Warning", "Save ?", "Yes,No,Cancel"), c.answer) << c.name;
        EXPECT_EQ(manager->top, nullptr) << c.name;
        // Clearing the script keeps a case's unplayed steps from reaching the next case.
        script.clear();
    }
}

TEST_F(Dialogs, MessageBoxShowsTheFocusOnceTheKeyboardMovedIt) {
    MoveTo(320, 240);
    MessageBoxLayout layout = LayoutMessageBox("Save ?", "Yes,No");
    Rect box = DialogRect(layout.clientWidth, layout.clientHeight, {320, 240}, 639, 479);
    // Two black pixels at the frame's corner mean that button shows the focus frame.
    auto frameInside = [this, layout, box](int index) {
        // The frame's top-left corner, 3 pixels inside the button.
        int x = box.x1 + 6 + layout.buttonsX + 96 * index + 3, y = box.y1 + 24 + layout.buttonsY + 3;
        return At(x, y) == 0 && At(x + 1, y) == 0;
    };
    bool before[2] = {}, after[2] = {};
    Then([&] {
        before[0] = frameInside(0);
        before[1] = frameInside(1);
        // Tab (0x0F) moves the focus to "No"; before this no frame shows, not even on the default
        // "Yes".
        TypeScan(0x0F);
    });
    Then([&] {
        after[0] = frameInside(0);
        after[1] = frameInside(1);
        TypeScan(kEscape);
    });
    EXPECT_EQ(MessageBox("Warning", "Save ?", "Yes,No"), 0);
    EXPECT_FALSE(before[0]);
    EXPECT_FALSE(before[1]);
    EXPECT_FALSE(after[0]);
    EXPECT_TRUE(after[1]);
}

// A button whose action opens another window while its dialog's Run loop is running.
class OpensAnotherWindow : public TextButton {
public:
    using TextButton::TextButton;
    void Action() override { windowManager->Open(new RealWindow({0, 0, 99, 79}, "Tool")); }
};

TEST_F(Dialogs, DialogLeftForAnotherWindowForgetsItsCallersAnswer) {
    MoveTo(320, 240);
    DialogBox* dialog = new DialogBox("Choose");
    dialog->Add(new OpensAnotherWindow({0, 0, 79, 18}, "Open"));
    TextAnswerButton* yes = new TextAnswerButton({0, 30, 79, 48}, "Yes", 3, dialog);
    dialog->Add(yes);
    Rect box = DialogRect(100, 60, {320, 240}, 639, 479);
    // The centre of the "Open" button: the client offset (6, 24) plus (40, 9).
    Then([box] { Click(box.x1 + 6 + 40, box.y1 + 24 + 9); });
    // Leaving the dialog for another window ends Run with 0 and clears the dialog's result, but
    // leaves the dialog open.
    EXPECT_EQ(dialog->Run(100, 60), 0);
    ASSERT_TRUE(manager->IsOpen(dialog));
    EXPECT_EQ(dialog->result, nullptr);
    // Its answer button still works later, but has nowhere to write.
    manager->BringToTop(dialog);
    yes->Action();
    // The answer closes the dialog even though its result is null.
    EXPECT_FALSE(manager->IsOpen(dialog));
}

}  // namespace
