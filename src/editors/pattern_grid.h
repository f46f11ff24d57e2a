// Safe access to a song's pattern grids for the editors. A pattern may have
// rows but no events (a loader or a failed copy leaves it so): it reads as
// empty, and writing into it allocates its events first. Grids the tick may
// read are replaced only by building the new one outside the interrupt
// lock, swapping it in under the lock and freeing the old one afterwards.
#pragma once

#include "song/song.h"

// The pattern's rows (lastRow + 1), 0 for an index outside the song.
int PatternRows(const Song& song, int pattern);
// The event, or null outside the pattern, the song's tracks or when the
// pattern has no events. The writable one is for the door's changes
// (door::ChangeInPlace hands the song to write).
PatternEvent* EventAt(Song& song, int pattern, int row, int track);
const PatternEvent* EventAt(const Song& song, int pattern, int row, int track);
// The empty event stands in for what a pattern without events holds.
PatternEvent ReadEvent(const Song& song, int pattern, int row, int track);
bool IsEmptyEvent(const PatternEvent& event);
bool SameEvent(const PatternEvent& a, const PatternEvent& b);

// Writes `value` into the event holding the interrupt lock (the tick may be
// reading the grid) and marks the song changed. Nothing happens, and false
// comes back, when the event is missing or already holds `value`.
bool StoreEvent(const Song& song, int pattern, int row, int track, const PatternEvent& value);
// Gives a pattern with rows but no events an empty grid; false when the
// index is outside the song or memory is exhausted.
bool EnsurePatternEvents(const Song& song, int pattern);
// Puts `events` (rows x the song's pattern width, owned from now on by the
// pattern) in place of the pattern's grid through the song's door and
// frees the old grid afterwards.
void SwapPatternGrid(const Song& song, int pattern, PatternEvent* events, int rows);
// A new grid of `rows` rows: kept rows copied, new rows empty. False (and
// nothing changed) when memory is exhausted or rows is outside 1..999.
bool ResizePatternRows(const Song& song, int pattern, int rows);
