// Where the keyboard goes in the running tracker: message boxes answer
// Enter, the save dialog opens with the keyboard in its file-name field,
// and after a dialog the keys go back to the window that had them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/control_bar.h"
#include "app/main_manager.h"
#include "app/song_replacement.h"
#include "app/tracker.h"
#include "editors/pattern_editor.h"
#include "gui/keyboard.h"
#include "gui/window_manager.h"
#include "platform/mouse_driver.h"
#include "settings/file_commands.h"
#include "settings/load_dialog_box.h"
#include "settings/save_dialog_box.h"
#include "song/formats/module_loader.h"
#include "song/song.h"
#include "test_support.h"
#include "tracker_fixture.h"

namespace {

constexpr uint16_t kEnter = 0x1C, kSpace = 0x39, kF2 = 0x3C, kRight = 0x14D;
constexpr uint16_t kT = 0x14, kU = 0x16, kN = 0x31, kE = 0x12;

class KeyboardFocus : public TrackerTest {
protected:
    void TearDown() override {
        TrackerTest::TearDown();
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }
    const std::string& Directory() {
        if (directory_.empty()) directory_ = MakeTempDirectory();
        return directory_;
    }
    static SaveDialogBox* TopSaveDialog() {
        return dynamic_cast<SaveDialogBox*>(gui::windowManager ? gui::windowManager->top : nullptr);
    }
    // Keys typed during the next idle turn of a modal loop.
    static void TypeKeys(std::vector<uint16_t> keys) {
        Then([keys] {
            for (uint16_t key : keys) PressKey(key);
            return true;
        });
    }

private:
    std::string directory_;
};

TEST_F(KeyboardFocus, EnterAnswersTheWelcomeBox) {
    static bool stillOpen;
    stillOpen = false;
    TypeKeys({kEnter});
    // Reached only when the box stayed open after Enter.
    Then([] {
        stillOpen = true;
        return false;
    });
    ASSERT_EQ(Start(), kTrackerRunning);
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(mainManager->top, controlBar);
}

TEST_F(KeyboardFocus, TheSaveDialogOffersANameAndSavesWhatIsTypedOnEnter) {
    ASSERT_EQ(Start(), kTrackerRunning);
    ModuleDirectory() = Directory();
    std::snprintf(currentSong->name, sizeof currentSong->name, "%s", "  My song: take 2! ");
    std::string offered;
    bool editing = false;
    Then([&] {
        SaveDialogBox* dialog = TopSaveDialog();
        if (!dialog) return false;
        offered = dialog->nameField->text;
        editing = dialog->nameField->Editing();
        return true;
    });
    TypeKeys({kT, kU, kN, kE, kEnter});
    EXPECT_TRUE(SaveSongAs());
    EXPECT_EQ(offered, "My_song_take_2.qzm");
    EXPECT_TRUE(editing) << "the keyboard is in the file-name field";
    EXPECT_EQ(currentSongPath, Directory() + "/tune.qzm") << "the offered name is replaced by what is typed";
    EXPECT_TRUE(std::filesystem::exists(Directory() + "/tune.qzm"));

    // Save as... offers the song's file name, in its format, in its folder.
    ModuleDirectory() = "/";
    Then([&] {
        SaveDialogBox* dialog = TopSaveDialog();
        if (!dialog) return false;
        offered = dialog->nameField->text;
        EXPECT_EQ(dialog->directory, std::filesystem::canonical(Directory()).string());
        return true;
    });
    TypeKeys({kEnter});
    AnswerDialog("OK");  // the file exists: overwritten
    EXPECT_TRUE(SaveSongAs());
    EXPECT_EQ(offered, "tune.qzm");
    EXPECT_TRUE(ScriptDone());
}

// The load dialog too opens with the keyboard in its file-name field: a
// name typed at once goes there, note keys included, and plays nothing.
TEST_F(KeyboardFocus, TheLoadDialogTakesATypedNameAtOnce) {
    ASSERT_EQ(Start(), kTrackerRunning);
    std::string typed;
    bool editing = false;
    TypeKeys({kT, kU, kN, kE});
    Then([&] {
        auto* dialog = dynamic_cast<LoadDialogBox*>(gui::windowManager->top);
        if (!dialog) return false;
        editing = dialog->nameField->Editing();
        typed = dialog->nameField->text;
        return false;  // closes it
    });
    LoadModuleCommand();
    EXPECT_TRUE(editing);
    EXPECT_EQ(typed, "tune");
}

TEST_F(KeyboardFocus, SuggestedNames) {
    struct Case {
        const char* path;
        const char* title;
        int format;
        const char* expected;
    } cases[] = {
        {"/music/old tune.xm", "Anything", FormatXM, "old tune.xm"},
        {"", "Dance", FormatXM, "Dance.xm"},
        {"", "LOUD SONG", FormatNative, "LOUD_SONG.QZM"},
        {"", "a/b\\c..d", FormatMOD, "a_b_c_d.mod"},
        {"", "  ", FormatNative, ""},
        {"", "", FormatNative, ""},
        {"", "\xE9t\xE9", FormatNative, "t.qzm"},
    };
    for (const Case& c : cases) EXPECT_EQ(SuggestedSaveName(c.path, c.title, c.format), c.expected) << c.title;
    EXPECT_EQ(FileNameFromTitle(std::string(200, 'x')).size(), 64u);
}

// A dialog opened from the control bar leaves the bar on top; the keys
// still go to the pattern editor that had them.
TEST_F(KeyboardFocus, AfterADialogFromTheControlBarKeysGoBackToThePatternEditor) {
    ASSERT_EQ(Start(), kTrackerRunning);
    PressKey(kF2);
    Turn();
    ASSERT_NE(patternEditor, nullptr);
    ASSERT_EQ(mainManager->top, patternEditor);
    ASSERT_EQ(patternEditor->cursorField, 0);

    // The bar's Save button: pressed, let go, and the save dialog cancelled.
    gui::Point save = controlBar->origin + controlBar->save->rect.TopLeft() + gui::Point{3, 3};
    MoveMouse(save);
    MouseButton(0, true);
    Then([] {
        MouseButton(0, false);
        return true;
    });
    AnswerDialog("Cancel");
    Turn();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Save Module"});
    ASSERT_EQ(mainManager->top, controlBar);
    EXPECT_EQ(mainManager->KeyWindow(), patternEditor);

    PressKey(kRight);
    Turn();
    EXPECT_EQ(patternEditor->cursorField, 1) << "the arrow reached the editor without a click";
    EXPECT_FALSE(gui::MusicalKeyboard()) << "outside the note column the keys type";
    PressKey(kSpace);
    Turn();
    EXPECT_EQ(patternEditor->editMode, 1);
    EXPECT_EQ(mainManager->top, controlBar);
}

}  // namespace
