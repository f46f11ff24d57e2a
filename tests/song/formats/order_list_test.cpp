// The order list of an imported song: what players pass over is left out,
// and position jumps still land where they meant to.
#include "song/formats/order_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "song/effect_command.h"
#include "song/song.h"

namespace {

// A song of `patterns` one-row patterns of one track, each jumping to the
// file order entry of its number (command 11, position jump).
Song* SongOfJumps(int patterns, std::vector<int> jumps) {
    auto* song = new Song;
    song->patternWidth = 1;
    song->trackCount = 1;
    song->patterns = new Pattern[patterns];
    song->patternCount = static_cast<uint16_t>(patterns);
    for (int p = 0; p < patterns; ++p) {
        song->patterns[p].lastRow = 0;
        song->patterns[p].events = AllocatePatternEvents(1, 1);
        if (p < static_cast<int>(jumps.size())) {
            song->patterns[p].events[0].rightCommand = CommandPositionJump;
            song->patterns[p].events[0].rightParameter = static_cast<uint8_t>(jumps[p]);
        }
    }
    return song;
}

TEST(OrderList, SkipMarkersAndMissingPatternsAreLeftOutAndJumpsFollow) {
    // File entries: 0, skip, 1, pattern 9 (missing), 2.
    const std::vector<uint16_t> file = {0, 254, 1, 9, 2};
    // Pattern 0 jumps to entry 2 (pattern 1), pattern 1 to entry 3 (the
    // missing one: the next that stays, pattern 2), pattern 2 to entry 7
    // (past the list's end).
    Song* song = SongOfJumps(3, {2, 3, 7});
    ASSERT_TRUE(SettleOrderList(*song, file, 3, 254));
    ASSERT_EQ(song->orderCount, 3);
    EXPECT_EQ(song->orders[0].pattern, 0);
    EXPECT_EQ(song->orders[1].pattern, 1);
    EXPECT_EQ(song->orders[2].pattern, 2);
    EXPECT_EQ(song->patterns[0].events[0].rightParameter, 1);
    EXPECT_EQ(song->patterns[1].events[0].rightParameter, 2);
    EXPECT_GE(song->patterns[2].events[0].rightParameter, song->orderCount);
    delete song;
}

TEST(OrderList, AListWithNothingToLeaveOutStaysAsItIs) {
    Song* song = SongOfJumps(2, {1, 0});
    ASSERT_TRUE(SettleOrderList(*song, {1, 0, 1}, 2, -1));
    ASSERT_EQ(song->orderCount, 3);
    EXPECT_EQ(song->orders[0].pattern, 1);
    EXPECT_EQ(song->patterns[0].events[0].rightParameter, 1);
    EXPECT_EQ(song->patterns[1].events[0].rightParameter, 0);
    delete song;
}

}  // namespace
