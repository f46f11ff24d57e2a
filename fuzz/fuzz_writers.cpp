// Arbitrary bytes through every module reader; whatever song a reader
// returns, complete or partial (the tracker lets the user go on with a
// partial one and save it), is saved by every writer. A writer may refuse a
// song with its error; a file it writes must load again completely, with
// the same numbers of orders, patterns and instruments where the format
// keeps them as they are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/mod_module.h"
#include "song/formats/native_module.h"
#include "song/formats/s3m_module.h"
#include "song/formats/xm_module.h"
#include "song/song.h"

namespace {

using Reader = Song* (*)(ByteReader&);
using Writer = int (*)(ByteWriter&, Song*);

const Reader kReaders[] = {ReadNativeModule, ReadXmModule, ReadS3mModule, ReadModModule};

struct WriterEntry {
    Writer write;
    Reader read;
    bool keepsCounts;  // the format stores the song's counts unchanged
};

const WriterEntry kWriters[] = {
    {WriteNativeModule, ReadNativeModule, true},
    {WriteXmModule, ReadXmModule, false},
    {WriteModModule, ReadModModule, false},
};

void Check(bool condition) {
    if (!condition) std::abort();
}

void SaveAndReload(Song* song) {
    for (const WriterEntry& entry : kWriters) {
        ByteWriter out;
        int result = entry.write(out, song);
        Check(result == LoadError);
        if (result != 0) continue;
        ByteReader saved(out.Data().data(), out.Data().size());
        LoadError = LoadOk;
        std::unique_ptr<Song> again(entry.read(saved));
        Check(again != nullptr);
        Check(LoadError == LoadOk);
        if (entry.keepsCounts) {
            Check(again->orderCount == song->orderCount);
            Check(again->patternCount == song->patternCount);
            Check(again->instrumentCount == song->instrumentCount);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (Reader reader : kReaders) {
        ByteReader file(data, size);
        LoadError = LoadOk;
        std::unique_ptr<Song> song(reader(file));
        if (song) SaveAndReload(song.get());
    }
    return 0;
}
