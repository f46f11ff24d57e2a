// RIFF WAVE sample files: PCM, 8 or 16 bits, one or two channels.
#pragma once

class ByteReader;
struct Sample;

// (sample, file) -> LoadError code. Stereo data is loaded interleaved with the
// sample's stereo flag set, for ReduceStereoSample. On failure the sample
// holds no data.
int ReadWavSample(Sample& sample, ByteReader& file);
