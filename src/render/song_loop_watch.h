// Tells when a song being rendered comes back to an order position and row
// it has already played, outside a pattern loop: from then on the song only
// repeats itself, so a rendering can end there. Whatever its pattern loops
// do, it has also come back when a row starts a second time with every
// pattern loop where it stood then.
//
// The watch wraps the player's tick: while it is installed, the device's
// tick callback is WatchedTick, which runs the real callback and notes each
// row the sequencer starts.
#pragma once

#include "sound/sound_device.h"

struct Song;

// Forgets every row played; the next rows of the song start afresh. Call it
// in the foreground once the song is prepared: it sizes the record of rows
// played, which the tick then only marks.
void ResetSongLoopWatch(const Song& song);
// The callback WatchedTick runs (the player's tick).
void SetWatchedTickCallback(TickCallback callback);
void WatchedTick();
// True once the song has come back to a row it played before.
bool SongHasLooped();
