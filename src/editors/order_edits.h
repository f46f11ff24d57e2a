// The order operations of the order list window and the pattern-list
// maintenance they use. Each builds the new arrays outside the interrupt
// lock and puts them in through the song's door, so the player's tick
// never reads freed memory, and the song is marked modified. On the
// current song the order list replaced becomes an undo step of the order
// list window; undoing it brings back the patterns its entries name.
#pragma once

#include <cstdint>

struct Song;

// Pattern numbers an order entry may name.
constexpr int kHighestPatternNumber = 999;
// The order list stops where the native module's 16-bit count does.
constexpr int kMaxOrderEntries = 65535;
// The order list window's layout number, the scope of its undo steps.
constexpr int kOrderListScope = 9;

// "Ins": the entry at `position` is duplicated (it and the one after it
// name the same pattern). An empty order list gets one entry of pattern 0.
// False when nothing changed (full list, no memory).
bool InsertOrder(const Song& song, int position);
// "Copy": as InsertOrder, then the entry after `position` names a new
// pattern, appended as a copy of the current entry's pattern (rows, name,
// events; without memory for the events it has rows but no events).
// Nothing when the new pattern's number would pass 999.
bool CopyOrder(const Song& song, int position);
// "Del": removes the entry at `position`; nothing with a single entry.
// `position` moves to the new last entry when it is past the end. Trims
// the patterns afterwards.
bool DeleteOrder(const Song& song, int& position);
// The pattern counter: the entry names `pattern` (0..999, else ignored);
// trailing empty patterns are trimmed when it went down, the pattern is
// created when it went up.
bool SetOrderPattern(const Song& song, int position, int pattern);

// Creates the pattern the entry at `position` names, and every missing one
// below it, with NewPatternRows() empty rows. False without memory.
bool EnsurePattern(const Song& song, int position);
// Removes trailing patterns above the highest number the order list names,
// walking down while they are empty (no events, or every event empty).
// True when some were removed.
bool TrimPatterns(const Song& song);
// True when the pattern has no events or only empty ones.
bool IsPatternEmpty(const Song& song, int pattern);
