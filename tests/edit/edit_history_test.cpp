// The edit history on its own, with steps made by the test: its bounds
// hold whichever way the steps move.
#include <gtest/gtest.h>

#include <memory>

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

class EditHistoryBounds : public ::testing::Test {
protected:
    void SetUp() override {
        door::ReplaceSong(new Song);
        editHistory.Clear();
    }
    void TearDown() override { editHistory.Clear(); }
};

// Four conversions of 40 MB samples: undone, their steps hold 80 MB each,
// more than the bound; the oldest go.
TEST_F(EditHistoryBounds, TheMemoryBoundHoldsAfterUndoAndRedoToo) {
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

}  // namespace
