// Sample chunks: a 26-byte header (with the sustain extension when the
// sample has a sustain loop) and delta-coded signed data.
#include <algorithm>
#include <cstring>
#include <new>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/native_chunks.h"
#include "song/formats/native_module.h"
#include "song/formats/sample_data_reader.h"
#include "song/formats/stored_sample_data.h"
#include "song/sample_memory.h"
#include "song/song.h"

namespace {

enum SampleHeaderFlags : uint16_t {
    HeaderData16Bit = 2,
    HeaderDataDelta = 4,
};

constexpr auto Finish = SetLoadError;

// The sustain extension.
constexpr size_t kSustainTypeAt = kSampleHeaderSize;
constexpr size_t kSustainStartAt = kSampleHeaderSize + 2;
constexpr size_t kSustainEndAt = kSampleHeaderSize + 6;
constexpr size_t kFullSampleHeaderSize = kSampleHeaderSize + kSampleSustainSize;
static_assert(kSustainEndAt + 4 == kFullSampleHeaderSize);

void EncodeSampleHeader(const Sample& sample, uint32_t length, uint8_t* header) {
    std::memset(header, 0, kFullSampleHeaderSize);
    PutLE16(header + 0, static_cast<uint16_t>(sample.flags | HeaderDataDelta));
    header[2] = static_cast<uint8_t>(sample.baseVolume);
    header[3] = static_cast<uint8_t>(sample.defaultVolume);
    PutLE32(header + 4, length);
    header[8] = static_cast<uint8_t>(sample.loopType);
    PutLE32(header + 12, sample.loopStart);
    PutLE32(header + 16, sample.loopEnd);
    PutLE32(header + 20, sample.frequency);
    header[24] = static_cast<uint8_t>(sample.baseNote);
    header[25] = static_cast<uint8_t>(static_cast<int8_t>(sample.panning));
    header[kSustainTypeAt] = static_cast<uint8_t>(sample.sustainLoopType);
    PutLE32(header + kSustainStartAt, sample.sustainLoopStart);
    PutLE32(header + kSustainEndAt, sample.sustainLoopEnd);
}

// The sustain extension only for a sample with a sustain loop, or its
// markers kept while it is off.
size_t SampleHeaderSize(const Sample& sample) {
    const bool sustain =
        sample.sustainLoopType != LoopOff || sample.sustainLoopStart != 0 || sample.sustainLoopEnd != 0;
    return sustain ? kFullSampleHeaderSize : kSampleHeaderSize;
}

// The player loops forward on any value it does not know; the record says
// so from here on, so that every writer stores the loop that plays.
int32_t KnownLoopType(uint8_t type) {
    return type == LoopOff ? LoopOff : type == LoopPingPong ? LoopPingPong : LoopForward;
}

// What a header shorter than 26 bytes leaves in place: a new sample's settings.
void PresetSampleHeader(uint8_t* header) {
    Sample defaults;
    InitSample(defaults);
    EncodeSampleHeader(defaults, defaults.length, header);
    PutLE16(header + 0, 0);
}

uint16_t DecodeSampleHeader(const uint8_t* header, Sample& sample) {
    uint16_t flags = GetLE16(header + 0);
    // Only the sample width describes the record; the delta bit describes the
    // file, and the stereo bit belongs to a WAV file's reduction, not here.
    sample.flags = flags & Sample16Bit;
    sample.baseVolume = std::min<int32_t>(header[2], 64);
    sample.defaultVolume = std::min<int32_t>(header[3], 64);
    sample.length = GetLE32(header + 4);
    sample.loopStart = GetLE32(header + 12);
    sample.loopEnd = GetLE32(header + 16);
    sample.frequency = GetLE32(header + 20);
    sample.baseNote = header[24];
    ComputeSampleTuning(sample);
    sample.panning = std::clamp<int32_t>(static_cast<int8_t>(header[25]), -64, 63);
    sample.loopType = KnownLoopType(header[8]);
    sample.sustainLoopType = KnownLoopType(header[kSustainTypeAt]);
    sample.sustainLoopStart = GetLE32(header + kSustainStartAt);
    sample.sustainLoopEnd = GetLE32(header + kSustainEndAt);
    NormaliseLoop(sample);
    return flags;
}

void DeltaCode(uint8_t* data, uint32_t length, bool sixteenBit) {
    if (sixteenBit) {
        // An odd last byte is half a frame: it is stored as it is, which is
        // how the loader leaves it.
        uint16_t previous = 0;
        for (uint32_t i = 0; i + 1 < length; i += 2) {
            uint16_t value = GetLE16(data + i);
            PutLE16(data + i, static_cast<uint16_t>(value - previous));
            previous = value;
        }
    } else {
        uint8_t previous = 0;
        for (uint32_t i = 0; i < length; ++i) {
            uint8_t value = data[i];
            data[i] = static_cast<uint8_t>(value - previous);
            previous = value;
        }
    }
}

}  // namespace

int ReadSampleChunk(ByteReader& file, Sample& sample) {
    FreeSample(sample);
    InitSample(sample);
    ChunkHeader chunk;
    int error = ReadChunkHeader(file, kSampleTag, sample.name, sizeof sample.name, &chunk);
    if (error) return Finish(error);

    uint8_t header[kFullSampleHeaderSize];
    PresetSampleHeader(header);
    error = ReadSizedHeader(file, header, sizeof header, chunk.headerSize);
    if (error) return Finish(error);
    uint16_t flags = DecodeSampleHeader(header, sample);
    // A file that ends inside the data keeps what it holds: the sample is
    // shortened to it and the load reported as truncated.
    int formatFlags = SampleDataSigned | (flags & (HeaderData16Bit | HeaderDataDelta));
    switch (ReadSampleData(file, sample, formatFlags)) {
    case SampleDataResult::Loaded: break;
    case SampleDataResult::Truncated: return Finish(LoadSamplesTruncated);
    case SampleDataResult::NoMemory: return Finish(LoadNoMemory);
    case SampleDataResult::DeviceError: return Finish(LoadNoConventionalMemory);
    }
    return Finish(LoadOk);
}

int EmitSampleChunk(ByteWriter& file, const Sample& sample) {
    const size_t headerSize = SampleHeaderSize(sample);
    WriteChunkHeader(file, kSampleTag, sample.name, static_cast<uint16_t>(headerSize));
    uint8_t header[kFullSampleHeaderSize];
    const uint32_t length = StoredSampleLength(sample);
    EncodeSampleHeader(sample, length, header);
    if (length == 0) {
        file.Bytes(header, headerSize);
        return LoadOk;
    }
    auto* data = new (std::nothrow) uint8_t[length];
    if (!data) return LoadNoMemory;
    CopyStoredSampleData(sample, data);
    DeltaCode(data, length, (sample.flags & Sample16Bit) != 0);
    file.Bytes(header, headerSize);
    // Every byte the header counts, the odd last byte of 16-bit data included.
    file.Bytes(data, length);
    delete[] data;
    return LoadOk;
}

int WriteSampleChunk(ByteWriter& file, const Sample& sample) {
    return FinishWrite(file, EmitSampleChunk(file, sample));
}
