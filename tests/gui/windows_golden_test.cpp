// Golden images of the toolkit's looks at 640x480: a window holding one of
// each widget, a popup menu and a message box. VEXO_UPDATE_GOLDENS=1
// rewrites them.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "gui/container.h"
#include "gui/counter.h"
#include "gui/dialog_box.h"
#include "gui/frame.h"
#include "gui/lift.h"
#include "gui/lift_button.h"
#include "gui/menu.h"
#include "gui/numeric_field.h"
#include "gui/palette.h"
#include "gui/scroll_list.h"
#include "gui/slider.h"
#include "gui/switch_button.h"
#include "gui/text_field.h"
#include "gui/tick_box.h"
#include "window_fixture.h"

using namespace gui;

namespace {

// A scroll list whose rows are drawn as text labels numbered from one.
class NameList : public VerticalScrollList {
public:
    using VerticalScrollList::VerticalScrollList;
    void DrawItem(Point origin, int index) override {
        DrawContext dc;
        dc.origin = origin;
        dc.pen = 7;
        char text[32];
        // The index is zero-based and printed with two digits, so row 6 shows "Item 07".
        std::snprintf(text, sizeof text, "Item %02d", index + 1);
        DrawText(dc, 4, 0, Font8x14, text);
    }
};

// Fixture that applies the default colour scheme after the base setup, so every golden starts from
// the same colours.
class Goldens : public WindowScreen {
protected:
    void SetUp() override {
        WindowScreen::SetUp();
        SetColourScheme(kDefaultColourScheme);
    }
    // The screen as a modal loop showed it, put back for comparison.
    void CaptureNow() { captured.assign(screen->Pixels(), screen->Pixels() + 640 * 480); }
    void RestoreCapture() {
        // An empty buffer means nothing was captured; failing here is better than comparing a
        // screen nobody put back.
        ASSERT_EQ(captured.size(), 640u * 480u);
        std::copy(captured.begin(), captured.end(), screen->Pixels());
    }
    // Static and shared by all tests; each CaptureNow overwrites the whole buffer.
    static inline std::vector<uint8_t> captured;
};

TEST_F(Goldens, WindowWithOneOfEachWidget) {
    // Static, so the values handed to the widgets by address outlive the test function.
    static int number = 12, counted = 345, vertical = 3, horizontal = 40, slider = 64, radio = 2;
    static uint8_t ticked = 1;
    static RadioButtonFrame* group = nullptr;
    RealWindow* window = new RealWindow({20, 20, 619, 459}, "Widgets", StyleCloseButton | StyleResizeHorizontal | StyleResizeVertical);
    window->Add(new TextButton({10, 10, 89, 28}, "Button"));
    TextButton* disabled = new TextButton({100, 10, 179, 28}, "Disabled");
    disabled->state |= ButtonDisabled;
    window->Add(disabled);
    window->Add(new TextSwitchButton({190, 10, 269, 28}, "Switch", true));
    window->Add(new TextTickBox(10, 40, "Tick box", &ticked));
    // The group is given radio = 2, so the button added with value 2, "Second", starts selected.
    group = new RadioButtonFrame({10, 64, 169, 129}, "Radio", &radio);
    window->Add(group);
    window->Add(new TextRadioButton(20, 84, "First", group, 1));
    window->Add(new TextRadioButton(20, 104, "Second", group, 2));
    window->Add(new Frame({180, 40, 339, 129}, "Frame"));
    window->Add(new Text(190, 60, "Text label"));
    window->Add(new TextField({190, 84, 329, 99}, "Text field", 20));
    AddFramedNumericField(*window, new TextFieldCounter({230, 106, 269, 121}, &number, 1, 64, "%3d"));
    window->Add(new Counter({290, 106, 329, 121}, &counted, "%4d"));
    window->Add(new LiftUpButton({350, 10, 365, 25}, nullptr));
    window->Add(new VerticalLift({350, 26, 365, 113}, &vertical, 0, 10, 4));
    window->Add(new LiftDownButton({350, 114, 365, 129}, nullptr));
    window->Add(new HorizontalLiftCounter({10, 140, 209, 155}, &horizontal, 0, 99, 10));
    window->Add(new Slider({220, 140, 419, 155}, &slider, -64, 64, 20));
    NameList* list = new NameList({10, 170, 159, 239}, 14, 12);
    window->Add(list);
    window->Add(new ListVerticalLift({160, 170, 175, 239}, list));
    Container* container = new Container({190, 186, 419, 279});
    window->Add(container);
    Thumb* first = new Thumb({190, 168, 249, 186}, "One", container);
    window->Add(first);
    Thumb* second = new Thumb({250, 168, 309, 186}, "Two", container);
    window->Add(second);
    // Each Thumb gets its own page, and the labels go into those pages rather than into the
    // window.
    first->page->Add(new Text(8, 8, "First page"));
    second->page->Add(new Text(8, 8, "Second page"));
    Menu* menu = new Menu;
    MenuItem* chosen = menu->Add(new MenuItem("Linear"));
    menu->Add(new MenuItem("Cubic"));
    // The pull-down starts out showing "Linear", the item passed as chosen.
    window->Add(new PullDownMenu({10, 250, 129, 269}, menu, chosen));
    window->Add(new Bar({10, 280, 129, 289}, 20));
    window->Add(new Rectangle3D({140, 250, 179, 289}, false));
    manager->Open(window);
    drawingOrigin = window->ClientOrigin();
    // Row 6 is selected, which NameList draws as "Item 07".
    list->Select(6);
    ExpectGolden("window_widgets");
}

// Two Down keys (extended 80) move the highlight, the screen is captured while the menu is still
// shown, and Escape (scan 1) ends the loop with no item.
TEST_F(Goldens, PopupMenu) {
    Menu menu;
    menu.Add(new MenuItem("Load..."));
    menu.Add(new MenuItem("Save"));
    menu.AddSeparator();
    menu.Add(new MenuItem("Pattern editor", MenuItemTicked));
    menu.Add(new MenuItem("Idle mode", MenuItemDisabled));
    menu.Add(new MenuItem("Quit"));
    Then([] { TypeExtended(80); });
    Then([] { TypeExtended(80); });
    Then([this] { CaptureNow(); });
    Then([] { TypeScan(1); });
    // Placed at (600, 460) near the bottom-right corner, so the golden shows the menu opened left
    // of the pointer and upward.
    EXPECT_EQ(RunMenu(menu, PopupMenuRect(menu, {600, 460})), nullptr);
    RestoreCapture();
    ExpectGolden("popup_menu");
}

TEST_F(Goldens, MessageBox) {
    // The message box is placed around the pointer, so the pointer is centred for a stable golden.
    MoveTo(320, 240);
    Then([this] { CaptureNow(); });
    Then([] { TypeScan(1); });
    // Escape answers 0, whatever the buttons are.
    EXPECT_EQ(gui::MessageBox("Warning", "Current song will be lost !\nSave ?", "Yes,No,Cancel"), 0);
    RestoreCapture();
    ExpectGolden("message_box");
}

}  // namespace
