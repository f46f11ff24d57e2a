/*
 * Reads a sample through the host sound file library. ReadSoundFileSample wraps the ByteReader in
 * callbacks that show the library only the bytes from the reader's current position on. It then
 * decodes every frame into 16-bit little-endian bytes, takes loops from an AIFF INST chunk or else
 * from the library, and hands the bytes to LoadSampleBytes. The clipping count in clippedValues is
 * shared by ToSixteenBits and the two exported accessors, and is set to 0 at the start of each
 * read. Loops are set before a broken-off stream is failed, so Fail clears them again along with
 * the data.
 */
#include "song/formats/sound_file_sample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/sound_file.h"
#include "song/formats/aiff_loops.h"
#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_data_reader.h"
#include "song/formats/sample_limits.h"
#include "song/sample_memory.h"
#include "song/song.h"

namespace {

uint32_t clippedValues = 0;

// The library sees the ByteReader from where the reader was called, as a
// file of its own.
struct ReaderSource {
    ByteReader* file;
    // The reader's position when the read began, which the library sees as offset 0.
    uint64_t start;
};

int64_t SourceLength(void* context) {
    const auto* source = static_cast<ReaderSource*>(context);
    return static_cast<int64_t>(source->file->Size() - source->start);
}

int64_t SourceTell(void* context) {
    const auto* source = static_cast<ReaderSource*>(context);
    return static_cast<int64_t>(source->file->Tell() - source->start);
}

int64_t SourceSeek(void* context, int64_t offset, int whence) {
    auto* source = static_cast<ReaderSource*>(context);
    const int64_t length = SourceLength(context);
    // whence 1 counts from the current position, 2 from the end, and anything else from the start;
    // e.g. start 100, offset -8 and whence 2 on a 1000-byte reader gives 900 - 8 = 892.
    const int64_t base = whence == 1 ? SourceTell(context) : whence == 2 ? length : 0;
    if ((offset > 0 && base > INT64_MAX - offset)) return -1;
    const int64_t target = base + offset;
    // A target before the start or past the end is refused with -1 and leaves the position where
    // it was.
    if (target < 0 || target > length) return -1;
    // The error is cleared first so that an earlier short read does not carry over to the reads
    // after this seek.
    source->file->ClearError();
    source->file->Seek(source->start + static_cast<uint64_t>(target));
    return target;
}

int64_t SourceRead(void* context, void* into, int64_t bytes) {
    auto* source = static_cast<ReaderSource*>(context);
    if (bytes <= 0) return 0;
    // Reads are cut to what the reader has left, so the library sees a short read at the end
    // rather than an error; it gets -1 only when the reader fails.
    const uint64_t wanted = std::min<uint64_t>(static_cast<uint64_t>(bytes), source->file->Remaining());
    if (!source->file->Bytes(into, static_cast<size_t>(wanted))) return -1;
    return static_cast<int64_t>(wanted);
}

int16_t ToSixteenBits(float value) {
    // A value that is no number holds no sound: silence, not a full-scale
    // click. Infinities are beyond full scale like any other.
    if (std::isnan(value)) return 0;
    // Scaling by 32768 puts 1.0 one step above the largest value, so 1.0 clips to 32767 and is
    // counted, -1.0 gives -32768 without clipping, and 0.5 gives 16384.
    const float scaled = std::nearbyint(value * 32768.0f);
    if (scaled < -32768.0f) {
        ++clippedValues;
        return -32768;
    }
    if (scaled > 32767.0f) {
        ++clippedValues;
        return 32767;
    }
    return static_cast<int16_t>(scaled);
}

// Decodes the whole stream into 16-bit little-endian bytes. The library's
// error code for a stream that breaks off, LoadOk otherwise.
int DecodeAll(platform::SoundFileReader* reader, int channels, std::vector<uint8_t>& bytes) {
    constexpr int64_t kBlockFrames = 4096;
    std::vector<float> block(static_cast<size_t>(kBlockFrames * channels));
    uint64_t frames = 0;
    for (;;) {
        const int64_t got = platform::ReadSoundFrames(reader, block.data(), kBlockFrames);
        // A failure before any frame means a corrupt file; after some frames, truncated samples.
        if (got < 0) return frames == 0 ? LoadCorrupted : LoadSamplesTruncated;
        if (got == 0) return LoadOk;
        // The cap is checked against the frames decoded so far, so memory grows only with what
        // really arrives.
        if (frames + static_cast<uint64_t>(got) > kMaxDecodedSampleFrames) return FailLoadAt(LoadNoMemory, kSampleTooLong);
        frames += static_cast<uint64_t>(got);
        for (int64_t i = 0; i < got * channels; ++i) {
            const auto value = static_cast<uint16_t>(ToSixteenBits(block[static_cast<size_t>(i)]));
            bytes.push_back(static_cast<uint8_t>(value & 0xFF));
            bytes.push_back(static_cast<uint8_t>(value >> 8));
        }
    }
}

// The loop in the units of the sample once it is mono: 16-bit frames.
void TakeLoop(platform::SoundFileReader* reader, Sample& sample, uint32_t frames) {
    platform::SoundLoop loop;
    if (!platform::ReadSoundLoop(reader, loop)) return;
    // Both ends are clamped to the decoded frames, and a loop left empty or reversed by that is
    // dropped.
    const uint32_t start = std::min(loop.start, frames);
    const uint32_t end = std::min(loop.end, frames);
    if (end <= start) return;
    sample.loopType = loop.pingPong ? LoopPingPong : LoopForward;
    // Frame numbers become byte offsets, e.g. frames 100 to 200 become bytes 200 to 400.
    sample.loopStart = start * 2;
    sample.loopEnd = end * 2;
}

// An AIFF file's loops: the sustain loop is the sample's sustain loop, the
// release loop (played once the note is released) its loop.
void TakeAiffLoops(const AiffLoops& loops, Sample& sample, uint32_t frames) {
    auto take = [frames](const AiffLoop& loop, int32_t& type, uint32_t& start, uint32_t& end) {
        const uint32_t first = std::min(loop.start, frames);
        const uint32_t last = std::min(loop.end, frames);
        // A loop the chunk marks off, or one that is empty after clamping, leaves that loop of the
        // sample off, as ReadSoundFileSample set it.
        if (loop.type == LoopOff || last <= first) return;
        type = loop.type;
        start = first * 2;
        end = last * 2;
    };
    take(loops.sustain, sample.sustainLoopType, sample.sustainLoopStart, sample.sustainLoopEnd);
    take(loops.release, sample.loopType, sample.loopStart, sample.loopEnd);
}

int Fail(Sample& sample, uint8_t code) {
    FreeSample(sample);
    sample.length = 0;
    sample.loopStart = sample.loopEnd = 0;
    sample.loopType = LoopOff;
    sample.sustainLoopStart = sample.sustainLoopEnd = 0;
    sample.sustainLoopType = LoopOff;
    return LoadError = code;
}

}  // namespace

uint32_t LastSampleClippedValues() { return clippedValues; }

void ForgetSampleClipping() { clippedValues = 0; }

int ReadSoundFileSample(Sample& sample, ByteReader& file) {
    clippedValues = 0;
    ReaderSource context{&file, file.Tell()};
    platform::SoundSource source;
    source.context = &context;
    source.length = SourceLength;
    source.seek = SourceSeek;
    source.read = SourceRead;
    source.tell = SourceTell;
    platform::SoundFileInfo info;
    platform::SoundFileReader* reader = platform::OpenSoundFileForRead(source, info);
    // Until the rate check passes, a failure leaves the sample record untouched.
    if (!reader) return LoadError = LoadBadFormat;
    if (info.channels != 1 && info.channels != 2) {
        platform::CloseSoundFileReader(reader);
        return LoadError = LoadNotSupported;
    }
    // A negative rate becomes 0 and fails the check.
    if (!SampleFileRateUsable(static_cast<uint64_t>(std::max(info.rate, 0)))) {
        platform::CloseSoundFileReader(reader);
        return FailLoadAt(LoadCorrupted, kSampleRateImpossible);
    }
    std::vector<uint8_t> bytes;
    const int decoded = DecodeAll(reader, info.channels, bytes);
    // Whole frames per channel, e.g. 40000 bytes of stereo data give 10000 frames.
    const uint32_t frames = static_cast<uint32_t>(bytes.size() / (2u * static_cast<uint32_t>(info.channels)));
    sample.frequency = static_cast<uint32_t>(info.rate);
    sample.baseNote = 48;
    ComputeSampleTuning(sample);
    sample.defaultVolume = 64;
    sample.loopType = LoopOff;
    sample.loopStart = sample.loopEnd = 0;
    sample.sustainLoopType = LoopOff;
    sample.sustainLoopStart = sample.sustainLoopEnd = 0;
    AiffLoops aiff;
    // AIFF loops come from the file's own chunk, read from where this reader started; other files
    // get the library's loop.
    if (ReadAiffLoops(file, context.start, aiff)) {
        TakeAiffLoops(aiff, sample, frames);
    } else {
        TakeLoop(reader, sample, frames);
    }
    platform::CloseSoundFileReader(reader);
    // A stream that breaks off fails as a short WAV file does: nothing kept.
    if (decoded != LoadOk) return Fail(sample, static_cast<uint8_t>(decoded));

    // The stereo flag leaves the interleaved data for ReduceStereoSample; the loop offsets set
    // above are already in mono units.
    sample.flags = Sample16Bit | (info.channels == 2 ? SampleStereo : 0);
    // An empty stream succeeds as a sample with no data and no length.
    if (bytes.empty()) {
        sample.length = 0;
        NormaliseLoop(sample);
        return LoadError = LoadOk;
    }
    switch (LoadSampleBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), sample,
                            SampleDataSigned | SampleData16Bit)) {
    case SampleDataResult::Loaded: break;
    case SampleDataResult::NoMemory: return Fail(sample, LoadNoMemory);
    case SampleDataResult::Truncated:
    case SampleDataResult::DeviceError: return Fail(sample, LoadSamplesTruncated);
    }
    NormaliseLoop(sample);
    return LoadError = LoadOk;
}
