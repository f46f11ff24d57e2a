// Arbitrary bytes through the three native readers: module, instrument and
// sample chunks. The first byte picks the reader so that one corpus reaches
// all three.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "song/formats/byte_io.h"
#include "song/formats/native_module.h"
#include "song/song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t selector = data[0];
    ByteReader file(data + 1, size - 1);
    switch (selector % 3) {
        case 0: {
            std::unique_ptr<Song> song(ReadNativeModule(file));
            break;
        }
        case 1: {
            Instrument instrument;
            InitInstrument(instrument);
            ReadInstrumentChunk(file, instrument);
            ReleaseInstrument(instrument);
            break;
        }
        default: {
            Sample sample;
            InitSample(sample);
            ReadSampleChunk(file, sample);
            FreeSample(sample);
            break;
        }
    }
    return 0;
}
