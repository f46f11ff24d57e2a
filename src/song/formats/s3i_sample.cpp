/*
 * Reads the 80-byte scaled-module sample header and loads the sample's data, mixing stereo blocks
 * into one signed channel. ParseS3mSampleHeader runs first, then ApplyS3mSampleHeader sets
 * sample.length in bytes, and ReadS3mSampleData relies on that length. ReadS3iSample chains all
 * three for a standalone file, seeking to the data offset measured from where the header began.
 */
#include "song/formats/s3i_sample.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_limits.h"
#include "song/sample_memory.h"
#include "song/song.h"

namespace {

constexpr size_t kSampleNameOffset = 48;
constexpr size_t kSampleNameLength = 28;
constexpr size_t kTagOffset = 76;
// Far beyond any real sample, and small enough that byte counts of 16-bit
// stereo data stay within 32 bits.
constexpr uint32_t kMaxFrames = 0x3FFFFFFF;

// Gives 1 byte per value for 8-bit data and 2 when the 16-bit flag is set; frame counts times this
// give byte counts.
uint32_t BytesPerValue(const S3mSampleHeader& header) { return (header.flags & S3mSample16Bit) ? 2 : 1; }

// Returns the index-th value as a signed number. Unsigned data has its top bit flipped, so 8-bit
// 0x80 becomes 0 and 0x00 becomes -128; 16-bit values are read little-endian.
int ValueAt(const uint8_t* bytes, uint32_t index, bool sixteenBit, bool signedData) {
    if (sixteenBit) {
        uint16_t raw = GetLE16(bytes + 2 * index);
        if (!signedData) raw ^= 0x8000;
        return static_cast<int16_t>(raw);
    }
    uint8_t raw = bytes[index];
    if (!signedData) raw ^= 0x80;
    return static_cast<int8_t>(raw);
}

SampleDataResult ReadStereoSampleData(ByteReader& file, Sample& sample, const S3mSampleHeader& header,
                                      bool signedData) {
    bool sixteenBit = header.flags & S3mSample16Bit;
    uint32_t valueBytes = BytesPerValue(header);
    // sample.length holds one channel's bytes, as ApplyS3mSampleHeader set it, so this is the
    // frame count per channel.
    uint32_t frames = sample.length / valueBytes;
    // The right channel's block follows the whole left block; only frames
    // whose right half is in the file can be mixed.
    uint64_t available = file.Remaining();
    uint64_t blockBytes = static_cast<uint64_t>(frames) * valueBytes;
    uint32_t usable = frames;
    // Example: 1000 8-bit frames with 1500 bytes left leaves 500 bytes of the right block, so
    // usable is 500. The first 500 left values are read, the other 500 are skipped, then 500 right
    // values are read.
    if (available < 2 * blockBytes) {
        uint64_t rightBytes = available > blockBytes ? available - blockBytes : 0;
        usable = static_cast<uint32_t>(rightBytes / valueBytes);
    }
    std::vector<uint8_t> left(static_cast<size_t>(usable) * valueBytes);
    std::vector<uint8_t> right(left.size());
    file.Bytes(left.data(), left.size());
    // Skips the left values that have no right partner, so the reader lands at the start of the
    // right block.
    file.Skip((frames - usable) * static_cast<uint64_t>(valueBytes));
    file.Bytes(right.data(), right.size());

    std::vector<uint8_t> mixed(left.size());
    for (uint32_t i = 0; i < usable; ++i) {
        // The sum is halved with truncation toward zero, so the result always fits the value
        // width; for example, 100 and -101 give 0.
        int value = (ValueAt(left.data(), i, sixteenBit, signedData) +
                     ValueAt(right.data(), i, sixteenBit, signedData)) / 2;
        if (sixteenBit) PutLE16(&mixed[2 * i], static_cast<uint16_t>(value));
        else mixed[i] = static_cast<uint8_t>(value);
    }
    // The mixed values are signed whatever the file used, because ValueAt already converted them.
    int flags = SampleDataSigned | (sixteenBit ? SampleData16Bit : 0);
    // Passing through LoadSampleBytes gives the mixed data the same allocation and load path as
    // file data; sample.length becomes the mixed size.
    SampleDataResult result = LoadSampleBytes(mixed.data(), static_cast<uint32_t>(mixed.size()), sample, flags);
    if (result == SampleDataResult::Loaded && usable < frames) return SampleDataResult::Truncated;
    return result;
}

}  // namespace

S3mSampleHeader ParseS3mSampleHeader(const uint8_t* bytes) {
    S3mSampleHeader header;
    header.type = bytes[0];
    // The data offset is a 24-bit paragraph number, with the high byte at 13 and the low word at
    // 14. Times 16 it becomes bytes: 0x01 and 0x0002 give 0x10002 * 16 = 0x100020.
    header.dataOffset = 16u * ((static_cast<uint32_t>(bytes[13]) << 16) | GetLE16(bytes + 14));
    header.length = GetLE32(bytes + 16);
    header.loopStart = GetLE32(bytes + 20);
    header.loopEnd = GetLE32(bytes + 24);
    header.volume = bytes[28];
    header.flags = bytes[31];
    header.c2Speed = GetLE32(bytes + 32);
    std::memcpy(header.name, bytes + kSampleNameOffset, kSampleNameLength);
    header.name[kSampleNameLength] = '\0';
    header.tagged = std::memcmp(bytes + kTagOffset, "SCRS", 4) == 0;
    return header;
}

void ApplyS3mSampleHeader(const S3mSampleHeader& header, Sample& sample) {
    uint32_t valueBytes = BytesPerValue(header);
    std::memcpy(sample.name, header.name, sizeof header.name);
    sample.flags = (header.flags & S3mSample16Bit) ? Sample16Bit : 0;
    // Frames are clamped before they are turned into bytes, so a 16-bit length of 0xFFFFFFFF
    // becomes 0x3FFFFFFF * 2 and does not wrap.
    sample.length = std::min(header.length, kMaxFrames) * valueBytes;
    sample.loopStart = std::min(header.loopStart, kMaxFrames) * valueBytes;
    sample.loopEnd = std::min(header.loopEnd, kMaxFrames) * valueBytes;
    sample.defaultVolume = std::min<int32_t>(header.volume, 64);
    sample.loopType = (header.flags & S3mSampleLooped) ? LoopForward : LoopOff;
    sample.baseNote = 48;
    sample.frequency = header.c2Speed;
    ComputeSampleTuning(sample);
    // This runs after the lengths and loop type are set, because the loop is checked against them.
    NormaliseLoop(sample);
}

SampleDataResult ReadS3mSampleData(ByteReader& file, Sample& sample, const S3mSampleHeader& header,
                                   bool signedData) {
    if (sample.length == 0) return SampleDataResult::Loaded;
    if (header.flags & S3mSampleStereo) return ReadStereoSampleData(file, sample, header, signedData);
    int flags = (signedData ? SampleDataSigned : 0) | ((header.flags & S3mSample16Bit) ? SampleData16Bit : 0);
    return ReadSampleData(file, sample, flags);
}

int ReadS3iSample(Sample& sample, ByteReader& file) {
    // The header's data offset is added to this position, not to zero.
    uint64_t start = file.Tell();
    uint8_t bytes[kS3mSampleHeaderSize];
    if (!file.Bytes(bytes, sizeof bytes)) return LoadError = LoadHeaderTruncated;
    S3mSampleHeader header = ParseS3mSampleHeader(bytes);
    if (!header.tagged) return LoadError = LoadBadFormat;
    if (header.type != S3mSampleDigital) return LoadError = LoadNotSupported;
    // The name is kept even for a zero-length sample, which returns on the next line with no data.
    std::memcpy(sample.name, header.name, sizeof header.name);
    if (header.length == 0) return LoadError = LoadOk;
    // Lengths over kMaxSampleFileFrames are refused before any allocation is tried.
    if (header.length > kMaxSampleFileFrames) return FailLoadAt(LoadNoMemory, kSampleTooLong);
    ApplyS3mSampleHeader(header, sample);
    if (!file.Seek(start + header.dataOffset)) {
        // Nothing of the data is in the file.
        return LoadError = LoadSamplesTruncated;
    }
    // S3I data is always read as unsigned.
    switch (ReadS3mSampleData(file, sample, header, false)) {
    case SampleDataResult::Loaded: return LoadError = LoadOk;
    // A partial load is freed, so the sample holds no data when truncation is reported.
    case SampleDataResult::Truncated: FreeSample(sample); return LoadError = LoadSamplesTruncated;
    case SampleDataResult::NoMemory: return LoadError = LoadNoMemory;
    case SampleDataResult::DeviceError: return LoadError = LoadNoConventionalMemory;
    }
    return LoadError;
}
