// The optimizer's pattern steps on the current song: emptying and
// rearranging are one undo step of the module variables window that gives
// back the order list and every pattern exactly (number, rows, name,
// events), and redo does the same again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../player/recording_device.h"
#include "edit/edit_history.h"
#include "editors/optimizer.h"
#include "editors/order_edits.h"

namespace {

class OptimizerUndo : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        editHistory.Clear();
        currentSong = song;
        // Five patterns of their own lengths and names, pattern p holding
        // note 10 + p; the order list names 3 and 1 only.
        for (int p = 0; p < 5; ++p) {
            AddPattern(8 + p, {{0, 0, Note(10 + p)}, {p, 1, Note(30 + p)}});
            song->patterns[p].name[0] = static_cast<char>('A' + p);
        }
        SetOrders({3, 1, 3});
    }
    void TearDown() override {
        editHistory.Clear();
        currentSong = nullptr;
        PlayerTest::TearDown();
    }
    struct State {
        std::vector<int> orders;
        std::vector<std::string> patterns;  // name, rows, then every note
        bool operator==(const State&) const = default;
    };
    State Now() const {
        State state;
        for (int i = 0; i < song->orderCount; ++i) state.orders.push_back(song->orders[i].pattern);
        for (int p = 0; p < song->patternCount; ++p) {
            const Pattern& pattern = song->patterns[p];
            std::string shown = std::string(pattern.name) + "/" + std::to_string(pattern.lastRow) + ":";
            for (int i = 0; pattern.events && i < (pattern.lastRow + 1) * song->patternWidth; ++i)
                shown += std::to_string(pattern.events[i].note) + ",";
            state.patterns.push_back(shown);
        }
        return state;
    }
};

TEST_F(OptimizerUndo, PatternStepsAreOneUndoStepThatComesBackExactly) {
    struct Case {
        const char* name;
        bool (*run)(const Song&);
        int patternsAfter;
        std::vector<int> ordersAfter;
    };
    const Case cases[] = {
        {"empty and rearrange",
         [](const Song& s) {
             OptimizerOptions options;
             options.clearUnusedInstruments = options.rearrangeInstruments = 0;
             return ApplyOptimizer(s, options);
         },
         2, {1, 0, 1}},
        {"rearrange alone", RearrangePatterns, 2, {1, 0, 1}},
        {"empty alone", ClearUnusedPatterns, 5, {3, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const State before = Now();
        songModified = 0;
        ASSERT_TRUE(c.run(*song));
        EXPECT_EQ(songModified, 1);
        const State after = Now();
        EXPECT_EQ(song->patternCount, c.patternsAfter);
        EXPECT_EQ(after.orders, c.ordersAfter);
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(editHistory.Undo({kModuleVarsScope, SongVariablesKey()}));
            EXPECT_EQ(Now(), before);
            EXPECT_FALSE(editHistory.CanUndo({kModuleVarsScope, SongVariablesKey()}));
            ASSERT_TRUE(editHistory.Redo({kModuleVarsScope, SongVariablesKey()}));
            EXPECT_EQ(Now(), after);
        }
    }
}

// Undo cannot put the patterns back once an entry names a number they
// would take: the step goes and the song stays as it is.
TEST_F(OptimizerUndo, UndoAfterThePatternCountChangedLeavesTheSong) {
    ASSERT_TRUE(RearrangePatterns(*song));
    ASSERT_TRUE(SetOrderPattern(*song, 0, 4));  // creates patterns 2..4
    const State now = Now();
    EXPECT_FALSE(editHistory.Undo({kModuleVarsScope, SongVariablesKey()}));
    EXPECT_EQ(Now(), now);
    EXPECT_FALSE(editHistory.CanUndo({kModuleVarsScope, SongVariablesKey()}));
}

}  // namespace

// Emptying and rearranging are one step: when the patterns cannot go back
// to their numbers, none of its parts writes into the song (an emptied
// pattern's old events would land in whichever pattern has its number).
TEST_F(OptimizerUndo, AStepThatCannotComeBackWholeLeavesEveryPattern) {
    const struct {
        const char* name;
        bool (*change)(const Song&);
    } changes[] = {
        {"pattern counter names a new pattern", [](const Song& s) { return SetOrderPattern(s, 0, 4); }},
        {"copy appends a pattern", [](const Song& s) { return CopyOrder(s, 0); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        OptimizerOptions options;
        options.clearUnusedInstruments = options.rearrangeInstruments = 0;
        ASSERT_TRUE(ApplyOptimizer(*song, options));
        ASSERT_TRUE(c.change(*song));
        const State now = Now();
        EXPECT_FALSE(editHistory.Undo({kModuleVarsScope, SongVariablesKey()}));
        EXPECT_EQ(Now(), now);
        EXPECT_FALSE(editHistory.CanUndo({kModuleVarsScope, SongVariablesKey()}));
    }
}
