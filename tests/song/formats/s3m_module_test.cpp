/*
 * Tests the S3M reader by building S3M files in memory with S3mFile, reading them back through
 * ReadS3mModule, and checking both the returned Song and the global LoadError. S3mFile::Bytes
 * places the header, orders, pointer table, optional panning, sample headers, packed patterns and
 * sample data on 16-byte paragraphs, so each test sets only the fields it examines. Effect
 * conversion is checked directly through ConvertS3mEffect. The loss counter is checked there too,
 * after ResetConversionLosses clears it.
 */
#include "song/formats/s3m_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/load_error.h"
#include "song/formats/s3i_sample.h"
#include "song/play_behaviour.h"
#include "song/song.h"

namespace {

// Lets SongPtr free what ReadS3mModule returns; unique_ptr never calls the deleter on a null
// pointer, so failed reads need no special case.
struct SongDeleter {
    void operator()(Song* song) const { delete song; }
};
using SongPtr = std::unique_ptr<Song, SongDeleter>;

// Fields of one 80-byte sample header. The tests expect type 1 to be read as a sample, type 0 to
// give an instrument with no samples, and type 2 to be refused as not supported.
struct S3mSampleRecipe {
    uint8_t type = 1;
    uint32_t length = 0;  // frames
    uint32_t loopStart = 0, loopEnd = 0;
    uint8_t volume = 64;
    uint8_t flags = 0;
    uint32_t c2Speed = 8363;
    std::vector<uint8_t> data;  // as stored in the file
};

// An S3M file laid out in 16-byte paragraphs: header, orders, pointers,
// default panning, sample headers, patterns, sample data.
struct S3mFile {
    // Setting 255 leaves a channel out of the song's width; in the first test, settings 0 and 2
    // pan to -48 and 9 and 11 pan to 48.
    uint8_t channelSettings[32];
    std::vector<uint8_t> orders = {0, 255};
    std::vector<S3mSampleRecipe> samples;
    // Each entry becomes one pattern; its bytes follow a length word that Bytes computes.
    std::vector<std::vector<uint8_t>> patterns;  // packed rows, without the length word
    // Entries missing for a pattern count as 0; a negative delta states fewer bytes than are
    // written.
    std::vector<int> statedLengthDelta;         // added to a pattern's stated length
    bool defaultPanning = false;
    uint8_t panning[32] = {};
    // 1 makes the reader take sample bytes as signed (see SignedSamplesWhenTheHeaderSaysSo).
    uint16_t sampleFormat = 2;  // unsigned
    uint8_t speed = 6, tempo = 125;

    // Only channels 0 to 3 are enabled, with settings 0, 9, 2 and 11; the other 28 stay at 255.
    S3mFile() {
        std::memset(channelSettings, 255, sizeof channelSettings);
        for (int c = 0; c < 4; ++c) channelSettings[c] = static_cast<uint8_t>(c % 2 ? 8 + c : c);
    }

    std::vector<uint8_t> Bytes() const {
        // The 96-byte header: 0x1A and type 16 at bytes 28 and 29, counts at 32, 34 and 36, format
        // at 42, the tag at 44, speed and tempo at 49 and 50, 0xFC at 53 to announce default
        // panning, channel settings from 64.
        std::vector<uint8_t> out(96, 0);
        std::memcpy(out.data(), "s3m test", 8);
        out[28] = 0x1A;
        out[29] = 16;
        PutLE16(&out[32], static_cast<uint16_t>(orders.size()));
        PutLE16(&out[34], static_cast<uint16_t>(samples.size()));
        PutLE16(&out[36], static_cast<uint16_t>(patterns.size()));
        PutLE16(&out[42], sampleFormat);
        std::memcpy(&out[44], "SCRM", 4);
        out[49] = speed;
        out[50] = tempo;
        out[53] = defaultPanning ? 0xFC : 0;
        std::memcpy(&out[64], channelSettings, 32);
        // Appended through resize and copy: GCC 12 at -O3 takes a vector
        // insert here for a write out of bounds (-Warray-bounds).
        auto append = [&out](const uint8_t* bytes, size_t count) {
            // The count check keeps &out[at] from indexing one past the end when nothing is
            // appended.
            const size_t at = out.size();
            out.resize(at + count);
            if (count) std::memcpy(&out[at], bytes, count);
        };
        append(orders.data(), orders.size());
        // Start of the table of 2-byte paragraph pointers: all sample headers first, then all
        // patterns, in that order.
        size_t pointers = out.size();
        out.resize(out.size() + 2 * (samples.size() + patterns.size()));
        if (defaultPanning) append(panning, 32);
        // Rounds the size up to a multiple of 16, e.g. 103 to 112, so size / 16 is an exact
        // paragraph number.
        auto align = [&] { out.resize((out.size() + 15) & ~size_t{15}); };
        std::vector<size_t> headerAt;
        for (size_t i = 0; i < samples.size(); ++i) {
            align();
            PutLE16(&out[pointers + 2 * i], static_cast<uint16_t>(out.size() / 16));
            // Headers are only reserved here; they are filled after the patterns, once the data
            // paragraphs are known.
            headerAt.push_back(out.size());
            out.resize(out.size() + 80);
        }
        for (size_t p = 0; p < patterns.size(); ++p) {
            align();
            PutLE16(&out[pointers + 2 * (samples.size() + p)], static_cast<uint16_t>(out.size() / 16));
            int delta = p < statedLengthDelta.size() ? statedLengthDelta[p] : 0;
            size_t at = out.size();
            out.resize(out.size() + 2);
            // The stated length counts the length word's two bytes plus the packed bytes plus the
            // delta, so a delta of -2 counts only the packed bytes and an empty pattern with -2
            // states 0.
            PutLE16(&out[at], static_cast<uint16_t>(patterns[p].size() + 2 + delta));
            out.insert(out.end(), patterns[p].begin(), patterns[p].end());
        }
        for (size_t i = 0; i < samples.size(); ++i) {
            align();
            const S3mSampleRecipe& s = samples[i];
            uint8_t* h = &out[headerAt[i]];
            h[0] = s.type;
            // The data paragraph is split in three bytes: for paragraph 0x12345, h[13] is 0x01 and
            // bytes 14 and 15 hold 0x2345.
            uint32_t paragraph = static_cast<uint32_t>(out.size() / 16);
            h[13] = static_cast<uint8_t>(paragraph >> 16);
            PutLE16(h + 14, static_cast<uint16_t>(paragraph));
            PutLE32(h + 16, s.length);
            PutLE32(h + 20, s.loopStart);
            PutLE32(h + 24, s.loopEnd);
            h[28] = s.volume;
            h[31] = s.flags;
            PutLE32(h + 32, s.c2Speed);
            // snprintf stops within the 28-byte name field and ends it with a terminator; the
            // reader is expected to give back "sample 1" for the first.
            std::snprintf(reinterpret_cast<char*>(h + 48), 28, "sample %zu", i + 1);
            std::memcpy(h + 76, "SCRS", 4);
            out.insert(out.end(), s.data.begin(), s.data.end());
        }
        return out;
    }
};

// The caller owns the result; a refused file gives null and leaves the reason in LoadError.
SongPtr Read(const std::vector<uint8_t>& bytes) {
    ByteReader reader(bytes.data(), bytes.size());
    return SongPtr(ReadS3mModule(reader));
}

// 64 empty rows.
std::vector<uint8_t> EmptyRows(int rows = 64) { return std::vector<uint8_t>(rows, 0); }

TEST(S3mReader, ChannelSettingsGiveWidthAndPanning) {
    S3mFile file;
    file.patterns.push_back(EmptyRows());
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patternWidth, 4);
    EXPECT_EQ(song->flags, 0);
    EXPECT_EQ(song->initialSpeed, 6);
    EXPECT_EQ(song->initialTempo, 125);
    const int expected[4] = {-48, 48, -48, 48};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(song->initialPanning[c], expected[c]);
}

// A panning byte with bit 5 set overrides its channel setting with its low nibble: 0x20 gives -64
// and 0x2F gives 64. All 32 settings are below 16, so the width is 32.
TEST(S3mReader, AllThirtyTwoDefaultPanningBytesAreRead) {
    S3mFile file;
    for (int c = 0; c < 32; ++c) file.channelSettings[c] = static_cast<uint8_t>(c % 16);
    file.defaultPanning = true;
    for (int c = 0; c < 32; ++c) file.panning[c] = static_cast<uint8_t>(0x20 | (c % 16));
    file.panning[5] = 0x0F;  // bit 5 clear: the channel setting stands
    file.patterns.push_back(EmptyRows());
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patternWidth, 32);
    EXPECT_EQ(song->initialPanning[0], -64);
    EXPECT_EQ(song->initialPanning[5], -48);
    EXPECT_EQ(song->initialPanning[15], 64);  // 0x2F
    EXPECT_EQ(song->initialPanning[16], -64);
    EXPECT_EQ(song->initialPanning[31], 64);
}

// 254 entries are dropped, and 255 ends the list, so the trailing 1 and 0 are never read.
TEST(S3mReader, OrdersStopAtTheEndMarkerAndSkipMarkersVanish) {
    S3mFile file;
    file.orders = {0, 254, 1, 255, 1, 0};
    file.patterns = {EmptyRows(), EmptyRows()};
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(song->orderCount, 2);
    EXPECT_EQ(song->orders[0].pattern, 0);
    EXPECT_EQ(song->orders[1].pattern, 1);
}

// In each packed byte the low five bits name the channel; 0x20 adds note and instrument, 0x40
// volume, 0x80 command and parameter; 0 ends the row. Events sit at row * width + channel, so with
// width 4, row 1 channel 0 is e[4]. Note 0x40 is octave 4, semitone 0: 4 * 12 = 48; 0x9B gives 9 *
// 12 + 11 = 119.
TEST(S3mReader, PackedRowsBecomeEvents) {
    S3mFile file;
    file.patterns.push_back({
        0x20 | 1, 0x40, 3,        // channel 1: C-4, instrument 3
        0x40 | 2, 48,             // channel 2: volume 48
        0x80 | 0, 24, 0x80,       // channel 0: X80 (panning, not halved)
        0x80 | 3, 24, 0xA4,       // channel 3: XA4 (surround)
        0,
        0x20 | 0, 254, 0,         // note cut
        0x20 | 1, 0xA0, 0,        // octave 10: beyond the note range
        0x20 | 2, 0x9B, 0,        // B-9, the highest note
        0x20 | 3, 255, 5,         // no note, instrument only
        0,
        0xA0 | 9, 0x40, 1, 19, 0xB2,  // channel 9 is not enabled: read and dropped
        0x80 | 1, 17, 0x03,       // Q03: retrigger without volume change
        0x80 | 2, 17, 0x43,       // Q43
        0x80 | 3, 19, 0x13,       // S13: glissando
        0,
    });
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    // LoadError is global state, set by each read; the packed bytes hold nothing that may fail.
    EXPECT_EQ(LoadError, LoadOk);
    const PatternEvent* e = song->patterns[0].events;
    EXPECT_EQ(e[1].note, 48);
    EXPECT_EQ(e[1].instrument, 3);
    EXPECT_EQ(e[2].leftCommand, 12);
    EXPECT_EQ(e[2].leftParameter, 48);
    EXPECT_EQ(e[0].rightCommand, 8);
    EXPECT_EQ(e[0].rightParameter, 0x80);
    EXPECT_EQ(e[3].rightCommand, 8);
    EXPECT_EQ(e[3].rightParameter, 0xA4);
    EXPECT_EQ(e[4].note, EventKeyOff);
    EXPECT_EQ(e[5].note, EventNone);
    EXPECT_EQ(e[6].note, 119);
    EXPECT_EQ(e[7].note, EventNone);
    EXPECT_EQ(e[7].instrument, 5);
    // Row 2 begins at e[8]: Q03 becomes extended command 0x93, Q43 stays command 27, S13 becomes
    // 0x33.
    EXPECT_EQ(e[9].rightCommand, 14);
    EXPECT_EQ(e[9].rightParameter, 0x93);
    EXPECT_EQ(e[10].rightCommand, 27);
    EXPECT_EQ(e[10].rightParameter, 0x43);
    EXPECT_EQ(e[11].rightCommand, 14);
    EXPECT_EQ(e[11].rightParameter, 0x33);
    // The dropped channel 9 event does not widen the tracks past four.
    EXPECT_EQ(song->trackCount, 4);
}

TEST(S3mReader, EffectLettersBecomeCommands) {
    struct Case {
        uint8_t letter, parameter, command, commandParameter;
    };
    // Per the comments above, letter 17 is Q, 19 S and 24 X. S2x becomes 5x, S3x 4x, S4x 7x, SAx
    // 0x and SBx 6x, while SC keeps its parameter.
    const Case cases[] = {
        {1, 6, 40, 6},      {2, 3, 11, 3},      {3, 0x12, 13, 0x12}, {4, 0x0F, 36, 0x0F}, {5, 0xF2, 38, 0xF2},
        {6, 0xE1, 37, 0xE1}, {7, 8, 3, 8},      {8, 0x44, 4, 0x44},  {9, 0x23, 29, 0x23}, {10, 0x37, 0, 0x37},
        {11, 0x20, 39, 0x20}, {12, 0x03, 5, 0x03}, {13, 9, 0, 0},     {15, 0x10, 9, 0x10}, {18, 0x44, 7, 0x44},
        {19, 0x21, 14, 0x51}, {19, 0x32, 14, 0x42}, {19, 0x41, 14, 0x71}, {19, 0xA3, 14, 0x03},
        {19, 0xB2, 14, 0x62}, {19, 0xC2, 14, 0xC2}, {20, 0x90, 15, 0x90}, {21, 0x22, 30, 0x22},
        {22, 0x30, 16, 0x30}, {24, 0x40, 8, 0x40},  {23, 1, 0, 0},       {26, 1, 0, 0},       {27, 1, 0, 0},
        {0, 5, 0, 0},
        // S commands of later trackers: surround by its meaning, the rest
        // (panbrello wave, fine pattern delay, note actions, sound
        // control, SF) as nothing rather than as the extended command of
        // their number.
        {19, 0x91, 24, 1},    {19, 0x90, 24, 0},  {19, 0x53, 0, 0},    {19, 0x62, 0, 0},    {19, 0x73, 0, 0},
        {19, 0x98, 0, 0},     {19, 0xF1, 0, 0},   {19, 0x81, 14, 0x81}, {19, 0xD1, 14, 0xD1}, {19, 0xE1, 14, 0xE1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.letter));
        // Starting both outputs at 99 makes each case, including those expecting 0, show that the
        // function wrote them.
        uint8_t command = 99, parameter = 99;
        ConvertS3mEffect(c.letter, c.parameter, command, parameter);
        EXPECT_EQ(command, c.command);
        EXPECT_EQ(parameter, c.commandParameter);
    }
    // What has nothing to become is counted as lost.
    ResetConversionLosses();
    uint8_t command = 0, parameter = 0;
    // Each of the five S sub-commands with no counterpart adds one loss; S91 becomes command 24
    // and adds none, hence exactly 5.
    for (uint8_t lost : {0x53, 0x62, 0x73, 0x98, 0xF1}) ConvertS3mEffect(19, lost, command, parameter);
    ConvertS3mEffect(19, 0x91, command, parameter);
    EXPECT_EQ(conversionLosses.commands, 5u);
}

// With five packed bytes and a delta of -5, the stated length is 2, yet row 1 channel 1 must still
// hold C-4.
TEST(S3mReader, RowsRunPastTheStatedLength) {
    // The stated length leaves out row 1's event and end, as some writers'
    // lengths do; players read the rows on to the 64th.
    S3mFile file;
    file.patterns.push_back({0, 0x20 | 1, 0x40, 1, 0});
    file.statedLengthDelta = {-5};
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(LoadError, LoadOk);
    const Pattern& pattern = song->patterns[0];
    ASSERT_NE(pattern.events, nullptr);
    // Row 1 channel 1 sits one full row in, at patternWidth + 1.
    EXPECT_EQ(pattern.events[1 * song->patternWidth + 1].note, 48);
}

TEST(S3mReader, DamagedPatternsStayWithinBounds) {
    // 64 zero bytes end all 64 rows; the five events after them would land on rows 64 to 68.
    std::vector<uint8_t> beyondRow64 = EmptyRows();
    for (int i = 0; i < 5; ++i) beyondRow64.insert(beyondRow64.end(), {0x20 | 1, 0x40, 1, 0});
    struct Case {
        const char* what;
        std::vector<uint8_t> packed;
        int lengthDelta;
        uint8_t error;
        bool loads;
        bool events;
    };
    // A stated length of 0 or 1 still loads but gives no events, whereas 2 (no rows) allocates
    // them. The two-byte event runs into the file's end before its instrument byte, and a length
    // 1000 past the end refuses the file.
    const Case cases[] = {
        {"stated length 0: no events", {}, -2, LoadOk, true, false},
        {"stated length 1: no events", {}, -1, LoadOk, true, false},
        {"no rows at all", {}, 0, LoadOk, true, true},
        {"event cut short at the file's end", {0x20 | 1, 0x40}, 0, LoadCorrupted, false, false},
        // Some writers leave the length word's two bytes out of the length.
        {"event finished after the stated end", {0, 0x80 | 1, 1, 6}, -2, LoadOk, true, true},
        {"rows after the 64th are ignored", beyondRow64, 0, LoadOk, true, true},
        {"stated length beyond the file", {0}, 1000, LoadHeaderTruncated, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S3mFile file;
        file.patterns.push_back(c.packed);
        file.statedLengthDelta = {c.lengthDelta};
        SongPtr song = Read(file.Bytes());
        EXPECT_EQ(LoadError, c.error);
        if (!c.loads) {
            EXPECT_EQ(song, nullptr);
            continue;
        }
        ASSERT_NE(song, nullptr);
        // Every loaded song has at least one track, even when every row is empty.
        EXPECT_GE(song->trackCount, 1);  // even when no event names a channel
        EXPECT_EQ(song->patterns[0].events != nullptr, c.events);
    }
}

// Unsigned 8-bit data is shifted by 128: 0x00, 0x80 and 0xFF read as -128, 0 and 127. A volume of
// 70 is held at 64, and flag 1 gives a forward loop.
TEST(S3mReader, SampleHeadersAndDataFormats) {
    S3mFile file;
    file.patterns.push_back(EmptyRows());
    S3mSampleRecipe plain;  // unsigned 8-bit, looped
    plain.length = 4;
    plain.loopStart = 1;
    plain.loopEnd = 4;
    plain.flags = 1;
    plain.volume = 70;  // held at 64
    plain.c2Speed = 22050;
    plain.data = {0x00, 0x80, 0xFF, 0x90};
    S3mSampleRecipe wide;  // unsigned 16-bit
    wide.length = 2;
    wide.flags = 4;
    wide.data = {0x00, 0x80, 0x34, 0x92};
    S3mSampleRecipe stereo;  // unsigned 8-bit stereo: left block, right block
    stereo.length = 3;
    stereo.flags = 2;
    stereo.data = {0x80, 0x90, 0x00, 0x80, 0xB0, 0x01};
    S3mSampleRecipe empty;
    empty.type = 0;
    file.samples = {plain, wide, stereo, empty};
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(LoadError, LoadOk);
    ASSERT_EQ(song->instrumentCount, 4);

    const Sample& a = song->instruments[0].samples[0];
    EXPECT_STREQ(a.name, "sample 1");
    EXPECT_EQ(a.length, 4u);
    EXPECT_EQ(a.loopType, LoopForward);
    EXPECT_EQ(a.loopStart, 1u);
    EXPECT_EQ(a.loopEnd, 4u);
    EXPECT_EQ(a.defaultVolume, 64);
    EXPECT_EQ(a.frequency, 22050u);
    EXPECT_EQ(a.flags, 0);
    EXPECT_EQ(a.data[0], -128);
    EXPECT_EQ(a.data[1], 0);
    EXPECT_EQ(a.data[2], 127);

    const Sample& b = song->instruments[1].samples[0];
    EXPECT_EQ(b.flags, Sample16Bit);
    ASSERT_EQ(b.length, 4u);
    EXPECT_EQ(GetLE16(reinterpret_cast<const uint8_t*>(b.data)), 0x0000);
    // Unsigned 16-bit words 0x8000 and 0x9234 lose 0x8000 and become 0x0000 and 0x1234.
    EXPECT_EQ(GetLE16(reinterpret_cast<const uint8_t*>(b.data) + 2), 0x1234);

    // The stereo blocks shift to left 0, 16, -128 and right 0, 48, -127, averaged per frame with
    // division rounding toward zero.
    const Sample& c = song->instruments[2].samples[0];
    EXPECT_EQ(c.flags, 0);  // mixed to one channel
    ASSERT_EQ(c.length, 3u);
    EXPECT_EQ(c.data[0], 0);     // (0 + 0) / 2
    EXPECT_EQ(c.data[1], 32);    // (16 + 48) / 2
    EXPECT_EQ(c.data[2], -127);  // (-128 + -127) / 2, toward zero

    // A type 0 header still makes an instrument, counted among the four, but holds no sample.
    EXPECT_EQ(song->instruments[3].sampleCount, 0);
}

TEST(S3mReader, SignedSamplesWhenTheHeaderSaysSo) {
    S3mFile file;
    file.sampleFormat = 1;
    file.patterns.push_back(EmptyRows());
    S3mSampleRecipe s;
    s.length = 2;
    s.data = {0x05, 0xFB};
    file.samples = {s};
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    // Bytes are taken as they are: 0x05 and 0xFB read as 5 and -5.
    EXPECT_EQ(song->instruments[0].samples[0].data[0], 5);
    EXPECT_EQ(song->instruments[0].samples[0].data[1], -5);
}

TEST(S3mReader, ShortSampleDataIsCutAndReported) {
    S3mFile file;
    file.patterns.push_back(EmptyRows());
    S3mSampleRecipe s;
    s.length = 1000000000;  // far beyond the file: no huge allocation
    s.data = {1, 2, 3};
    file.samples = {s};
    SongPtr song = Read(file.Bytes());
    // Only three bytes remain after the header, so the sample is cut to 3 while the song still
    // loads, with LoadSamplesTruncated.
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(LoadError, LoadSamplesTruncated);
    EXPECT_EQ(song->instruments[0].samples[0].length, 3u);
}

TEST(S3mReader, RefusesWhatItDoesNotRead) {
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
        uint8_t error;
    };
    // Changing the tag at 44 or the type byte at 29 each refuse the file as a bad format.
    const Case cases[] = {
        {"tag", 44, 'X', LoadBadFormat},
        {"type byte", 29, 17, LoadBadFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S3mFile file;
        file.patterns.push_back(EmptyRows());
        std::vector<uint8_t> bytes = file.Bytes();
        bytes[c.offset] = c.value;
        EXPECT_EQ(Read(bytes), nullptr);
        EXPECT_EQ(LoadError, c.error);
    }
    // A sample header of type 2 makes the whole file refused, not just that instrument.
    S3mFile adlib;
    adlib.patterns.push_back(EmptyRows());
    S3mSampleRecipe s;
    s.type = 2;
    adlib.samples = {s};
    EXPECT_EQ(Read(adlib.Bytes()), nullptr);
    EXPECT_EQ(LoadError, LoadNotSupported);

    std::vector<uint8_t> bytes = S3mFile().Bytes();
    // Cut to 60 bytes, the file ends within the 96-byte header.
    bytes.resize(60);
    EXPECT_EQ(Read(bytes), nullptr);
    EXPECT_EQ(LoadError, LoadHeaderTruncated);
}

// An imported module plays by its format's rules where they differ from
// this program's own.
TEST(S3mReader, ASongPlaysByTheFormatsRules) {
    S3mFile file;
    file.patterns.push_back(EmptyRows());
    SongPtr song = Read(file.Bytes());
    ASSERT_NE(song, nullptr);
    // Exact equality: a flag added or removed in the reader fails this test, not only a missing
    // one.
    EXPECT_EQ(song->playBehaviour,
              static_cast<uint32_t>(PlayBehaviourOffsetNeedsNote | PlayBehaviourArpeggioFromBase |
                                    PlayBehaviourWavesWaitFirstTick | PlayBehaviourVibratoStartsDown |
                                    PlayBehaviourWavesRestartOnNote | PlayBehaviourTremorPlusOne |
                                    PlayBehaviourLoopStartMovesOn | PlayBehaviourLoopStartPerPattern |
                                    PlayBehaviourDelayHoldsEvent |
                                    PlayBehaviourQuickVolumeRamps));
}

}  // namespace
