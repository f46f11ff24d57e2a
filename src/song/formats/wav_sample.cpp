#include "song/formats/wav_sample.h"

#include <algorithm>
#include <cstring>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_data_reader.h"
#include "song/song.h"
#include "sound/sound_device.h"

namespace {

constexpr size_t kHeaderSize = 36;
// The "data" chunk is looked for in this many bytes after the header.
constexpr size_t kSearchWindow = 64;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// In an extensible format chunk the coding's number opens the sub-format
// field, 44 bytes into the file: 8 bytes into the window.
constexpr size_t kSubFormatInWindow = 8;

int Fail(Sample& sample, uint8_t code) {
    FreeSample(sample);
    return LoadError = code;
}

}  // namespace

int ReadWavSample(Sample& sample, ByteReader& file) {
    uint64_t start = file.Tell();
    uint8_t header[kHeaderSize];
    bool complete = file.Bytes(header, sizeof header);
    if (std::memcmp(header, "RIFF", 4) != 0) return LoadError = LoadBadFormat;
    if (!complete) return LoadError = LoadHeaderTruncated;
    uint16_t coding = GetLE16(header + 20);
    uint16_t channels = GetLE16(header + 22);
    uint32_t rate = GetLE32(header + 24);
    uint16_t bits = GetLE16(header + 34);
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return LoadError = LoadNotSupported;

    uint8_t window[kSearchWindow] = {};
    size_t windowSize = static_cast<size_t>(std::min<uint64_t>(kSearchWindow, file.Remaining()));
    file.Bytes(window, windowSize);
    bool pcm = coding == kFormatPcm ||
               (coding == kFormatExtensible && windowSize >= kSubFormatInWindow + 2 &&
                GetLE16(window + kSubFormatInWindow) == kFormatPcm);
    if (!pcm) return LoadError = LoadNotSupported;
    if (rate == 0) return LoadError = LoadCorrupted;

    sample.frequency = rate;
    sample.baseNote = 48;
    ComputeSampleTuning(sample);
    sample.defaultVolume = 64;
    sample.loopType = LoopOff;

    // The tag may start at file offsets 36 to 95.
    size_t searchEnd = std::min(kSearchWindow - 4, windowSize >= 4 ? windowSize - 3 : 0);
    size_t tag = 0;
    while (tag < searchEnd && std::memcmp(window + tag, "data", 4) != 0) ++tag;
    if (tag >= searchEnd) return LoadError = LoadNotSupported;
    // The length may lie beyond the window; it is read from the file.
    file.Seek(start + kHeaderSize + tag + 4);
    uint32_t length = file.U32();
    if (!file.Ok()) return LoadError = LoadSamplesTruncated;

    bool sixteenBit = bits == 16;
    uint32_t frameBytes = channels * (sixteenBit ? 2u : 1u);
    sample.flags = (sixteenBit ? Sample16Bit : 0) | (channels == 2 ? SampleStereo : 0);
    sample.length = length - length % frameBytes;
    NormaliseLoop(sample);
    switch (ReadSampleData(file, sample, sixteenBit ? SampleDataSigned | SampleData16Bit : 0)) {
    case SampleDataResult::Loaded: return LoadError = LoadOk;
    case SampleDataResult::NoMemory: return Fail(sample, LoadNoMemory);
    case SampleDataResult::Truncated:
    case SampleDataResult::DeviceError: return Fail(sample, LoadSamplesTruncated);
    }
    return LoadError;
}
