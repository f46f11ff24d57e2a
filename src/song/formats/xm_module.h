// XM (Extended Module, version 0x0104) modules. The reader and writer leave
// their result in LoadError as well as returning it.
#pragma once

class ByteReader;
class ByteWriter;
struct Song;

// Reads a module from the reader's position. Always returns a song, possibly
// partly filled; LoadError tells whether it is complete.
Song* ReadXmModule(ByteReader& file);
// Returns 0 or the error code. What XM cannot hold is left out rather than
// written as something else: notes above its range, a second command the
// volume column cannot express, samples beyond 16 per instrument, tracks
// beyond 32 and orders beyond 256.
int WriteXmModule(ByteWriter& file, Song* song);
