/*
 * Turns the 80-byte IT sample header into an ItSampleHeader and a Sample's settings, and reads the
 * data that the header points at, plain or compressed. A module reader parses the header and
 * applies it. It then takes one of three paths: LoadSampleData loads the bytes straight from the
 * file when ItSampleLoadsDirectly allows it, DecodeItSampleInPlace decodes compressed data into
 * the sample's own buffer, or ReadItSampleData reads converted bytes into a vector. Every length,
 * loop bound and frame count is first capped at kMaxFrames, so the later multiplications by the
 * value width stay within 32 bits. ReadItsSample runs the same steps for a lone ".ITS" file and
 * reports the outcome through LoadError.
 */
#include "song/formats/it_sample.h"

#include <algorithm>
#include <cstring>

#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/it_compression.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_data_reader.h"
#include "song/formats/sample_limits.h"
#include "song/sample_memory.h"
#include "song/song.h"

namespace {

constexpr size_t kNameOffset = 0x14;
constexpr size_t kNameLength = 26;
// Far beyond any real sample, and small enough that byte counts of 16-bit
// data stay within 32 bits.
constexpr uint32_t kMaxFrames = 0x3FFFFFFF;
// Bit 7 of the default pan byte; the low seven bits hold the pan itself.
constexpr uint8_t kUsePan = 0x80;
constexpr int kMaxVolume = 64;
constexpr int kHighestBaseNote = 96;
constexpr uint32_t kDefaultFrequency = 8363;

// Bytes per frame of one channel: 2 for 16-bit data, else 1.
uint32_t ValueBytes(const ItSampleHeader& header) { return (header.flags & ItSample16Bit) ? 2 : 1; }

// A loop needs a begin before its end and inside the sample, but the end may lie past the length:
// begin 10, end 500 and length 400 pass.
bool ValidLoop(uint32_t begin, uint32_t end, uint32_t length) { return begin < end && begin < length; }

// Plain data as it is stored, turned into signed little-endian values.
void ConvertPlainData(std::vector<uint8_t>& data, const ItSampleHeader& header) {
    const bool sixteenBit = header.flags & ItSample16Bit;
    // The byte swap comes first so that the delta sums below add little-endian values; an odd last
    // byte is left alone.
    if (sixteenBit && (header.convert & ItConvertBigEndian)) {
        for (size_t i = 0; i + 1 < data.size(); i += 2) std::swap(data[i], data[i + 1]);
    }
    // Deltas are undone with wrapping sums: the 8-bit bytes 10, 250, 3 become 10, 4, 7.
    if (header.convert & ItConvertDelta) {
        if (sixteenBit) {
            uint16_t sum = 0;
            for (size_t i = 0; i + 1 < data.size(); i += 2) {
                sum = static_cast<uint16_t>(sum + GetLE16(&data[i]));
                PutLE16(&data[i], sum);
            }
        } else {
            uint8_t sum = 0;
            for (uint8_t& byte : data) byte = sum = static_cast<uint8_t>(sum + byte);
        }
    }
    // Unsigned data becomes signed by toggling the top bit of each value, which in 16-bit data is
    // the high byte at each odd index; the 8-bit midpoint 0x80 becomes 0x00.
    if (!(header.convert & ItConvertSigned)) {
        if (sixteenBit) {
            for (size_t i = 1; i < data.size(); i += 2) data[i] ^= 0x80;
        } else {
            for (uint8_t& byte : data) byte ^= 0x80;
        }
    }
}

ItSampleDataResult ReadPlainData(ByteReader& file, const ItSampleHeader& header, uint32_t frames,
                                 std::vector<uint8_t>& data) {
    const uint32_t valueBytes = ValueBytes(header);
    const uint64_t wanted = static_cast<uint64_t>(frames) * valueBytes;
    // Only whole values are taken: with 5 bytes left of 16-bit data, 4 are read.
    const uint64_t available = file.Remaining() - file.Remaining() % valueBytes;
    const uint64_t taken = std::min(wanted, available);
    data.resize(static_cast<size_t>(taken));
    file.Bytes(data.data(), data.size());
    ConvertPlainData(data, header);
    // Truncated when the file held fewer values than the header's length; data still holds what
    // was read, already converted.
    return taken < wanted ? ItSampleDataResult::Truncated : ItSampleDataResult::Loaded;
}

}  // namespace

// Reads fixed offsets, so bytes must hold at least kItSampleHeaderSize bytes. The tag is recorded
// but not checked, and the caller decides what an untagged header means.
ItSampleHeader ParseItSampleHeader(const uint8_t* bytes) {
    ItSampleHeader header;
    header.tagged = std::memcmp(bytes, "IMPS", 4) == 0;
    header.globalVolume = bytes[0x11];
    header.flags = bytes[0x12];
    header.volume = bytes[0x13];
    CopyTextField(header.name, sizeof header.name, bytes + kNameOffset, kNameLength);
    header.convert = bytes[0x2E];
    header.defaultPan = bytes[0x2F];
    header.length = GetLE32(bytes + 0x30);
    header.loopBegin = GetLE32(bytes + 0x34);
    header.loopEnd = GetLE32(bytes + 0x38);
    header.c5Speed = GetLE32(bytes + 0x3C);
    header.sustainBegin = GetLE32(bytes + 0x40);
    header.sustainEnd = GetLE32(bytes + 0x44);
    header.dataOffset = GetLE32(bytes + 0x48);
    header.vibratoSpeed = bytes[0x4C];
    header.vibratoDepth = bytes[0x4D];
    header.vibratoRate = bytes[0x4E];
    header.vibratoType = bytes[0x4F];
    return header;
}

bool ItSampleHasData(const ItSampleHeader& header) { return (header.flags & ItSampleAssociated) && header.length > 0; }

void ApplyItSampleHeader(const ItSampleHeader& header, int transpose, Sample& sample) {
    const uint32_t valueBytes = ValueBytes(header);
    std::memcpy(sample.name, header.name, sizeof header.name);
    sample.flags = (header.flags & ItSample16Bit) ? Sample16Bit : 0;
    // A sample with no data gets length zero, so both loops below fail ValidLoop and are turned
    // off.
    const uint32_t frames = ItSampleHasData(header) ? std::min(header.length, kMaxFrames) : 0;
    sample.length = frames * valueBytes;
    sample.defaultVolume = std::min<int>(header.volume, kMaxVolume);
    sample.baseVolume = std::min<int>(header.globalVolume, kMaxVolume);
    // Panning is written only when bit 7 is set; otherwise the sample keeps the panning it had.
    // The pan 0..64 maps to -64..63: 0 gives -64, 32 gives 0, and 64 gives 64, which is held at
    // 63.
    if (header.defaultPan & kUsePan) {
        const int pan = std::min<int>(header.defaultPan & 0x7F, kMaxVolume);
        sample.panning = std::min(2 * pan - 64, 63);
    }

    // Loop points are checked in frames and stored in bytes: a 16-bit loop over frames 100..200
    // becomes bytes 200..400.
    const bool loop = (header.flags & ItSampleLoop) && ValidLoop(header.loopBegin, header.loopEnd, frames);
    const bool sustain =
        (header.flags & ItSampleSustainLoop) && ValidLoop(header.sustainBegin, header.sustainEnd, frames);
    sample.loopType = LoopOff;
    sample.loopStart = sample.loopEnd = 0;
    if (loop) {
        sample.loopType = (header.flags & ItSamplePingPong) ? LoopPingPong : LoopForward;
        sample.loopStart = std::min(header.loopBegin, kMaxFrames) * valueBytes;
        sample.loopEnd = std::min(header.loopEnd, kMaxFrames) * valueBytes;
    }
    sample.sustainLoopType = LoopOff;
    sample.sustainLoopStart = sample.sustainLoopEnd = 0;
    if (sustain) {
        sample.sustainLoopType = (header.flags & ItSamplePingPongSustain) ? LoopPingPong : LoopForward;
        sample.sustainLoopStart = std::min(header.sustainBegin, kMaxFrames) * valueBytes;
        sample.sustainLoopEnd = std::min(header.sustainEnd, kMaxFrames) * valueBytes;
    }
    // Only the left channel is loaded, so each stereo sample with data is counted once as a loss.
    if (ItSampleHasData(header) && (header.flags & ItSampleStereo)) {
        ++conversionLosses.samples;
        conversionLosses.features |= LostStereoSample;
    }
    // A zero rate falls back to 8363.
    sample.frequency = header.c5Speed ? header.c5Speed : kDefaultFrequency;
    // The keyboard's shift moves the note that plays the sample at its rate.
    sample.baseNote = std::clamp(48 - transpose, 0, kHighestBaseNote);
    // With a transpose of 12 the base note above is 36. The tuning is computed only once frequency
    // and base note are both set.
    ComputeSampleTuning(sample);
    NormaliseLoop(sample);
}

// Direct loading needs one channel of little-endian values, so compressed, stereo and 16-bit
// big-endian data all need conversion first.
bool ItSampleLoadsDirectly(const ItSampleHeader& header) {
    return !(header.flags & (ItSampleCompressed | ItSampleStereo)) &&
           !((header.flags & ItSample16Bit) && (header.convert & ItConvertBigEndian));
}

// Maps the convert byte and the width onto LoadSampleData's format flags. The big-endian bit has
// no flag here, and ItSampleLoadsDirectly returns false for 16-bit data that sets it.
int ItSampleStoreFormat(const ItSampleHeader& header) {
    int flags = 0;
    if (header.convert & ItConvertSigned) flags |= SampleDataSigned;
    if (header.convert & ItConvertDelta) flags |= SampleDataDelta;
    if (header.flags & ItSample16Bit) flags |= SampleData16Bit;
    return flags;
}

ItSampleDataResult ReadItSampleData(ByteReader& file, const ItSampleHeader& header, std::vector<uint8_t>& data,
                                    uint32_t* intactFrames) {
    // data is emptied first, so a sample with no data returns Loaded with nothing in it.
    data.clear();
    if (!ItSampleHasData(header)) return ItSampleDataResult::Loaded;
    const uint32_t frames = std::min(header.length, kMaxFrames);
    if (!(header.flags & ItSampleCompressed)) return ReadPlainData(file, header, frames, data);
    // Every value takes at least one bit: a length beyond that cannot be in
    // the file, and no buffer is made for it.
    const bool sixteenBit = header.flags & ItSample16Bit;
    // The cap relies on each value taking at least one bit: 100 bytes left allow at most 800
    // values, so a header claiming millions makes no large buffer.
    const uint64_t possible = file.Remaining() * 8;
    const uint32_t decoded = static_cast<uint32_t>(std::min<uint64_t>(frames, possible));
    uint32_t intact = 0;
    ItDecodeResult result = DecodeItCompressed(file, sixteenBit, header.convert & ItConvertDelta, decoded, data, &intact);
    if (intactFrames) *intactFrames = intact;
    if (result == ItDecodeResult::Damaged) return ItSampleDataResult::Damaged;
    // Damaged takes precedence. A request cut short by the cap is Truncated even when the decoder
    // finished cleanly.
    if (result == ItDecodeResult::Truncated || decoded < frames) return ItSampleDataResult::Truncated;
    return ItSampleDataResult::Loaded;
}

bool ItSampleDecodesInPlace(const ItSampleHeader& header) {
    return (header.flags & ItSampleCompressed) != 0;
}

ItSampleDataResult DecodeItSampleInPlace(ByteReader& file, const ItSampleHeader& header, Sample& sample,
                                         SampleDataResult& stored, uint32_t* intactFrames) {
    // stored stays Loaded unless the allocation below fails.
    stored = SampleDataResult::Loaded;
    const uint32_t valueBytes = ValueBytes(header);
    const uint32_t frames = ItSampleHasData(header) ? std::min(header.length, kMaxFrames) : 0;
    // Every value takes at least one bit: no buffer is made for a length
    // beyond that.
    const uint32_t decodable = static_cast<uint32_t>(std::min<uint64_t>(frames, file.Remaining() * 8));
    // cut records, before any decoding, whether the file was too short for the whole length.
    const ItSampleDataResult cut = decodable < frames ? ItSampleDataResult::Truncated : ItSampleDataResult::Loaded;
    sample.length = decodable * valueBytes;
    // NormaliseLoop is called after every change to sample.length in this function.
    NormaliseLoop(sample);
    // A sample with no data, or a file with no bytes left, returns without allocating.
    if (sample.length == 0) return cut;
    // On a failed allocation the sample is left empty and stored says NoMemory, while the return
    // value still reports only whether the file was short.
    if (AllocateSampleData(&sample, sample.length) != 0 || !sample.data) {
        sample.data = nullptr;
        sample.length = 0;
        NormaliseLoop(sample);
        stored = SampleDataResult::NoMemory;
        return cut;
    }
    uint32_t decoded = 0;
    const ItDecodeResult result = DecodeItCompressed(file, header.flags & ItSample16Bit, header.convert & ItConvertDelta,
                                                     decodable, reinterpret_cast<uint8_t*>(sample.data), decoded);
    if (intactFrames) *intactFrames = decoded;
    // Damaged data keeps its length, silent after the damage.
    if (result == ItDecodeResult::Truncated) {
        // A stream that ended early cuts the sample to the frames decoded. If no frames were
        // decoded, the buffer is freed and nothing is converted.
        sample.length = decoded * valueBytes;
        NormaliseLoop(sample);
        if (decoded == 0) {
            FreeSample(sample);
            return ItSampleDataResult::Truncated;
        }
    }
    // The decoder's output is treated as signed values, converted into the store's format and
    // finished in place.
    const int flags = SampleDataSigned | ((header.flags & ItSample16Bit) ? SampleData16Bit : 0);
    ConvertSampleData(&sample, flags);
    FinishSampleData(&sample);
    if (result == ItDecodeResult::Damaged) return ItSampleDataResult::Damaged;
    // Damaged wins; otherwise a clean decode reports cut, and a decoder that ran short reports
    // Truncated.
    return result == ItDecodeResult::Decoded ? cut : ItSampleDataResult::Truncated;
}

int ReadItsSample(Sample& sample, ByteReader& file) {
    // dataOffset is added to the position where the header began.
    const uint64_t start = file.Tell();
    uint8_t bytes[kItSampleHeaderSize];
    if (!file.Bytes(bytes, sizeof bytes)) return LoadError = LoadHeaderTruncated;
    const ItSampleHeader header = ParseItSampleHeader(bytes);
    // An untagged header is rejected before anything is written to the sample.
    if (!header.tagged) return LoadError = LoadBadFormat;
    std::memcpy(sample.name, header.name, sizeof header.name);
    // A sample with no data keeps only its name and loads successfully.
    if (!ItSampleHasData(header)) return LoadError = LoadOk;
    // Lengths over kMaxSampleFileFrames fail before the header is applied, so only the sample's
    // name has changed.
    if (header.length > kMaxSampleFileFrames) return FailLoadAt(LoadNoMemory, kSampleTooLong);
    ApplyItSampleHeader(header, 0, sample);
    // A seek past the file's end leaves the sample empty and reports truncated samples.
    if (!file.Seek(start + header.dataOffset)) {
        FreeSample(sample);
        sample.length = 0;
        NormaliseLoop(sample);
        return LoadError = LoadSamplesTruncated;
    }
    std::vector<uint8_t> data;
    // Damaged or short data is not kept; in both cases the sample ends with length zero.
    const ItSampleDataResult read = ReadItSampleData(file, header, data);
    if (read == ItSampleDataResult::Damaged) {
        sample.length = 0;
        NormaliseLoop(sample);
        return LoadError = LoadCorrupted;
    }
    if (read == ItSampleDataResult::Truncated) {
        sample.length = 0;
        NormaliseLoop(sample);
        return LoadError = LoadSamplesTruncated;
    }
    // The width flag comes from the applied sample, whose 16-bit bit was set from the header.
    const int flags = SampleDataSigned | ((sample.flags & Sample16Bit) ? SampleData16Bit : 0);
    switch (LoadSampleBytes(data.data(), static_cast<uint32_t>(data.size()), sample, flags)) {
    case SampleDataResult::Loaded: return LoadError = LoadOk;
    // Truncated data frees the sample, so on this failure it holds no data.
    case SampleDataResult::Truncated: FreeSample(sample); return LoadError = LoadSamplesTruncated;
    case SampleDataResult::NoMemory: return LoadError = LoadNoMemory;
    case SampleDataResult::DeviceError: return LoadError = LoadNoConventionalMemory;
    }
    // Reached only for a result outside the cases above; LoadError is returned as it stands.
    return LoadError;
}
