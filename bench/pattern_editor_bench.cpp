// A full redraw of the pattern editor filling a 1280x1024 screen, and a
// 1920x1200 desktop (maximized on the desktop that follows a large
// window), with as many small tracks as fit (16 and 25 of the busy song's
// 32), every row of the view filled: the goal is well under a frame (2 ms
// at 1280x1024).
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
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::unique_ptr<gui::Bitmap256pal> screen(gui::Bitmap256pal::Create(width, height));
    gui::UseScreenContext(screen.get());
    gui::ScreenMaxX = width - 1;
    gui::ScreenMaxY = height - 1;
    Song* song = bench::MakeBusySong();
    currentSong = song;
    PrepareSong(song);
    SetPosition(0);
    PlayFromRow(32);
    const gui::Rect whole = {0, 0, width - 1, height - 1};
    auto* editor = new PatternEditor(whole);
    // Opened with five tracks; widened to the whole screen as a resize would.
    editor->Moved(whole);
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
BENCHMARK(BM_PatternEditorFullRedraw)->Args({1280, 1024})->Args({1920, 1200})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
