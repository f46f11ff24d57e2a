// Amiga-style modules: 31-sample files with a channel signature ("M.K.",
// "nCHN", "nnCH", "FLTn") and the older 15-sample files without one.
#pragma once

#include <cstdint>

class ByteReader;
class ByteWriter;
struct Song;

// Classic Amiga periods of three octaves, highest period (lowest note) first.
extern const uint16_t PeriodTable[36];
// Playback rate of the base note for each finetune nibble 0..15.
extern const uint32_t ModFinetuneFrequency[16];

// Reads a module from the reader's position. Returns null with LoadError set
// when the file is not a module this reader takes or is damaged before its
// sample data; a module whose sample data ends early is returned with
// LoadError = LoadSamplesTruncated.
Song* ReadModModule(ByteReader& file);

// Writes what the format can hold: the first 31 instruments' first samples
// (8-bit, at most 131070 bytes), at most 128 orders, 64 rows per pattern, the
// right command column. Returns the LoadError code.
int WriteModModule(ByteWriter& file, Song* song);

// The period the writer stores for a note, and the note the reader finds for
// a period (EventNone when it lies outside the note range).
uint16_t ModPeriodOfNote(int note);
uint8_t ModNoteOfPeriod(int period);
