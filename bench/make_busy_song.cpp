// Writes the busy 32-channel song of bench/busy_song.h as a native module,
// for benchmarks that run the real program on a song file
// (bench/idle_cpu.sh).
//
//   make_busy_song OUT.qzm
#include <cstdio>

#include "bench/busy_song.h"
#include "song/song.h"
#include "tools/write_song_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_busy_song OUT.qzm\n");
        return 2;
    }
    Song* song = bench::MakeBusySong();
    const int status = WriteSongFile(song, argv[1], "make_busy_song");
    delete song;
    return status;
}
