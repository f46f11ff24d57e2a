// The tracker's own files: modules (.QZM), instruments (.QZI) and samples
// (.QZS), all made of tagged chunks. Every reader and writer leaves its result
// in LoadError as well as returning it; a writer returns 0 only when every
// byte reached the file.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;
struct Song;
struct Instrument;
struct Sample;
struct Pattern;

// Reads a module from the reader's position. Always returns a song, possibly
// partly filled; LoadError tells whether it is complete.
Song* ReadNativeModule(ByteReader& file);
int WriteNativeModule(ByteWriter& file, Song* song);

// One pattern chunk; events of tracks trackCount..patternWidth-1 are not written.
int WritePatternChunk(ByteWriter& file, Pattern& pattern, int patternWidth, int trackCount);

// One instrument chunk and the sample chunks after it (the whole of a .QZI
// file). The record is released and cleared first.
int ReadInstrumentChunk(ByteReader& file, Instrument& instrument);
int WriteInstrumentChunk(ByteWriter& file, const Instrument& instrument);

// One sample chunk with its data (the whole of a .QZS file). The record is
// released and cleared first.
int ReadSampleChunk(ByteReader& file, Sample& sample);
int WriteSampleChunk(ByteWriter& file, const Sample& sample);
