// Small IT modules that ask for much: the time and the peak of heap memory
// a load takes, and what it gives (loaded, or the reader's error).
//
//   patterns-65535  65,535 pattern offsets naming one packed pattern of 999
//                   rows on 64 channels (328 KB)
//   patterns-2000   the same with 2,000 offsets
//   keys-255-small  255 instrument offsets naming one instrument that maps
//                   every key to one sample of 1,000 frames at another
//                   note (1.9 KB): 27,540 instrument samples
//   keys-255-64k    the same with a 64 KB sample
//   keys-255-1m     the same with a compressed sample of 1 M frames
//   drum-kit        one instrument of one 1 MB sample on every key
//
// Goals: the 1.9 KB file under 64 MB, the others under 256 MB, a drum kit
// in a few MB.
//
//     ./build-bench/it_amplification_bench            # load each in this process
//     ./build-bench/it_amplification_bench --write DIR  # write the files, for
//         /usr/bin/time -v build/vexo --info DIR/x.it  (the whole process's peak)
//
// The heap is counted by wrapping the C allocator (bench/heap_counter.h);
// the sample store's hooks are installed, as in the program.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/heap_counter.h"
#include "song/formats/byte_io.h"
#include "song/formats/it_compression.h"
#include "song/formats/load_error.h"
#include "song/formats/module_loader.h"
#include "song/song.h"
#include "tests/song/formats/it_file_builder.h"

namespace {

namespace fs = std::filesystem;
using it_test::InstrumentRecipe;
using it_test::ItFile;
using it_test::SampleRecipe;

// 999 rows on 64 channels, every event one byte after the first two rows.
std::vector<uint8_t> WidePattern() {
    it_test::Packer packer;
    for (int channel = 0; channel < 64; ++channel) packer.Event(channel, 1, {60});
    packer.EndRow();
    for (int channel = 0; channel < 64; ++channel) packer.Event(channel, 16, {});
    packer.EndRow();
    for (int row = 2; row < 999; ++row) {
        for (int channel = 0; channel < 64; ++channel) packer.Again(channel, {});
        packer.EndRow();
    }
    return packer.bytes;
}

std::vector<uint8_t> SharedPatterns(int offsets) {
    std::vector<uint8_t> out = ItFile().Bytes();
    PutLE16(&out[0x26], static_cast<uint16_t>(offsets));
    const size_t table = out.size();
    out.resize(table + 4 * static_cast<size_t>(offsets));
    const size_t pattern = out.size();
    const std::vector<uint8_t> packed = WidePattern();
    std::vector<uint8_t> head(8, 0);
    PutLE16(&head[0], static_cast<uint16_t>(packed.size()));
    PutLE16(&head[2], 999);
    ItFile::Append(out, head);
    ItFile::Append(out, packed);
    for (int i = 0; i < offsets; ++i) PutLE32(&out[table + 4 * static_cast<size_t>(i)], static_cast<uint32_t>(pattern));
    return out;
}

// Every key plays the sample at note 60 of its own: a sample per key.
InstrumentRecipe EveryKeyShifted() {
    InstrumentRecipe instrument;
    for (int key = 0; key < 120; ++key) {
        instrument.keyboard[key][0] = 60;
        instrument.keyboard[key][1] = 1;
    }
    return instrument;
}

// `instruments` instrument offsets naming one instrument header.
std::vector<uint8_t> SharedInstruments(int instruments, const SampleRecipe& sample) {
    ItFile file;
    file.flags |= 4;
    file.samples.push_back(sample);
    file.instruments.push_back(EveryKeyShifted());
    std::vector<uint8_t> out = file.Bytes();
    if (instruments == 1) return out;
    // Widen the instrument table: every new offset names the one header,
    // and the sample table and what follows move down.
    const size_t tables = 0xC0 + file.orders.size();
    const uint32_t header = GetLE32(&out[tables]);
    const size_t extra = 4 * static_cast<size_t>(instruments - 1);
    std::vector<uint8_t> wide(out.begin(), out.begin() + static_cast<long>(tables));
    for (int i = 0; i < instruments; ++i) {
        uint8_t offset[4];
        PutLE32(offset, static_cast<uint32_t>(header + extra));
        wide.insert(wide.end(), offset, offset + 4);
    }
    wide.insert(wide.end(), out.begin() + static_cast<long>(tables + 4), out.end());
    PutLE16(&wide[0x22], static_cast<uint16_t>(instruments));
    // The sample's header offset and its data offset move too.
    const size_t sampleSlot = tables + 4 * static_cast<size_t>(instruments);
    const uint32_t sampleHeader = GetLE32(&wide[sampleSlot]) + static_cast<uint32_t>(extra);
    PutLE32(&wide[sampleSlot], sampleHeader);
    PutLE32(&wide[sampleHeader + 0x48], GetLE32(&wide[sampleHeader + 0x48]) + static_cast<uint32_t>(extra));
    return wide;
}

SampleRecipe PlainSample(uint32_t frames) {
    SampleRecipe sample;
    sample.length = frames;
    sample.data.resize(frames);
    for (uint32_t i = 0; i < frames; ++i) sample.data[i] = static_cast<uint8_t>(i * 37);
    return sample;
}

SampleRecipe CompressedSample(uint32_t frames) {
    SampleRecipe sample;
    sample.flags |= ItSampleCompressed;
    sample.length = frames;
    sample.data = EncodeItCompressedPlain(std::vector<int>(frames, 0), false, false);
    return sample;
}

struct Case {
    const char* name;
    std::vector<uint8_t> (*make)();
};

const Case kCases[] = {
    {"patterns-65535", [] { return SharedPatterns(65535); }},
    {"patterns-2000", [] { return SharedPatterns(2000); }},
    {"keys-255-small", [] { return SharedInstruments(255, PlainSample(1000)); }},
    {"keys-255-64k", [] { return SharedInstruments(255, PlainSample(65536)); }},
    {"keys-255-1m", [] { return SharedInstruments(255, CompressedSample(1u << 20)); }},
    {"drum-kit", [] { return SharedInstruments(1, PlainSample(1u << 20)); }},
};

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        for (const Case& c : kCases) Write(fs::path(argv[2]) / (std::string(c.name) + ".it"), c.make());
        return 0;
    }
    const fs::path place = fs::temp_directory_path() / ("vexo-it-amplification-" + std::to_string(getpid()));
    fs::create_directories(place);
    std::printf("%-16s %10s %10s %12s  %s\n", "file", "bytes", "ms", "peak KB", "result");
    for (const Case& c : kCases) {
        const fs::path path = place / (std::string(c.name) + ".it");
        const std::vector<uint8_t> bytes = c.make();
        Write(path, bytes);
        const int64_t before = heapNow.load();
        heapPeak = before;
        const auto start = std::chrono::steady_clock::now();
        Song* song = LoadModule(path.c_str());
        const auto end = std::chrono::steady_clock::now();
        const int64_t peak = heapPeak.load() - before;
        std::string result = song ? "loaded" : "refused";
        if (LoadError != LoadOk) result += std::string(": ") + (LoadErrorWhere[0] ? LoadErrorWhere : LoadErrorText(LoadError));
        if (song) {
            int samples = 0;
            for (int i = 0; i < song->instrumentCount; ++i) samples += song->instruments[i].sampleCount;
            result += ", " + std::to_string(song->patternCount) + " patterns, " + std::to_string(samples) + " samples";
        }
        delete song;
        std::printf("%-16s %10zu %10.1f %12lld  %s\n", c.name, bytes.size(),
                    std::chrono::duration<double, std::milli>(end - start).count(), static_cast<long long>(peak / 1024),
                    result.c_str());
    }
    std::error_code error;
    fs::remove_all(place, error);
    return 0;
}
