// The arrays of a song the tick reads, swapped whole holding the interrupt
// lock: the caller builds the new array outside the lock and frees the old
// one after it. The door (edit/song_door.h) changes the current song through
// these, and the player completes a song it prepares with them: there is one
// way an array of the song changes.
#pragma once

struct Song;
struct OrderEntry;
struct Pattern;

// Afterwards `orders`/`count` hold the old list.
void SwapSongOrders(Song& song, OrderEntry*& orders, int& count);
// Afterwards `patterns`/`count` hold the old array.
void SwapSongPatterns(Song& song, Pattern*& patterns, int& count);
// The grid and length of pattern `number` (which must exist); afterwards
// `fresh` holds the old ones.
void SwapSongPatternGrid(Song& song, int number, Pattern& fresh);
