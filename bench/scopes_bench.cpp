// The scopes window's update for 32 sounding voices in a 1280-pixel-wide
// window, in each style: the voice snapshot under the interrupt lock, the
// traces, and the drawing over the previous trace. Goal: under 1 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "editors/list_settings.h"
#include "editors/oscilloscopes.h"
#include "gui/display_context.h"
#include "gui/graphics.h"
#include "gui/pointer.h"
#include "player/voice_snapshot.h"
#include "song/song.h"

namespace {

void BM_ScopesUpdate(benchmark::State& state) {
    std::unique_ptr<gui::Bitmap256pal> screen(gui::Bitmap256pal::Create(1280, 1024));
    gui::UseScreenContext(screen.get());
    gui::HidePointer();
    Song song;
    currentSong = &song;
    song.SetTrackCount(32);
    SetScopesStyle(static_cast<int>(state.range(0)));
    Oscilloscopes window({0, 0, 1279, 199});
    window.PaintAll();

    std::vector<int8_t> wave(20000);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int8_t>(std::lround(std::sin(i * 0.05) * 120));
    Sample sample;
    sample.data = wave.data();
    sample.length = static_cast<uint32_t>(wave.size());
    VoiceSnapshot voices[32];
    int turn = 0;
    for (auto _ : state) {
        // What Update does: one locked snapshot, then the scopes.
        TakeVoiceSnapshots(voices, 32);
        for (int k = 0; k < 32; ++k) {
            voices[k].active = 1;
            voices[k].volume = 64;
            voices[k].frequency = 22050 + 997 * k;
            voices[k].sample = &sample;
            voices[k].offset = (turn * 331 + k * 577) % 15000;
        }
        window.DrawScopes(voices);
        ++turn;
    }
    sample.data = nullptr;
    currentSong = nullptr;
    SetScopesStyle(kDefaultScopesStyle);
    gui::UseScreenContext(nullptr);
}
BENCHMARK(BM_ScopesUpdate)->ArgName("style")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
