// XM modules through save and reload: generated songs and, when VEXO_CORPUS
// is set, the real modules of the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/native_module.h"
#include "song/formats/xm_effects.h"
#include "song/formats/xm_instrument.h"
#include "song/formats/xm_module.h"
#include "song/song.h"
#include "song/song_fixtures.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::unique_ptr<Song> ReadXm(const Bytes& bytes) {
    ByteReader reader(bytes.data(), bytes.size());
    return std::unique_ptr<Song>(ReadXmModule(reader));
}

Bytes WriteXm(Song& song) {
    ByteWriter writer;
    EXPECT_EQ(WriteXmModule(writer, &song), 0) << LoadErrorText(LoadError);
    return writer.Data();
}

std::unique_ptr<Song> ThroughNative(Song& song) {
    ByteWriter writer;
    EXPECT_EQ(WriteNativeModule(writer, &song), 0);
    ByteReader reader(writer.Data().data(), writer.Data().size());
    auto loaded = std::unique_ptr<Song>(ReadNativeModule(reader));
    EXPECT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    return loaded;
}

// Both round trips start from a song as the XM reader made it.
void ExpectStableThroughXmAndNative(Song& fromXm) {
    Bytes xm = WriteXm(fromXm);
    std::unique_ptr<Song> again = ReadXm(xm);
    ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    EXPECT_TRUE(SongsEqual(fromXm, *again)) << "XM -> XM";
    EXPECT_EQ(WriteXm(*again), xm) << "a reloaded song saves to the same bytes";

    std::unique_ptr<Song> native = ThroughNative(fromXm);
    EXPECT_TRUE(SongsEqual(fromXm, *native)) << "XM -> native";
}

// What XM can hold: an even track count up to 32, notes below 96, the
// commands the columns carry back unchanged, 16 samples per instrument.
SongFixtureOptions XmShaped() {
    SongFixtureOptions options;
    options.widerPatterns = false;
    options.midi = false;
    options.maxSamplesPerInstrument = 3;
    options.maxRows = 256;
    options.commandLimit = 36;
    options.shapeEvent = [](PatternEvent& event) {
        if (event.note != EventKeyOff && event.note >= 96) event.note = EventNone;
        uint8_t volume;
        if (!CommandToVolumeByte({event.leftCommand, event.leftParameter}, volume)) {
            event.leftCommand = event.leftParameter = 0;
        }
        if (event.rightCommand == 8) event.rightParameter &= 0x7F;  // 8xx is doubled in XM
    };
    return options;
}

// XM tunes a sample by a relative note and a finetune; a frequency off the
// finetune table is saved as the nearest of them, and a low one moves the
// base note below 0, which the native format's byte cannot hold.
void TuneLikeXm(Song& song, uint32_t seed) {
    for (int i = 0; i < song.instrumentCount; ++i) {
        Instrument& instrument = song.instruments[i];
        for (int j = 0; j < instrument.sampleCount; ++j) {
            Sample& sample = instrument.samples[j];
            sample.frequency = FinetuneFrequency[(seed * 37 + i * 11 + j * 5) % 256];
            ComputeSampleTuning(sample);
        }
    }
}

class XmGeneratedRoundTrip : public ::testing::TestWithParam<uint32_t> {};

TEST_P(XmGeneratedRoundTrip, LoadedSongSurvivesXmAndNative) {
    std::unique_ptr<Song> generated(MakeFixtureSong(GetParam(), XmShaped()));
    TuneLikeXm(*generated, GetParam());
    if (generated->trackCount % 2) generated->SetTrackCount(generated->trackCount + 1);
    std::unique_ptr<Song> fromXm = ReadXm(WriteXm(*generated));
    ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    // The first save keeps the events, orders, samples and their data; names
    // shrink to XM's fields, and XM has no composer, track or pattern names,
    // no base volume, no MIDI settings and no start panning of its own.
    SongCompareOptions xmFields;
    xmFields.nameLength = 20;
    xmFields.composer = xmFields.sourceFileName = xmFields.trackNames = xmFields.patternNames = false;
    xmFields.songSettings = xmFields.instrumentSettings = xmFields.sampleVolumes = xmFields.midi = false;
    EXPECT_TRUE(SongsEqual(*generated, *fromXm, xmFields));
    ExpectStableThroughXmAndNative(*fromXm);
}

INSTANTIATE_TEST_SUITE_P(Seeds, XmGeneratedRoundTrip, ::testing::Range(1u, 17u));

// Header fields straight from the file, to check the reader against.
struct XmHeaderCounts {
    int channels, orders, patterns, instruments;
};

XmHeaderCounts CountsOf(const Bytes& file) {
    return {GetLE16(&file[68]), std::min<int>(GetLE16(&file[64]), 256), GetLE16(&file[70]), GetLE16(&file[72])};
}

std::vector<std::string> CorpusXmFiles() {
    std::vector<std::string> files;
    std::string directory = CorpusDirectory();
    if (directory.empty()) return files;
    directory += "/xm";
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 3 && name.substr(name.size() - 3) == ".xm") files.push_back(directory + "/" + name);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

Bytes ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(XmCorpus, EveryModuleLoadsWithItsHeaderCountsAndRoundTrips) {
    std::vector<std::string> files = CorpusXmFiles();
    if (files.empty()) GTEST_SKIP() << "VEXO_CORPUS is not set";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        Bytes file = ReadWholeFile(path);
        ASSERT_GE(file.size(), 336u);
        std::unique_ptr<Song> song = ReadXm(file);
        ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
        XmHeaderCounts counts = CountsOf(file);
        EXPECT_EQ(song->trackCount, counts.channels);
        EXPECT_EQ(song->orderCount, counts.orders);
        EXPECT_EQ(song->patternCount, counts.patterns);
        EXPECT_EQ(song->instrumentCount, counts.instruments);
        ExpectStableThroughXmAndNative(*song);
    }
}

}  // namespace
