// The delete of the file dialogs and the instrument library: nothing goes
// without a "Yes", a directory only when empty, and every failure is told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/dialog_box.h"
#include "gui/window_fixture.h"
#include "settings/file_list.h"
#include "test_support.h"

namespace {

// Runs on the WindowScreen fixture and gets a fresh temporary root per test, which TearDown
// removes before the screen is torn down.
class DeleteEntryTest : public WindowScreen {
protected:
    void SetUp() override {
        WindowScreen::SetUp();
        root_ = MakeTempDirectory();
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override {
        std::filesystem::remove_all(root_);
        WindowScreen::TearDown();
    }
    // Each box asked gets `answer`, the error boxes "OK"; their titles
    // are kept in `titles`.
    void AnswerEveryBox(const std::string& answer) {
        // Queues two scripted steps, enough for a confirmation box followed by an error box. Each
        // step treats the top window as a DialogBox, records its title and answers it.
        for (int i = 0; i < 2; ++i)
            Then([this, answer] {
                auto* box = dynamic_cast<gui::DialogBox*>(manager->top);
                ASSERT_NE(box, nullptr);
                titles.push_back(box->title);
                // Error boxes always get "OK", whatever the case's answer is, so that the failure
                // path can finish.
                Answer(box->title == "Error" ? "OK" : answer);
            });
    }

    std::string root_;
    std::vector<std::string> titles;
};

TEST_F(DeleteEntryTest, DeletesOnlyWhatTheUserAgreedToAndTellsWhatStays) {
    enum Kind { File, EmptyDirectory, FullDirectory };
    struct Case {
        Kind kind;
        const char* answer;
        DeleteOutcome outcome;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {File, "Yes", DeleteOutcome::Deleted, {"Delete"}},
        {File, "No", DeleteOutcome::Kept, {"Delete"}},
        {EmptyDirectory, "Yes", DeleteOutcome::Deleted, {"Delete"}},
        {EmptyDirectory, "No", DeleteOutcome::Kept, {"Delete"}},
        {FullDirectory, "Yes", DeleteOutcome::Failed, {"Delete", "Error"}},
    };
    for (const Case& c : cases) {
        const std::string path = root_ + "/entry";
        // Clears whatever the previous case left at the path, so each case starts with only the
        // entry it builds.
        std::filesystem::remove_all(path);
        if (c.kind == File) {
            std::ofstream(path) << "x";
        } else {
            std::filesystem::create_directory(path);
            if (c.kind == FullDirectory) std::ofstream(path + "/inside") << "x";
        }
        // The entry is marked 1 for a file and -1 for either kind of directory.
        FileListEntry entry{"entry", "", c.kind == File ? 1 : -1};
        titles.clear();
        // Clearing the script means steps left unused by the previous case cannot answer this
        // case's boxes.
        script.clear();
        AnswerEveryBox(c.answer);
        EXPECT_EQ(DeleteEntryAsking(entry, path), c.outcome) << c.kind << c.answer;
        EXPECT_EQ(titles, c.titles) << c.kind << c.answer;
        // The path must remain unless the outcome is Deleted. For example, a full directory
        // answered "Yes" fails, shows an "Error" box and stays on disk.
        EXPECT_EQ(std::filesystem::exists(path), c.outcome != DeleteOutcome::Deleted) << c.kind << c.answer;
    }
}

}  // namespace
