// Whether the attached song plays by one of its format's rules
// (song/play_behaviour.h) instead of this program's own.
#pragma once

#include "player/play_state.h"
#include "song/play_behaviour.h"
#include "song/song.h"

inline bool FollowsRule(PlayBehaviour rule) {
    const Song* song = playState.attachedSong;
    return song && (song->playBehaviour & rule) != 0;
}
