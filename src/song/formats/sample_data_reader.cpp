/*
 * Loads a sample's data from a reader after cutting its stated length to what remains, so the
 * allocation never exceeds the file. ReadSampleData and LoadSampleBytes both end in LoadWhole,
 * which leaves the sample with no data and a zero length when loading fails.
 */
#include "song/formats/sample_data_reader.h"

#include "song/formats/byte_io.h"
#include "song/sample_memory.h"
#include "song/song.h"

namespace {

// Bytes per frame: 1 or 2 per channel, doubled for stereo.
uint32_t FrameBytes(const Sample& sample) {
    uint32_t bytes = (sample.flags & Sample16Bit) ? 2 : 1;
    return (sample.flags & SampleStereo) ? bytes * 2 : bytes;
}

// A sample without data must not claim a length: the mixer reads what it says.
void DropLength(Sample& sample) {
    sample.length = 0;
    NormaliseLoop(sample);
}

SampleDataResult LoadWhole(ByteReader& file, Sample& sample, int formatFlags) {
    if (sample.length == 0) return SampleDataResult::Loaded;
    // Both a nonzero allocator result and a null data pointer count as no memory.
    if (AllocateSampleData(&sample, sample.length) != 0 || !sample.data) {
        sample.data = nullptr;
        DropLength(sample);
        return SampleDataResult::NoMemory;
    }
    int result = LoadSampleData(file, &sample, formatFlags);
    // LoadSampleData's 0 means success; 1 maps to DeviceError and any other value to Truncated.
    if (result == 0) return SampleDataResult::Loaded;
    FreeSample(sample);
    DropLength(sample);
    // The length was checked against the file, so only the memory can fail here.
    return result == 1 ? SampleDataResult::DeviceError : SampleDataResult::Truncated;
}

}  // namespace

SampleDataResult ReadSampleData(ByteReader& file, Sample& sample, int formatFlags) {
    bool truncated = false;
    uint64_t available = file.Remaining();
    if (sample.length > available) {
        uint32_t frame = FrameBytes(sample);
        // Example: 1001 bytes left for 16-bit stereo (4-byte frames) cuts the length to 1000.
        sample.length = static_cast<uint32_t>(available - available % frame);
        NormaliseLoop(sample);
        truncated = true;
    }
    SampleDataResult result = LoadWhole(file, sample, formatFlags);
    if (result == SampleDataResult::Loaded && truncated) return SampleDataResult::Truncated;
    return result;
}

void DropLengthsWithoutData(Instrument& instrument) {
    if (!instrument.samples) return;
    for (int i = 0; i < instrument.sampleCount; ++i)
        if (!instrument.samples[i].data) DropLength(instrument.samples[i]);
}

SampleDataResult LoadSampleBytes(const uint8_t* bytes, uint32_t size, Sample& sample, int formatFlags) {
    // Wrapping the bytes in a ByteReader lets LoadWhole treat them as a file holding exactly size
    // bytes.
    ByteReader memory(bytes, size);
    sample.length = size;
    NormaliseLoop(sample);
    return LoadWhole(memory, sample, formatFlags);
}
