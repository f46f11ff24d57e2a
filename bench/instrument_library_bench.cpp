// The instrument library's two waits: listing a directory of 400 files the
// second time (the long-name cache warm; goal: under 50 ms) and the start
// of a preview, from the selection to an instrument ready to play (goal:
// under 30 ms). Files from the corpus (VEXO_CORPUS), linked into a
// temporary directory; the cache goes to a temporary XDG_CACHE_HOME.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/file_list.h"
#include "settings/library_files.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusFiles(const char* sub) {
    std::vector<fs::path> files;
    const char* corpus = std::getenv("VEXO_CORPUS");
    if (!corpus) return files;
    for (const char* folder : {"samples", "xm", "mod", "s3m", "mod15"}) {
        if (sub && std::string(sub) != folder) continue;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(corpus) / folder, error))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    return files;
}

struct TemporaryPlace {
    fs::path root = fs::temp_directory_path() / ("vexo-library-bench-" + std::to_string(getpid()));
    TemporaryPlace() {
        fs::create_directories(root / "list");
        fs::create_directories(root / "cache");
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    }
    ~TemporaryPlace() {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

void BM_WarmListingOf400Files(benchmark::State& state) {
    const std::vector<fs::path> files = CorpusFiles(nullptr);
    if (files.empty()) {
        state.SkipWithError("VEXO_CORPUS is not set");
        return;
    }
    TemporaryPlace place;
    for (int i = 0; i < 400; ++i) {
        const fs::path& source = files[static_cast<size_t>(i) % files.size()];
        fs::create_symlink(source, place.root / "list" / (std::to_string(i) + "_" + source.filename().string()));
    }
    const std::string directory = (place.root / "list").string();
    std::vector<FileListEntry> entries;
    ReadFileList(directory, kLibraryFilters[3].patterns, entries);  // the first listing fills the cache
    for (auto _ : state) {
        ReadFileList(directory, kLibraryFilters[3].patterns, entries);
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["entries"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_WarmListingOf400Files)->Unit(benchmark::kMillisecond);

void BM_PreviewStart(benchmark::State& state) {
    std::vector<fs::path> files;
    for (const fs::path& file : CorpusFiles("samples")) {
        const std::string extension = file.extension().string();
        if (extension != ".tsv" && extension != ".md") files.push_back(file);
    }
    if (files.empty()) {
        state.SkipWithError("VEXO_CORPUS is not set");
        return;
    }
    VXAInit(0);
    size_t next = 0;
    int heard = 0;
    for (auto _ : state) {
        Instrument* preview = LoadPreviewInstrument(files[next++ % files.size()].string());
        if (preview) {
            Relayout();
            ++heard;
        }
        state.PauseTiming();
        ReleasePreviewInstrument(preview);
        state.ResumeTiming();
    }
    state.counters["heard"] = heard;
    VXAClose();
}
BENCHMARK(BM_PreviewStart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
