// Arbitrary bytes through the MOD reader; every song it returns is written
// back as a MOD, which must load again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/mod_module.h"
#include "song/song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader file(data, size);
    std::unique_ptr<Song> song(ReadModModule(file));
    if (!song) return 0;
    ByteWriter writer;
    if (WriteModModule(writer, song.get()) != LoadOk) std::abort();
    ByteReader again(writer.Data().data(), writer.Data().size());
    std::unique_ptr<Song> reloaded(ReadModModule(again));
    if (!reloaded || LoadError != LoadOk) std::abort();
    return 0;
}
