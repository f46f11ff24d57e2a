#include "render/song_loop_watch.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "player/play_state.h"
#include "song/song.h"

namespace {

TickCallback watchedCallback = nullptr;
bool looped = false;

// One bit per order position and row, sized for the song when the watch is
// reset: in real-time playback WatchedTick runs on the audio thread, where
// nothing may be allocated. Every position has room for the longest
// pattern's rows.
struct PlayedRows {
    std::vector<uint64_t> bits;
    uint32_t positions = 0;
    uint32_t rowsPerPosition = 0;

    void Size(const Song& song) {
        uint32_t rows = kDefaultPatternRows;
        for (int i = 0; i < song.patternCount; ++i) rows = std::max<uint32_t>(rows, song.patterns[i].lastRow + 1u);
        positions = std::max<uint32_t>(song.orderCount, 1);
        rowsPerPosition = rows;
        bits.assign((uint64_t{positions} * rows + 63) / 64, 0);
    }
    // Marks the row played; true when it had been played before. A row the
    // table has no room for counts as new every time.
    bool Mark(uint16_t position, uint16_t row) {
        if (position >= positions || row >= rowsPerPosition) return false;
        const uint64_t index = uint64_t{position} * rowsPerPosition + row;
        uint64_t& word = bits[index / 64];
        const uint64_t bit = uint64_t{1} << (index % 64);
        const bool playedBefore = (word & bit) != 0;
        word |= bit;
        return playedBefore;
    }
};
PlayedRows playedRows;

// A pattern loop jumps back through a position load as well; while one is
// under way some column still has repeats to play.
bool InPatternLoop() {
    for (const ChannelState& channel : channels)
        if (channel.left.loopCount != 0 || channel.right.loopCount != 0) return true;
    return false;
}

}  // namespace

void ResetSongLoopWatch(const Song& song) {
    playedRows.Size(song);
    looped = false;
}

void SetWatchedTickCallback(TickCallback callback) { watchedCallback = callback; }

void WatchedTick() {
    // The tick starts a row when the countdown has run out and no pattern
    // delay holds the row; it loads a position when one is due as well.
    const bool startsRow = playState.playing && playState.tickCountdown == 0 && playState.patternDelay == 0;
    const bool loadsPosition = startsRow && playState.newPosition;
    if (watchedCallback) watchedCallback();
    if (!startsRow || !playState.playing) return;
    const bool playedBefore = playedRows.Mark(playState.position, playState.row);
    if (playedBefore && loadsPosition && !InPatternLoop()) looped = true;
}

bool SongHasLooped() { return looped; }
