// The 80-byte sample header of IT modules ("IMPS"), which is also the whole
// header of a single-sample ".ITS" file, and the sample data it points at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "song/formats/sample_data_reader.h"

class ByteReader;
struct Sample;

constexpr size_t kItSampleHeaderSize = 80;

enum ItSampleFlags : uint8_t {
    ItSampleAssociated = 1,
    ItSample16Bit = 2,
    ItSampleStereo = 4,       // the left channel's block, then the right's
    ItSampleCompressed = 8,
    ItSampleLoop = 16,
    ItSampleSustainLoop = 32,
    ItSamplePingPong = 64,
    ItSamplePingPongSustain = 128,
};

enum ItSampleConvert : uint8_t {
    ItConvertSigned = 1,
    ItConvertBigEndian = 2,
    ItConvertDelta = 4,  // plain data: deltas; compressed data: the double-delta variant
};

struct ItSampleHeader {
    bool tagged = false;  // "IMPS"
    char name[27] = {};
    uint8_t globalVolume = 64;  // 0..64
    uint8_t flags = 0;
    uint8_t volume = 64;  // 0..64
    uint8_t convert = 0;
    uint8_t defaultPan = 0;  // bit 7: the pan is used; 0..64
    uint32_t length = 0;     // frames
    uint32_t loopBegin = 0, loopEnd = 0;
    uint32_t c5Speed = 8363;
    uint32_t sustainBegin = 0, sustainEnd = 0;
    uint32_t dataOffset = 0;  // from the file's start
    uint8_t vibratoSpeed = 0, vibratoDepth = 0, vibratoRate = 0, vibratoType = 0;
};

ItSampleHeader ParseItSampleHeader(const uint8_t* bytes);

// Whether the header names data to load: a sample with length.
bool ItSampleHasData(const ItSampleHeader& header);

// Sets the sample's name, width, length, loop and sustain loop (in bytes),
// volumes, panning and tuning from its header. `transpose` semitones are
// added to every note the sample plays (an instrument's keyboard may shift
// them). Counts in the conversion losses what the sample cannot hold
// (stereo data).
void ApplyItSampleHeader(const ItSampleHeader& header, int transpose, Sample& sample);

enum class ItSampleDataResult { Loaded, Truncated, Damaged };

// Whether LoadSampleData can load the header's data straight from the
// file (one channel of little-endian values, plain or as deltas), and with
// which of its format flags.
bool ItSampleLoadsDirectly(const ItSampleHeader& header);
int ItSampleStoreFormat(const ItSampleHeader& header);

// Reads the header's data from the reader's position as one channel: signed
// 8-bit values, or signed 16-bit values in little-endian byte pairs; of
// stereo data the left channel. On Truncated, data holds the whole frames
// the file still had; on Damaged (compressed data), every frame, silent
// from the damage on. `intactFrames` (may be null) counts the frames
// before the damage or the end.
ItSampleDataResult ReadItSampleData(ByteReader& file, const ItSampleHeader& header, std::vector<uint8_t>& data,
                                    uint32_t* intactFrames = nullptr);

// Whether the header's data is compressed and can be decoded straight into
// a sample's store buffer, with no buffer in between: only through the
// store's own load (a device table with another keeps to ReadItSampleData).
bool ItSampleDecodesInPlace(const ItSampleHeader& header);
// Decodes the header's compressed data from the reader's position into the
// sample's own buffer and finishes it there as a load from a file does. The
// sample is cut to the values the file holds (Truncated), keeps its length
// silent from the damage on (Damaged), and holds no data when the store
// failed; `stored` tells how the store fared, `intactFrames` (may be null)
// counts the frames before the damage or the end.
ItSampleDataResult DecodeItSampleInPlace(ByteReader& file, const ItSampleHeader& header, Sample& sample,
                                         SampleDataResult& stored, uint32_t* intactFrames = nullptr);

// The ".ITS" reader: (sample, file) -> LoadError code. On failure the sample
// holds no data.
int ReadItsSample(Sample& sample, ByteReader& file);
