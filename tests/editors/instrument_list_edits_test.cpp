// "Add", "Sub", "Clear" and the optimizer on small songs: what is kept,
// removed and renumbered, the current instrument, the voices ended, and
// that the song is marked modified.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../player/recording_device.h"
#include "edit/edit_history.h"
#include "edit/instrument_list_edits.h"
#include "editors/list_settings.h"
#include "editors/optimizer.h"
#include "player/play_state.h"
#include "player/sequencer.h"

namespace {

// Fixture over PlayerTest whose helpers build named instruments and read the song back as plain
// vectors (names, the instrument of one event, the pattern of each order entry), so each test
// compares whole lists at once.
class InstrumentListEdits : public PlayerTest {
protected:
    // Each test starts with no current instrument and an unmarked song, because the edits under
    // test change both globals and the tests read them afterwards.
    void SetUp() override {
        PlayerTest::SetUp();
        currentInstrument = 0;
        songModified = 0;
    }
    // An instrument without samples, named.
    int AddEmptyInstrument(const char* name) {
        int number = AddInstrument();
        // The fixture's AddInstrument gives the instrument a sample (the undo test reads
        // samples[0] of one), so releasing it is what leaves an instrument without samples, the
        // kind the optimizer's rearranging drops unless an event names it.
        ReleaseInstrument(InstrumentAt(number));
        // snprintf cuts the name to kNameSize bytes, terminator included.
        std::snprintf(InstrumentAt(number).name, kNameSize, "%s", name);
        return number;
    }
    int AddNamedInstrument(const char* name) {
        int number = AddInstrument();
        std::snprintf(InstrumentAt(number).name, kNameSize, "%s", name);
        return number;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // Index i holds instrument number i + 1: InstrumentAt and the instrument of events count
        // from 1, with 0 meaning none.
        for (int i = 0; i < song->instrumentCount; ++i) names.emplace_back(song->instruments[i].name);
        return names;
    }
    int InstrumentOfEvent(int pattern, int row, int track) const {
        // Events are stored row by row, patternWidth to a row; in a four-track pattern, row 2,
        // track 2 is events[10].
        return song->patterns[pattern].events[row * song->patternWidth + track].instrument;
    }
    std::vector<int> Orders() const {
        std::vector<int> list;
        for (int i = 0; i < song->orderCount; ++i) list.push_back(song->orders[i].pattern);
        return list;
    }
};

// The steps run in order on one song, each starting from what the one before left: Clear keeps its
// slot and empties the name, so "Clear 2" finds only one instrument and reports no change, and the
// last "Sub" finds an empty list.
TEST_F(InstrumentListEdits, AddSubClearChangeTheListAndMarkTheSong) {
    AddNamedInstrument("a");
    AddNamedInstrument("b");
    struct Step {
        const char* name;
        // A plain function pointer: the lambdas in the table capture nothing, so they convert to
        // it.
        bool (*operation)(const Song&);
        std::vector<std::string> names;
        bool changed;
    };
    const Step steps[] = {
        {"Add", ::AddInstrument, {"a", "b", ""}, true},
        {"Sub", SubInstrument, {"a", "b"}, true},
        {"Sub", SubInstrument, {"a"}, true},
        {"Clear 1", [](const Song& s) { return ClearInstrument(s, 1); }, {""}, true},
        {"Clear 2 (none)", [](const Song& s) { return ClearInstrument(s, 2); }, {""}, false},
        {"Sub", SubInstrument, {}, true},
        {"Sub without instruments", SubInstrument, {}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        songModified = 0;
        // instrumentListShown must change exactly when the list changes, and songModified becomes
        // 1 only then.
        const uint32_t shown = instrumentListShown;
        EXPECT_EQ(step.operation(*song), step.changed);
        EXPECT_EQ(Names(), step.names);
        EXPECT_EQ(songModified, step.changed ? 1 : 0);
        EXPECT_EQ(instrumentListShown != shown, step.changed);
    }
}

TEST_F(InstrumentListEdits, AddStopsAt255) {
    for (int i = 0; i < 255; ++i) AddEmptyInstrument("");
    // The "::" picks the global edit rather than the fixture's helper of the same name; at 255
    // instruments it refuses and the count stays put.
    EXPECT_FALSE(::AddInstrument(*song));
    EXPECT_EQ(song->instrumentCount, 255);
}

// Voices hold pointers into the instrument list, which edits can move, so any voice playing an
// instrument must be ended, including previews on tracks past the pattern width.
TEST_F(InstrumentListEdits, SubAndClearEndEveryVoiceThatMayReadAMovedInstrument) {
    int first = AddInstrument();
    int second = AddInstrument();
    PrepareSong(song);
    // Previews on tracks beyond the pattern width (4) too.
    PlayNote(2, &InstrumentAt(first), 48);
    PlayNote(20, &InstrumentAt(second), 48);
    PlayNote(31, &InstrumentAt(first), 50);
    // Without this check, a preview that never started would pass the null checks below.
    ASSERT_NE(voices[20].instrument, nullptr);
    ASSERT_TRUE(::AddInstrument(*song));
    for (int voice : {2, 20, 31}) {
        SCOPED_TRACE(voice);
        EXPECT_EQ(voices[voice].instrument, nullptr);
        EXPECT_EQ(voices[voice].deviceSample, nullptr);
        EXPECT_EQ(voices[voice].fadingSample, nullptr);
    }
    PlayNote(5, &InstrumentAt(second), 48);
    // Instruments 1 and 2 come from the fixture and Add made 3, so 3 is the last, the one Sub
    // removes.
    currentInstrument = 3;
    ASSERT_TRUE(SubInstrument(*song));
    EXPECT_EQ(voices[5].instrument, nullptr);
    EXPECT_EQ(currentInstrument, 0);  // it pointed at the removed one
    // Clear keeps the slot, so the current instrument stays 2 even though the voice playing it is
    // ended.
    currentInstrument = 2;
    PlayNote(7, &InstrumentAt(second), 48);
    ASSERT_TRUE(ClearInstrument(*song, 2));
    EXPECT_EQ(voices[7].instrument, nullptr);
    EXPECT_EQ(currentInstrument, 2);
}

// The first two option fields drive the pattern steps: with both on, the unplayed pattern 1 goes
// and order 2 becomes 1; with only the first it is emptied and kept; the second alone, with
// pattern 1 not empty, changes nothing and leaves the song unmarked.
TEST_F(InstrumentListEdits, OptimizerPatternSteps) {
    struct Case {
        const char* name;
        OptimizerOptions options;
        std::vector<int> orders;
        int patternCount;
        bool unusedPatternEmptied;
    };
    const Case cases[] = {
        {"both", {1, 1, 0, 0}, {0, 1, 0}, 2, true},
        {"clear only", {1, 0, 0, 0}, {0, 2, 0}, 3, true},
        {"rearrange only changes nothing", {0, 1, 0, 0}, {0, 2, 0}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The optimizer changed the song of the previous case, so each case rebuilds the fixture
        // and its three patterns.
        TearDown();
        SetUp();
        AddPattern(4, {{0, 0, Note(10)}});
        AddPattern(4, {{1, 1, Note(11)}});  // never played
        AddPattern(4, {{2, 2, Note(12)}});
        SetOrders({0, 2, 0});
        ApplyOptimizer(*song, c.options);
        EXPECT_EQ(Orders(), c.orders);
        EXPECT_EQ(song->patternCount, c.patternCount);
        EXPECT_EQ(songModified, c.unusedPatternEmptied ? 1 : 0);
        // Where pattern 2 ended up: order entry 1 reads 1 after packing, 2 otherwise; its note
        // must survive either way.
        const int played = c.orders[1];
        EXPECT_EQ(song->patterns[played].events[2 * 4 + 2].note, 12);
        // Only with three patterns left does index 1 still hold the unplayed pattern.
        if (c.patternCount == 3) {
            EXPECT_EQ(song->patterns[1].events[1 * 4 + 1].note, c.unusedPatternEmptied ? EventNone : 11);
        }
    }
}

// Clearing unused instruments (third field) counts events in every pattern, played or not; the
// unused one is emptied of name and samples but keeps its slot, so three names remain.
TEST_F(InstrumentListEdits, OptimizerKeepsInstrumentsUsedOutsideTheOrderList) {
    AddNamedInstrument("played");
    AddNamedInstrument("only in an unplayed pattern");
    AddNamedInstrument("unused");
    AddPattern(4, {{0, 0, Note(48, 1)}});
    AddPattern(4, {{0, 0, Note(48, 2)}});
    SetOrders({0});
    ApplyOptimizer(*song, {0, 0, 1, 0});
    EXPECT_EQ(Names(), (std::vector<std::string>{"played", "only in an unplayed pattern", ""}));
    EXPECT_NE(InstrumentAt(2).sampleCount, 0);
    EXPECT_EQ(InstrumentAt(3).sampleCount, 0);
    EXPECT_EQ(songModified, 1);
}

// Rearranging (fourth field) drops instruments without samples that no event names, puts sampled
// ones first in their old order and named empty ones after, and renumbers events: 2 to 1, 4 to 2,
// 3 stays 3, while 9, naming no instrument, is left as it is.
TEST_F(InstrumentListEdits, RearrangeKeepsEmptyInstrumentsThatEventsName) {
    AddEmptyInstrument("empty, unnamed by events");   // 1: goes
    AddNamedInstrument("A");                          // 2 -> 1
    AddEmptyInstrument("empty, named by an event");   // 3 -> 3 (after the others)
    AddNamedInstrument("B");                          // 4 -> 2
    AddPattern(4, {{0, 0, Note(48, 2)}, {1, 1, Note(48, 3)}, {2, 2, Note(48, 4)}, {3, 3, Note(48, 9)}});
    SetOrders({0});
    currentInstrument = 4;
    channels[1].instrument = 3;
    ApplyOptimizer(*song, {0, 0, 0, 1});
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "empty, named by an event"}));
    EXPECT_EQ(InstrumentOfEvent(0, 0, 0), 1);
    EXPECT_EQ(InstrumentOfEvent(0, 1, 1), 3);
    EXPECT_EQ(InstrumentOfEvent(0, 2, 2), 2);
    EXPECT_EQ(InstrumentOfEvent(0, 3, 3), 9);  // named no instrument before, none after
    // The current instrument follows its instrument through the renumbering, 4 to 2.
    EXPECT_EQ(currentInstrument, 2);           // still "B"
    EXPECT_EQ(channels[1].instrument, 3);
    EXPECT_EQ(songModified, 1);

    // The current instrument removed: none.
    songModified = 0;
    // "spare" becomes instrument 4, empty and named by no event, so rearranging drops it, and the
    // current instrument pointing at it becomes 0.
    AddEmptyInstrument("spare");
    currentInstrument = 4;
    ApplyOptimizer(*song, {0, 0, 0, 1});
    EXPECT_EQ(song->instrumentCount, 3);
    EXPECT_EQ(currentInstrument, 0);
}

TEST_F(InstrumentListEdits, OptimizerOnATidySongChangesNothing) {
    AddNamedInstrument("A");
    AddPattern(4, {{0, 0, Note(48, 1)}});
    SetOrders({0});
    // The braces give OptimizerOptions' defaults; with one instrument, used by the one played
    // pattern, no step finds work, so it returns false and leaves the song unmarked.
    EXPECT_FALSE(ApplyOptimizer(*song, {}));
    EXPECT_EQ(songModified, 0);
}

// "Sub" and "Clear" on instruments the song uses, and "Add", are undone
// and redone in the instrument list: the instrument comes back whole, its
// sample data included.
TEST_F(InstrumentListEdits, AddSubAndClearAreUndoneWithTheirSamples) {
    // The edit history works on currentSong, so the fixture's song is made current; the end of the
    // test clears the history and currentSong so no step refers to the song after TearDown.
    currentSong = song;
    editHistory.Clear();
    struct Step {
        const char* name;
        bool (*operation)(const Song&);
    };
    const Step steps[] = {
        {"Add", ::AddInstrument},
        {"Sub", SubInstrument},
        {"Clear 1", [](const Song& s) { return ClearInstrument(s, 1); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        while (song->instrumentCount > 0) SubInstrument(*song);
        editHistory.Clear();
        AddNamedInstrument("a");
        AddNamedInstrument("b");
        // The sample buffers themselves are kept: after Undo the same data pointers must be back,
        // not copies.
        const int8_t* dataOfA = InstrumentAt(1).samples[0].data;
        const int8_t* dataOfB = InstrumentAt(2).samples[0].data;
        const std::vector<std::string> before = Names();
        ASSERT_TRUE(step.operation(*song));
        const std::vector<std::string> after = Names();
        songModified = 0;
        ASSERT_TRUE(editHistory.Undo({kInstrumentListScope, InstrumentListKey()}));
        EXPECT_EQ(Names(), before);
        EXPECT_EQ(songModified, 1);
        ASSERT_EQ(InstrumentAt(1).sampleCount, 1);
        ASSERT_EQ(InstrumentAt(2).sampleCount, 1);
        EXPECT_EQ(InstrumentAt(1).samples[0].data, dataOfA);
        EXPECT_EQ(InstrumentAt(2).samples[0].data, dataOfB);
        ASSERT_TRUE(editHistory.Redo({kInstrumentListScope, InstrumentListKey()}));
        EXPECT_EQ(Names(), after);
    }
    editHistory.Clear();
    currentSong = nullptr;
}

// The optimizer's cleared instruments come back with the module variables'
// undo key; packing the list renumbers instruments, and every step naming
// the old numbers goes with them.
TEST_F(InstrumentListEdits, OptimizerClearsAreUndoneAndRenumberingDropsStepsNamingNumbers) {
    currentSong = song;
    editHistory.Clear();
    AddNamedInstrument("played");
    AddNamedInstrument("unused");
    AddPattern(4, {{0, 0, Note(48, 1)}});
    SetOrders({0});
    // Clearing unused instruments records its step under the module variables key, not the
    // instrument list key, as the Undo below shows.
    ASSERT_TRUE(ClearUnusedInstruments(*song));
    EXPECT_EQ(Names(), (std::vector<std::string>{"played", ""}));
    ASSERT_TRUE(editHistory.Undo({kModuleVarsScope, SongVariablesKey()}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"played", "unused"}));
    EXPECT_EQ(InstrumentAt(2).sampleCount, 1);

    // This gives the instrument list an undo step naming instrument 2, and the Undo above left a
    // redo step in the module variables history.
    ASSERT_TRUE(ClearInstrument(*song, 2));
    ASSERT_TRUE(editHistory.CanUndo({kInstrumentListScope, InstrumentListKey()}));
    // Packing drops the now empty instrument 2, so steps naming the old numbers are discarded in
    // both histories.
    ASSERT_TRUE(RearrangeInstruments(*song));  // the cleared one goes
    EXPECT_EQ(song->instrumentCount, 1);
    EXPECT_FALSE(editHistory.CanUndo({kInstrumentListScope, InstrumentListKey()}));
    EXPECT_FALSE(editHistory.CanRedo({kModuleVarsScope, SongVariablesKey()}));
    editHistory.Clear();
    currentSong = nullptr;
}

}  // namespace
