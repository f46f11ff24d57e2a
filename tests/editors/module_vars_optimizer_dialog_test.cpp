// "Optimize..." opens the modal optimizer: "Cancel" changes nothing, "OK"
// runs the steps its tick boxes ask for.
#include <gtest/gtest.h>

#include "editors/module_vars.h"
#include "editors/optimizer.h"
#include "lists_window_fixture.h"

namespace {

class OptimizerDialog : public ListWindowTest {
protected:
    void SetUp() override {
        ListWindowTest::SetUp();
        LoadDemo();
        // An unplayed pattern with an event: "Clear unused" empties it.
        Pattern* patterns = new Pattern[currentSong->patternCount + 1];
        std::copy_n(currentSong->patterns, currentSong->patternCount, patterns);
        delete[] currentSong->patterns;
        currentSong->patterns = patterns;
        Pattern& extra = patterns[currentSong->patternCount++];
        extra.events = AllocatePatternEvents(currentSong->patternWidth, 64);
        extra.events[0] = Note(50, 1);
        window = new ModuleVars({202, 110, 566, 268});
        manager->Open(window);
        Refresh();
        optimizerOptions = OptimizerOptions{};
    }
    void TearDown() override {
        optimizerOptions = OptimizerOptions{};
        ListWindowTest::TearDown();
    }
    // Presses "Optimize...", then clicks a point of the dialog's client area.
    void Optimize(int x, int y) {
        const gui::Point client = window->ClientOrigin();
        Then([this, x, y] {
            const gui::Point dialog = manager->top->ClientOrigin();
            Click(dialog.x + x, dialog.y + y);
        });
        Idle(3);
        Click(client.x + 200, client.y + 100);
        Pump();
    }
    ModuleVars* window = nullptr;
};

TEST_F(OptimizerDialog, CancelChangesNothingAndOkRunsTheTickedSteps) {
    const int patterns = currentSong->patternCount;
    songModified = 0;
    Optimize(100, 134);  // "Cancel"
    EXPECT_EQ(currentSong->patternCount, patterns);
    EXPECT_EQ(songModified, 0);
    EXPECT_EQ(manager->top, window);

    // Untick patterns' "Rearrange list" first: the pattern is emptied, kept.
    optimizerOptions.rearrangePatterns = 0;
    Optimize(30, 134);  // "OK"
    EXPECT_EQ(currentSong->patternCount, patterns);
    EXPECT_EQ(currentSong->patterns[patterns - 1].events[0].note, EventNone);
    EXPECT_EQ(songModified, 1);

    optimizerOptions.rearrangePatterns = 1;
    Optimize(30, 134);
    EXPECT_EQ(currentSong->patternCount, patterns - 1);
}

}  // namespace
