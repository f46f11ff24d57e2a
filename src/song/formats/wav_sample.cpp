#include "song/formats/wav_sample.h"

#include <algorithm>
#include <cstring>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_data_reader.h"
#include "song/formats/sample_limits.h"
#include "song/sample_memory.h"
#include "song/song.h"

namespace {

constexpr size_t kHeaderSize = 36;
// The RIFF and data sizes of a WAV stream, which its writer could not know.
constexpr uint32_t kStreamedWavSize = 0xFFFFFFFF;
// The "data" chunk is looked for in this many bytes after the header.
constexpr size_t kSearchWindow = 64;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// In an extensible format chunk the coding's number opens the sub-format
// field, 44 bytes into the file: 8 bytes into the window.
constexpr size_t kSubFormatInWindow = 8;

// A sample without data keeps no length: nothing may read what it states.
int Fail(Sample& sample, uint8_t code) {
    FreeSample(sample);
    sample.length = 0;
    NormaliseLoop(sample);
    return LoadError = code;
}

// The first loop of a sampler chunk ("smpl"), as the chunk states it.
struct WavLoop {
    bool present = false;
    uint32_t type = 0;  // 0 forward, 1 forward and backward, 2 backward
    uint32_t start = 0;
    uint32_t last = 0;  // the loop's last frame
};

// What the reader needs of a file: its format, where its data lies, and
// the loop of its sampler chunk.
struct WavLayout {
    uint16_t coding = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint16_t subFormat = 0;  // the coding inside an extensible format chunk
    uint64_t dataStart = 0;
    uint32_t dataLength = 0;
    WavLoop loop;
};

constexpr size_t kRiffHeaderSize = 12;
constexpr uint32_t kFormatFieldsSize = 16;
constexpr uint32_t kSubFormatAt = 24;  // in an extensible format chunk
// The sampler chunk: 36 bytes of fields, the loop count at 28, then loops
// of 24 bytes (type at 4, start at 8, last frame at 12).
constexpr uint32_t kSamplerFieldsSize = 36;
constexpr uint32_t kSamplerLoopSize = 24;
constexpr uint32_t kSamplerLoopCountAt = 28;

void ReadFormat(ByteReader& file, uint32_t size, WavLayout& layout) {
    uint8_t fields[kSubFormatAt + 2] = {};
    file.Bytes(fields, std::min<size_t>(size, sizeof fields));
    layout.coding = GetLE16(fields);
    layout.channels = GetLE16(fields + 2);
    layout.rate = GetLE32(fields + 4);
    layout.bits = GetLE16(fields + 14);
    if (size >= sizeof fields) layout.subFormat = GetLE16(fields + kSubFormatAt);
}

void ReadSamplerLoop(ByteReader& file, uint32_t size, WavLayout& layout) {
    if (size < kSamplerFieldsSize + kSamplerLoopSize) return;
    uint8_t fields[kSamplerFieldsSize + kSamplerLoopSize];
    if (!file.Bytes(fields, sizeof fields) || GetLE32(fields + kSamplerLoopCountAt) == 0) return;
    const uint8_t* loop = fields + kSamplerFieldsSize;
    layout.loop.present = true;
    layout.loop.type = GetLE32(loop + 4);
    layout.loop.start = GetLE32(loop + 8);
    layout.loop.last = GetLE32(loop + 12);
}

// Walks the RIFF chunks after the 12-byte file header for "fmt ", "data"
// and "smpl", every step bounded by the file. False when the format or the
// data is missing or a chunk's size runs past the end before both were
// seen. The data of a stream (its size unknown: 0xFFFFFFFF) or one whose
// size runs past the end is the last chunk looked at.
bool WalkChunks(ByteReader& file, uint64_t start, WavLayout& layout) {
    bool haveFormat = false, haveData = false;
    uint64_t at = start + kRiffHeaderSize;
    while (file.Seek(at) && file.Remaining() >= 8) {
        uint8_t tag[4];
        file.Bytes(tag, 4);
        uint32_t size = file.U32();
        uint64_t body = file.Tell();
        if (std::memcmp(tag, "data", 4) == 0 && !haveData) {
            if (!haveFormat) return false;
            layout.dataStart = body;
            layout.dataLength = size;
            haveData = true;
            if (size == kStreamedWavSize || size > file.Remaining()) return true;
        } else if (size > file.Remaining()) {
            return haveData;
        } else if (std::memcmp(tag, "fmt ", 4) == 0 && size >= kFormatFieldsSize && !haveFormat) {
            ReadFormat(file, size, layout);
            haveFormat = true;
        } else if (std::memcmp(tag, "smpl", 4) == 0 && !layout.loop.present) {
            ReadSamplerLoop(file, size, layout);
        }
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return haveData;
}

// Files whose chunks do not walk: the format at its usual place after the
// file header, and "data" searched for in the 64 bytes after that.
int ReadFixedLayout(ByteReader& file, uint64_t start, const uint8_t* header, WavLayout& layout) {
    layout.coding = GetLE16(header + 20);
    layout.channels = GetLE16(header + 22);
    layout.rate = GetLE32(header + 24);
    layout.bits = GetLE16(header + 34);
    uint8_t window[kSearchWindow] = {};
    file.Seek(start + kHeaderSize);
    size_t windowSize = static_cast<size_t>(std::min<uint64_t>(kSearchWindow, file.Remaining()));
    file.Bytes(window, windowSize);
    if (windowSize >= kSubFormatInWindow + 2) layout.subFormat = GetLE16(window + kSubFormatInWindow);
    // The tag may start at file offsets 36 to 95.
    size_t searchEnd = std::min(kSearchWindow - 4, windowSize >= 4 ? windowSize - 3 : 0);
    size_t tag = 0;
    while (tag < searchEnd && std::memcmp(window + tag, "data", 4) != 0) ++tag;
    if (tag >= searchEnd) return LoadNotSupported;
    // The length may lie beyond the window; it is read from the file.
    file.Seek(start + kHeaderSize + tag + 4);
    layout.dataLength = file.U32();
    if (!file.Ok()) return LoadSamplesTruncated;
    layout.dataStart = file.Tell();
    return LoadOk;
}

// The loop in the units of the sample once it is mono, as the sound file
// library reports it (its end the frame after the last): a forward loop
// for forward and backward types, both ways for type 1.
void TakeLoop(const WavLoop& loop, uint32_t frames, uint32_t valueBytes, Sample& sample) {
    if (!loop.present || loop.type > 2) return;
    const uint32_t start = std::min(loop.start, frames);
    const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{loop.last} + 1, frames));
    if (end <= start) return;
    sample.loopType = loop.type == 1 ? LoopPingPong : LoopForward;
    sample.loopStart = start * valueBytes;
    sample.loopEnd = end * valueBytes;
}

}  // namespace

int ReadWavSample(Sample& sample, ByteReader& file) {
    uint64_t start = file.Tell();
    uint8_t header[kHeaderSize];
    bool complete = file.Bytes(header, sizeof header);
    if (std::memcmp(header, "RIFF", 4) != 0) return LoadError = LoadBadFormat;
    if (!complete) return LoadError = LoadHeaderTruncated;

    WavLayout layout;
    int found = LoadOk;
    if (!WalkChunks(file, start, layout)) {
        layout = WavLayout{};
        file.ClearError();
        found = ReadFixedLayout(file, start, header, layout);
    }
    if ((layout.channels != 1 && layout.channels != 2) || (layout.bits != 8 && layout.bits != 16))
        return LoadError = LoadNotSupported;
    bool pcm = layout.coding == kFormatPcm || (layout.coding == kFormatExtensible && layout.subFormat == kFormatPcm);
    if (!pcm) return LoadError = LoadNotSupported;
    if (!SampleFileRateUsable(layout.rate)) return FailLoadAt(LoadCorrupted, kSampleRateImpossible);
    if (found != LoadOk) return LoadError = static_cast<uint8_t>(found);

    file.ClearError();
    file.Seek(layout.dataStart);
    bool sixteenBit = layout.bits == 16;
    uint32_t valueBytes = sixteenBit ? 2u : 1u;
    uint32_t frameBytes = layout.channels * valueBytes;
    // A stream's data, whose size the writer could not know, runs to the
    // end of the file (as vexo --render=/dev/stdout writes it).
    const uint64_t dataBytes = layout.dataLength == kStreamedWavSize ? file.Remaining() : layout.dataLength;
    if (dataBytes / frameBytes > kMaxSampleFileFrames) return FailLoadAt(LoadNoMemory, kSampleTooLong);

    sample.frequency = layout.rate;
    sample.baseNote = 48;
    ComputeSampleTuning(sample);
    sample.defaultVolume = 64;
    sample.loopType = LoopOff;
    sample.loopStart = sample.loopEnd = 0;
    sample.flags = (sixteenBit ? Sample16Bit : 0) | (layout.channels == 2 ? SampleStereo : 0);
    sample.length = static_cast<uint32_t>(dataBytes - dataBytes % frameBytes);
    const uint32_t frames = sample.length / frameBytes;
    TakeLoop(layout.loop, frames, valueBytes, sample);
    NormaliseLoop(sample);
    switch (ReadSampleData(file, sample, sixteenBit ? SampleDataSigned | SampleData16Bit : 0)) {
    case SampleDataResult::Loaded: return LoadError = LoadOk;
    case SampleDataResult::NoMemory: return Fail(sample, LoadNoMemory);
    case SampleDataResult::Truncated:
    case SampleDataResult::DeviceError: return Fail(sample, LoadSamplesTruncated);
    }
    return LoadError;
}
