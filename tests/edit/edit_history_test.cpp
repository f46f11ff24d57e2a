// The edit history on its own, with steps made by the test: its bounds
// hold whichever way the steps move, and an action's steps apply together.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "edit/edit_history.h"
#include "edit/song_door.h"
#include "song/song.h"

namespace {

// A step that holds `undone` bytes once taken back and `done` bytes while
// its edit stands (as a conversion to 16 bits keeps the 8-bit data, and
// the 16-bit data once undone).
class SizedStep : public EditStep {
public:
    SizedStep(size_t done, size_t undone) : done_(done), undone_(undone) {}
    bool Exchange() override {
        taken_ = !taken_;
        return true;
    }
    size_t Bytes() const override { return taken_ ? undone_ : done_; }

private:
    size_t done_, undone_;
    bool taken_ = false;
};

class EditHistoryAlone : public ::testing::Test {
protected:
    void SetUp() override {
        door::ReplaceSong(new Song);
        editHistory.Clear();
    }
    void TearDown() override { editHistory.Clear(); }
};

// Four conversions of 40 MB samples: undone, their steps hold 80 MB each,
// more than the bound; the oldest go.
TEST_F(EditHistoryAlone, TheMemoryBoundHoldsAfterUndoAndRedoToo) {
    constexpr size_t kMB = size_t{1} << 20;
    const UndoScope scope{14, SampleKey(1, 0)};
    for (int i = 0; i < 4; ++i) {
        EditAction action(scope, "quality");
        editHistory.Push(std::make_unique<SizedStep>(40 * kMB, 80 * kMB));
    }
    EXPECT_GE(editHistory.Bytes(), 160 * kMB);
    for (int i = 0; i < 4; ++i) {
        editHistory.Undo(scope);
        EXPECT_LE(editHistory.Bytes(), EditHistory::kMaxBytes) << "after undo " << i + 1;
    }
    while (editHistory.Redo(scope)) EXPECT_LE(editHistory.Bytes(), EditHistory::kMaxBytes);
}

// Steps that log their exchanges; one can be made to refuse.
class LoggedStep : public EditStep {
public:
    LoggedStep(std::vector<std::string>& log, std::string name, const bool& refuses)
        : log_(log), name_(std::move(name)), refuses_(refuses) {}
    bool Exchange() override {
        if (refuses_) return false;
        log_.push_back(name_);
        return true;
    }
    size_t Bytes() const override { return 16; }

private:
    std::vector<std::string>& log_;
    std::string name_;
    const bool& refuses_;
};

// The steps of one action come back all or none: undo takes them last
// first, redo first first, and when one cannot, those already exchanged
// are exchanged back and the entry is refused.
TEST_F(EditHistoryAlone, AnActionsStepsApplyAllOrNone) {
    std::vector<std::string> log;
    const bool never = false;
    bool middleRefuses = false;
    const UndoScope scope{9, OrderListKey()};
    {
        EditAction action(scope, "three steps");
        editHistory.Push(std::make_unique<LoggedStep>(log, "first", never));
        editHistory.Push(std::make_unique<LoggedStep>(log, "middle", middleRefuses));
        editHistory.Push(std::make_unique<LoggedStep>(log, "last", never));
    }
    EXPECT_TRUE(editHistory.Undo(scope));
    EXPECT_EQ(log, (std::vector<std::string>{"last", "middle", "first"}));
    log.clear();
    EXPECT_TRUE(editHistory.Redo(scope));
    EXPECT_EQ(log, (std::vector<std::string>{"first", "middle", "last"}));
    log.clear();
    middleRefuses = true;
    const HistoryResult result = editHistory.Undo(scope);
    EXPECT_EQ(result.outcome, HistoryResult::Refused);
    EXPECT_EQ(log, (std::vector<std::string>{"last", "last"})) << "the last one went back, then came again";
    EXPECT_FALSE(editHistory.CanUndo(scope));
    EXPECT_FALSE(editHistory.CanRedo(scope));
}

}  // namespace
