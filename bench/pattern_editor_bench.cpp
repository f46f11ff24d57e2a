// A full redraw of the pattern editor at 1280x1024 with as many small
// tracks as fit (16 of the busy song's 32), every row of the view filled:
// the goal is well under a frame (2 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/busy_song.h"
#include "editors/pattern_editor.h"
#include "gui/display_context.h"
#include "gui/draw.h"
#include "gui/graphics.h"
#include "player/sequencer.h"
#include "song/song.h"

namespace {

void BM_PatternEditorFullRedraw(benchmark::State& state) {
    std::unique_ptr<gui::Bitmap256pal> screen(gui::Bitmap256pal::Create(1280, 1024));
    gui::UseScreenContext(screen.get());
    gui::ScreenMaxX = 1279;
    gui::ScreenMaxY = 1023;
    Song* song = bench::MakeBusySong();
    currentSong = song;
    PrepareSong(song);
    SetPosition(0);
    PlayFromRow(32);
    auto* editor = new PatternEditor({0, 0, 1279, 1023});
    // Opened with five tracks; widened to the whole screen as a resize would.
    editor->Moved({0, 0, 1279, 1023});
    for (auto _ : state) {
        editor->Invalidate();
        editor->PaintAll();
    }
    state.counters["tracks"] = editor->visibleTracks;
    state.counters["rows"] = 2 * editor->halfRows + 1;
    delete editor;
    currentSong = nullptr;
    delete song;
    gui::UseScreenContext(nullptr);
}
BENCHMARK(BM_PatternEditorFullRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
