#include "song/formats/wav_sample.h"

#include <algorithm>
#include <cstring>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_data_reader.h"
#include "song/sample_memory.h"
#include "song/song.h"

namespace {

constexpr size_t kHeaderSize = 36;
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

// What the reader needs of a file: its format and where its data lies.
struct WavLayout {
    uint16_t coding = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint16_t subFormat = 0;  // the coding inside an extensible format chunk
    uint64_t dataStart = 0;
    uint32_t dataLength = 0;
};

constexpr size_t kRiffHeaderSize = 12;
constexpr uint32_t kFormatFieldsSize = 16;
constexpr uint32_t kSubFormatAt = 24;  // in an extensible format chunk

// Walks the RIFF chunks after the 12-byte file header for "fmt " and
// "data", every step bounded by the file. False when either is missing or a
// chunk's size runs past the end before both were seen.
bool WalkChunks(ByteReader& file, uint64_t start, WavLayout& layout) {
    bool haveFormat = false;
    uint64_t at = start + kRiffHeaderSize;
    while (file.Seek(at) && file.Remaining() >= 8) {
        uint8_t tag[4];
        file.Bytes(tag, 4);
        uint32_t size = file.U32();
        uint64_t body = file.Tell();
        if (std::memcmp(tag, "data", 4) == 0) {
            if (!haveFormat) return false;
            layout.dataStart = body;
            layout.dataLength = size;
            return true;
        }
        if (size > file.Remaining()) return false;
        if (std::memcmp(tag, "fmt ", 4) == 0 && size >= kFormatFieldsSize) {
            uint8_t fields[kSubFormatAt + 2] = {};
            file.Bytes(fields, std::min<size_t>(size, sizeof fields));
            layout.coding = GetLE16(fields);
            layout.channels = GetLE16(fields + 2);
            layout.rate = GetLE32(fields + 4);
            layout.bits = GetLE16(fields + 14);
            if (size >= sizeof fields) layout.subFormat = GetLE16(fields + kSubFormatAt);
            haveFormat = true;
        }
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return false;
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
    if (layout.rate == 0) return LoadError = LoadCorrupted;
    if (found != LoadOk) return LoadError = static_cast<uint8_t>(found);

    sample.frequency = layout.rate;
    sample.baseNote = 48;
    ComputeSampleTuning(sample);
    sample.defaultVolume = 64;
    sample.loopType = LoopOff;

    file.Seek(layout.dataStart);
    bool sixteenBit = layout.bits == 16;
    uint32_t frameBytes = layout.channels * (sixteenBit ? 2u : 1u);
    sample.flags = (sixteenBit ? Sample16Bit : 0) | (layout.channels == 2 ? SampleStereo : 0);
    sample.length = layout.dataLength - layout.dataLength % frameBytes;
    NormaliseLoop(sample);
    switch (ReadSampleData(file, sample, sixteenBit ? SampleDataSigned | SampleData16Bit : 0)) {
    case SampleDataResult::Loaded: return LoadError = LoadOk;
    case SampleDataResult::NoMemory: return Fail(sample, LoadNoMemory);
    case SampleDataResult::Truncated:
    case SampleDataResult::DeviceError: return Fail(sample, LoadSamplesTruncated);
    }
    return LoadError;
}
