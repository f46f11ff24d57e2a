// Loading a sample's data from a file whose stated length may be a lie.
//
// Every module and sample reader states a length from the file's header and
// then loads that many bytes into the song's sample memory. A file that ends
// early must neither make the memory allocate what the file cannot hold nor
// leave a sample with unloaded, unfinished data: the sample is cut to the whole
// frames the file still has, and the cut is reported.
#pragma once

#include <cstdint>

class ByteReader;
struct Instrument;
struct Sample;

enum class SampleDataResult {
    Loaded,       // the whole stated length
    Truncated,    // the file ended early: the sample holds what there was
    NoMemory,     // no memory for the data (the sample has no data)
    DeviceError,  // the load failed otherwise (LoadSampleData result 1)
};

// Allocates sample.length bytes (cut first to what the file holds from its
// current position, in whole frames of the sample's own width) and loads them
// with LoadSampleData's format flags. A sample whose length is 0 is left
// without data and counts as loaded. When loading fails (NoMemory, DeviceError, or
// Truncated by a short load) the sample holds no data and its length is 0.
SampleDataResult ReadSampleData(ByteReader& file, Sample& sample, int formatFlags);

// Gives every sample of the instrument that holds no data a length of 0: a
// reader that stops part-way leaves headers whose data it never read.
void DropLengthsWithoutData(Instrument& instrument);

// Loads bytes already in memory as the sample's data (length = size), through
// the same path as a file, so the loop tail and registration follow.
SampleDataResult LoadSampleBytes(const uint8_t* bytes, uint32_t size, Sample& sample, int formatFlags);
