/*
 * Tests the MOD reader and writer on byte images built in memory and on songs assembled directly.
 * ModFile lays out a module's header, pattern cells and sample data in file order. Read feeds
 * those bytes to ReadModModule, and Write runs WriteModModule and expects it to succeed. Reader
 * tests check the returned song and the global LoadError after each read. Writer tests build a
 * song with NewSong and AddInstrumentWithSample, write it, then usually read it back to see what
 * the format kept.
 */
#include "song/formats/mod_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/module_loader.h"
#include "song/formats/stored_sample_data.h"
#include "song/play_behaviour.h"
#include "song/song.h"
#include "song/song_fixtures.h"
#include "test_support.h"

namespace {

// Lets unique_ptr own songs returned as raw pointers by ReadModModule and MakeFixtureSong,
// deleting them with plain delete.
struct SongDeleter {
    void operator()(Song* song) const { delete song; }
};
using SongPtr = std::unique_ptr<Song, SongDeleter>;

// A MOD file built byte by byte: a 31-sample module with a signature, or a
// 15-sample module without one.
class ModFile {
public:
    // A legacy header is 20 title bytes, 15 sample headers of 30 bytes and a 130-byte order block:
    // 20 + 450 + 130 = 600. With 31 samples it is 20 + 930 + 130 = 1080, plus the 4 signature
    // bytes at 1080, giving 1084. SetOrders({0}) leaves a song of one order naming pattern 0, so a
    // new file needs exactly one pattern.
    explicit ModFile(const char* signature, int width = 4) : width_(width), legacy_(signature == nullptr) {
        header_.assign(legacy_ ? 600 : 1084, 0);
        std::memcpy(header_.data(), "test song", 9);
        if (signature) std::memcpy(&header_[1080], signature, 4);
        SetOrders({0});
    }
    void SetSample(int index, uint16_t words, uint8_t finetune, uint8_t volume, uint16_t repeatStart = 0,
                   uint16_t repeatLength = 0) {
        // Each sample header sits at 20 + index * 30: a 22-byte name, then big-endian length,
        // repeat start and repeat length in words, with finetune and volume between. A size of 22
        // keeps the name and its terminator inside the name field.
        uint8_t* h = &header_[20 + index * 30];
        std::snprintf(reinterpret_cast<char*>(h), 22, "sample %d", index + 1);
        h[22] = static_cast<uint8_t>(words >> 8);
        h[23] = static_cast<uint8_t>(words);
        h[24] = finetune;
        h[25] = volume;
        h[26] = static_cast<uint8_t>(repeatStart >> 8);
        h[27] = static_cast<uint8_t>(repeatStart);
        h[28] = static_cast<uint8_t>(repeatLength >> 8);
        h[29] = static_cast<uint8_t>(repeatLength);
    }
    // songLength defaults to the number of orders given. Tests pass it separately to leave entries
    // after the song's end, or to store a length the reader must refuse. All 128 entries are
    // zeroed first, so entries from an earlier call never linger.
    void SetOrders(const std::vector<uint8_t>& orders, size_t songLength = SIZE_MAX) {
        size_t at = OrderInfo();
        header_[at] = static_cast<uint8_t>(songLength == SIZE_MAX ? orders.size() : songLength);
        std::fill(&header_[at + 2], &header_[at + 130], 0);
        std::copy(orders.begin(), orders.end(), &header_[at + 2]);
    }
    void SetCell(int pattern, int row, int channel, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
        // A pattern is 64 rows of width cells of 4 bytes, width * 256 bytes, and the buffer grows
        // to cover the pattern named. For example, pattern 0, row 2, channel 1 at width 4 lands at
        // (0 * 64 + 2) * 16 + 4 = 36.
        size_t needed = static_cast<size_t>(pattern + 1) * width_ * 256;
        if (patterns_.size() < needed) patterns_.resize(needed);
        uint8_t* cell = &patterns_[(static_cast<size_t>(pattern) * 64 + row) * width_ * 4 + channel * 4];
        cell[0] = b0;
        cell[1] = b1;
        cell[2] = b2;
        cell[3] = b3;
    }
    // Appended patterns are all zero bytes: cells with period 0, no instrument and no command.
    void AddPatterns(int count) { patterns_.resize(patterns_.size() + static_cast<size_t>(count) * width_ * 256); }
    void AddSampleData(const std::vector<uint8_t>& data) { samples_.insert(samples_.end(), data.begin(), data.end()); }
    // Header, pattern data and sample data are joined in the order a MOD file stores them.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> bytes = header_;
        bytes.insert(bytes.end(), patterns_.begin(), patterns_.end());
        bytes.insert(bytes.end(), samples_.begin(), samples_.end());
        return bytes;
    }

private:
    // The order block follows the sample headers: offset 470 for 15 samples, 950 for 31.
    size_t OrderInfo() const { return 20 + (legacy_ ? 15 : 31) * 30; }
    int width_;
    bool legacy_;
    std::vector<uint8_t> header_, patterns_, samples_;
};

// Returns null when the reader refuses the bytes; the reason is then in LoadError.
SongPtr Read(const std::vector<uint8_t>& bytes) {
    ByteReader reader(bytes.data(), bytes.size());
    return SongPtr(ReadModModule(reader));
}

// Returns the bytes even if the write fails; the failure is reported through EXPECT_EQ.
std::vector<uint8_t> Write(Song& song) {
    ByteWriter writer;
    EXPECT_EQ(WriteModModule(writer, &song), LoadOk);
    return writer.Data();
}

// A width of 0 marks a signature the reader must refuse. For some signatures only the first few
// channels' panning is listed and checked.
TEST(ModReader, SignatureGivesWidthAndPanning) {
    struct Case {
        const char* signature;
        int width;  // 0: refused as a bad format
        std::vector<int> panning;
    };
    const Case cases[] = {
        // The Amiga's sides, left, right, right, left, for every four channels.
        {"M.K.", 4, {-48, 48, 48, -48}},
        {"8CHN", 8, {-48, 48, 48, -48, -48, 48, 48, -48}},
        {"6CHN", 6, {-48, 48, 48, -48, -48, 48}},
        {"10CH", 10, {-48, 48, 48, -48, -48, 48, 48, -48, -48, 48}},
        {"CD61", 6, {-48, 48, 48, -48, -48, 48}},
        {"CD81", 8, {-48, 48, 48, -48}},
        {"FA04", 4, {-48, 48}},
        {"FA06", 6, {-48, 48}},
        {"FA08", 8, {-48, 48}},
        {"FEST", 4, {-48, 48}},
        {"32CH", 32, {-48, 48}},
        {"FLT8", 8, {-48, 48}},
        {"33CH", 0, {}},
        {"0CHN", 0, {}},
        {"ACHN", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        // Refused signatures still get a 4-channel pattern, so the refusal can only come from the
        // signature itself.
        int width = c.width ? c.width : 4;
        ModFile file(c.signature, width);
        file.AddPatterns(1);
        SongPtr song = Read(file.Bytes());
        if (c.width == 0) {
            EXPECT_EQ(song, nullptr);
            EXPECT_EQ(LoadError, LoadBadFormat);
            continue;
        }
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(song->patternWidth, c.width);
        EXPECT_EQ(song->trackCount, c.width);
        EXPECT_EQ(song->instrumentCount, 31);
        EXPECT_EQ(song->flags, 0);
        for (size_t t = 0; t < c.panning.size(); ++t) EXPECT_EQ(song->initialPanning[t], c.panning[t]) << t;
    }
}

// Without a signature the header ends after 15 sample headers. The sample is 2 words, 4 bytes, so
// data[3] is the last byte added. The cell's period is 0x1AC = 428. The instrument number joins
// the high nibble of byte 0 (0) with the high nibble of byte 2 (1), giving 1.
TEST(ModReader, FileWithoutSignatureIsAFifteenSampleModule) {
    ModFile file(nullptr);
    file.SetSample(0, 2, 0, 64);
    file.SetCell(0, 0, 0, 0x01, 0xAC, 0x10, 0x00);  // period 428, instrument 1
    file.AddSampleData({1, 2, 3, 4});
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->instrumentCount, 15);
    EXPECT_EQ(song->patterns[0].events[0].note, 48);
    EXPECT_EQ(song->patterns[0].events[0].instrument, 1);
    ASSERT_EQ(song->instruments[0].sampleCount, 1);
    EXPECT_EQ(song->instruments[0].samples[0].data[3], 4);
}

// A cell holds a 12-bit period in the low nibble of byte 0 and byte 1, and the instrument in the
// high nibbles of bytes 0 and 2. The command is in byte 2's low nibble and its parameter in byte
// 3. In the 0x10, 0x00, 0xF0 case those nibbles give instrument 0x1F = 31. Some commands with a
// zero parameter, and E1 and EB with a zero low nibble, come back as no command.
TEST(ModReader, CellsBecomeEvents) {
    struct Case {
        uint8_t cell[4];
        uint8_t note, instrument, command, parameter;
    };
    const Case cases[] = {
        {{0x01, 0xAC, 0x00, 0x00}, 48, 0, 0, 0},        // period 428 is C-4
        {{0x00, 0x00, 0x00, 0x00}, EventNone, 0, 0, 0},  // period 0 is no note
        {{0x03, 0x58, 0x00, 0x00}, 36, 0, 0, 0},        // 856
        {{0x00, 0x71, 0x00, 0x00}, 71, 0, 0, 0},        // 113
        {{0x0D, 0x60, 0x00, 0x00}, 12, 0, 0, 0},        // 3424: two octaves below 856
        {{0x0F, 0xFF, 0x00, 0x00}, 9, 0, 0, 0},         // 4095 halves to 511, nearest 508
        {{0x00, 0x01, 0x00, 0x00}, EventNone, 0, 0, 0},  // far above the note range
        {{0x00, 0x07, 0x00, 0x00}, 119, 0, 0, 0},
        {{0x00, 0x06, 0x00, 0x00}, EventNone, 0, 0, 0},  // period 6 would be note 122
        {{0x10, 0x00, 0xF0, 0x00}, EventNone, 31, 0, 0},
        {{0x00, 0x00, 0x05, 0x00}, EventNone, 0, 3, 0},  // 500 keeps the portamento
        {{0x00, 0x00, 0x06, 0x00}, EventNone, 0, 4, 0},  // 600 keeps the vibrato
        {{0x00, 0x00, 0x01, 0x00}, EventNone, 0, 0, 0},
        {{0x00, 0x00, 0x02, 0x00}, EventNone, 0, 0, 0},
        {{0x00, 0x00, 0x0A, 0x00}, EventNone, 0, 0, 0},
        {{0x00, 0x00, 0x0E, 0x10}, EventNone, 0, 0, 0},
        {{0x00, 0x00, 0x0E, 0xB0}, EventNone, 0, 0, 0},
        {{0x00, 0x00, 0x0E, 0x11}, EventNone, 0, 14, 0x11},
        {{0x00, 0x00, 0x05, 0x01}, EventNone, 0, 5, 0x01},
        {{0x00, 0x00, 0x0F, 0x7D}, EventNone, 0, 15, 0x7D},
    };
    ModFile file("M.K.");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const uint8_t* c = cases[i].cell;
        // Each case takes its own row of channel 1 in pattern 0; the 20 cases fit in the 64 rows.
        file.SetCell(0, static_cast<int>(i), 1, c[0], c[1], c[2], c[3]);
    }
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Events are stored row by row with 4 channels per row, so row i of channel 1 is event i *
        // 4 + 1.
        const PatternEvent& event = song->patterns[0].events[i * 4 + 1];
        EXPECT_EQ(event.note, cases[i].note);
        EXPECT_EQ(event.instrument, cases[i].instrument);
        EXPECT_EQ(event.rightCommand, cases[i].command);
        EXPECT_EQ(event.rightParameter, cases[i].parameter);
        // Every decoded command is expected in the right column, leaving the left column empty.
        EXPECT_EQ(event.leftCommand, 0);
        EXPECT_EQ(event.leftParameter, 0);
    }
}

// Lengths and repeats are in words, so sample 0's 100 words become 200 bytes. Repeat start 10
// becomes 20, and loop end is 20 + 2 * 20 = 60. Finetune 1 gives 8413 and finetune 15 gives 8280,
// either side of the untuned C-4 rate. The 300 data bytes cover samples 0 and 1 (200 + 100).
TEST(ModReader, SampleHeaderBecomesInstrumentWithOneSample) {
    ModFile file("M.K.");
    file.SetSample(0, 100, 1, 40, 10, 20);  // looped
    file.SetSample(1, 50, 15, 64, 0, 1);    // a repeat of one word is no loop
    file.SetSample(2, 0, 0, 0);             // empty: an instrument without samples
    file.AddPatterns(1);
    file.AddSampleData(std::vector<uint8_t>(300, 7));
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(LoadError, LoadOk);
    const Sample& looped = song->instruments[0].samples[0];
    EXPECT_STREQ(song->instruments[0].name, "sample 1");
    EXPECT_STREQ(looped.name, "sample 1");
    EXPECT_EQ(looped.length, 200u);
    EXPECT_EQ(looped.defaultVolume, 40);
    EXPECT_EQ(looped.loopType, LoopForward);
    EXPECT_EQ(looped.loopStart, 20u);
    EXPECT_EQ(looped.loopEnd, 60u);
    EXPECT_EQ(looped.frequency, 8413u);
    EXPECT_EQ(looped.baseNote, 48);
    const Sample& plain = song->instruments[1].samples[0];
    EXPECT_EQ(plain.loopType, LoopOff);
    EXPECT_EQ(plain.frequency, 8280u);
    EXPECT_EQ(song->instruments[2].sampleCount, 0);
}

// Each case spoils one field of an otherwise readable file, so a refusal can only come from that
// field.
TEST(ModReader, RefusesValuesOutsideTheFormat) {
    struct Case {
        const char* what;
        void (*spoil)(ModFile&);
    };
    const Case cases[] = {
        {"volume above 64", [](ModFile& f) { f.SetSample(0, 1, 0, 65); }},
        {"finetune above 15", [](ModFile& f) { f.SetSample(0, 1, 16, 64); }},
        {"song length above 128", [](ModFile& f) { f.SetOrders({0}, 129); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModFile file("M.K.");
        file.AddPatterns(1);
        c.spoil(file);
        EXPECT_EQ(Read(file.Bytes()), nullptr);
        EXPECT_EQ(LoadError, LoadBadFormat);
    }
}

// With a signature, all 128 order entries count toward the pattern count. The highest entry is 3,
// so 4 patterns are read, while orderCount stays at the song length of 2.
TEST(ModReader, PatternCountComesFromTheWholeOrderTableWhenTheFileHoldsIt) {
    ModFile file("M.K.");
    file.SetOrders({0, 1, 0, 3}, 2);  // order 4 names pattern 3 after the song's end
    file.AddPatterns(4);
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patternCount, 4);
    EXPECT_EQ(song->orderCount, 2);
}

// In a legacy file only the first songLength entries count, so 63 is ignored. The highest counted
// entry is 1, giving 2 patterns.
TEST(ModReader, StalePatternNumbersAfterTheSongEndAreIgnoredWhenTheFileLacksThem) {
    ModFile file(nullptr);
    file.SetOrders({0, 1, 63}, 2);
    file.AddPatterns(2);
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patternCount, 2);
}

// The orders name pattern 1, but only pattern 0's bytes are present.
TEST(ModReader, MissingPatternDataIsATruncatedHeader) {
    ModFile file("M.K.");
    file.SetOrders({0, 1});
    file.AddPatterns(1);
    EXPECT_EQ(Read(file.Bytes()), nullptr);
    EXPECT_EQ(LoadError, LoadHeaderTruncated);
}

// Sample 0 takes the first 8 bytes in full. Sample 1 asks for 200 bytes but only 3 remain, 9, 10
// and 11, so data[2] is 11. Its loop, which spans 100 bytes, must be clipped to the 3 kept.
TEST(ModReader, ShortSampleDataKeepsWhatThereIsAsAPlayableSample) {
    ModFile file("M.K.");
    file.SetSample(0, 4, 0, 64);
    file.SetSample(1, 100, 0, 64, 0, 50);
    file.AddPatterns(1);
    file.AddSampleData({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});  // 8 + 3 of 200
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(LoadError, LoadSamplesTruncated);
    EXPECT_EQ(song->instruments[0].samples[0].length, 8u);
    const Sample& cut = song->instruments[1].samples[0];
    ASSERT_NE(cut.data, nullptr);
    EXPECT_EQ(cut.length, 3u);
    EXPECT_LE(cut.loopEnd, cut.length);
    EXPECT_EQ(cut.data[2], 11);
    EXPECT_NE(cut.registryIndex, 0);  // registered with the store like any loaded sample
}

// --- Writing -----------------------------------------------------------

SongPtr NewSong(int tracks, int patterns = 1) {
    // Builds a song with the given track count and patterns of 64 rows each, with one order entry.
    // It has no instruments until AddInstrumentWithSample adds them.
    SongPtr song(new Song);
    song->SetTrackCount(tracks);
    song->patternCount = static_cast<uint16_t>(patterns);
    song->patterns = new Pattern[patterns];
    for (int p = 0; p < patterns; ++p) song->patterns[p].events = AllocatePatternEvents(song->patternWidth, 64);
    song->orderCount = 1;
    song->orders = new OrderEntry[1];
    return song;
}

// Grows the instrument array by one, copying the existing entries into the new array before
// freeing the old one.
void AddInstrumentWithSample(Song& song, uint32_t length, int flags = 0) {
    auto* instruments = new Instrument[song.instrumentCount + 1];
    for (int i = 0; i < song.instrumentCount; ++i) instruments[i] = song.instruments[i];
    delete[] song.instruments;
    song.instruments = instruments;
    Instrument& instrument = instruments[song.instrumentCount++];
    InitInstrument(instrument);
    SetSampleCount(instrument, 1);
    Sample& sample = instrument.samples[0];
    InitSample(sample);
    sample.flags = flags;
    std::vector<uint8_t> data(length);
    // instrumentCount has already been incremented here, so each instrument's bytes start from a
    // different value. Copies can then be matched to their source by content. Values wrap at 256.
    for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + song.instrumentCount);
    ASSERT_TRUE(LoadFixtureSampleData(sample, data));
}

// 3 tracks are padded to a 4-channel M.K. module and 9 tracks to a 10CH module. The padding
// channels read back with no note. With one pattern and no samples the file is 1084 + width * 256
// bytes.
TEST(ModWriter, SignatureFollowsTheTrackCount) {
    struct Case {
        int tracks;
        const char* signature;
        int width;
    };
    const Case cases[] = {{4, "M.K.", 4}, {3, "M.K.", 4}, {6, "6CHN", 6}, {9, "10CH", 10}, {32, "32CH", 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks);
        SongPtr song = NewSong(c.tracks);
        for (int t = 0; t < c.tracks; ++t) song->patterns[0].events[t].note = 48;
        std::vector<uint8_t> bytes = Write(*song);
        ASSERT_EQ(bytes.size(), 1084u + c.width * 256u);
        EXPECT_EQ(std::string(bytes.begin() + 1080, bytes.begin() + 1084), c.signature);
        SongPtr back = Read(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->patternWidth, c.width);
        for (int t = 0; t < c.width; ++t) EXPECT_EQ(back->patterns[0].events[t].note, t < c.tracks ? 48 : EventNone);
    }
}

// Note 12 is period 3424, so note 9 is about 4072, still within 12 bits, while note 8 would be
// about 4314. Notes below 9 are therefore expected back raised by octaves.
TEST(ModWriter, NotesAreStoredAsPeriodsTheReaderTurnsBack) {
    for (int note = 0; note < kNoteCount; ++note) {
        SCOPED_TRACE(note);
        uint16_t period = ModPeriodOfNote(note);
        ASSERT_GT(period, 0);
        ASSERT_LE(period, 0x0FFF);  // the cell holds 12 bits
        int expected = note;
        while (expected < 9) expected += 12;  // too low for 12 bits: an octave up
        // Periods of the highest octave are too short to tell every semitone.
        if (note < 108) EXPECT_EQ(ModNoteOfPeriod(period), expected);
        else EXPECT_NEAR(ModNoteOfPeriod(period), expected, 1);
    }
    EXPECT_EQ(ModPeriodOfNote(48), 428);
}

// Commands 12, 14 and 15 are written as they are, and 36 to 40 are written as MOD commands 10, 1,
// 2, 6 and 15. Command 40 with parameter 0x40 is written with 0x20. The rest are written as an
// empty command. Each case sits on row i of channel 0, so its cell is at 1084 + i * 16.
TEST(ModWriter, CommandsTheCellCannotHoldAreConvertedOrDropped) {
    struct Case {
        uint8_t command, parameter;
        uint8_t written, writtenParameter;
    };
    const Case cases[] = {
        {12, 0x30, 12, 0x30}, {14, 0x91, 14, 0x91}, {15, 0x7D, 15, 0x7D},
        {36, 0x04, 10, 0x04}, {37, 0x12, 1, 0x12},  {38, 0x12, 2, 0x12},
        {39, 0x20, 6, 0x20},  {40, 0x06, 15, 0x06}, {40, 0x40, 15, 0x20},  // a speed never becomes a tempo
        {16, 0x40, 0, 0},     {20, 0x00, 0, 0},     {28, 0xC1, 0, 0},  {33, 0x12, 0, 0},
    };
    SongPtr song = NewSong(4);
    for (size_t i = 0; i < std::size(cases); ++i) {
        PatternEvent& event = song->patterns[0].events[i * 4];
        event.rightCommand = cases[i].command;
        event.rightParameter = cases[i].parameter;
        event.leftCommand = 12;  // the left column is not written
        event.leftParameter = 0x20;
    }
    std::vector<uint8_t> bytes = Write(*song);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const uint8_t* cell = &bytes[1084 + i * 16];
        EXPECT_EQ(cell[2] & 0x0F, cases[i].written);
        EXPECT_EQ(cell[3], cases[i].writtenParameter);
    }
}

// The 200 orders cycle through patterns 0, 1 and 2, though the song holds only patterns 0 and 1.
// Pattern 1 also has no events. The 140000-byte sample exceeds the 65535-word field, which caps it
// at 131070 bytes. The file holds three 1024-byte patterns plus both samples' bytes.
TEST(ModWriter, KeepsWithinTheFormatsLimits) {
    SongPtr song = NewSong(4, 2);
    delete[] song->orders;
    song->orderCount = 200;
    song->orders = new OrderEntry[200];
    for (int i = 0; i < 200; ++i) song->orders[i].pattern = static_cast<uint16_t>(i % 3);  // pattern 2 has no events
    delete[] song->patterns[1].events;
    song->patterns[1].events = nullptr;
    song->patterns[0].events[0].instrument = 40;  // beyond the 31 the format holds
    song->patterns[0].events[1].instrument = 2;
    AddInstrumentWithSample(*song, 140000);  // longer than 65535 words
    AddInstrumentWithSample(*song, 10);
    std::vector<uint8_t> bytes = Write(*song);
    SongPtr back = Read(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(LoadError, LoadOk);
    // Only the first 128 orders fit, and pattern 2 is written because they name it.
    EXPECT_EQ(back->orderCount, 128);
    EXPECT_EQ(back->patternCount, 3);
    // Instrument 40 is above 31 and comes back as no instrument; instrument 2 is kept.
    EXPECT_EQ(back->patterns[0].events[0].instrument, 0);
    EXPECT_EQ(back->patterns[0].events[1].instrument, 2);
    const Sample& cut = back->instruments[0].samples[0];
    EXPECT_EQ(cut.length, 131070u);
    EXPECT_EQ(0, std::memcmp(cut.data, song->instruments[0].samples[0].data, 131070));
    // The next sample's data starts where the cut one's header says.
    ASSERT_EQ(back->instruments[1].samples[0].length, 10u);
    EXPECT_EQ(0, std::memcmp(back->instruments[1].samples[0].data, song->instruments[1].samples[0].data, 10));
    EXPECT_EQ(bytes.size(), 1084u + 3 * 1024 + 131070 + 10);
}

// Only the high byte of each 16-bit frame (data[2 * i + 1]) is stored, as an 8-bit sample. The
// ping-pong loop comes back as a forward loop. The expected length 200 and loop points 50 and 150
// are half of 400, 100 and 300.
TEST(ModWriter, SixteenBitSamplesKeepTheirHighBytes) {
    SongPtr song = NewSong(4);
    AddInstrumentWithSample(*song, 400, Sample16Bit);
    Sample& sample = song->instruments[0].samples[0];
    sample.loopType = LoopPingPong;
    sample.loopStart = 100;
    sample.loopEnd = 300;
    SongPtr back = Read(Write(*song));
    ASSERT_NE(back, nullptr);
    const Sample& written = back->instruments[0].samples[0];
    EXPECT_EQ(written.flags, 0);
    ASSERT_EQ(written.length, 200u);
    std::vector<uint8_t> stored = StoredSampleData(written);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(static_cast<int8_t>(stored[i]), sample.data[2 * i + 1]) << i;
    EXPECT_EQ(written.loopType, LoopForward);
    EXPECT_EQ(written.loopStart, 50u);
    EXPECT_EQ(written.loopEnd, 150u);
}

TEST(ModWriter, SampleTunedSharpIsNeverWrittenFlat) {
    // Rates from the finetune +7 rate up to just below a semitone above C-4.
    for (uint32_t frequency = 8700; frequency < 8860; frequency += 4) {
        // Each rate from 8700 to 8856 is set, the tuning recomputed, and the finetune byte read
        // from sample 0's header at 20 + 24.
        SCOPED_TRACE(frequency);
        SongPtr song = NewSong(4);
        AddInstrumentWithSample(*song, 16);
        Sample& sample = song->instruments[0].samples[0];
        sample.frequency = frequency;
        ComputeSampleTuning(sample);
        std::vector<uint8_t> bytes = Write(*song);
        uint8_t finetune = bytes[20 + 24];
        EXPECT_LE(finetune, 7);  // 8..15 are the flat finetunes
    }
}

TEST(ModWriter, FinetuneSurvivesTheRoundTrip) {
    // Each of the 16 finetune values is read from a file and written again, and must come back in
    // the same header byte.
    for (int finetune = 0; finetune < 16; ++finetune) {
        SCOPED_TRACE(finetune);
        ModFile file("M.K.");
        file.SetSample(0, 8, static_cast<uint8_t>(finetune), 64);
        file.AddPatterns(1);
        file.AddSampleData(std::vector<uint8_t>(16, 1));
        SongPtr song = Read(file.Bytes());
        ASSERT_NE(song, nullptr);
        std::vector<uint8_t> bytes = Write(*song);
        EXPECT_EQ(bytes[20 + 24], finetune);
    }
}

// A song saved as MOD and read back is saved again unchanged: whatever the
// first save drops, the second has nothing left to drop.
TEST(ModWriter, SavedSongLoadsAgainAndSurvivesASecondRoundTrip) {
    // The limits go past what MOD holds: 140 orders, 34 instruments and 70000 sample frames. The
    // first save must therefore drop data.
    SongFixtureOptions options;
    options.maxOrders = 140;
    options.maxInstruments = 34;
    options.maxSampleFrames = 70000;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        SongPtr original(MakeFixtureSong(seed, options));
        SongPtr once = Read(Write(*original));
        ASSERT_NE(once, nullptr) << int(LoadError);
        ASSERT_EQ(LoadError, LoadOk);
        std::vector<uint8_t> bytes = Write(*once);
        SongPtr twice = Read(bytes);
        ASSERT_NE(twice, nullptr);
        // The second round trip must match both as a song and byte for byte.
        EXPECT_TRUE(SongsEqual(*once, *twice));
        EXPECT_EQ(Write(*twice), bytes);
    }
}

TEST(ModWriter, CorpusModulesSurviveARoundTrip) {
    // Runs only when a corpus directory is configured, and skips otherwise.
    std::string corpus = CorpusDirectory();
    if (corpus.empty()) GTEST_SKIP() << "VEXO_CORPUS is not set";
    for (const char* name : {"/mod/clanlib-doc__ancient.mod", "/mod/tuxmath-data__game3.mod",
                             "/mod15/libxmp-testdata__oxygene2.mod"}) {
        SCOPED_TRACE(name);
        SongPtr loaded(LoadModule((corpus + name).c_str()));
        ASSERT_NE(loaded, nullptr);
        SongPtr back = Read(Write(*loaded));
        ASSERT_NE(back, nullptr);
        SongCompareOptions options;
        options.sourceFileName = false;
        // A 15-sample module comes back with 31 (empty) instrument slots.
        if (loaded->instrumentCount == 31) {
            EXPECT_TRUE(SongsEqual(*loaded, *back, options));
        } else {
            for (int i = 0; i < loaded->instrumentCount; ++i)
                EXPECT_TRUE(InstrumentsEqual(loaded->instruments[i], back->instruments[i], options));
        }
    }
}

// An imported module plays by its format's rules where they differ from
// this program's own.
TEST(ModReader, ASongPlaysByTheFormatsRules) {
    // Even an empty 4-channel module gets exactly this set of play-behaviour flags.
    ModFile file("M.K.");
    file.AddPatterns(1);
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->playBehaviour,
              static_cast<uint32_t>(PlayBehaviourOffsetNeedsNote | PlayBehaviourArpeggioFromBase |
                                    PlayBehaviourWavesPlainFirstTick | PlayBehaviourVibratoStartsDown |
                                    PlayBehaviourWavesRestartOnNote | PlayBehaviourAmigaClock |
                                    PlayBehaviourTremoloAroundVolume |
                                    PlayBehaviourQuickVolumeRamps));
}

}  // namespace
