// Writes the busy 32-channel song of bench/busy_song.h as a native module,
// for benchmarks that run the real program on a song file
// (bench/idle_cpu.sh).
//
//   make_busy_song OUT.qzm
#include <cstdio>

#include "bench/busy_song.h"
#include "platform/dos_file.h"
#include "song/formats/byte_io.h"
#include "song/formats/native_module.h"
#include "song/song.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_busy_song OUT.qzm\n");
        return 2;
    }
    Song* song = bench::MakeBusySong();
    platform::DosFile file;
    if (!platform::DosCreate(file, argv[1])) {
        std::fprintf(stderr, "make_busy_song: cannot create %s\n", argv[1]);
        delete song;
        return 1;
    }
    int result;
    {
        ByteWriter writer(file);
        result = WriteNativeModule(writer, song);
        if (!writer.Flush()) result = 1;
    }
    platform::DosClose(file);
    delete song;
    if (result != 0) {
        std::fprintf(stderr, "make_busy_song: writing %s failed\n", argv[1]);
        platform::DosDelete(argv[1]);
        return 1;
    }
    return 0;
}
