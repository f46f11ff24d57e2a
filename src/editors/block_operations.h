// Operations on rectangles of pattern events: copy, clear, paste (whole or
// field by field), transpose, interpolate, reverse, remap, and the whole-
// pattern expand, contract and track swap. Locked tracks are never written
// (expand and contract move whole rows). Every corner is clamped to the
// rectangle's own pattern and the song's tracks before anything is read or
// written, so a block kept from a longer pattern stays inside its pattern.
#pragma once

#include <cstdint>
#include <vector>

#include "song/song.h"

struct BlockRect {
    int pattern = -1;
    int firstTrack = 0, firstRow = 0;
    int lastTrack = 0, lastRow = 0;
};

// One of the three clipboards: width x height events, row after row.
struct PatternClipboard {
    std::vector<PatternEvent> events;
    int width = 0;
    int height = 0;
    bool Empty() const { return events.empty(); }
};

extern PatternClipboard blockClipboard;
extern PatternClipboard trackClipboard;
extern PatternClipboard patternClipboard;

// Fields of the advanced paste's mask, in the dialog's order.
enum PasteField : int { PasteNote, PasteInstrument, PasteLeftCommand, PasteLeftParameter, PasteRightCommand, PasteRightParameter };
struct PasteOptions {
    bool fieldByField = false;  // false: whole events
    bool transparent = false;   // only the clipboard's non-empty fields
    uint8_t mask[6] = {1, 1, 1, 1, 1, 1};
};

// Orders and clamps the corners; false when nothing of the rectangle lies
// inside its pattern.
bool ClampBlockRect(const Song& song, BlockRect& rect);

// Copy keeps locked tracks; a failed allocation leaves the clipboard empty.
void CopyBlock(const Song& song, BlockRect rect, PatternClipboard& clipboard);
// Each returns true when an event changed.
bool ClearBlock(const Song& song, BlockRect rect);
// The clipboard's top-left event lands at (track, row) of the pattern;
// rows past the pattern and tracks past the track count are dropped.
bool PasteBlock(const Song& song, const PatternClipboard& clipboard, int pattern, int track, int row,
                const PasteOptions& options = {});
bool TransposeBlock(const Song& song, BlockRect rect, int delta);
bool InterpolateBlock(const Song& song, BlockRect rect, bool leftColumn);
bool ReverseBlock(const Song& song, BlockRect rect);
bool RemapInstrument(const Song& song, BlockRect rect, int oldNumber, int newNumber);

enum ExpandResult : int { ExpandDone = 0, ExpandTooLong = 1, ExpandNoMemory = -1 };
ExpandResult ExpandPattern(const Song& song, int pattern);
// True when an odd row holds something on a track below the track count.
bool ContractLosesData(const Song& song, int pattern);
void ContractPattern(const Song& song, int pattern);
// Exchanges two tracks in one pattern, or in every pattern with events
// when pattern is -1; nothing when either track is locked or outside the
// track count.
bool SwapTracks(const Song& song, int pattern, int trackA, int trackB);

// The scope rectangles of the menus.
BlockRect TrackScope(const Song& song, int pattern, int track);
BlockRect PatternScope(const Song& song, int pattern);
