// The tracker with its settings: the window layout across a restart, the
// configuration dialog from its key, and what closing it does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/control_bar.h"
#include "app/main_manager.h"
#include "app/tracker.h"
#include "editors/list_settings.h"
#include "editors/pattern_editor_settings.h"
#include "gui/config_record.h"
#include "gui/container.h"
#include "gui/graphics.h"
#include "gui/key_map.h"
#include "gui/lift_button.h"
#include "gui/real_window.h"
#include "gui/tick_box.h"
#include "gui/window_layout.h"
#include "gui/window_manager.h"
#include "platform/bios_keyboard.h"
#include "settings/configuration.h"
#include "settings/configuration_dialog.h"
#include "settings/key_map_config.h"
#include "tracker_fixture.h"

namespace {

// F9 opens the configuration dialog, as the tests that press it and then see "Configuration" show.
constexpr uint16_t kF9 = 0x43;

// A tool window as the editors make theirs: it keeps its place in the
// record and tells its menu entry when it goes.
class ToolWindow : public gui::SavedRealWindow {
public:
    // The layout number picks both the window's slot in the record and its menu control, and the
    // style lets it be closed and resized both ways.
    ToolWindow(gui::Rect rect, int number)
        : gui::SavedRealWindow(rect, "Tool", SavedRectSlot(number),
                               gui::StyleCloseButton | gui::StyleResizeHorizontal | gui::StyleResizeVertical),
          control(number) {}
    MenuControl control;
};

// Each layout number gets its own instantiation, so a plain factory pointer carries the number;
// the WindowEntry is not used.
template <int Number>
gui::Window* MakeTool(WindowEntry&, gui::Rect rect) {
    return new ToolWindow(rect, Number);
}

// The four numbers that SetUp gives ToolWindow factories and TearDown clears.
constexpr int kToolNumbers[] = {LayoutScopes, LayoutInstrumentList, LayoutChannels, LayoutOrder};

class SettingsTracker : public TrackerTest {
protected:
    void SetUp() override {
        TrackerTest::SetUp();
        // Registered after the base SetUp and before any test calls Start, so these are the
        // factories the tracker finds when it starts.
        RegisterWindowFactory(LayoutScopes, &MakeTool<LayoutScopes>);
        RegisterWindowFactory(LayoutInstrumentList, &MakeTool<LayoutInstrumentList>);
        RegisterWindowFactory(LayoutChannels, &MakeTool<LayoutChannels>);
        RegisterWindowFactory(LayoutOrder, &MakeTool<LayoutOrder>);
    }
    void TearDown() override {
        TrackerTest::TearDown();
        // Cleared after the base TearDown so that no factory from this fixture stays registered
        // for later tests.
        for (int number : kToolNumbers) RegisterWindowFactory(number, nullptr);
    }

    // The windows above the control bar, bottom first.
    static std::vector<SavedWindow> Stack() {
        std::vector<SavedWindow> stack;
        // Walks upward from mainManager->bottom, leaving out the control bar. Each entry pairs a
        // layout number with a rect, so comparing two stacks checks order and places together.
        for (gui::Window* window = mainManager->bottom; window; window = window->above)
            if (window != controlBar) stack.push_back({static_cast<int32_t>(window->layoutNumber), window->rect});
        return stack;
    }

    // Finds a zone of a type on a page of the open configuration dialog.
    template <typename T>
    static T* FindOnPages(EnvSetup* dialog) {
        // Searches pages in order and each page's zones from head, returning the first match, or
        // null when none is found.
        for (gui::EventZoneManager* page : dialog->pages->pages)
            for (gui::EventZone* zone = page->head; zone; zone = zone->next)
                if (auto* found = dynamic_cast<T*>(zone)) return found;
        return nullptr;
    }
};

TEST_F(SettingsTracker, TheLayoutComesBackAfterARestart) {
    AnswerDialog("OK");  // welcome
    ASSERT_EQ(Start(), kTrackerRunning);
    // The list is opened first and raised again afterwards, so the stack differs from the opening
    // order: scopes, channels and order, with the list on top.
    for (int number : {LayoutInstrumentList, LayoutScopes, LayoutChannels, LayoutOrder})
        windowEntries[number]->Execute();
    // Two windows are moved off their first places so that the restart must restore rects, not
    // just reopen windows.
    mainManager->SetWindowRect(windowEntries[LayoutScopes]->window, {40, 120, 500, 300});
    mainManager->SetWindowRect(windowEntries[LayoutOrder]->window, {300, 200, 420, 330});
    mainManager->BringToTop(windowEntries[LayoutInstrumentList]->window);
    const std::vector<SavedWindow> before = Stack();
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(before.back().layoutNumber, LayoutInstrumentList);

    // ShutdownTracker stores the layout, and the second Start has no answer queued for a welcome.
    ShutdownTracker();
    ASSERT_EQ(Start(), kTrackerRunning);
    // DialogsSeen keeps counting across starts: its one entry is the first start's welcome, so the
    // second start showed none.
    EXPECT_TRUE(DialogsSeen().size() == 1) << "no welcome when windows came back";
    EXPECT_EQ(Stack(), before);
    for (int number : kToolNumbers) EXPECT_TRUE(windowEntries[number]->flags & gui::MenuItemTicked) << number;
}

TEST_F(SettingsTracker, WithoutLayoutSavingNoWindowComesBack) {
    AnswerDialog("OK");
    ASSERT_EQ(Start(), kTrackerRunning);
    // Turned off after the start, so only the shutdown sees it. The order window is open but not
    // stored, and the second start shows the welcome again.
    config.saveLayout = 0;
    windowEntries[LayoutOrder]->Execute();
    ShutdownTracker();
    AnswerDialog("OK");
    ASSERT_EQ(Start(), kTrackerRunning);
    EXPECT_EQ(DialogsSeen(), (std::vector<std::string>{"Welcome", "Welcome"}));
    EXPECT_TRUE(Stack().empty());
}

TEST_F(SettingsTracker, AFirstStartPlacesTheInstrumentListAtItsRecordedCorner) {
    AnswerDialog("OK");
    ASSERT_EQ(Start(), kTrackerRunning);
    windowEntries[LayoutInstrumentList]->Execute();
    gui::Window* list = windowEntries[LayoutInstrumentList]->window;
    ASSERT_NE(list, nullptr);
    // The recorded place is (159, 197)-(469, 338); a resizable window takes
    // its size too.
    EXPECT_EQ(list->rect, (gui::Rect{159, 197, 469, 338}));
    // A new rect, so the test can show that closing writes the window's current place, not the
    // place it opened at.
    mainManager->SetWindowRect(list, {10, 20, 330, 300});
    windowEntries[LayoutInstrumentList]->Execute();  // closes the top window
    EXPECT_EQ(config.instrumentsRect, (gui::Rect{10, 20, 330, 300})) << "the window keeps its place in the record";
}

TEST_F(SettingsTracker, TheConfigurationKeyOpensTheDialogAndClosingSavesTheKeyMap) {
    ASSERT_EQ(Start(), kTrackerRunning);
    // Bound before the dialog opens, so the map written at close holds a binding that ResetKeyMap
    // would not give.
    BindKey(KeyQuit, 0x400);
    AnswerDialog("Close");
    PressKey(kF9);
    Turn();
    EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Configuration"});
    EXPECT_TRUE(std::filesystem::exists(KeyMapPath()));
    EXPECT_TRUE(std::filesystem::exists(ConfigurationPath()));
    // Reset first, so the value can only come back from the file written when the dialog closed.
    ResetKeyMap();
    LoadKeyMap();
    EXPECT_EQ(activeKeyMap.codes[KeyQuit], 0x400) << "the user's map is read back";
}

TEST_F(SettingsTracker, AKeyCapturedInTheDialogRebindsTheGlobalKey) {
    ASSERT_EQ(Start(), kTrackerRunning);
    Then([] {
        auto* dialog = dynamic_cast<EnvSetup*>(mainManager->top);
        if (!dialog) return false;
        // The step shows the key map page, selects the KeyHelp row and starts capture. Shift goes
        // down before the key and comes up in the next step, so the captured key carries Shift.
        dialog->pages->ShowPage(dialog->keyMapTab, dialog->ClientOrigin());
        KeyMapList* list = dialog->keyMapList;
        for (int i = 0; i < list->tableLength; ++i)
            if (list->table[i].function == KeyHelp) list->Select(i);
        list->Activate();
        platform::RaiseKeyEvent(0x2A, false);  // Shift held over F3
        PressKey(0x3D);
        return true;
    });
    Then([] {
        platform::RaiseKeyEvent(0x2A, true);
        return true;
    });
    // The conflict box titled "Key map" is answered Yes, which takes the binding away from
    // KeyInstrumentEditor; Close then ends the configuration dialog.
    AnswerDialog("Yes");  // Shift+F3 is the instrument editor's: it moves when agreed
    AnswerDialog("Close");
    ConfigurationDialog();
    EXPECT_EQ(activeKeyMap.codes[KeyHelp], 0x356);
    EXPECT_EQ(activeKeyMap.codes[KeyInstrumentEditor], 0) << "Shift+F3 left the instrument editor";
    EXPECT_EQ(DialogsSeen(), (std::vector<std::string>{"Key map", "Configuration"}))
        << "the keys never reached the desktop";
}

TEST_F(SettingsTracker, ChoosingGusMidiRestartsMidiWhenTheDialogCloses) {
    ASSERT_EQ(Start(), kTrackerRunning);
    // The automatic MIDI choice has become 0 by the time Start returns, so choosing 2 is a real
    // change.
    ASSERT_EQ(config.midiInterface, 0) << "the automatic choice was resolved at start";
    Then([this] {
        auto* dialog = dynamic_cast<EnvSetup*>(mainManager->top);
        if (!dialog) return false;
        // The MIDI frame is the group its radio buttons point to; the button with value 2 is
        // chosen as a click would choose it.
        auto* port = FindOnPages<MIDIRadioButtonFrame>(dialog);
        for (gui::EventZoneManager* page : dialog->pages->pages)
            for (gui::EventZone* zone = page->head; zone; zone = zone->next)
                if (auto* radio = dynamic_cast<gui::TextRadioButton*>(zone); radio && radio->group == port && radio->value == 2)
                    radio->Choose(dialog->ClientOrigin());
        return true;
    });
    AnswerDialog("Close");
    // The error box comes only after Close, when the new interface is started, so its OK is queued
    // second.
    AnswerDialog("OK");  // no UltraSound MIDI driver in this build: the error box
    ConfigurationDialog();
    EXPECT_EQ(config.midiInterface, 2);
    EXPECT_EQ(config.midiPort, 0x320);
    EXPECT_EQ(DialogsSeen(), (std::vector<std::string>{"Configuration", "Error"}));
}

TEST_F(SettingsTracker, AnUntouchedMidiPageRestartsNothing) {
    ASSERT_EQ(Start(), kTrackerRunning);
    AnswerDialog("Close");
    ConfigurationDialog();
    // Closing with the MIDI page untouched brings no Error box, so no MIDI restart took place.
    EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Configuration"});
}

// A screen chosen in the dialog shows at once, the dialog still open, and
// nothing waits for the next start.
TEST_F(SettingsTracker, AScreenChoiceTakesEffectAtOnce) {
    ASSERT_EQ(Start(), kTrackerRunning);
    std::vector<int> widths;
    // Each choice queues two steps. One picks the radio with that value in the screen format
    // frame; the next records the desktop width and returns whether the dialog is still on top.
    auto choose = [&widths](int choice) {
        Then([choice] {
            auto* dialog = dynamic_cast<EnvSetup*>(mainManager->top);
            if (!dialog) return false;
            auto* format = FindOnPages<FormatFrame>(dialog);
            for (gui::EventZoneManager* page : dialog->pages->pages)
                for (gui::EventZone* zone = page->head; zone; zone = zone->next)
                    if (auto* radio = dynamic_cast<gui::TextRadioButton*>(zone); radio && radio->group == format && radio->value == choice)
                        radio->Choose(dialog->ClientOrigin());
            return true;
        });
        Then([&widths] {
            widths.push_back(gui::ScreenMaxX + 1);
            return dynamic_cast<EnvSetup*>(mainManager->top) != nullptr;
        });
    };
    // Three choices in turn, each measured while the dialog is open: 0x103 gives 800, 0x100 gives
    // 640, and the window desktop gives 640 on this host.
    choose(0x103);
    choose(0x100);
    choose(kWindowDesktopChoice);
    AnswerDialog("Close");
    ConfigurationDialog();
    EXPECT_EQ(widths, (std::vector<int>{800, 640, 640}));
    EXPECT_EQ(gui::ScreenMaxY + 1, 480) << "the desktop follows the window, never below 640 x 480";
    EXPECT_EQ(config.desktopFollowsWindow, 1);
    // Choosing the window desktop leaves 0x100, the last fixed mode chosen, in videoMode.
    EXPECT_EQ(config.videoMode, 0x100);
    EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Configuration"});
}

}  // namespace

namespace {

// The Misc page's boxes and counter: every one changes its option in the
// record; the windows' ones act at once, the others when the dialog closes.
TEST_F(SettingsTracker, TheMiscPageChangesEveryOptionItShows) {
    ASSERT_EQ(Start(), kTrackerRunning);
    const ConfigRecord before = config;
    const uint8_t skipBefore = patternEditorSettings.skipLockedTracks;
    // Queues a press and a release as two steps, with the button going down in one step and up in
    // the next.
    auto pressAt = [](gui::Point point) {
        Then([point] {
            MoveMouse(point);
            MouseButton(0, true);
            return true;
        });
        Then([] {
            MouseButton(0, false);
            return true;
        });
    };
    std::vector<std::string> labels;
    bool opaqueAtOnce = false;
    Then([&] {
        auto* dialog = dynamic_cast<EnvSetup*>(mainManager->top);
        if (!dialog) return false;
        // The Misc tab is found by its label among the dialog's own zones, and its page is shown
        // before any zone on it is pressed.
        for (gui::EventZone* zone = dialog->head; zone; zone = zone->next)
            if (auto* tab = dynamic_cast<gui::Thumb*>(zone); tab && tab->label == "Misc")
                dialog->pages->ShowPage(tab, dialog->ClientOrigin());
        // Page zones are placed relative to the page's inner corner: the client origin, plus the
        // container's corner, plus kPageInset both ways.
        const gui::Point page = dialog->ClientOrigin() + dialog->pages->rect.TopLeft() +
                                gui::Point{gui::Container::kPageInset, gui::Container::kPageInset};
        // Walked from tail to head, so the expected labels come in the page's reverse order. Each
        // tick box is pressed 8 and 7 pixels in, and a plus button only when its top is below 100
        // on the page.
        for (gui::EventZone* zone = dialog->pages->currentPage->tail; zone; zone = zone->prev) {
            if (auto* box = dynamic_cast<RecordTickBox*>(zone)) {
                labels.push_back(box->label);
                pressAt(page + box->rect.TopLeft() + gui::Point{8, 7});
            }
            if (auto* plus = dynamic_cast<gui::LiftPlusButton*>(zone); plus && plus->rect.y1 > 100)
                pressAt(page + plus->rect.TopLeft() + gui::Point{4, 4});
        }
        // Queued after the presses, so this step reads the window manager while the dialog is
        // still open.
        Then([&opaqueAtOnce] {
            opaqueAtOnce = !gui::windowManager->opaqueMove;
            return true;
        });
        AnswerDialog("Close");
        return true;
    });
    PressKey(kF9);
    Turn();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(labels, (std::vector<std::string>{"Skip locked tracks", "Cursor follows the lift", "Ask before replacing",
                                                "Save window layout", "Opaque window moving", "Live window resizing"}));
    EXPECT_EQ(config.skipLockedTracks, !before.skipLockedTracks);
    EXPECT_EQ(patternEditorSettings.skipLockedTracks, !skipBefore) << "the editor follows when the dialog closes";
    EXPECT_EQ(config.cursorFollowsScroll, !before.cursorFollowsScroll);
    EXPECT_EQ(config.confirmReplace, !before.confirmReplace);
    EXPECT_EQ(config.saveLayout, !before.saveLayout);
    EXPECT_EQ(config.opaqueMove, !before.opaqueMove);
    EXPECT_EQ(config.liveResize, !before.liveResize);
    EXPECT_TRUE(opaqueAtOnce) << "window moving changes while the dialog is open";
    EXPECT_EQ(gui::windowManager->liveResize, config.liveResize != 0);
    // One press of the counter's plus button raises the new pattern length by one, both in the
    // record and in what NewPatternRows returns.
    EXPECT_EQ(config.newPatternRows, before.newPatternRows + 1);
    EXPECT_EQ(NewPatternRows(), before.newPatternRows + 1);
}

// Options the windows keep for themselves go into the record at shutdown and
// come back from it at the next start.
TEST_F(SettingsTracker, WindowOptionsOutliveARestart) {
    AnswerDialog("OK");
    ASSERT_EQ(Start(), kTrackerRunning);
    // These options are held by the editors and the scopes, not by the record; ShutdownTracker is
    // what puts them into it.
    patternEditorSettings.noteEntryMode = EntryMulti;
    patternEditorSettings.wideTracks = 1;
    patternEditorSettings.pasteTransparent = 1;
    SetScopesStyle(2);
    SetNewPatternRowsSetting(128);
    ShutdownTracker();

    // Memory gets different values before the restart, so the checks below pass only if the start
    // reads the stored ones back.
    patternEditorSettings = DefaultPatternEditorSettings();
    SetScopesStyle(1);
    SetNewPatternRowsSetting(64);
    AnswerDialog("OK");
    ASSERT_EQ(Start(), kTrackerRunning);
    EXPECT_EQ(patternEditorSettings.noteEntryMode, EntryMulti);
    EXPECT_EQ(patternEditorSettings.wideTracks, 1);
    EXPECT_EQ(patternEditorSettings.pasteTransparent, 1);
    EXPECT_EQ(ScopesStyle(), 2);
    EXPECT_EQ(NewPatternRows(), 128);
    // patternEditorSettings is global, so it is put back to let other tests start from the
    // defaults.
    patternEditorSettings = DefaultPatternEditorSettings();
}

}  // namespace

namespace {

// The real tool windows, not stand-ins: opened at their own places, they
// come back after a restart in the same places and the same order.
class RealLayoutTracker : public TrackerTest {};

std::vector<SavedWindow> OpenWindowsBottomFirst() {
    std::vector<SavedWindow> stack;
    for (gui::Window* window = mainManager->bottom; window; window = window->above)
        if (window != controlBar) stack.push_back({static_cast<int32_t>(window->layoutNumber), window->rect});
    return stack;
}

TEST_F(RealLayoutTracker, TheRealWindowsComeBackAfterARestart) {
    AnswerDialog("OK");
    ASSERT_EQ(Start(), kTrackerRunning);
    // This fixture registers no factories, so the tracker's own are used; the entry check stops
    // the test if a number has no entry.
    for (int number : {LayoutOrder, LayoutScopes, LayoutPatternEditor, LayoutInstrumentList}) {
        ASSERT_NE(windowEntries[number], nullptr) << number;
        windowEntries[number]->Execute();
        ASSERT_NE(windowEntries[number]->window, nullptr) << number;
    }
    const std::vector<SavedWindow> before = OpenWindowsBottomFirst();
    ASSERT_EQ(before.size(), 4u);
    ShutdownTracker();
    ASSERT_EQ(Start(), kTrackerRunning);
    EXPECT_EQ(OpenWindowsBottomFirst(), before);
}

}  // namespace
