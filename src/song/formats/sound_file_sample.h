// Sample files in every format the host's sound file library reads beyond
// the program's own readers: FLAC, AIFF, Ogg Vorbis, Opus, WAV of 24 or 32
// bits or float (MP3 where the library has it). The file's bytes reach the
// library through the ByteReader, bounded by it.
//
// The data becomes 16-bit: each value rounded to the nearest 16-bit step,
// without dither; values beyond full scale (float files, infinities too)
// are clipped and counted, values that are no number (NaN) become silence.
// One or two channels; stereo data is loaded interleaved with the sample's
// stereo flag set, for ReduceStereoSample. The first loop of a WAV smpl
// chunk becomes the sample's loop; an AIFF INST chunk's sustain loop
// becomes the sample's sustain loop, and its release loop the sample's loop.
// A rate outside 1 Hz to 1 MHz and a length beyond the cap are the reader's
// error (sample_limits.h).
#pragma once

#include <cstdint>

#include "song/formats/sample_limits.h"

class ByteReader;
struct Sample;

// Frames per channel a sample file may decode to (the decoded data is
// allocated as it arrives, never from what the header states): the cap of
// every sample reader.
constexpr uint32_t kMaxDecodedSampleFrames = kMaxSampleFileFrames;

// (sample, file) -> LoadError code. On failure the sample holds no data.
int ReadSoundFileSample(Sample& sample, ByteReader& file);

// Values the last ReadSoundFileSample clipped to 16 bits; LoadSampleFile
// starts it from 0 whichever reader it uses.
uint32_t LastSampleClippedValues();
void ForgetSampleClipping();
