// The 80-byte sample header of scaled modules, which is also the whole
// header of a single-sample ".S3I" file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "song/formats/sample_data_reader.h"

class ByteReader;
struct Sample;

constexpr size_t kS3mSampleHeaderSize = 80;

enum S3mSampleType : uint8_t {
    S3mSampleEmpty = 0,
    S3mSampleDigital = 1,
};

enum S3mSampleFlags : uint8_t {
    S3mSampleLooped = 1,
    S3mSampleStereo = 2,  // the left channel's block, then the right's
    S3mSample16Bit = 4,
};

struct S3mSampleHeader {
    uint8_t type = 0;
    char name[29] = {};
    uint32_t dataOffset = 0;  // bytes from the file's start
    uint32_t length = 0;      // frames
    uint32_t loopStart = 0;   // frames
    uint32_t loopEnd = 0;     // frames
    uint8_t volume = 0;
    uint8_t flags = 0;
    uint32_t c2Speed = 0;
    bool tagged = false;  // "SCRS" at 76
};

S3mSampleHeader ParseS3mSampleHeader(const uint8_t* bytes);

// Sets a digital sample's name, lengths and loop (in bytes), volume, tuning
// and width from its header. Stereo data is mixed to one channel when it is
// loaded, so the sample never carries the stereo flag.
void ApplyS3mSampleHeader(const S3mSampleHeader& header, Sample& sample);

// Loads the sample's data from the reader's position: unsigned unless
// signedData, 16-bit when the header says so, and for stereo data both
// channel blocks mixed into one.
SampleDataResult ReadS3mSampleData(ByteReader& file, Sample& sample, const S3mSampleHeader& header,
                                   bool signedData);

// The ".S3I" reader: (sample, file) -> LoadError code. On failure the sample
// holds no data.
int ReadS3iSample(Sample& sample, ByteReader& file);
