// IT modules ("IMPM"): read only. Sample mode and instrument mode, plain
// and compressed samples; what the song cannot hold is counted in the
// conversion losses.
#pragma once

class ByteReader;
struct Song;

// Reads a module from the reader's position. Returns null with LoadError set
// when the file is not such a module or is damaged (a compressed sample
// included); a module whose sample data ends early is returned with
// LoadError = LoadSamplesTruncated.
Song* ReadItModule(ByteReader& file);
