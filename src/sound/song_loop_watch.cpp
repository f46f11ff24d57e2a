#include "sound/song_loop_watch.h"

#include <cstdint>
#include <unordered_set>

#include "player/play_state.h"

namespace {

TickCallback watchedCallback = nullptr;
std::unordered_set<uint32_t> playedRows;
bool looped = false;

uint32_t RowKey(uint16_t position, uint16_t row) { return (uint32_t{position} << 16) | row; }

// A pattern loop jumps back through a position load as well; while one is
// under way some column still has repeats to play.
bool InPatternLoop() {
    for (const ChannelState& channel : channels)
        if (channel.left.loopCount != 0 || channel.right.loopCount != 0) return true;
    return false;
}

}  // namespace

void ResetSongLoopWatch() {
    playedRows.clear();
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
    const uint32_t key = RowKey(playState.position, playState.row);
    const bool playedBefore = !playedRows.insert(key).second;
    if (playedBefore && loadsPosition && !InPatternLoop()) looped = true;
}

bool SongHasLooped() { return looped; }
