// The command line's path for a damaged file: the module loader on a real
// file (by each extension, so each reader and the probing run), then, for a
// song kept despite its error because it has pattern data, what --info does
// with it: prepare it for playback and measure its rendering. Neither may
// crash, leak, wrap a count or allocate without bound.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "player/sequencer.h"
#include "song/formats/load_error.h"
#include "song/formats/module_loader.h"
#include "song/song.h"
#include "render/disk_writer.h"

namespace {

const char* const kExtensions[] = {".qzm", ".xm", ".s3m", ".mod", ".bin"};

// A directory of its own for the files, removed (empty) when the run ends.
struct TemporaryDirectory {
    std::string path;
    TemporaryDirectory() {
        char pattern[] = "/tmp/vexo-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        path = made;
    }
    ~TemporaryDirectory() { rmdir(path.c_str()); }
};

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

void MeasureAsInfoDoes(Song* song) {
    currentSong = song;
    RenderSettings settings;
    settings.limitSeconds = 60;
    MeasureRendering(song, settings);
    currentSong = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TemporaryDirectory temporary;
    const std::string& directory = temporary.path;
    for (const char* extension : kExtensions) {
        const std::string path = directory + "/module" + extension;
        if (!WriteFile(path, data, size)) std::abort();
        LoadError = LoadOk;
        Song* song = LoadModule(path.c_str());
        bool kept = song && (LoadError == LoadOk || HasPatternData(*song));
        if (kept) MeasureAsInfoDoes(song);
        delete song;
        unlink(path.c_str());
    }
    return 0;
}
