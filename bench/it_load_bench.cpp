// Loading an IT module against loading the same song saved as XM: the time
// (the shortest of several loads, the two files taking turns so that the
// load other programs put on the machine falls on both alike) and the peak
// of heap memory each load takes,
// for every IT module of $VEXO_CORPUS/it (goal: neither above 2x the XM's).
//
//     VEXO_CORPUS=/path/to/corpus ./build-bench/it_load_bench
//
// The heap is counted by wrapping the C allocator of this program, so the
// figures are the bytes the loader holds at its peak (file buffers, pattern
// grids, sample data with its guard areas, the decoder's buffers), not the
// process's resident size.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/heap_counter.h"
#include "song/formats/load_error.h"
#include "song/formats/module_loader.h"
#include "song/formats/module_saver.h"
#include "song/song.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 9;

struct LoadFigures {
    double seconds = 1e9;
    int64_t peakBytes = 0;
};

void LoadOnce(const std::string& path, LoadFigures& figures) {
    const int64_t before = heapNow.load();
    heapPeak = before;
    const auto start = std::chrono::steady_clock::now();
    Song* song = LoadModule(path.c_str());
    const auto end = std::chrono::steady_clock::now();
    figures.peakBytes = std::max(figures.peakBytes, heapPeak.load() - before);
    if (!song || LoadError != LoadOk) std::fprintf(stderr, "%s: load failed (%d)\n", path.c_str(), LoadError);
    delete song;
    figures.seconds = std::min(figures.seconds, std::chrono::duration<double>(end - start).count());
}

}  // namespace

int main() {
    const char* corpus = std::getenv("VEXO_CORPUS");
    if (!corpus) {
        std::puts("set VEXO_CORPUS");
        return 2;
    }
    std::vector<fs::path> songs;
    for (const auto& entry : fs::directory_iterator(fs::path(corpus) / "it")) songs.push_back(entry.path());
    std::sort(songs.begin(), songs.end());
    const fs::path place = fs::temp_directory_path() / ("vexo-it-load-bench-" + std::to_string(getpid()));
    fs::create_directories(place);
    std::printf("%-44s %9s %9s %6s %10s %10s %6s\n", "song", "IT ms", "XM ms", "time", "IT KB", "XM KB", "memory");
    double worstTime = 0;
    double worstMemory = 0;
    for (const fs::path& song : songs) {
        Song* loaded = LoadModule(song.c_str());
        const fs::path xm = place / (song.stem().string() + ".xm");
        const bool saved = loaded && SaveModuleFile(xm.c_str(), loaded) == 0;
        delete loaded;
        if (!saved) {
            std::printf("%-44s not saved as XM\n", song.filename().c_str());
            continue;
        }
        LoadFigures it;
        LoadFigures asXm;
        for (int run = 0; run < kRuns; ++run) {
            LoadOnce(song.string(), it);
            LoadOnce(xm.string(), asXm);
        }
        const double time = it.seconds / asXm.seconds;
        const double memory = static_cast<double>(it.peakBytes) / static_cast<double>(asXm.peakBytes);
        worstTime = std::max(worstTime, time);
        worstMemory = std::max(worstMemory, memory);
        std::printf("%-44s %9.3f %9.3f %5.2fx %10lld %10lld %5.2fx\n", song.filename().c_str(), it.seconds * 1000,
                    asXm.seconds * 1000, time, static_cast<long long>(it.peakBytes / 1024),
                    static_cast<long long>(asXm.peakBytes / 1024), memory);
    }
    std::printf("largest ratios: time %.2fx, memory %.2fx (goal: 2x)\n", worstTime, worstMemory);
    std::error_code error;
    fs::remove_all(place, error);
    return 0;
}
