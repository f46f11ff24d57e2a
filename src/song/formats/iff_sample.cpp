/*
 * Loads an IFF sample. The FORM header is checked, and its type chooses 8-bit or 16-bit data. The
 * chunks are then walked to collect the voice header, the name and the body's place. The voice
 * header gives the sample's volume, length and loop, and the body is read into the sample's
 * memory. Finish turns the read's result into a LoadError code, freeing the sample when its data
 * is incomplete.
 */
#include "song/formats/iff_sample.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_data_reader.h"
#include "song/formats/sample_limits.h"
#include "song/sample_memory.h"
#include "song/song.h"

namespace {

constexpr size_t kFormHeaderSize = 12;
constexpr size_t kVoiceHeaderSize = 20;
constexpr uint32_t kIffFrequency = 16896;

uint32_t GetBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The volume is 16.16 fixed point with 65536 = full; its middle bytes over 4
// give 0..64 for the usual values, and louder values are held at 64.
int32_t VolumeOf(const uint8_t* volume) { return std::min(((volume[1] << 8) | volume[2]) / 4, 64); }

void SetCommonFields(Sample& sample, bool sixteenBit, int32_t volume) {
    sample.flags = sixteenBit ? Sample16Bit : 0;
    sample.baseNote = 48;
    sample.frequency = kIffFrequency;
    sample.defaultVolume = volume;
    ComputeSampleTuning(sample);
}

// Truncated data and device errors free the sample before reporting, while NoMemory returns
// without freeing. Every path stores its code in LoadError and returns it.
int Finish(Sample& sample, SampleDataResult result) {
    switch (result) {
    case SampleDataResult::Loaded: return LoadError = LoadOk;
    case SampleDataResult::NoMemory: return LoadError = LoadNoMemory;
    case SampleDataResult::DeviceError: break;
    case SampleDataResult::Truncated:
        FreeSample(sample);
        return LoadError = LoadSamplesTruncated;
    }
    FreeSample(sample);
    return LoadError = LoadNoConventionalMemory;
}

int FormFlags(const uint8_t* formType, bool& sixteenBit) {
    if (std::memcmp(formType, "8SVX", 4) == 0) sixteenBit = false;
    else if (std::memcmp(formType, "16SV", 4) == 0) sixteenBit = true;
    else return LoadNotSupported;
    return LoadOk;
}

struct IffChunks {
    bool haveVoiceHeader = false;
    uint8_t voiceHeader[kVoiceHeaderSize] = {};
    char name[kNameSize] = {};
    bool haveBody = false;
    uint64_t bodyOffset = 0;
    uint64_t bodySize = 0;
};

// Walks the chunks of the form from `position` to the end of the file.
IffChunks FindChunks(ByteReader& file, uint64_t position) {
    IffChunks chunks;
    // The walk stops at the first BODY chunk, so chunks after it are never read. A chunk's usable
    // size is clipped to the file's end, and a VHDR shorter than 20 bytes is skipped rather than
    // read.
    while (!chunks.haveBody && position + 8 <= file.Size()) {
        file.Seek(position);
        uint8_t tag[4];
        file.Bytes(tag, 4);
        uint32_t size = file.U32BE();
        uint64_t body = position + 8;
        uint64_t available = std::min<uint64_t>(size, file.Size() - body);
        if (std::memcmp(tag, "VHDR", 4) == 0 && available >= kVoiceHeaderSize) {
            file.Bytes(chunks.voiceHeader, kVoiceHeaderSize);
            chunks.haveVoiceHeader = true;
        } else if (std::memcmp(tag, "NAME", 4) == 0) {
            file.Text(chunks.name, sizeof chunks.name, static_cast<size_t>(std::min<uint64_t>(available, kNameSize - 1)));
        } else if (std::memcmp(tag, "BODY", 4) == 0) {
            chunks.haveBody = true;
            chunks.bodyOffset = body;
            chunks.bodySize = available;
        }
        // With the padding, a 5-byte chunk whose header is at 12 puts the next header at 12 + 8 +
        // 5 + 1 = 26.
        position = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return chunks;
}

int ReadChunkedLayout(Sample& sample, ByteReader& file, uint64_t start, const uint8_t* formType) {
    bool sixteenBit = false;
    // Any form type other than 8SVX or 16SV is refused before any chunk is read.
    if (int error = FormFlags(formType, sixteenBit)) return LoadError = static_cast<uint8_t>(error);
    IffChunks chunks = FindChunks(file, start + 12);
    if (!chunks.haveVoiceHeader || !chunks.haveBody) return LoadError = LoadBadFormat;
    const uint8_t* voice = chunks.voiceHeader;
    if (voice[15] != 0) return LoadError = LoadNotSupported;  // compressed data
    std::memcpy(sample.name, chunks.name, sizeof chunks.name);
    SetCommonFields(sample, sixteenBit, VolumeOf(voice + 16));

    uint32_t valueBytes = sixteenBit ? 2 : 1;
    // The one-shot and repeat counts are summed in 64 bits and checked as value counts, before
    // they are turned into bytes.
    if (uint64_t{GetBE32(voice)} + GetBE32(voice + 4) > kMaxSampleFileFrames)
        return FailLoadAt(LoadNoMemory, kSampleTooLong);
    uint64_t oneShot = uint64_t{GetBE32(voice)} * valueBytes;
    uint64_t repeat = uint64_t{GetBE32(voice + 4)} * valueBytes;
    // The length is what the body actually holds, cut down to whole values. For 16SV with one-shot
    // 100 and repeat 50 (300 bytes) and a 251-byte body, the length 251 becomes 250 and truncated
    // is set. The loop then runs from 200 to 250.
    uint64_t length = std::min(oneShot + repeat, chunks.bodySize);
    length -= length % valueBytes;
    bool truncated = oneShot + repeat > chunks.bodySize;
    sample.length = static_cast<uint32_t>(length);
    if (repeat != 0) {
        sample.loopType = LoopForward;
        sample.loopStart = static_cast<uint32_t>(std::min(oneShot, length));
        sample.loopEnd = static_cast<uint32_t>(std::min(oneShot + repeat, length));
    }
    NormaliseLoop(sample);

    file.Seek(chunks.bodyOffset);
    SampleDataResult result;
    if (!sixteenBit) {
        result = ReadSampleData(file, sample, SampleDataSigned);
    } else {
        // The big-endian 16-bit values are swapped pairwise, so each reaches LoadSampleBytes low
        // byte first.
        std::vector<uint8_t> bytes(sample.length);
        file.Bytes(bytes.data(), bytes.size());
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
        result = LoadSampleBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), sample,
                                 SampleDataSigned | SampleData16Bit);
    }
    // A body shorter than the header's counts still loads what is there, but reports truncation,
    // which Finish turns into a freed sample.
    if (result == SampleDataResult::Loaded && truncated) result = SampleDataResult::Truncated;
    return Finish(sample, result);
}

}  // namespace

// Whatever order the chunks come in (NAME-VHDR-BODY is common), they are
// found by walking them, so every file reads its voice header the same way.
int ReadIffSample(Sample& sample, ByteReader& file) {
    uint64_t start = file.Tell();
    uint8_t header[kFormHeaderSize] = {};
    // The tag is checked before completeness, so a short file that is not IFF reports a bad format
    // rather than a truncated header.
    bool complete = file.Bytes(header, sizeof header);
    if (std::memcmp(header, "FORM", 4) != 0) return LoadError = LoadBadFormat;
    if (!complete) return LoadError = LoadHeaderTruncated;
    return ReadChunkedLayout(sample, file, start, header + 8);
}
