// Real modules and samples written by other programs: every one of the
// formats read here loads, and what it holds agrees with its header.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "song/formats/load_error.h"
#include "song/formats/module_loader.h"
#include "song/formats/sample_file_loader.h"
#include "song/song.h"
#include "test_support.h"

namespace {

// Returns the full paths of a folder's entries except "." and "..", sorted. A missing folder gives
// an empty list.
std::vector<std::string> FilesIn(const std::string& directory) {
    std::vector<std::string> files;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") files.push_back(directory + "/" + name);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The manifest's "characteristics" column, as key=value pairs, by file.
std::map<std::string, std::map<std::string, std::string>> ReadManifest(const std::string& corpus) {
    // The header row is dropped, and rows with fewer than 7 tab-separated columns are skipped.
    // Column 0 is the file's path relative to the corpus. Column 6 is split on whitespace, and
    // tokens without '=' are ignored. "channels=4 samples=15" gives {channels: 4, samples: 15},
    // and a repeated key keeps its last value.
    std::map<std::string, std::map<std::string, std::string>> manifest;
    std::ifstream in(corpus + "/MANIFEST.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> columns;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) columns.push_back(field);
        if (columns.size() < 7) continue;
        std::stringstream pairs(columns[6]);
        std::string pair;
        while (pairs >> pair) {
            size_t equals = pair.find('=');
            if (equals != std::string::npos) manifest[columns[0]][pair.substr(0, equals)] = pair.substr(equals + 1);
        }
    }
    return manifest;
}

// Counts samples of positive length over all instruments; empty sample slots are not counted.
int SamplesWithData(const Song& song) {
    int count = 0;
    for (int i = 0; i < song.instrumentCount; ++i)
        for (int s = 0; s < song.instruments[i].sampleCount; ++s)
            if (song.instruments[i].samples[s].length > 0) ++count;
    return count;
}

// A corpus subfolder, and the format number LoadModule must report for each file in it.
struct CorpusCase {
    const char* directory;
    int format;
};

class CorpusModules : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusModules, EveryFileLoadsAndAgreesWithItsHeader) {
    std::string corpus = CorpusDirectory();
    // Without a corpus folder the test is skipped, not failed.
    if (corpus.empty()) GTEST_SKIP() << "VEXO_CORPUS is not set";
    auto manifest = ReadManifest(corpus);
    std::vector<std::string> files = FilesIn(corpus + "/" + GetParam().directory);
    ASSERT_FALSE(files.empty());
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        int format = 0;
        Song* song = LoadModule(path.c_str(), &format);
        ASSERT_NE(song, nullptr) << "error " << int(LoadError);
        // A load with truncated samples is accepted here as well as a full one.
        EXPECT_TRUE(LoadError == LoadOk || LoadError == LoadSamplesTruncated) << int(LoadError);
        EXPECT_EQ(format, GetParam().format);
        EXPECT_GE(song->trackCount, 1);
        EXPECT_LE(song->trackCount, song->patternWidth);
        EXPECT_GT(song->orderCount, 0);
        for (int i = 0; i < song->orderCount; ++i) EXPECT_LT(song->orders[i].pattern, 256);
        // Cuts the corpus path and its slash, so "/c/mod/a.mod" looks up "mod/a.mod". A file
        // missing from the manifest gets an empty map, and every check below is skipped.
        const auto& traits = manifest[path.substr(corpus.size() + 1)];
        if (traits.count("channels")) {
            EXPECT_EQ(song->patternWidth, std::stoi(traits.at("channels")));
        }
        if (traits.count("pcm_channels")) {
            // Only a lower bound: the pattern may be wider than the count in the manifest.
            EXPECT_GE(song->patternWidth, std::stoi(traits.at("pcm_channels")));
        }
        if (traits.count("samples")) {
            EXPECT_EQ(SamplesWithData(*song), std::stoi(traits.at("samples")));
        }
        if (traits.count("pcm_samples")) {
            EXPECT_EQ(SamplesWithData(*song), std::stoi(traits.at("pcm_samples")));
        }
        if (traits.count("instruments")) {
            EXPECT_EQ(song->instrumentCount, std::stoi(traits.at("instruments")));
        }
        // Counts the samples flagged Sample16Bit and compares the count with the manifest.
        if (traits.count("s16")) {
            int sixteenBit = 0;
            for (int i = 0; i < song->instrumentCount; ++i)
                for (int s = 0; s < song->instruments[i].sampleCount; ++s)
                    if (song->instruments[i].samples[s].flags & Sample16Bit) ++sixteenBit;
            EXPECT_EQ(sixteenBit, std::stoi(traits.at("s16")));
        }
        delete song;
    }
}

// Each case is named after its folder, for example .../mod.
INSTANTIATE_TEST_SUITE_P(Formats, CorpusModules,
                         ::testing::Values(CorpusCase{"mod", FormatMOD}, CorpusCase{"mod15", FormatMOD},
                                           CorpusCase{"s3m", FormatS3M}),
                         [](const auto& info) { return std::string(info.param.directory); });

}  // namespace

namespace {

// The coding or the sample width of these files is one this program does not
// play; they are refused with the WAV reader's "not supported".
// WAV files beyond the program's own reader (8 and 16 bits), which the
// sound file library reads instead: converted to 16-bit data.
bool IsLibraryWav(const std::string& path) {
    // Chosen by case-sensitive substrings of the path.
    return path.find("ADPCM") != std::string::npos || path.find("pcm32") != std::string::npos;
}

TEST(CorpusSamples, EverySampleFileLoadsThroughTheSampleLoader) {
    std::string corpus = CorpusDirectory();
    if (corpus.empty()) GTEST_SKIP() << "VEXO_CORPUS is not set";
    int loaded = 0;
    for (const char* kind : {"wav", "8svx", "16sv", "s3i", "raw"}) {
        for (const std::string& path : FilesIn(corpus + "/samples/" + kind)) {
            SCOPED_TRACE(path);
            Sample sample;
            InitSample(sample);
            // Every file in the five folders must load with LoadOk; the first failure stops the
            // test.
            int result = LoadSampleFile(sample, path.c_str());
            ASSERT_EQ(result, LoadOk);
            if (IsLibraryWav(path)) {
                // These files must come out as 16-bit samples.
                EXPECT_NE(sample.flags & Sample16Bit, 0);
            }
            EXPECT_GT(sample.length, 0u);
            EXPECT_NE(sample.data, nullptr);
            EXPECT_LE(sample.loopEnd, sample.length);
            EXPECT_GT(sample.frequency, 0u);
            ++loaded;
            FreeSample(sample);
        }
    }
    // At least 10 files must have loaded across all folders.
    EXPECT_GE(loaded, 10);
}

TEST(CorpusSamples, EveryInstrumentFileLoadsThroughTheInstrumentLoader) {
    std::string corpus = CorpusDirectory();
    if (corpus.empty()) GTEST_SKIP() << "VEXO_CORPUS is not set";
    for (const char* kind : {"xi", "s3i", "8svx"}) {
        for (const std::string& path : FilesIn(corpus + "/samples/" + kind)) {
            SCOPED_TRACE(path);
            Instrument instrument;
            InitInstrument(instrument);
            // Each file must load as an instrument holding at least one sample; the instrument is
            // released afterwards.
            ASSERT_EQ(LoadInstrumentFile(instrument, path.c_str()), LoadOk);
            ASSERT_GE(instrument.sampleCount, 1);
            ReleaseInstrument(instrument);
        }
    }
}

}  // namespace

namespace {

// The IT modules: sample and instrument mode, old and new compression. Every
// sample a note can reach holds its data, and the load is whole.
TEST(CorpusItModules, EveryModuleLoadsWhole) {
    std::string corpus = CorpusDirectory();
    if (corpus.empty()) GTEST_SKIP() << "VEXO_CORPUS is not set";
    std::vector<std::string> files = FilesIn(corpus + "/it");
    ASSERT_FALSE(files.empty());
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        int format = 0;
        Song* song = LoadModule(path.c_str(), &format);
        ASSERT_NE(song, nullptr) << "error " << int(LoadError);
        // Unlike the format test above, only a full load passes here.
        EXPECT_EQ(LoadError, LoadOk);
        EXPECT_EQ(format, FormatIT);
        EXPECT_GT(song->orderCount, 0);
        EXPECT_LE(song->trackCount, kMaxTracks);
        EXPECT_GT(SamplesWithData(*song), 0);
        for (int i = 0; i < song->instrumentCount; ++i)
            for (int s = 0; s < song->instruments[i].sampleCount; ++s) {
                const Sample& sample = song->instruments[i].samples[s];
                // A sample has data exactly when its length is positive, and its loop end stays
                // within its length.
                EXPECT_EQ(sample.length > 0, sample.data != nullptr);
                EXPECT_LE(sample.loopEnd, sample.length);
            }
        delete song;
    }
}

}  // namespace
