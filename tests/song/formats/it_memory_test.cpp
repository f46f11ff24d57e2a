// What an IT module may make the reader allocate: the pattern grids are
// counted against the budget while the patterns are read, so a small file
// naming one packed pattern thousands of times is refused before it is
// decoded thousands of times.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/it_file_builder.h"
#include "song/formats/it_compression.h"
#include "song/formats/it_module.h"
#include "song/formats/load_error.h"
#include "song/formats/pattern_budget.h"
#include "song/formats/stored_sample_data.h"
#include "song/sample_memory.h"
#include "song/song.h"

namespace {

using it_test::InstrumentRecipe;
using it_test::ItFile;
using it_test::Packer;
using it_test::SampleRecipe;

std::unique_ptr<Song> Load(const std::vector<uint8_t>& bytes) {
    ByteReader file(bytes.data(), bytes.size());
    return std::unique_ptr<Song>(ReadItModule(file));
}

// `rows` rows with a note on each of `tracks` channels; after the first
// row every event is one byte (the channel's last mask, which reuses its
// last note).
std::vector<uint8_t> FullRows(int rows, int tracks) {
    Packer packer;
    for (int channel = 0; channel < tracks; ++channel) packer.Event(channel, 1, {60});
    packer.EndRow();
    for (int channel = 0; channel < tracks; ++channel) packer.Event(channel, 16, {});
    packer.EndRow();
    for (int row = 2; row < rows; ++row) {
        for (int channel = 0; channel < tracks; ++channel) packer.Again(channel, {});
        packer.EndRow();
    }
    return packer.bytes;
}

struct SharedPatterns {
    int offsets = 1;               // pattern offsets in the table
    int rows = 64;
    std::vector<uint8_t> packed;   // the one packed pattern they name
    bool lastTruncated = false;    // the last offset names a pattern the file does not hold
};

// A module whose pattern offsets all name the same packed pattern.
std::vector<uint8_t> SharedPatternFile(const SharedPatterns& recipe) {
    ItFile file;
    std::vector<uint8_t> out = file.Bytes();
    PutLE16(&out[0x26], static_cast<uint16_t>(recipe.offsets));
    const size_t table = out.size();
    out.resize(table + 4 * static_cast<size_t>(recipe.offsets));
    const size_t pattern = out.size();
    std::vector<uint8_t> head(8, 0);
    PutLE16(&head[0], static_cast<uint16_t>(recipe.packed.size()));
    PutLE16(&head[2], static_cast<uint16_t>(recipe.rows));
    ItFile::Append(out, head);
    ItFile::Append(out, recipe.packed);
    const size_t truncated = out.size();
    PutLE16(&head[0], 60000);
    if (recipe.lastTruncated) ItFile::Append(out, head);
    for (int i = 0; i < recipe.offsets; ++i) {
        size_t at = pattern;
        if (recipe.lastTruncated && i == recipe.offsets - 1) at = truncated;
        PutLE32(&out[table + 4 * static_cast<size_t>(i)], static_cast<uint32_t>(at));
    }
    return out;
}

// 999 rows of 32 tracks take 191,808 bytes of grid: the budget holds 349
// of them. The reader must see that while it reads the patterns, before the
// last (truncated) one: a reader that decodes every pattern first reports
// the truncation instead, after holding hundreds of decoded copies.
TEST(ItPatternMemory, GridsBeyondTheBudgetAreRefusedWhileThePatternsAreRead) {
    SharedPatterns recipe;
    recipe.rows = kMaxRows;
    recipe.packed = FullRows(kMaxRows, kMaxTracks);
    recipe.offsets = 400;
    recipe.lastTruncated = true;
    ASSERT_GT(uint64_t{400} * kMaxRows * kMaxTracks * sizeof(PatternEvent), kMaxPatternEventBytes);
    EXPECT_EQ(Load(SharedPatternFile(recipe)), nullptr);
    EXPECT_EQ(LoadError, LoadCorrupted);
    EXPECT_STREQ(LoadErrorWhere, "IT: more pattern data than a module can hold");
}

// Within the budget, every pattern that names the same packed data gets the
// same events, in a grid of its own.
TEST(ItPatternMemory, PatternsNamingTheSamePackedDataGetTheSameEvents) {
    SharedPatterns recipe;
    recipe.rows = 16;
    recipe.packed = FullRows(16, 4);
    recipe.offsets = 300;
    std::unique_ptr<Song> song = Load(SharedPatternFile(recipe));
    ASSERT_NE(song, nullptr) << int(LoadError) << " " << LoadErrorWhere;
    EXPECT_EQ(LoadError, LoadOk);
    ASSERT_EQ(song->patternCount, 300);
    EXPECT_EQ(song->patternWidth, 4);
    for (int p : {0, 1, 150, 299}) {
        const Pattern& pattern = song->patterns[p];
        ASSERT_NE(pattern.events, nullptr) << p;
        EXPECT_EQ(pattern.lastRow, 15) << p;
        for (int row : {0, 7, 15})
            for (int track = 0; track < 4; ++track)
                EXPECT_EQ(pattern.events[row * 4 + track].note, 60 - 12) << p << " " << row << " " << track;
    }
    EXPECT_NE(song->patterns[0].events, song->patterns[1].events);
}

// Offsets four bytes apart into one stretch of bytes that reads as a
// pattern header wherever it is entered (65,279 bytes of one long row)
// would have the reader copy and decode nearly the same bytes over and
// over. Patterns that overlap in the file are damage no writer makes: they
// are refused once the bytes read for patterns pass twice the file's size.
TEST(ItPatternMemory, PatternsThatOverlapEachOtherAreRefused) {
    constexpr int kOffsets = 2000;
    const uint8_t unit[4] = {0xFF, 0xFE, 0x01, 0x01};  // length 0xFEFF, 257 rows; no row end
    ItFile file;
    std::vector<uint8_t> out = file.Bytes();
    PutLE16(&out[0x26], kOffsets);
    const size_t table = out.size();
    out.resize(table + 4 * kOffsets);
    const size_t region = out.size();
    for (size_t i = 0; i < 4 * kOffsets + 8 + 0xFEFF; ++i) out.push_back(unit[i % 4]);
    for (int i = 0; i < kOffsets; ++i)
        PutLE32(&out[table + 4 * static_cast<size_t>(i)], static_cast<uint32_t>(region + 4 * static_cast<size_t>(i)));
    EXPECT_EQ(Load(out), nullptr);
    EXPECT_EQ(LoadError, LoadCorrupted);
    EXPECT_STREQ(LoadErrorWhere, "IT: patterns overlap one another");
}

// Every key plays the one sample, each shifted to the same note: the
// instrument has a sample per key, all made from the module's one sample.
// They share its data: a kit of one long sample on every key holds it once,
// and instruments doing the same over and over take no more than records.
InstrumentRecipe EveryKeyAnotherNote(int shift) {
    InstrumentRecipe instrument;
    for (int key = 0; key < 120; ++key) {
        instrument.keyboard[key][0] = static_cast<uint8_t>(60 + shift);
        instrument.keyboard[key][1] = 1;
    }
    return instrument;
}

TEST(ItSampleMemory, SamplesMadeFromOneSampleShareItsData) {
    std::vector<int> values;
    for (int i = 0; i < 5000; ++i) values.push_back((i * 13) & 0xFF);
    SampleRecipe plain;
    plain.flags = ItSampleAssociated | ItSampleLoop;
    plain.length = static_cast<uint32_t>(values.size());
    plain.loopBegin = 1000;
    plain.loopEnd = 3000;
    for (int v : values) plain.data.push_back(static_cast<uint8_t>(v));
    SampleRecipe compressed = plain;
    compressed.flags |= ItSampleCompressed;
    compressed.data = EncodeItCompressedPlain(values, false, false);
    SampleRecipe stereo = plain;  // decoded through a buffer of its own
    stereo.flags |= ItSampleStereo;
    stereo.data.insert(stereo.data.end(), plain.data.begin(), plain.data.end());
    const std::vector<uint8_t> want(values.begin(), values.end());
    for (const SampleRecipe* recipe : {&plain, &compressed, &stereo}) {
        ItFile file;
        file.flags |= 4;  // instruments
        file.samples.push_back(*recipe);
        for (int i = 0; i < 20; ++i) file.instruments.push_back(EveryKeyAnotherNote(i));
        std::unique_ptr<Song> song = Load(file.Bytes());
        ASSERT_NE(song, nullptr) << int(LoadError) << " " << LoadErrorWhere;
        ASSERT_EQ(song->instrumentCount, 20);
        const int8_t* data = song->instruments[0].samples[0].data;
        ASSERT_NE(data, nullptr);
        for (int i = 0; i < 20; ++i) {
            const Instrument& instrument = song->instruments[i];
            ASSERT_EQ(instrument.sampleCount, kItKeys - kItNoteShift) << i;  // the keys engine notes reach
            for (int s = 0; s < instrument.sampleCount; ++s) {
                const Sample& sample = instrument.samples[s];
                ASSERT_EQ(sample.data, data) << i << " " << s;
                EXPECT_EQ(sample.loopStart, 1000u);
                EXPECT_EQ(sample.loopEnd, 3000u);
            }
        }
        EXPECT_EQ(StoredSampleData(song->instruments[19].samples[kItKeys - kItNoteShift - 1]), want);
        EXPECT_NE(song->instruments[0].samples[0].baseNote, song->instruments[0].samples[1].baseNote);
    }
}

}  // namespace
