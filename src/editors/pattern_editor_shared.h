// What the source files of the pattern editor share: where the rows and
// the tracks begin in its window, the letters of the commands, and the
// song values every part of it reads.
#pragma once

#include <algorithm>

#include "player/play_state.h"
#include "song/song.h"

namespace pattern_editor_parts {

constexpr int kRowsTop = 72;
constexpr int kTrackLeft = 21;
constexpr char kCommandCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZdfeka";
constexpr int kCommandCount = 41;

inline bool Playing() { return playState.playing != 0; }

inline int TrackCount() { return currentSong ? std::clamp<int>(currentSong->trackCount, 1, kMaxTracks) : 1; }

// The current instrument when it is one of the song's.
inline Instrument* ValidInstrument() {
    if (!currentSong || currentInstrument < 1 || currentInstrument > currentSong->instrumentCount) return nullptr;
    return &currentSong->instruments[currentInstrument - 1];
}

}  // namespace pattern_editor_parts
