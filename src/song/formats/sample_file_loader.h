// Loading one sample or one instrument from a file: the reader is chosen by
// the file's extension or by trying every reader in turn.
#pragma once

#include <string>
#include <vector>

struct Instrument;
struct Sample;

// The sample record must hold no data. Returns the LoadError code (also left
// in LoadError). A stereo sample is returned with its stereo flag set, for
// ReduceStereoSample.
int LoadSampleFile(Sample& sample, const char* path);

// Tries every instrument reader, then falls back to loading the file as a
// one-sample instrument named after its sample. The record is released and
// cleared first. Returns the LoadError code (also left in LoadError).
int LoadInstrumentFile(Instrument& instrument, const char* path);

// The extensions that choose a sample reader (".QZS", ".WAV", ".FLAC",
// ...), in the order the readers are tried; files of other extensions are
// tried with every reader.
std::vector<std::string> SampleFileExtensions();
