// Whole renderings through the disk writer: seconds of audio per second of
// CPU for a 32-channel module (44.1 kHz, 16-bit stereo, interpolation with
// volume ramping: mode 2, a new note waiting for the old one's fade, and
// mode 3, crossfading, the default), every channel playing notes of looped
// 8- and 16-bit samples with volume slides and vibrato.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/busy_song.h"
#include "player/sequencer.h"
#include "song/formats/byte_io.h"
#include "song/song.h"
#include "render/disk_writer.h"
#include "sound/sound_device.h"

namespace {

using bench::MakeBusySong;

void BM_RenderSong(benchmark::State& state) {
    Song* song = MakeBusySong();
    currentSong = song;
    char path[] = "/tmp/vexo-render-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    RenderSettings settings;  // 44100 Hz, 16 bits, stereo
    settings.interpolation = static_cast<int32_t>(state.range(0));
    uint64_t frames = 0;
    for (auto _ : state) {
        WriteSoundFile(path, settings);
        state.PauseTiming();
        platform::DosFile file;
        platform::DosOpen(file, path);
        frames += static_cast<uint64_t>(platform::DosFileLength(file) - 44) / 4;
        platform::DosClose(file);
        state.ResumeTiming();
    }
    state.counters["audio s per CPU s"] = benchmark::Counter(static_cast<double>(frames) / 44100.0,
                                                             benchmark::Counter::kIsRate);
    unlink(path);
    currentSong = nullptr;
    delete song;
}

BENCHMARK(BM_RenderSong)->ArgName("mode")->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
