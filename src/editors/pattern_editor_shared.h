// What the source files of the pattern editor share: where the rows and
// the tracks begin in its window, the letters of the commands, and the
// song values every part of it reads.
#pragma once

#include <algorithm>

#include "edit/song_door.h"
#include "player/play_state.h"
#include "song/song.h"

namespace pattern_editor_parts {

constexpr int kRowsTop = 72;
constexpr int kTrackLeft = 21;
constexpr char kCommandCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZdfeka";
constexpr int kCommandCount = 41;

inline bool Playing() { return playState.playing != 0; }

// The song the editor shows, null before any song exists (a window made
// without one shows nothing). Changes go through the song's door.
inline const Song* ShownSong() { return door::SongForReading(); }

inline int TrackCount() {
    const Song* song = ShownSong();
    return song ? std::clamp<int>(song->trackCount, 1, kMaxTracks) : 1;
}

// The current instrument when it is one of the song's.
inline const Instrument* ValidInstrument() {
    const Song* song = ShownSong();
    if (!song || currentInstrument < 1 || currentInstrument > song->instrumentCount) return nullptr;
    return &song->instruments[currentInstrument - 1];
}

}  // namespace pattern_editor_parts
