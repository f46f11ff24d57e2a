// The order list's operations on small songs: entry lists before and after,
// patterns created and trimmed, and the limits.
#include <gtest/gtest.h>

#include <vector>

#include "../player/recording_device.h"
#include "edit/edit_history.h"
#include "editors/list_settings.h"
#include "editors/order_edits.h"
#include "player/sequencer.h"

namespace {

class OrderEdits : public PlayerTest {
protected:
    // Reads only the first orderCount entries, so a test compares the live list and never the
    // spare capacity of the orders array.
    std::vector<int> Orders() const {
        std::vector<int> list;
        for (int i = 0; i < song->orderCount; ++i) list.push_back(song->orders[i].pattern);
        return list;
    }
    // Four patterns 0..3, each with its number as the note of row 0 track 0.
    void FourPatterns() {
        // The lengths 16 to 19 differ, so a copy's lastRow can be matched to its source, and note
        // p in the first cell tells which pattern a copy came from.
        for (int p = 0; p < 4; ++p) AddPattern(16 + p, {{0, 0, Note(p)}});
        SetOrders({0, 1, 2, 3});
    }
};

// Ins repeats the current entry's pattern number after it; Copy appends a new pattern numbered
// patternCount (4 here) and puts it after the entry, so Copy at 1 gives {0, 1, 4, 2, 3}.
TEST_F(OrderEdits, InsertAndCopyDuplicateTheCurrentEntry) {
    struct Case {
        const char* name;
        bool copy;
        int position;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"Ins on the last", false, 3, {0, 1, 2, 3, 3}},
        {"Ins on the first", false, 0, {0, 0, 1, 2, 3}},
        {"Copy on the last", true, 3, {0, 1, 2, 3, 4}},
        {"Copy in the middle", true, 1, {0, 1, 4, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the song, since a copy leaves a fifth pattern behind.
        TearDown();
        SetUp();
        FourPatterns();
        songModified = 0;
        ASSERT_TRUE(c.copy ? CopyOrder(*song, c.position) : InsertOrder(*song, c.position));
        EXPECT_EQ(Orders(), c.expected);
        EXPECT_EQ(songModified, 1);
        if (!c.copy) {
            EXPECT_EQ(song->patternCount, 4);
            continue;
        }
        ASSERT_EQ(song->patternCount, 5);
        // With FourPatterns entry i names pattern i, so the entry's source pattern is
        // patterns[c.position].
        const Pattern& source = song->patterns[c.position];
        const Pattern& copy = song->patterns[4];
        EXPECT_EQ(copy.lastRow, source.lastRow);
        ASSERT_NE(copy.events, nullptr);
        // The copy needs a grid of its own: a shared pointer would let an edit of one pattern show
        // in the other.
        EXPECT_NE(copy.events, source.events);
        EXPECT_EQ(copy.events[0].note, c.position);
    }
}

// With 1000 patterns a copy would need number 1000, so it fails and leaves the list, the count and
// songModified untouched.
TEST_F(OrderEdits, CopyStopsAtPatternNumber999) {
    for (int p = 0; p < 1000; ++p) AddPattern(1);
    SetOrders({999});
    songModified = 0;
    EXPECT_FALSE(CopyOrder(*song, 0));
    EXPECT_EQ(Orders(), std::vector<int>{999});
    EXPECT_EQ(song->patternCount, 1000);
    EXPECT_EQ(songModified, 0);
    // One pattern fewer: the copy becomes pattern 999.
    TearDown();
    SetUp();
    // With patterns 0 to 998 the free number is 999, the highest allowed.
    for (int p = 0; p < 999; ++p) AddPattern(1);
    SetOrders({0});
    EXPECT_TRUE(CopyOrder(*song, 0));
    EXPECT_EQ(Orders(), (std::vector<int>{0, 999}));
}

// The orders array is replaced by one of kMaxOrderEntries default entries, all counted as used, so
// neither Ins nor Copy has room for another entry.
TEST_F(OrderEdits, InsertStopsAtTheOrderLimit) {
    AddPattern(1);
    delete[] song->orders;
    song->orders = new OrderEntry[kMaxOrderEntries];
    song->orderCount = kMaxOrderEntries;
    EXPECT_FALSE(InsertOrder(*song, 0));
    EXPECT_FALSE(CopyOrder(*song, 0));
    EXPECT_EQ(song->orderCount, kMaxOrderEntries);
}

// Deleting keeps the position index, which then holds the following entry, except when the last
// entry goes and the position moves back onto the new last.
TEST_F(OrderEdits, DeleteKeepsOneEntryAndMovesPastTheEnd) {
    FourPatterns();
    struct Case {
        int position;
        std::vector<int> expected;
        int newPosition;
    };
    // Each case works on the list the previous one left.
    const Case cases[] = {
        {3, {0, 1, 2}, 2},  // the last: the current position becomes the new last
        {0, {1, 2}, 0},
        {1, {1}, 0},
    };
    for (const Case& c : cases) {
        int position = c.position;
        ASSERT_TRUE(DeleteOrder(*song, position));
        EXPECT_EQ(Orders(), c.expected);
        EXPECT_EQ(position, c.newPosition);
    }
    // With one entry left, delete is refused, so the list never becomes empty.
    int position = 0;
    EXPECT_FALSE(DeleteOrder(*song, position));
    EXPECT_EQ(Orders(), std::vector<int>{1});
}

TEST_F(OrderEdits, DeleteTrimsOnlyEmptyTrailingPatterns) {
    AddPattern(4);
    AddPattern(4, {{1, 1, Note(50)}});  // holds something
    AddPattern(4);
    AddPattern(4);
    SetOrders({0, 3});
    // Entry 1 names pattern 3, the highest, so removing it leaves the top patterns named by no
    // entry.
    int position = 1;
    ASSERT_TRUE(DeleteOrder(*song, position));
    // 3 and 2 are empty and above 0; 1 holds an event and stops the walk.
    EXPECT_EQ(song->patternCount, 2);
}

// Entry 3 set to 10 creates patterns 4 to 10 so every number up to 10 exists: 4 patterns become
// 11.
TEST_F(OrderEdits, PatternCounterCreatesAndTrims) {
    FourPatterns();
    songModified = 0;
    ASSERT_TRUE(SetOrderPattern(*song, 3, 10));
    EXPECT_EQ(Orders(), (std::vector<int>{0, 1, 2, 10}));
    ASSERT_EQ(song->patternCount, 11);
    EXPECT_EQ(songModified, 1);
    for (int p = 4; p <= 10; ++p) {
        SCOPED_TRACE(p);
        // Each created pattern gets NewPatternRows() rows, an allocated empty grid and an empty
        // name.
        EXPECT_EQ(song->patterns[p].lastRow, NewPatternRows() - 1);
        EXPECT_TRUE(IsPatternEmpty(*song, p));
        EXPECT_NE(song->patterns[p].events, nullptr);
        EXPECT_EQ(song->patterns[p].name[0], 0);
    }
    // Pattern 7 gets an event: going back to 2 trims 10..8 and stops at 7.
    song->patterns[7].events[5] = Note(30);
    ASSERT_TRUE(SetOrderPattern(*song, 3, 2));
    EXPECT_EQ(song->patternCount, 8);
    // Without it everything down to 3 goes (3 holds its note: it stays).
    song->patterns[7].events[5] = PatternEvent{};
    // Patterns 0 to 7 exist after the trim, so going up to 7 creates nothing; going down to 2 then
    // removes the empty 7, 6, 5 and 4.
    SetOrderPattern(*song, 3, 7);
    SetOrderPattern(*song, 3, 2);
    EXPECT_EQ(song->patternCount, 4);
}

// -1 is below 0 and 1000 is past 999; each value is refused with no change, and songModified stays
// 0.
TEST_F(OrderEdits, PatternCounterIgnoresValuesOutsideTheRange) {
    FourPatterns();
    songModified = 0;
    for (int value : {-1, 1000, 65535}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(SetOrderPattern(*song, 0, value));
        EXPECT_EQ(Orders(), (std::vector<int>{0, 1, 2, 3}));
    }
    EXPECT_EQ(songModified, 0);
}

// Settings 1 to 999 are used as given; 0, 1000 and -5 fall back to 64.
TEST_F(OrderEdits, NewPatternRowsOutsideTheRangeIs64) {
    struct Case {
        int setting;
        int rows;
    };
    for (Case c : {Case{1, 1}, Case{999, 999}, Case{0, 64}, Case{1000, 64}, Case{-5, 64}, Case{128, 128}}) {
        SCOPED_TRACE(c.setting);
        SetNewPatternRowsSetting(c.setting);
        EXPECT_EQ(NewPatternRows(), c.rows);
    }
    // Puts the setting back to 64 so later tests see the default.
    SetNewPatternRowsSetting(64);
}

// Copy, counter and delete run between playback ticks, and after each round the player's position
// must still lie inside the list.
TEST_F(OrderEdits, EditsWhilePlayingKeepThePlayerInBounds) {
    FourPatterns();
    PrepareSong(song);
    Play();
    Tick(20);
    int position = GetPosition();
    for (int round = 0; round < 6; ++round) {
        CopyOrder(*song, position);
        Tick(7);
        SetOrderPattern(*song, position, 20 + round);
        Tick(7);
        position = GetPosition();
        DeleteOrder(*song, position);
        // DeleteOrder may move the position (as when the last entry goes), so the player is set to
        // it before the next ticks.
        SetPosition(static_cast<uint16_t>(position));
        Tick(7);
        position = GetPosition();
        ASSERT_LT(position, song->orderCount);
    }
}

// Undo and redo in the order list window, on the current song: the order
// list and the patterns exactly as before and after.
class OrderUndo : public OrderEdits {
protected:
    // The history is cleared and currentSong set before FourPatterns, so every case starts with no
    // steps of an earlier case.
    void SetUp() override {
        OrderEdits::SetUp();
        editHistory.Clear();
        currentSong = song;
        FourPatterns();
    }
    // Clearing again on teardown keeps no step naming this song for the next case.
    void TearDown() override {
        editHistory.Clear();
        currentSong = nullptr;
        OrderEdits::TearDown();
    }
    struct State {
        std::vector<int> orders;
        std::vector<std::vector<int>> patterns;  // rows, then every note
        bool operator==(const State&) const = default;
    };
    State Now() const {
        State state{Orders(), {}};
        for (int p = 0; p < song->patternCount; ++p) {
            const Pattern& pattern = song->patterns[p];
            // The row count leads each entry, so a length change shows even where the notes match;
            // a pattern with no grid shows its rows only.
            std::vector<int> shown{pattern.lastRow};
            for (int i = 0; pattern.events && i <= pattern.lastRow * song->patternWidth; ++i)
                shown.push_back(pattern.events[i].note);
            state.patterns.push_back(shown);
        }
        return state;
    }
};

// After each edit exactly one undo must give back the list and patterns, leave nothing more to
// undo, and redo must reach the after state.
TEST_F(OrderUndo, EveryEditIsOneStepThatComesBackExactly) {
    struct Case {
        const char* name;
        void (*edit)(Song&);
    };
    const Case cases[] = {
        {"Ins", [](Song& s) { InsertOrder(s, 1); }},
        {"Copy", [](Song& s) { CopyOrder(s, 2); }},
        {"Del", [](Song& s) {
             int position = 1;
             DeleteOrder(s, position);
         }},
        {"Counter up creates", [](Song& s) { SetOrderPattern(s, 1, 6); }},
        {"Counter clicks are one step", [](Song& s) {
             // Four counter clicks on entry 0 (5, 6, 7, 8) create patterns 4 to 8, and all of it
             // must come back in one undo.
             for (int pattern = 5; pattern <= 8; ++pattern) SetOrderPattern(s, 0, pattern);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const State before = Now();
        c.edit(*song);
        const State after = Now();
        ASSERT_NE(after, before);
        ASSERT_TRUE(editHistory.Undo({kOrderListScope, OrderListKey()}));
        EXPECT_EQ(Now(), before);
        EXPECT_FALSE(editHistory.CanUndo({kOrderListScope, OrderListKey()}));
        ASSERT_TRUE(editHistory.Redo({kOrderListScope, OrderListKey()}));
        EXPECT_EQ(Now(), after);
    }
}

// Edits that trim empty patterns keep them in their step: undo gives them
// back with their own rows, name and grid, not as new patterns of the
// default length; redo takes them out again.
TEST_F(OrderUndo, TrimmedPatternsComeBackAsTheyWere) {
    struct Case {
        const char* name;
        void (*edit)(Song&);
    };
    const Case cases[] = {
        {"Del of the entry naming them", [](Song& s) {
             int position = 4;
             DeleteOrder(s, position);
         }},
        {"Counter down", [](Song& s) { SetOrderPattern(s, 4, 1); }},
        {"Counter down in a run", [](Song& s) {
             SetOrderPattern(s, 4, 4);
             SetOrderPattern(s, 4, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Two empty patterns of lengths no new pattern gets, one without a
        // grid; the order list names the last.
        AddPattern(17);
        // copy_n takes the terminating zero too (five chars), so the name compares as a C string.
        std::copy_n("kept", 5, song->patterns[4].name);
        AddPattern(33);
        // Pattern 5 keeps its 33 rows but no grid, so Now records only its row count.
        delete[] song->patterns[5].events;
        song->patterns[5].events = nullptr;
        // Only entry 4 names pattern 5; patterns 4 and 5 are empty, so taking entry 4's reference
        // away trims both.
        SetOrders({0, 1, 2, 3, 5});
        const State before = Now();
        c.edit(*song);
        const State after = Now();
        // Each case ends with patterns 4 and 5 gone, so four remain.
        ASSERT_EQ(song->patternCount, 4);
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(editHistory.Undo({kOrderListScope, OrderListKey()}));
            EXPECT_EQ(Now(), before);
            ASSERT_EQ(song->patternCount, 6);
            EXPECT_STREQ(song->patterns[4].name, "kept");
            EXPECT_NE(song->patterns[4].events, nullptr);
            EXPECT_EQ(song->patterns[5].events, nullptr);
            ASSERT_TRUE(editHistory.Redo({kOrderListScope, OrderListKey()}));
            EXPECT_EQ(Now(), after);
        }
    }
}

// A pattern the counter created and the user then wrote into stays when
// the counter's change is undone.
TEST_F(OrderUndo, UndoKeepsACreatedPatternWrittenInto) {
    // Entry 3 set to 5 creates patterns 4 and 5; the note written into 5 makes it non-empty, so
    // undo restores the list but keeps pattern 5 and the count of 6.
    ASSERT_TRUE(SetOrderPattern(*song, 3, 5));
    ASSERT_EQ(song->patternCount, 6);
    song->patterns[5].events[0] = Note(40);
    ASSERT_TRUE(editHistory.Undo({kOrderListScope, OrderListKey()}));
    EXPECT_EQ(Orders(), (std::vector<int>{0, 1, 2, 3}));
    // Undo takes back the entry only; the written note stays for redo too.
    ASSERT_EQ(song->patternCount, 6);
    EXPECT_EQ(song->patterns[5].events[0].note, 40);
    ASSERT_TRUE(editHistory.Redo({kOrderListScope, OrderListKey()}));
    EXPECT_EQ(Orders(), (std::vector<int>{0, 1, 2, 5}));
    EXPECT_EQ(song->patterns[5].events[0].note, 40);
}

}  // namespace
