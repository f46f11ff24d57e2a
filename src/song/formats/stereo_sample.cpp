/*
 * Turns an interleaved stereo sample into one channel. MonoData takes the stored bytes with the
 * loop tail restored and keeps the left value, the right value or the mean of each frame.
 * ReduceStereoSample loads the result into a new buffer on a copy of the record and swaps it in
 * only when that load succeeds. The bool overload maps the interface's answer onto a
 * StereoChannel.
 */
#include "song/formats/stereo_sample.h"

#include <cstdint>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/sample_data_reader.h"
#include "song/formats/stored_sample_data.h"
#include "song/sample_memory.h"
#include "song/song.h"

int (*askStereoChannel)() = nullptr;

namespace {

int Pick(int left, int right, StereoChannel channel) {
    switch (channel) {
    case StereoChannel::Left: return left;
    case StereoChannel::Right: return right;
    case StereoChannel::Mix: break;
    }
    // The mean truncates toward zero, so 3 and -4 give 0.
    return (left + right) / 2;
}

std::vector<uint8_t> MonoData(const Sample& sample, StereoChannel channel) {
    std::vector<uint8_t> stored = StoredSampleData(sample);
    const uint8_t* data = stored.data();
    if (sample.flags & Sample16Bit) {
        // A trailing partial frame is not read, e.g. 10 bytes give 2 frames and 4 bytes of mono
        // data.
        uint32_t frames = sample.length / 4;
        std::vector<uint8_t> mono(frames * 2);
        for (uint32_t i = 0; i < frames; ++i) {
            int left = static_cast<int16_t>(GetLE16(data + 4 * i));
            int right = static_cast<int16_t>(GetLE16(data + 4 * i + 2));
            PutLE16(&mono[2 * i], static_cast<uint16_t>(Pick(left, right, channel)));
        }
        return mono;
    }
    uint32_t frames = sample.length / 2;
    std::vector<uint8_t> mono(frames);
    for (uint32_t i = 0; i < frames; ++i)
        mono[i] = static_cast<uint8_t>(Pick(static_cast<int8_t>(data[2 * i]), static_cast<int8_t>(data[2 * i + 1]), channel));
    return mono;
}

}  // namespace

void ReduceStereoSample(Sample& sample, bool ask) {
    if (!(sample.flags & SampleStereo)) return;
    StereoChannel channel = StereoChannel::Mix;
    if (ask && askStereoChannel) {
        int answer = askStereoChannel();
        // Answer 3 (Mix), 0 for a closed box and any other number all mix.
        if (answer == 1) channel = StereoChannel::Left;
        else if (answer == 2) channel = StereoChannel::Right;
    }
    ReduceStereoSample(sample, channel);
}

void ReduceStereoSample(Sample& sample, StereoChannel channel) {
    if (!(sample.flags & SampleStereo)) return;
    if (!sample.data) {
        // Without data only the length changes, e.g. 10 bytes of 16-bit stereo become 4.
        sample.length = (sample.flags & Sample16Bit) ? sample.length / 4 * 2 : sample.length / 2;
        sample.flags &= ~SampleStereo;
        NormaliseLoop(sample);
        return;
    }
    std::vector<uint8_t> mono = MonoData(sample, channel);
    // The reduced data goes into a buffer of its own, loaded like any other,
    // so its loop tail and registration follow the new length.
    Sample reduced = sample;
    // The copy must not share the old buffer or its registration, since FreeSample below releases
    // the old one.
    reduced.data = nullptr;
    reduced.onDevice = 0;
    reduced.registryIndex = 0;
    reduced.savedLoopTail = nullptr;
    reduced.savedTailPosition = 0;
    reduced.flags &= ~SampleStereo;
    int flags = SampleDataSigned | ((sample.flags & Sample16Bit) ? SampleData16Bit : 0);
    if (LoadSampleBytes(mono.data(), static_cast<uint32_t>(mono.size()), reduced, flags) != SampleDataResult::Loaded)
        return;
    // The old data is released only once the new buffer has loaded; SampleRecordMoved follows
    // because that buffer was loaded for the local copy.
    FreeSample(sample);
    sample = reduced;
    SampleRecordMoved(&sample);
}
