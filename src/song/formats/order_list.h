// The order list of an imported song as the format's players walk it.
#pragma once

#include <cstdint>
#include <vector>

struct Song;

// Players pass over order entries that are skip markers (skipMarker, or -1
// for a format without them) or name a pattern the file does not declare
// (declaredPatterns of them): the song leaves them out. The entries that
// stay keep their order, and every position jump in the song's patterns is
// pointed at the entry it meant, counted without those left out (a jump to
// a left-out entry goes to the next that stays). fileOrders holds the
// file's entries up to its end marker. Returns false when memory runs out
// (the song keeps the order list it had).
bool SettleOrderList(Song& song, const std::vector<uint16_t>& fileOrders, int declaredPatterns, int skipMarker);
