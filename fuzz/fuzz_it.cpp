// Arbitrary bytes through the IT module reader and the ITS and ITI readers;
// every song the module reader returns is also saved as an XM (instrument
// envelopes, many samples per instrument), which must load again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "song/formats/byte_io.h"
#include "song/formats/it_instrument.h"
#include "song/formats/it_module.h"
#include "song/formats/it_sample.h"
#include "song/formats/load_error.h"
#include "song/formats/xm_module.h"
#include "song/song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        ByteReader file(data, size);
        Sample sample;
        InitSample(sample);
        ReadItsSample(sample, file);
        FreeSample(sample);
    }
    {
        ByteReader file(data, size);
        // The instrument readers take a cleared record, as the loader gives them.
        Instrument instrument;
        ReadItiInstrument(file, instrument);
        ReleaseInstrument(instrument);
    }
    ByteReader file(data, size);
    std::unique_ptr<Song> song(ReadItModule(file));
    if (!song) return 0;
    ByteWriter writer;
    if (WriteXmModule(writer, song.get()) != LoadOk) std::abort();
    ByteReader again(writer.Data().data(), writer.Data().size());
    std::unique_ptr<Song> reloaded(ReadXmModule(again));
    if (!reloaded || LoadError != LoadOk) std::abort();
    return 0;
}
