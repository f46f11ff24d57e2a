// Arbitrary bytes through the XM module and XI instrument readers. A module
// that loads cleanly is also saved and read again: whatever the reader
// accepts, the writer must turn into a file the reader accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/xm_instrument.h"
#include "song/formats/xm_module.h"
#include "song/song.h"

namespace {

void ReadInstrument(const uint8_t* data, size_t size) {
    Instrument instrument;
    std::memset(static_cast<void*>(&instrument), 0, sizeof instrument);
    ByteReader file(data, size);
    if (ReadXiInstrument(file, instrument) == 0) {
        ByteWriter out;
        if (WriteXiInstrument(out, instrument) != 0) std::abort();
        Instrument again;
        std::memset(static_cast<void*>(&again), 0, sizeof again);
        ByteReader saved(out.Data().data(), out.Data().size());
        if (ReadXiInstrument(saved, again) != 0) std::abort();
        ReleaseInstrument(again);
    }
    ReleaseInstrument(instrument);
}

void ReadModule(const uint8_t* data, size_t size) {
    ByteReader file(data, size);
    std::unique_ptr<Song> song(ReadXmModule(file));
    if (LoadError != LoadOk) return;
    ByteWriter out;
    if (WriteXmModule(out, song.get()) != 0) return;  // e.g. a pattern too big for XM
    ByteReader saved(out.Data().data(), out.Data().size());
    std::unique_ptr<Song> again(ReadXmModule(saved));
    if (LoadError != LoadOk) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadModule(data, size);
    ReadInstrument(data, size);
    return 0;
}
