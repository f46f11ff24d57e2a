/*
 * Loads a file with no header as an 8-bit sample whose length is every remaining byte. It guesses
 * whether the data is unsigned, and if so converts it to signed. Writing sends the stored sample
 * bytes and reports LoadCannotWrite when the flush fails.
 */
#include "song/formats/raw_sample.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_limits.h"
#include "song/formats/stored_sample_data.h"
#include "song/sample_memory.h"
#include "song/song.h"

namespace {

// Unsigned data read as signed jumps by about 256 at every crossing of the
// middle; the reading with the smaller total step is the data's own.
bool LooksUnsigned(const int8_t* data, uint32_t length) {
    uint64_t signedSteps = 0;
    uint64_t unsignedSteps = 0;
    // Starting from the first value makes the first step zero under both readings.
    int8_t previous = length > 0 ? data[0] : 0;
    for (uint32_t i = 0; i < length; ++i) {
        int8_t value = data[i];
        signedSteps += std::abs(value - previous);
        // Example: bytes 0x7F, 0x80 read as signed are 127 then -128, a step of 255. With the top
        // bit flipped they read as -1 then 0, a step of 1.
        unsignedSteps += std::abs(static_cast<int8_t>(value ^ 0x80) - static_cast<int8_t>(previous ^ 0x80));
        previous = value;
    }
    // Ties, such as silence or an empty buffer, count as signed and leave the data unchanged.
    return unsignedSteps < signedSteps;
}

}  // namespace

int ReadRawSample(Sample& sample, ByteReader& file) {
    sample.frequency = 8363;
    sample.baseNote = 48;
    ComputeSampleTuning(sample);
    sample.defaultVolume = 64;
    sample.loopType = LoopOff;
    sample.flags = 0;
    uint64_t remaining = file.Remaining();
    // Raw data states no length: the file's is the sample's (8-bit frames).
    if (remaining > kMaxSampleFileFrames) return FailLoadAt(LoadNoMemory, kSampleTooLong);
    sample.length = static_cast<uint32_t>(remaining);
    // The loop spans the whole sample even though looping is off.
    sample.loopEnd = sample.length;
    NormaliseLoop(sample);
    // An empty file allocates nothing and loads as a zero-length sample.
    if (sample.length == 0) return LoadError = LoadOk;

    if (AllocateSampleData(&sample, sample.length) != 0 || !sample.data) {
        // On failure the sample keeps no data pointer, whatever the allocator left.
        sample.data = nullptr;
        return LoadError = LoadNoMemory;
    }
    file.Bytes(sample.data, sample.length);
    if (LooksUnsigned(sample.data, sample.length)) {
        // Flipping each byte's top bit turns unsigned 0..255 into signed -128..127.
        for (uint32_t i = 0; i < sample.length; ++i) sample.data[i] = static_cast<int8_t>(sample.data[i] ^ 0x80);
    }
    FinishSampleData(&sample);
    return LoadError = LoadOk;
}

int WriteRawSample(ByteWriter& file, const Sample& sample) {
    std::vector<uint8_t> data = StoredSampleData(sample);
    file.Bytes(data.data(), data.size());
    // The result is also kept in LoadError, as every reader and writer here does.
    LoadError = file.Flush() ? LoadOk : LoadCannotWrite;
    return LoadError;
}
