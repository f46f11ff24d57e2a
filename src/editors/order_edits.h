// The order operations of the order list window and the pattern-list
// maintenance they use. Each builds the new arrays outside the interrupt
// lock, swaps them in under it and frees the old ones afterwards, so the
// player's tick never reads freed memory; each sets songModified when it
// changed the song.
#pragma once

#include <cstdint>

struct Song;

// Pattern numbers an order entry may name.
constexpr int kHighestPatternNumber = 999;
// The order list stops where the native module's 16-bit count does.
constexpr int kMaxOrderEntries = 65535;

// "Ins": the entry at `position` is duplicated (it and the one after it
// name the same pattern). An empty order list gets one entry of pattern 0.
// False when nothing changed (full list, no memory).
bool InsertOrder(Song& song, int position);
// "Copy": as InsertOrder, then the entry after `position` names a new
// pattern, appended as a copy of the current entry's pattern (rows, name,
// events; without memory for the events it has rows but no events).
// Nothing when the new pattern's number would pass 999.
bool CopyOrder(Song& song, int position);
// "Del": removes the entry at `position`; nothing with a single entry.
// `position` moves to the new last entry when it is past the end. Trims
// the patterns afterwards.
bool DeleteOrder(Song& song, int& position);
// The pattern counter: the entry names `pattern` (0..999, else ignored);
// trailing empty patterns are trimmed when it went down, the pattern is
// created when it went up.
bool SetOrderPattern(Song& song, int position, int pattern);

// Creates the pattern the entry at `position` names, and every missing one
// below it, with NewPatternRows() empty rows. False without memory.
bool EnsurePattern(Song& song, int position);
// Removes trailing patterns above the highest number the order list names,
// walking down while they are empty (no events, or every event empty).
// True when some were removed.
bool TrimPatterns(Song& song);
// True when the pattern has no events or only empty ones.
bool IsPatternEmpty(const Song& song, int pattern);
