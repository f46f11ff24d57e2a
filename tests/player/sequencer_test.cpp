#include <gtest/gtest.h>

#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/effect_command.h"
#include "recording_device.h"

TEST_F(PlayerTest, FreshSongGetsAnOrderAndAnEmptyPatternAndLoops) {
    Play();
    ASSERT_EQ(song->orderCount, 1);
    ASSERT_EQ(song->patternCount, 1);
    EXPECT_EQ(song->patterns[0].lastRow, 63);
    ASSERT_NE(song->patterns[0].events, nullptr);
    EXPECT_EQ(song->patterns[0].events[63 * 4 + 3].note, EventNone);
    Tick(64 * 6);
    EXPECT_EQ(GetRow(), 63);
    Tick(1);
    EXPECT_EQ(GetRow(), 0);
    EXPECT_EQ(GetPosition(), 0);
}

TEST_F(PlayerTest, RowLastsSpeedTicks) {
    // A speed of 0 from a file keeps the previous speed instead of freezing
    // play on one row.
    struct Case {
        int32_t songSpeed;
        int expectedTicks;
    } cases[] = {{1, 1}, {3, 3}, {6, 6}, {31, 31}, {0, 6}, {-5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.songSpeed);
        ResetPlayerTables();
        song->initialSpeed = c.songSpeed;
        PrepareSong(song);
        Play();
        Tick(1);  // loads row 0
        ASSERT_EQ(GetRow(), 0);
        EXPECT_EQ(TicksUntilRowChanges(), c.expectedTicks);
        EXPECT_EQ(TicksUntilRowChanges(), c.expectedTicks);
        song->Stop();
    }
}

TEST_F(PlayerTest, TempoSetsDeviceRateAndClocksPerTick) {
    // Ticks per second = tempo x 2 / 5, counted in 1,193,181 Hz timer clocks.
    for (int bpm : {32, 125, 150, 255}) {
        SCOPED_TRACE(bpm);
        SetPlayTempo(static_cast<uint8_t>(bpm));
        EXPECT_EQ(device.tempo, bpm);
        EXPECT_EQ(GetPlayTempo(), bpm);
        int64_t oneSecond = static_cast<int64_t>(playState.clocksPerTick) * bpm * 2 / 5;
        EXPECT_NEAR(oneSecond, 1193181, bpm);
    }
    int32_t clocks = playState.clocksPerTick;
    device.Clear();
    SetPlayTempo(0);
    EXPECT_EQ(GetPlayTempo(), 0);
    EXPECT_EQ(device.CountOf(SlotSetTempo), 0);
    EXPECT_EQ(playState.clocksPerTick, clocks);
}

TEST_F(PlayerTest, ElapsedTimeCountsClocksPerTickWhilePlaying) {
    AddPattern(64);
    SetOrders({0});
    Play();
    Tick(1);  // loading position 0 starts the clock at 0
    EXPECT_EQ(GetElapsedTime(), 0u);
    Tick(50);
    EXPECT_EQ(GetElapsedTime(), 50u * (2982952 / 125));
    song->Stop();
    Tick(10);
    EXPECT_EQ(GetElapsedTime(), 50u * (2982952 / 125));
}

TEST_F(PlayerTest, ElapsedTimeAndEntryTimesSurviveAnHour) {
    // 61 minutes at tempo 125 (50 ticks a second) repeating position 1, which
    // is entered again every 999 x 31 ticks.
    AddPattern(1);
    AddPattern(999);
    SetOrders({0, 1});
    song->initialSpeed = 31;
    Play();
    Tick(31 + 1);  // position 0's only row, then position 1
    ASSERT_EQ(GetPosition(), 1);
    SetRepeatPattern(1);
    const uint64_t clocks = 2982952 / 125;
    const int ticks = 61 * 60 * 50;
    Tick(ticks - 31);
    uint64_t expected = ticks * clocks;
    EXPECT_EQ(GetElapsedTime64(), expected);
    EXPECT_EQ(GetElapsedTime64() / 1193181, 3659u);
    EXPECT_EQ(GetElapsedTime(), static_cast<uint32_t>(expected));
    // The last entry of position 1, five patterns in, is past 2^31 clocks.
    const int64_t patternTicks = 999 * 31;
    EXPECT_EQ(song->orders[1].timeStamp, static_cast<int64_t>((31 + 5 * patternTicks) * clocks));
    EXPECT_GT(song->orders[1].timeStamp, INT32_MAX);
}

TEST_F(PlayerTest, PatternBreakStartsNextPositionAtRowClampedToItsLength) {
    struct Case {
        int parameter;
        int nextRows;
        int expectedRow;
    } cases[] = {
        {0x32, 64, 32},  // decimal reading
        {0x70, 64, 63},  // row 70 of a 64-row pattern
        {0x7F, 64, 63},  // row 85
        {0x40, 16, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        TearDown();
        SetUp();
        AddPattern(4, {{0, 0, Command(CommandPatternBreak, c.parameter)}});
        AddPattern(c.nextRows);
        SetOrders({0, 1});
        song->initialSpeed = 2;
        Play();
        Tick(2);
        EXPECT_EQ(GetPosition(), 0);
        Tick(1);
        EXPECT_EQ(GetPosition(), 1);
        EXPECT_EQ(GetRow(), c.expectedRow);
    }
}

TEST_F(PlayerTest, PlayWrapsAfterLastPositionAndRestartsTheClock) {
    AddPattern(2);
    AddPattern(3);
    SetOrders({0, 1});
    song->initialSpeed = 1;
    Play();
    Tick(2);  // rows 0 and 1 of position 0
    EXPECT_EQ(GetPosition(), 0);
    Tick(1);
    EXPECT_EQ(GetPosition(), 1);
    // Entered from an exact time: the entry time is recorded.
    EXPECT_EQ(song->orders[1].timeStamp, 2 * playState.clocksPerTick);
    Tick(2);
    EXPECT_EQ(GetRow(), 2);
    Tick(1);
    EXPECT_EQ(GetPosition(), 0);
    EXPECT_EQ(GetRow(), 0);
    EXPECT_EQ(GetElapsedTime(), 0u);
    EXPECT_EQ(playState.elapsedExact, 1);
}

TEST_F(PlayerTest, SetPositionWaitsForTheRowAndShowsTheRecordedTime) {
    int instrument = AddInstrument();
    AddPattern(2);
    AddPattern(2, {{0, 0, Note(48, instrument)}});
    AddPattern(2);
    SetOrders({0, 1, 2});
    song->initialSpeed = 4;
    Play();
    Tick(4 * 4 + 1);  // through positions 0 and 1 into position 2
    ASSERT_EQ(GetPosition(), 2);
    int64_t recorded = song->orders[1].timeStamp;
    ASSERT_NE(recorded, 0);
    device.Clear();

    SetPosition(1);
    EXPECT_EQ(GetElapsedTime64(), static_cast<uint64_t>(recorded));
    EXPECT_EQ(GetPosition(), 1);
    Tick(3);  // the rest of position 2's row 0
    EXPECT_EQ(device.CountOf(SlotStartVoice), 0);
    Tick(1);
    EXPECT_EQ(device.CountOf(SlotStartVoice), 1);
    EXPECT_EQ(GetPosition(), 1);
    EXPECT_EQ(GetRow(), 0);

    // A position beyond the order list plays position 0.
    SetPosition(40);
    Tick(4);
    EXPECT_EQ(GetPosition(), 0);
}

TEST_F(PlayerTest, PlayFromRowMakesTimeInexactUntilAKnownEntry) {
    AddPattern(4);
    AddPattern(4);
    AddPattern(4);
    SetOrders({0, 1, 2});
    song->initialSpeed = 1;
    Play();
    Tick(12);  // one pass over every position
    Tick(1);
    ASSERT_EQ(GetPosition(), 0);
    Tick(4);
    ASSERT_EQ(GetPosition(), 1);

    PlayFromRow(1);
    Tick(1);
    EXPECT_EQ(GetPosition(), 1);
    EXPECT_EQ(GetRow(), 1);
    EXPECT_EQ(playState.elapsedExact, 0);
    Tick(2);
    EXPECT_EQ(playState.elapsedExact, 0);
    // Entered at row 0 with a recorded time: that time is taken.
    Tick(1);
    EXPECT_EQ(GetPosition(), 2);
    EXPECT_EQ(playState.elapsedExact, 1);
    EXPECT_EQ(static_cast<int64_t>(GetElapsedTime64()), song->orders[2].timeStamp);

    // Entered at another row: stays inexact until position 0.
    PlayFromRow(2);
    Tick(1);
    EXPECT_EQ(playState.elapsedExact, 0);
    Tick(2);
    EXPECT_EQ(GetPosition(), 0);
    EXPECT_EQ(playState.elapsedExact, 1);
    EXPECT_EQ(GetElapsedTime(), 0u);
}

TEST_F(PlayerTest, StopInMidRowThenPlayResumesTheSameRow) {
    AddPattern(4);
    SetOrders({0});
    song->initialSpeed = 6;
    Play();
    Tick(6 + 2);  // row 1, two ticks in
    ASSERT_EQ(GetRow(), 1);
    song->Stop();
    EXPECT_EQ(song->playing, 0);
    Tick(20);
    EXPECT_EQ(GetRow(), 1);
    Play();
    // Four ticks of row 1 were left; the fifth starts row 2.
    EXPECT_EQ(TicksUntilRowChanges(), 5);
    EXPECT_EQ(GetRow(), 2);
}

TEST_F(PlayerTest, StopStopsOnlyTheOutputThatPlayStarted) {
    // Output already running (the application starts it at start-up).
    VXA.Start();
    device.Clear();
    song->Stop();
    EXPECT_EQ(device.CountOf(SlotStop), 0);
    EXPECT_TRUE(device.running);
    Play();
    song->Stop();
    EXPECT_EQ(device.CountOf(SlotStop), 0);
    EXPECT_EQ(device.CountOf(SlotStart), 0);

    // Output not running: Play starts it, the next Stop stops it, once.
    VXA.Stop();
    device.Clear();
    Play();
    EXPECT_EQ(device.CountOf(SlotStart), 1);
    song->Stop();
    song->Stop();
    EXPECT_EQ(device.CountOf(SlotStop), 1);
}

TEST_F(PlayerTest, RepeatPatternKeepsThePosition) {
    AddPattern(2);
    AddPattern(2);
    SetOrders({0, 1});
    song->initialSpeed = 1;
    SetRepeatPattern(1);
    Play();
    Tick(7);
    EXPECT_EQ(GetPosition(), 0);
    SetRepeatPattern(0);
    Tick(2);
    EXPECT_EQ(GetPosition(), 1);
}
