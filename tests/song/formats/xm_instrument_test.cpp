// XI instruments, the XM sample tuning and the finetune table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/xm_instrument.h"
#include "song/song.h"
#include "song/song_fixtures.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// FinetuneFrequency is indexed by finetune plus 128, so entry 128 is finetune 0 and entry 144 is
// finetune 16. Being sorted with no two equal neighbours makes it strictly rising, so no two
// finetunes share a frequency.
TEST(FinetuneFrequency, FollowsTheSemitoneFraction) {
    EXPECT_EQ(FinetuneFrequency[0], 7893);      // -128: half a semitone down
    EXPECT_EQ(FinetuneFrequency[128], 8363);    // 0
    EXPECT_EQ(FinetuneFrequency[128 + 16], 8423);
    EXPECT_EQ(FinetuneFrequency[255], 8856);    // 127
    EXPECT_TRUE(std::is_sorted(std::begin(FinetuneFrequency), std::end(FinetuneFrequency)));
    EXPECT_EQ(std::adjacent_find(std::begin(FinetuneFrequency), std::end(FinetuneFrequency)),
              std::end(FinetuneFrequency));
}

TEST(XmTuning, EveryFinetuneAndRelativeNoteComesBack) {
    Sample sample;
    // Relative notes run -48, -41, ... 43 in steps of 7, each against every finetune. The relative
    // note is stored as the base note's distance below 48, so relative 12 becomes base note 36.
    for (int relative = -48; relative <= 48; relative += 7) {
        for (int finetune = -128; finetune <= 127; ++finetune) {
            InitSample(sample);
            sample.frequency = FrequencyOfFinetune(finetune);
            sample.baseNote = 48 - relative;
            ComputeSampleTuning(sample);
            int gotRelative = 0, gotFinetune = 0;
            XmTuningOf(sample, gotRelative, gotFinetune);
            ASSERT_EQ(gotRelative, relative) << finetune;
            ASSERT_EQ(gotFinetune, finetune) << relative;
        }
    }
}

// 44100 is not in the finetune table, so no exact pair exists and the nearest relative note and
// finetune must be chosen: 28 and 100.
TEST(XmTuning, OtherFrequenciesTakeTheNearestNoteAndFinetune) {
    Sample sample;
    InitSample(sample);
    sample.frequency = 44100;
    ComputeSampleTuning(sample);  // linear period 5838
    int relative = 0, finetune = 0;
    XmTuningOf(sample, relative, finetune);
    EXPECT_EQ(relative, 28);
    EXPECT_EQ(finetune, 100);
}

// An instrument as the instrument editor would leave it, with `samples`
// samples of a few bytes each.
void MakeInstrument(Instrument& instrument, int samples) {
    InitInstrument(instrument);
    std::strcpy(instrument.name, "hand made");
    instrument.flags = UseSamplePanning;
    instrument.volumeEnvelope.flags = EnvelopeOn | EnvelopeSustain;
    instrument.volumeEnvelope.sustainPoint = 1;
    // Only the second panning point moves, and the envelope's table is built again after the
    // change.
    instrument.panningEnvelope.points[1].y = -32;
    BuildEnvelopeTable(instrument.panningEnvelope);
    instrument.fadeout = 300;
    instrument.vibratoType = 1;
    instrument.vibratoDepth = 4;
    SetSampleCount(instrument, samples);
    // The samples differ from each other so that a field swapped between samples shows in the
    // comparison. Panning runs -20, -10, 0 and so on, finetune is -30 plus 7 per sample and the
    // base note is 40 plus the index. Every odd sample is 16-bit and loop types cycle 0, 1, 2.
    for (int i = 0; i < samples; ++i) {
        Sample& sample = instrument.samples[i];
        InitSample(sample);
        std::snprintf(sample.name, sizeof sample.name, "sample %d", i);
        sample.panning = -20 + 10 * i;
        sample.frequency = FrequencyOfFinetune(-30 + 7 * i);
        sample.baseNote = 40 + i;
        ComputeSampleTuning(sample);
        if (i % 2) sample.flags = Sample16Bit;
        sample.loopType = i % 3;
        sample.loopStart = 2;
        sample.loopEnd = 6;
        // Sample i gets 8 + 2i bytes, always an even count so 16-bit samples hold whole frames,
        // filled with a pattern that differs per sample.
        Bytes data(8 + i * 2);
        for (size_t j = 0; j < data.size(); ++j) data[j] = static_cast<uint8_t>(j * 37 + i);
        EXPECT_TRUE(LoadFixtureSampleData(sample, data));
        // Note i plays sample i; every other note keeps what InitInstrument left.
        instrument.sampleMap[i] = static_cast<uint8_t>(i);
    }
}

// Returns whatever was written even when WriteXiInstrument fails; a failure is only recorded by
// the non-fatal EXPECT.
Bytes WriteXi(const Instrument& instrument) {
    ByteWriter writer;
    EXPECT_EQ(WriteXiInstrument(writer, instrument), 0);
    return writer.Data();
}

// Fields the XI round trip can keep: names are compared to 22 characters and MIDI settings are
// left out.
SongCompareOptions XiFields() {
    SongCompareOptions options;
    options.nameLength = 22;
    options.midi = false;
    options.sampleVolumes = false;  // no base volume in XI
    return options;
}

TEST(XiInstrument, SavesAndLoadsBack) {
    Instrument saved;
    MakeInstrument(saved, 3);
    Bytes file = WriteXi(saved);
    // The file starts with the 21-character id and holds 0x0102 as a little-endian word at offset
    // 64.
    EXPECT_EQ(std::memcmp(file.data(), "Extended Instrument: ", 21), 0);
    EXPECT_EQ(GetLE16(&file[64]), 0x0102);

    Instrument loaded;
    // Zeroed before reading so every field of the loaded instrument starts at a known value,
    // whatever ReadXiInstrument leaves unset.
    std::memset(static_cast<void*>(&loaded), 0, sizeof loaded);
    ByteReader reader(file.data(), file.size());
    ASSERT_EQ(ReadXiInstrument(reader, loaded), 0) << LoadErrorText(LoadError);
    // The reader must have taken exactly the bytes the writer produced.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_TRUE(InstrumentsEqual(saved, loaded, XiFields()));
    // Sample panning is also compared sample by sample; the three samples hold -20, -10 and 0.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loaded.samples[i].panning, saved.samples[i].panning) << i;
    ReleaseInstrument(saved);
    ReleaseInstrument(loaded);
}

// Keeps the first `size` bytes.
void CutTo(Bytes& bytes, size_t size) { bytes.erase(bytes.begin() + std::min(size, bytes.size()), bytes.end()); }

// How to damage a written two-sample file, the error that both the return value and LoadError must
// show, and the length expected of the cut second sample, or -1 to skip that check.
struct XiErrorCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    int error;
    int samplesKept;
};

class XiDamaged : public ::testing::TestWithParam<XiErrorCase> {};

TEST_P(XiDamaged, ReportsItsCode) {
    Instrument saved;
    MakeInstrument(saved, 2);
    Bytes file = WriteXi(saved);
    // The saved instrument is released at once, as only its bytes are needed from here on.
    ReleaseInstrument(saved);
    GetParam().damage(file);
    Instrument loaded;
    std::memset(static_cast<void*>(&loaded), 0, sizeof loaded);
    ByteReader reader(file.data(), file.size());
    EXPECT_EQ(ReadXiInstrument(reader, loaded), GetParam().error);
    EXPECT_EQ(LoadError, GetParam().error);
    if (GetParam().samplesKept >= 0) {
        ASSERT_EQ(loaded.sampleCount, 2);
        // The cut sample keeps the bytes that are there, in whole frames.
        EXPECT_EQ(loaded.samples[1].length, static_cast<uint32_t>(GetParam().samplesKept));
    }
    ReleaseInstrument(loaded);
}

// The offsets follow the layout the cases rely on: the sample count is a 16-bit word at 296, the
// first 40-byte sample header is at 298, and the second header's length is at 298 + 40. Sample 1
// is 16-bit with 10 bytes. Losing 3 of them leaves 7, which whole frames cut to 6, while a huge
// stated length still keeps all 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, XiDamaged,
    ::testing::Values(
        // The XI id is compared exactly, unlike the XM one.
        XiErrorCase{"id_in_lower_case", [](Bytes& b) { b[0] = 'e'; }, LoadBadFormat, -1},
        XiErrorCase{"head_cut", [](Bytes& b) { CutTo(b, 60); }, LoadSamplesTruncated, -1},
        XiErrorCase{"body_cut", [](Bytes& b) { CutTo(b, 200); }, LoadSamplesTruncated, -1},
        XiErrorCase{"seventeen_samples", [](Bytes& b) { PutLE16(&b[296], 17); }, LoadCorrupted, -1},
        XiErrorCase{"sample_header_cut", [](Bytes& b) { CutTo(b, 298 + 50); }, LoadSamplesTruncated, -1},
        XiErrorCase{"data_cut", [](Bytes& b) { CutTo(b, b.size() - 3); }, LoadSamplesTruncated, 6},
        XiErrorCase{"length_past_the_end",
                    [](Bytes& b) { PutLE32(&b[298 + 40], 0xFFFFFFF0u); }, LoadSamplesTruncated, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// With no samples the file is exactly 298 bytes, header and instrument body only, and it still
// loads with its name.
TEST(XiInstrument, WithoutSamplesIsHeadAndBody) {
    Instrument saved;
    MakeInstrument(saved, 0);
    Bytes file = WriteXi(saved);
    EXPECT_EQ(file.size(), 298u);
    Instrument loaded;
    std::memset(static_cast<void*>(&loaded), 0, sizeof loaded);
    ByteReader reader(file.data(), file.size());
    EXPECT_EQ(ReadXiInstrument(reader, loaded), 0);
    EXPECT_STREQ(loaded.name, "hand made");
    EXPECT_EQ(loaded.sampleCount, 0);
    ReleaseInstrument(saved);
    ReleaseInstrument(loaded);
}

// Needs the corpus directory. Each file there ending in .xi must load with at least one sample,
// save, and load again equal to its first load, so the program's reading is compared with itself,
// not with the file's bytes.
TEST(XiCorpus, EveryInstrumentLoadsAndSavesBack) {
    std::string directory = CorpusDirectory();
    if (directory.empty()) GTEST_SKIP() << "VEXO_CORPUS is not set";
    directory += "/samples/xi";
    DIR* dir = opendir(directory.c_str());
    ASSERT_NE(dir, nullptr);
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Needs at least one character before the case-sensitive .xi ending, which also passes
        // over . and ..
        if (name.size() < 4 || name.substr(name.size() - 3) != ".xi") continue;
        SCOPED_TRACE(name);
        std::ifstream in(directory + "/" + name, std::ios::binary);
        // Reads the whole file into memory; a file that cannot be opened gives an empty vector.
        Bytes file((std::istreambuf_iterator<char>(in)), {});
        Instrument loaded;
        std::memset(static_cast<void*>(&loaded), 0, sizeof loaded);
        ByteReader reader(file.data(), file.size());
        EXPECT_EQ(ReadXiInstrument(reader, loaded), 0) << LoadErrorText(LoadError);
        EXPECT_GT(loaded.sampleCount, 0);
        Bytes saved = WriteXi(loaded);
        Instrument again;
        std::memset(static_cast<void*>(&again), 0, sizeof again);
        ByteReader savedReader(saved.data(), saved.size());
        EXPECT_EQ(ReadXiInstrument(savedReader, again), 0);
        // Compared with the default options, so every field of the first load must survive the XI
        // writer.
        EXPECT_TRUE(InstrumentsEqual(loaded, again));
        ReleaseInstrument(loaded);
        ReleaseInstrument(again);
        ++count;
    }
    closedir(dir);
    EXPECT_GT(count, 0);
}

}  // namespace
