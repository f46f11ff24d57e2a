// Arbitrary bytes through the sample readers (WAV, IFF, raw, S3I, and the
// sound file library's formats) and the instrument loader with its fallback
// to a one-sample instrument. The first byte picks the reader (from 200 on:
// the sound file reader, or the loader with one of its extensions); loaded
// stereo samples are reduced and every loaded sample is written back raw.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "song/formats/byte_io.h"
#include "song/formats/iff_sample.h"
#include "song/formats/load_error.h"
#include "song/formats/raw_sample.h"
#include "song/formats/s3i_sample.h"
#include "song/formats/sound_file_sample.h"
#include "song/formats/sample_file_loader.h"
#include "song/formats/stereo_sample.h"
#include "song/formats/wav_sample.h"
#include "song/song.h"

namespace {

void CheckSample(Sample& sample) {
    if (sample.loopStart > sample.length || sample.loopEnd > sample.length) std::abort();
    if (sample.length > 0 && !sample.data) return;
    ReduceStereoSample(sample, false);
    if (sample.flags & SampleStereo) std::abort();
    ByteWriter writer;
    WriteRawSample(writer, sample);
}

// The instrument loader reads files by name.
std::string ScratchPath(const char* extension) {
    return "/tmp/vexo-fuzz-sample-" + std::to_string(getpid()) + extension;
}

const char* LoaderExtension(uint8_t selector) {
    static const char* const extensions[] = {".wav", ".iff", ".xi", ".qzi", ".smp", ""};
    return extensions[selector / 5 % 6];
}

// Selectors from 200: 200 reads with the sound file reader, the others load
// through the instrument loader by these extensions.
constexpr uint8_t kSoundFileSelectors = 200;
const char* SoundFileExtension(uint8_t selector) {
    static const char* const extensions[] = {".flac", ".aiff", ".ogg", ".opus", ".mp3", ".wav", ".aif"};
    return extensions[(selector - kSoundFileSelectors - 1) % 7];
}

void LoadThroughInstrumentLoader(const uint8_t* data, size_t size, const char* extension) {
    std::string path = ScratchPath(extension);
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    Instrument instrument;
    InitInstrument(instrument);
    if (LoadInstrumentFile(instrument, path.c_str()) == LoadOk) {
        for (int i = 0; i < instrument.sampleCount; ++i) CheckSample(instrument.samples[i]);
    }
    ReleaseInstrument(instrument);
    std::remove(path.c_str());
}

}  // namespace

// The Vorbis decoder under the sound file library loses its stream header
// record when a damaged Ogg file fails to open (a fault of the host's
// library, a few kilobytes a file); the leak checker excuses that library
// only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t selector = data[0];
    ByteReader file(data + 1, size - 1);
    static int (*const readers[])(Sample&, ByteReader&) = {ReadWavSample, ReadIffSample, ReadRawSample, ReadS3iSample};
    if (selector > kSoundFileSelectors) {
        LoadThroughInstrumentLoader(data + 1, size - 1, SoundFileExtension(selector));
        return 0;
    }
    if (selector == kSoundFileSelectors || selector % 5 < 4) {
        int (*const reader)(Sample&, ByteReader&) =
            selector == kSoundFileSelectors ? ReadSoundFileSample : readers[selector % 5];
        Sample sample;
        InitSample(sample);
        int result = reader(sample, file);
        if (result == LoadOk) CheckSample(sample);
        else if (sample.data) std::abort();  // failing readers keep nothing
        FreeSample(sample);
        return 0;
    }
    LoadThroughInstrumentLoader(data + 1, size - 1, LoaderExtension(selector));
    return 0;
}
