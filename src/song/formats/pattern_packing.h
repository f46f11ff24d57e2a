// Packed pattern rows: per event a flag byte announcing which bytes follow,
// an optional track number, the present bytes, and a 0 byte closing each row.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteWriter;
struct PatternEvent;

enum PackedEntryFlags : uint8_t {
    PackedTrack = 1,
    PackedNote = 2,
    PackedInstrument = 4,
    PackedRightCommand = 8,
    PackedRightParameter = 16,
    PackedLeftCommand = 32,
    PackedLeftParameter = 64,
};

// Appends rows 0..rows-1 of events (row stride `width`), tracks
// 0..tracks-1 of each, to out. Tracks at or beyond width count as empty.
void PackPatternRows(ByteWriter& out, const PatternEvent* events, int width, int tracks, int rows);

// Unpacks into a grid of rows x width events that already holds empty events.
// Returns 0, or LoadCorrupted when an entry runs past the data or names a
// track or row outside the grid. Data may end before the last row.
int UnpackPatternRows(const uint8_t* data, size_t size, PatternEvent* events, int width, int rows);

// A note byte from a file: notes, key off and no note pass; anything else is no note.
uint8_t SanitiseNote(uint8_t note);
