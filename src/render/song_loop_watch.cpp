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
    bool HasRoomFor(uint16_t position, uint16_t row) const { return position < positions && row < rowsPerPosition; }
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

// Every state of the song's flow a row has started in: its position and
// row and where each pattern loop stands (the repeats left and the row it
// goes back to). The flow from a row on depends on nothing else, so a
// state met a second time means the song goes round in a circle from there,
// however its loops nest: a song whose loops never let it reach a row it
// played before by a position load still ends. Kept as 64-bit digests in a
// table sized when the watch is reset (the tick only reads and writes it);
// once the table is three quarters full no more are kept, and the
// rendering's time limit is what is left.
//
// A state in a row never played before cannot have been met: it is only
// noted, and kept with the others noted in one pass before the table is
// next asked (a probe lands anywhere in the table and mostly misses the
// cache; the probes of one pass overlap). The states are kept in the same
// order as they came.
struct FlowStates {
    static constexpr size_t kSlots = size_t{1} << 16;
    static constexpr size_t kMostKept = kSlots / 4 * 3;
    static constexpr size_t kMostNoted = 256;
    std::vector<uint64_t> slots;
    size_t kept = 0;
    uint64_t noted[kMostNoted] = {};
    size_t notedCount = 0;

    void Reset() {
        slots.assign(kSlots, 0);
        kept = 0;
        notedCount = 0;
    }
    // True when the state was met before; otherwise it is kept.
    bool MetBefore(uint64_t digest) {
        KeepNoted();
        return Find(digest);
    }
    // The state of a row never played before.
    void Note(uint64_t digest) {
        if (slots.empty()) return;
        noted[notedCount++] = digest;
        if (notedCount == kMostNoted) KeepNoted();
    }
    void KeepNoted() {
        for (size_t k = 0; k < notedCount; ++k) Find(noted[k]);
        notedCount = 0;
    }
    // Whether the state is in the table; a state that is not is kept while
    // there is room.
    bool Find(uint64_t digest) {
        if (slots.empty()) return false;
        if (digest == 0) digest = 1;  // 0 marks a free slot
        size_t slot = static_cast<size_t>(digest) & (kSlots - 1);
        while (slots[slot] != 0) {
            if (slots[slot] == digest) return true;
            slot = (slot + 1) & (kSlots - 1);
        }
        if (kept < kMostKept) {
            slots[slot] = digest;
            ++kept;
        }
        return false;
    }
};
FlowStates flowStates;

uint64_t Mix(uint64_t digest, uint32_t value) {
    // FNV-1a over the value's four bytes.
    for (int shift = 0; shift < 32; shift += 8) {
        digest ^= (value >> shift) & 0xFF;
        digest *= 0x100000001B3ull;
    }
    return digest;
}

// Where every column's pattern loop stands, and the digest of it. Loops
// start, repeat and end seldom, while every row asks for the digest (256
// multiplications in a chain): it is made again only when a loop moved.
struct LoopStates {
    uint32_t states[2 * kPlayerChannels] = {};
    uint64_t digest = 0;
    bool made = false;

    uint64_t Digest() {
        uint32_t now[2 * kPlayerChannels];
        bool same = made;
        for (int k = 0; k < kPlayerChannels; ++k) {
            const ChannelState& channel = channels[k];
            now[2 * k] = channel.left.loopCount | uint32_t{channel.left.loopRow} << 8;
            now[2 * k + 1] = channel.right.loopCount | uint32_t{channel.right.loopRow} << 8;
            same = same && now[2 * k] == states[2 * k] && now[2 * k + 1] == states[2 * k + 1];
        }
        if (same) return digest;
        digest = 0xCBF29CE484222325ull;
        for (int k = 0; k < 2 * kPlayerChannels; ++k) {
            states[k] = now[k];
            digest = Mix(digest, now[k]);
        }
        made = true;
        return digest;
    }
};
LoopStates loopStates;

uint64_t FlowStateDigest() {
    uint64_t digest = loopStates.Digest();
    digest = Mix(digest, playState.position);
    digest = Mix(digest, playState.row);
    return digest;
}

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
    flowStates.Reset();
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
    const bool roomForRow = playedRows.HasRoomFor(playState.position, playState.row);
    const bool playedBefore = playedRows.Mark(playState.position, playState.row);
    if (playedBefore && loadsPosition && !InPatternLoop()) looped = true;
    if (playedBefore || !roomForRow) {
        if (flowStates.MetBefore(FlowStateDigest())) looped = true;
    } else {
        flowStates.Note(FlowStateDigest());
    }
}

bool SongHasLooped() { return looped; }
