// Arbitrary bytes through the sample readers (WAV, IFF, raw, S3I) and the
// instrument loader with its fallback to a one-sample instrument. The first
// byte picks the reader; loaded stereo samples are reduced and every loaded
// sample is written back raw.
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
std::string ScratchPath(uint8_t selector) {
    static const char* const extensions[] = {".wav", ".iff", ".xi", ".qzi", ".smp", ""};
    return "/tmp/vexo-fuzz-sample-" + std::to_string(getpid()) + extensions[selector % 6];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t selector = data[0];
    ByteReader file(data + 1, size - 1);
    static int (*const readers[])(Sample&, ByteReader&) = {ReadWavSample, ReadIffSample, ReadRawSample, ReadS3iSample};
    if (selector % 5 < 4) {
        Sample sample;
        InitSample(sample);
        int result = readers[selector % 5](sample, file);
        if (result == LoadOk) CheckSample(sample);
        else if (sample.data) std::abort();  // failing readers keep nothing
        FreeSample(sample);
        return 0;
    }
    std::string path = ScratchPath(static_cast<uint8_t>(selector / 5));
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, out);
        std::fclose(out);
    }
    Instrument instrument;
    InitInstrument(instrument);
    if (LoadInstrumentFile(instrument, path.c_str()) == LoadOk) {
        for (int i = 0; i < instrument.sampleCount; ++i) CheckSample(instrument.samples[i]);
    }
    ReleaseInstrument(instrument);
    std::remove(path.c_str());
    return 0;
}
