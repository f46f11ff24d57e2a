// The XM reader and writer on small hand-made files and songs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/load_error.h"
#include "song/formats/xm_instrument.h"
#include "song/formats/xm_module.h"
#include "song/play_behaviour.h"
#include "song/song.h"
#include "song/song_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps the first `size` bytes.
void CutTo(Bytes& bytes, size_t size) { bytes.erase(bytes.begin() + std::min(size, bytes.size()), bytes.end()); }

// Copies the text without its terminating zero, so the bytes after it keep what they held; the
// caller must leave room for the whole text.
void PutText(Bytes& bytes, size_t offset, const char* text) {
    std::memcpy(&bytes[offset], text, std::strlen(text));
}

// An XM file put together field by field.
struct XmFile {
    // The file so far: the 336-byte song header, then whatever the Add helpers append, in the
    // order they are called, so patterns must be added before instruments.
    Bytes bytes;

    // Builds the song header. It holds the id, the name, 0x1A at 37, version 0x0104, and a header
    // size of 276 counted from offset 60, so the header ends at 336. Song length, channels,
    // patterns and instruments, flags 1, speed 6 and tempo 125 follow as words from 64 on. The
    // 256-byte order table from 80 stays zero, so every order names pattern 0.
    explicit XmFile(uint16_t channels = 2, uint16_t patterns = 0, uint16_t instruments = 0,
                    uint16_t songLength = 1) : bytes(336) {
        PutText(bytes, 0, "Extended Module: ");
        PutText(bytes, 17, "hand made");
        bytes[37] = 0x1A;
        PutLE16(&bytes[58], 0x0104);
        PutLE32(&bytes[60], 276);
        PutLE16(&bytes[64], songLength);
        PutLE16(&bytes[68], channels);
        PutLE16(&bytes[70], patterns);
        PutLE16(&bytes[72], instruments);
        PutLE16(&bytes[74], 1);
        PutLE16(&bytes[76], 6);
        PutLE16(&bytes[78], 125);
    }

    void Add(const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

    // Appends a 9-byte pattern header, then the packed data. The header holds its own length 9, a
    // zero byte at 4, the row count and the data size. statedSize lets a test state a size other
    // than the data's.
    void AddPattern(uint16_t rows, const Bytes& packed, int statedSize = -1) {
        Bytes header(9);
        PutLE32(&header[0], 9);
        PutLE16(&header[5], rows);
        PutLE16(&header[7], static_cast<uint16_t>(statedSize < 0 ? packed.size() : statedSize));
        Add(header);
        Add(packed);
    }

    // An instrument whose samples are given as (header, data) pairs.
    void AddInstrument(const std::vector<std::pair<Bytes, Bytes>>& samples, uint32_t size = 263,
                       uint32_t sampleHeaderSize = 40, uint16_t statedSamples = 0xFFFF) {
        // The 33-byte head holds the size, the name, the sample count at 27 and the sample header
        // size at 29. An empty instrument stating fewer than 33 bytes gets a head of just that
        // many bytes, so a size of 29 ends right after the sample count.
        Bytes head(samples.empty() && size < 33 ? size : 33);
        PutLE32(&head[0], size);
        PutText(head, 4, "instrument");
        PutLE16(&head[27], statedSamples == 0xFFFF ? static_cast<uint16_t>(samples.size()) : statedSamples);
        if (head.size() >= 33) PutLE32(&head[29], sampleHeaderSize);
        Add(head);
        // With no samples and no stated count, only the body padding follows. Sizes above 263 add
        // no more than 230 bytes, so the stated size can run past what is written.
        if (samples.empty() && statedSamples == 0xFFFF) {
            if (size > 33) Add(Bytes(std::min<uint32_t>(size, 263) - 33));
            return;
        }
        // Otherwise the body is padded the same way. Each sample header follows, cut or
        // zero-padded to sampleHeaderSize, and then all the data after all the headers. A stated
        // count without samples writes no headers.
        Add(Bytes(size > 33 ? std::min<uint32_t>(size, 263) - 33 : 0));
        for (const auto& sample : samples) {
            Bytes header = sample.first;
            header.resize(sampleHeaderSize);
            Add(header);
        }
        for (const auto& sample : samples) Add(sample.second);
    }
};

// A 40-byte sample header: length, loop start and loop length as words at 0, 4 and 8, volume 48 at
// 12, finetune at 13, type at 14, panning 128 at 15, relative note at 16 and the name from 18.
Bytes SampleHeader(uint32_t length, uint8_t type = 0, uint32_t loopStart = 0, uint32_t loopLength = 0) {
    Bytes header(40);
    PutLE32(&header[0], length);
    PutLE32(&header[4], loopStart);
    PutLE32(&header[8], loopLength);
    header[12] = 48;
    header[14] = type;
    header[15] = 128;
    PutText(header, 18, "sample");
    return header;
}

// Takes ownership of the reader's result; callers judge the load by LoadError, which the reader
// sets.
std::unique_ptr<Song> Read(const Bytes& bytes) {
    ByteReader reader(bytes.data(), bytes.size());
    return std::unique_ptr<Song>(ReadXmModule(reader));
}

// Expects success but returns the bytes either way.
Bytes Write(Song& song) {
    ByteWriter writer;
    EXPECT_EQ(WriteXmModule(writer, &song), 0) << LoadErrorText(LoadError);
    return writer.Data();
}

bool IsEmpty(const PatternEvent& event) {
    return event.note == EventNone && event.instrument == 0 && event.leftCommand == 0 &&
           event.leftParameter == 0 && event.rightCommand == 0 && event.rightParameter == 0;
}

// A song of the given width with one pattern of `rows` rows, one order and no
// instruments; events are set by the caller.
std::unique_ptr<Song> MakeSong(int width, int rows) {
    auto song = std::make_unique<Song>();
    song->patternWidth = static_cast<uint8_t>(width);
    song->trackCount = width;
    song->orderCount = 1;
    song->orders = new OrderEntry[1];
    song->patternCount = 1;
    song->patterns = new Pattern[1];
    // lastRow holds the last row's index, one less than the row count.
    song->patterns[0].lastRow = static_cast<uint16_t>(rows - 1);
    // Events lie row by row, width to a row, so track t of row r is event r * width + t, which is
    // how the tests index them.
    song->patterns[0].events = AllocatePatternEvents(width, rows);
    return song;
}

// The packed bytes of the first pattern of a written module.
Bytes FirstPatternData(const Bytes& file) {
    // Assumes the writer's song header is 336 bytes. It reads the first pattern's data size at
    // offset 7 of that pattern's header; the data starts after the header's 9 bytes.
    size_t header = 336;
    uint16_t size = GetLE16(&file[header + 7]);
    return Bytes(file.begin() + header + 9, file.begin() + header + 9 + size);
}

// ---- Reading ----------------------------------------------------------------

struct HeaderCase {
    // A change made to a one-pattern file and the LoadError the reader must leave after it.
    const char* name;
    std::function<void(Bytes&)> damage;
    int error;
};

class XmHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(XmHeader, IsAcceptedOrRefusedWithItsCode) {
    XmFile file;
    file.AddPattern(4, {});
    // The file that gets damaged has one pattern of 4 empty rows, so it is 336 + 9 = 345 bytes
    // before damage.
    XmFile withPattern(2, 1);
    withPattern.AddPattern(4, {});
    GetParam().damage(withPattern.bytes);
    std::unique_ptr<Song> song = Read(withPattern.bytes);
    // Only LoadError is checked, not the returned song.
    EXPECT_EQ(LoadError, GetParam().error) << LoadErrorText(LoadError);
}

// The XM id is matched without regard to case. Version 0x0103 is refused, and 33 channels is one
// more than the 32 the writer tests use. A cut to 335 bytes loses the song header's last byte, a
// cut to 340 leaves 4 of the pattern header's 9 bytes, and a huge header size runs past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmHeader,
    ::testing::Values(
        HeaderCase{"id_in_lower_case", [](Bytes& b) { PutText(b, 0, "extended module: "); }, LoadOk},
        HeaderCase{"other_id", [](Bytes& b) { PutText(b, 0, "Extended Modulx: "); }, LoadBadFormat},
        HeaderCase{"version_0103", [](Bytes& b) { PutLE16(&b[58], 0x0103); }, LoadNotSupported},
        HeaderCase{"short_header", [](Bytes& b) { CutTo(b, 335); }, LoadHeaderTruncated},
        HeaderCase{"33_channels", [](Bytes& b) { PutLE16(&b[68], 33); }, LoadNotSupported},
        HeaderCase{"256_channels", [](Bytes& b) { PutLE16(&b[68], 256); }, LoadNotSupported},
        HeaderCase{"pattern_header_cut", [](Bytes& b) { CutTo(b, 340); }, LoadHeaderTruncated},
        HeaderCase{"header_size_past_the_end", [](Bytes& b) { PutLE32(&b[60], 0x7FFFFFFF); },
                   LoadHeaderTruncated}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmReader, SongHeaderFieldsAndPanning) {
    // Eight empty patterns, for the orders to name.
    XmFile file(6, 8, 0, 3);
    for (int p = 0; p < 8; ++p) file.AddPattern(64, {});
    // Speed 3 and tempo 140 replace the defaults, and the three orders name patterns 2, 0 and 7.
    PutLE16(&file.bytes[76], 3);
    PutLE16(&file.bytes[78], 140);
    file.bytes[80] = 2;
    file.bytes[81] = 0;
    file.bytes[82] = 7;
    std::unique_ptr<Song> song = Read(file.bytes);
    ASSERT_EQ(LoadError, 0);
    EXPECT_STREQ(song->name, "hand made");
    EXPECT_EQ(song->flags, 1);
    EXPECT_EQ(song->trackCount, 6);
    EXPECT_EQ(song->patternWidth, 6);
    EXPECT_EQ(song->initialSpeed, 3);
    EXPECT_EQ(song->initialTempo, 140);
    ASSERT_EQ(song->orderCount, 3);
    EXPECT_EQ(song->orders[0].pattern, 2);
    EXPECT_EQ(song->orders[2].pattern, 7);
    // The reader alternates -48 and 48 across the six tracks and leaves the two entries beyond the
    // track count at 0.
    const int8_t panning[8] = {-48, 48, -48, 48, -48, 48, 0, 0};
    EXPECT_EQ(std::memcmp(song->initialPanning, panning, sizeof panning), 0);
}

TEST(XmReader, SongLengthAboveTheOrderTableReadsOnlyTheTable) {
    // A song length of 300 against the 256-byte table, which is filled with 0 to 255, and 256
    // patterns for the orders to name.
    XmFile file(2, 256, 0, 300);
    for (int i = 0; i < 256; ++i) file.bytes[80 + i] = static_cast<uint8_t>(i);
    for (int p = 0; p < 256; ++p) file.AddPattern(1, {});
    std::unique_ptr<Song> song = Read(file.bytes);
    ASSERT_EQ(LoadError, 0);
    ASSERT_EQ(song->orderCount, 256);
    EXPECT_EQ(song->orders[255].pattern, 255);
}

TEST(XmReader, PackedAndPlainEventsConvert) {
    XmFile file(2, 1);
    // A packed byte has 0x80 set plus a bit for each field that follows: 1 note, 2 instrument, 4
    // volume, 8 effect, 16 parameter. A first byte below 0x80 starts a plain event of all five
    // fields. With two channels, row 1 starts at event 2.
    file.AddPattern(2, {
        // row 0: a full event in the plain form, then a packed note alone
        49, 3, 0x20, 0x08, 0x80,  0x81, 97,
        // row 1: volume byte alone, then an effect with parameter
        0x84, 0xC8,  0x98, 0x0F, 0x06,
    });
    std::unique_ptr<Song> song = Read(file.bytes);
    ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    const PatternEvent* events = song->patterns[0].events;
    ASSERT_NE(events, nullptr);
    // Note C-4, instrument 3, set volume 16, fine pan 0x80 halved.
    EXPECT_EQ(events[0].note, 48);
    EXPECT_EQ(events[0].instrument, 3);
    EXPECT_EQ(events[0].leftCommand, 12);
    EXPECT_EQ(events[0].leftParameter, 0x10);
    EXPECT_EQ(events[0].rightCommand, 8);
    EXPECT_EQ(events[0].rightParameter, 0x40);
    // XM note 97 loads as key off.
    EXPECT_EQ(events[1].note, EventKeyOff);
    EXPECT_EQ(events[2].note, EventNone);
    // Volume byte 0xC8 alone gives command 14 with 0x88 and no note.
    EXPECT_EQ(events[2].leftCommand, 14);
    EXPECT_EQ(events[2].leftParameter, 0x88);
    EXPECT_EQ(events[3].rightCommand, 15);
    EXPECT_EQ(events[3].rightParameter, 6);
}

// XM notes 1 to 96 load one lower, so 96 is 95; 0, 98 and 200 all load as no note.
TEST(XmReader, NotesOutsideTheRangeAreNoNote) {
    XmFile file(4, 1);
    file.AddPattern(1, {0x81, 0, 0x81, 96, 0x81, 98, 0x81, 200});
    std::unique_ptr<Song> song = Read(file.bytes);
    ASSERT_EQ(LoadError, 0);
    const PatternEvent* events = song->patterns[0].events;
    EXPECT_EQ(events[0].note, EventNone);
    EXPECT_EQ(events[1].note, 95);
    EXPECT_EQ(events[2].note, EventNone);
    EXPECT_EQ(events[3].note, EventNone);
}

// A pattern's row count and packed data, the error it must give and, when it loads, the row count
// it must end with.
struct PatternCase {
    const char* name;
    uint16_t rows;
    Bytes packed;
    int statedSize;  // -1: the data's size
    int error;
    int expectedRows;
};

class XmPattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(XmPattern, LoadsWithinItsGrid) {
    const PatternCase& param = GetParam();
    XmFile file(2, 1);
    file.AddPattern(param.rows, param.packed, param.statedSize);
    std::unique_ptr<Song> song = Read(file.bytes);
    EXPECT_EQ(LoadError, param.error) << LoadErrorText(LoadError);
    if (param.error != LoadOk) return;
    const Pattern& pattern = song->patterns[0];
    EXPECT_EQ(pattern.lastRow + 1, param.expectedRows);
    ASSERT_NE(pattern.events, nullptr);
    // Whatever the data did not reach is empty, not note C-0.
    for (int i = 1; i < 2 * param.expectedRows; ++i) EXPECT_TRUE(IsEmpty(pattern.events[i])) << i;
}

// A row count of 0 loads as 64 rows. Three events overrun one row of two channels. 0x83 promises a
// note and an instrument but only the note follows. A plain event needs five bytes but has three.
// A stated size of 500 runs past the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmPattern,
    ::testing::Values(
        PatternCase{"no_data_keeps_its_rows", 32, {}, -1, LoadOk, 32},
        PatternCase{"data_ends_early", 16, {0x81, 49}, -1, LoadOk, 16},
        PatternCase{"zero_rows", 0, {0x81, 49}, -1, LoadOk, 64},
        PatternCase{"more_events_than_rows", 1, {0x80, 0x80, 0x80}, -1, LoadCorrupted, 0},
        PatternCase{"event_cut_by_the_stated_size", 4, {0x83, 49}, -1, LoadCorrupted, 0},
        PatternCase{"plain_event_cut", 4, {49, 1, 0}, -1, LoadCorrupted, 0},
        PatternCase{"stated_size_past_the_end", 4, {0x80}, 500, LoadHeaderTruncated, 0},
        PatternCase{"rows_above_999", 1000, {}, -1, LoadCorrupted, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmReader, PatternHeaderLengthBelowNineStillMovesOn) {
    // Taken at its word, a length of 0 would read the same header for every pattern.
    XmFile file(2, 2);
    file.AddPattern(2, {});
    file.AddPattern(3, {});
    // Overwrites the first pattern header's length at 336; the second pattern's 3 rows must still
    // be found right after the first header's 9 bytes.
    PutLE32(&file.bytes[336], 0);
    std::unique_ptr<Song> song = Read(file.bytes);
    ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    EXPECT_EQ(song->patterns[1].lastRow, 2);
}

// The file holds 65535 bare 9-byte headers, well under 1 MB, yet each states 999 rows.
TEST(XmReader, HugeRowCountsInATinyFileAreRefusedBeforeAllocating) {
    // 999 rows of 32 tracks per pattern would need over 12 GB for 65535 patterns.
    XmFile file(32, 65535);
    for (int i = 0; i < 65535; ++i) file.AddPattern(999, {});
    std::unique_ptr<Song> song = Read(file.bytes);
    EXPECT_EQ(LoadError, LoadCorrupted);
}

TEST(XmReader, InstrumentAndSampleFields) {
    XmFile file(2, 0, 1);
    // Type 0x03 gives a ping-pong loop that starts at 2 and is 3 long, over six delta-coded bytes.
    Bytes sample = SampleHeader(6, 0x02 | 0x01, 2, 3);
    sample[12] = 40;                          // volume
    sample[13] = static_cast<uint8_t>(-16);   // finetune
    sample[15] = 0;                           // hard left
    sample[16] = 12;                          // relative note
    file.AddInstrument({{sample, {1, 1, 1, 0xFF, 0xFF, 0xFF}}});
    // The instrument body starts after the 336-byte header and the 33-byte head. In it the note
    // map takes the first 96 bytes, volume points start at 96 and panning points at 144, four
    // bytes to a point.
    size_t body = 336 + 33;
    file.bytes[body + 5] = 1;                 // map: note 5 plays sample 1
    PutLE16(&file.bytes[body + 96 + 4], 10);  // volume point 1 = (10, 32)
    PutLE16(&file.bytes[body + 96 + 6], 32);
    PutLE16(&file.bytes[body + 144 + 2], 0);  // panning point 0 = (0, 0)
    PutLE16(&file.bytes[body + 144 + 4], 10); // panning point 1 = (10, 64)
    PutLE16(&file.bytes[body + 144 + 6], 64);
    file.bytes[body + 192] = 2;               // volume points
    file.bytes[body + 193] = 2;               // panning points
    file.bytes[body + 200] = 1;               // volume envelope on
    file.bytes[body + 202] = 2;               // vibrato type, sweep, depth, rate
    file.bytes[body + 203] = 0xFF;
    file.bytes[body + 204] = 8;
    file.bytes[body + 205] = 9;
    // Fadeout 0x400, as a word at 206.
    PutLE16(&file.bytes[body + 206], 0x400);
    std::unique_ptr<Song> song = Read(file.bytes);
    ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    ASSERT_EQ(song->instrumentCount, 1);
    const Instrument& instrument = song->instruments[0];
    EXPECT_STREQ(instrument.name, "instrument");
    EXPECT_EQ(instrument.flags & UseSamplePanning, UseSamplePanning);
    EXPECT_EQ(instrument.sampleMap[5], 1);
    EXPECT_EQ(instrument.volumeEnvelope.pointCount, 2);
    EXPECT_EQ(instrument.volumeEnvelope.points[1].x, 10);
    // Envelope values are converted on load: volume y 32 becomes 64, and panning y 0 and 64 become
    // -64 and 64.
    EXPECT_EQ(instrument.volumeEnvelope.points[1].y, 64);
    EXPECT_EQ(instrument.volumeEnvelope.flags, 1);
    EXPECT_EQ(instrument.panningEnvelope.points[0].y, -64);
    EXPECT_EQ(instrument.panningEnvelope.points[1].y, 64);
    EXPECT_EQ(instrument.vibratoType, 2);
    // The sweep byte 0xFF loads as -1.
    EXPECT_EQ(instrument.vibratoSweep, -1);
    EXPECT_EQ(instrument.vibratoDepth, 8);
    EXPECT_EQ(instrument.vibratoRate, 9);
    // The file's fade starts at 32768, the player's at 65536.
    EXPECT_EQ(instrument.fadeout, 0x800);
    ASSERT_EQ(instrument.sampleCount, 1);
    const Sample& s = instrument.samples[0];
    EXPECT_STREQ(s.name, "sample");
    EXPECT_EQ(s.length, 6u);
    EXPECT_EQ(s.loopStart, 2u);
    // Loop end is loop start plus loop length: 2 + 3 = 5.
    EXPECT_EQ(s.loopEnd, 5u);
    EXPECT_EQ(s.loopType, LoopPingPong);
    EXPECT_EQ(s.defaultVolume, 40);
    EXPECT_EQ(s.frequency, 8302u);  // floor(8363 * 2^(-16/1536))
    // Relative note 12 gives base note 48 - 12 = 36.
    EXPECT_EQ(s.baseNote, 36);
    // File panning 0 loads as -64.
    EXPECT_EQ(s.panning, -64);
    ASSERT_NE(s.data, nullptr);
    // Delta-coded 1, 1, 1, -1, -1 is 1, 2, 3, 2, 1 (the mixer's loop tail
    // owns the bytes from the loop end on).
    const int8_t expected[5] = {1, 2, 3, 2, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.data[i], expected[i]) << i;
}

// A 16-bit sample stating nearly 4 GB, with five bytes present. Four bytes, two whole frames, are
// kept and delta-decoded from 2 and 2 to 2 and 4; the odd byte 7 is dropped.
TEST(XmReader, SampleLongerThanTheFileKeepsWhatThereIs) {
    XmFile file(2, 0, 1);
    file.AddInstrument({{SampleHeader(0xFFFFFFF0u, 0x10), {2, 0, 2, 0, 7}}});
    std::unique_ptr<Song> song = Read(file.bytes);
    EXPECT_EQ(LoadError, LoadSamplesTruncated);
    ASSERT_EQ(song->instrumentCount, 1);
    const Sample& sample = song->instruments[0].samples[0];
    EXPECT_EQ(sample.length, 4u);  // whole 16-bit frames only
    ASSERT_NE(sample.data, nullptr);
    EXPECT_EQ(reinterpret_cast<const int16_t*>(sample.data)[1], 4);
}

// A forward loop starting far past a 4-byte sample; only loopStart <= loopEnd <= length is
// required, not particular values.
TEST(XmReader, LoopPastTheSampleIsCutToIt) {
    XmFile file(2, 0, 1);
    file.AddInstrument({{SampleHeader(4, 1, 0xFFFFFFF0u, 0x100), {0, 0, 0, 0}}});
    std::unique_ptr<Song> song = Read(file.bytes);
    ASSERT_EQ(LoadError, 0);
    const Sample& sample = song->instruments[0].samples[0];
    EXPECT_LE(sample.loopStart, sample.loopEnd);
    EXPECT_LE(sample.loopEnd, sample.length);
}

TEST(XmReader, InstrumentWithoutSamplesMayEndAfterItsSampleCount) {
    // The sample header size belongs to instruments with samples only.
    XmFile file(2, 0, 2);
    // Size 29 gives a head that ends after the sample count, so the second instrument starts 29
    // bytes after the first.
    file.AddInstrument({}, 29);
    file.AddInstrument({}, 29);
    std::unique_ptr<Song> song = Read(file.bytes);
    EXPECT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    EXPECT_STREQ(song->instruments[1].name, "instrument");
}

TEST(XmReader, InstrumentSizeDecidesWhereTheNextOneStarts) {
    XmFile file(2, 0, 2);
    // An empty instrument stating 40 bytes carries 7 bytes of padding after its head, which the
    // reader must skip to reach the second instrument.
    file.AddInstrument({}, 40);
    file.AddInstrument({{SampleHeader(2), {5, 5}}});
    std::unique_ptr<Song> song = Read(file.bytes);
    ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    EXPECT_EQ(song->instruments[0].sampleCount, 0);
    ASSERT_EQ(song->instruments[1].sampleCount, 1);
    // The second instrument's sample bytes 5, 5 are delta-coded, so its second value is 10.
    EXPECT_EQ(song->instruments[1].samples[0].data[1], 10);
}

TEST(XmReader, ZeroSampleHeaderSizeStillReadsEveryHeader) {
    XmFile file(2, 0, 1);
    Bytes second = SampleHeader(1);
    second[12] = 20;
    file.AddInstrument({{SampleHeader(2), {5, 5}}, {second, {9}}});
    // Zeroes the sample header size at 336 + 29 after both 40-byte headers were written; the
    // second header must still be read in full.
    PutLE32(&file.bytes[336 + 29], 0);
    std::unique_ptr<Song> song = Read(file.bytes);
    ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    EXPECT_EQ(song->instruments[0].samples[1].defaultVolume, 20);
    EXPECT_EQ(song->instruments[0].samples[1].data[0], 9);
}

TEST(XmReader, ShortInstrumentHeaderReadsOnlyItsOwnFields) {
    // A header that states 129 bytes holds the map and nothing after it.
    XmFile file(2, 0, 1);
    // 129 is the 33-byte head plus the 96-byte map, so the sample header follows the map directly.
    file.AddInstrument({{SampleHeader(1), {3}}}, 129);
    std::unique_ptr<Song> song = Read(file.bytes);
    ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    const Instrument& instrument = song->instruments[0];
    // Envelope and fadeout fields past byte 129 would fall in the sample header and data. Zero
    // values and a first data byte of 3 show that the reader stopped at the stated size.
    EXPECT_EQ(instrument.volumeEnvelope.pointCount, 0);
    EXPECT_EQ(instrument.fadeout, 0);
    EXPECT_EQ(instrument.samples[0].data[0], 3);
}

// What makes the reader read an instrument from inside another, or leaves
// bytes after the last one, loads with a warning (a partial song that
// conversions refuse) instead of silently: here a sample whose stated
// length is shorter than its data, so the next instrument's header is read
// from the data's zeros. A tracker's extension chunks after the last
// instrument are no damage.
TEST(XmReader, HeadersShorterThanTheirFieldsAndUnreadBytesAreWarnedAbout) {
    // Each case builds two instruments and names the LoadError and LoadErrorWhere text it must
    // leave; every song must still load with both instruments.
    const struct {
        const char* name;
        std::function<void(XmFile&)> build;
        uint8_t error;
        const char* where;
    } cases[] = {
        {"sample length shorter than its data",
         [](XmFile& f) {
             f.AddInstrument({{SampleHeader(4), Bytes(200)}});
             f.AddInstrument({});
         },
         LoadCorrupted, "XM: instrument 2's header is shorter than its fields"},
        {"empty instrument of size 20",
         [](XmFile& f) {
             Bytes head(29);  // its fields, stating fewer bytes than they take
             PutLE32(&head[0], 20);
             f.Add(head);
             f.AddInstrument({});
         },
         LoadCorrupted, "XM: instrument 1's header is shorter than its fields"},
        {"bytes after the last instrument",
         [](XmFile& f) {
             f.AddInstrument({});
             f.AddInstrument({{SampleHeader(2), {1, 2}}});
             // Seven bytes that form no chunk the reader knows.
             f.Add(Bytes(7, 0x55));
         },
         LoadCorrupted, "XM: 7 bytes after the last instrument left unread"},
        {"a song message after the last instrument",
         [](XmFile& f) {
             f.AddInstrument({});
             f.AddInstrument({{SampleHeader(2), {1, 2}}});
             // A four-byte tag, a 32-bit length of 5 and five bytes of text, which the reader
             // accepts without a warning.
             Bytes text = {'t', 'e', 'x', 't', 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
             f.Add(text);
         },
         LoadOk, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmFile file(2, 0, 2);
        c.build(file);
        std::unique_ptr<Song> song = Read(file.bytes);
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(LoadError, c.error) << LoadErrorText(LoadError);
        if (c.error != LoadOk) {
            EXPECT_STREQ(LoadErrorWhere, c.where);
        }
        EXPECT_EQ(song->instrumentCount, 2);
    }
}

struct InstrumentErrorCase {
    const char* name;
    std::function<void(XmFile&)> build;
    int error;
};

class XmInstrumentError : public ::testing::TestWithParam<InstrumentErrorCase> {};

// Each case writes one instrument, or bytes in its place, after a song header that has no
// patterns.
TEST_P(XmInstrumentError, StopsWithItsCode) {
    XmFile file(2, 0, 1);
    GetParam().build(file);
    std::unique_ptr<Song> song = Read(file.bytes);
    EXPECT_EQ(LoadError, GetParam().error) << LoadErrorText(LoadError);
}

// 17 samples exceed the 16 the writer keeps. 20 zero bytes stand where a 33-byte head belongs.
// Cutting 10 bytes leaves 30 of the sample header's 40. A stated instrument size near 2 GB runs
// past the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmInstrumentError,
    ::testing::Values(
        InstrumentErrorCase{"seventeen_samples", [](XmFile& f) { f.AddInstrument({}, 263, 40, 17); },
                            LoadCorrupted},
        InstrumentErrorCase{"header_cut", [](XmFile& f) { f.Add(Bytes(20)); }, LoadSamplesTruncated},
        InstrumentErrorCase{"sample_header_cut",
                            [](XmFile& f) {
                                f.AddInstrument({{SampleHeader(0), {}}});
                                CutTo(f.bytes, f.bytes.size() - 10);
                            },
                            LoadSamplesTruncated},
        InstrumentErrorCase{"instrument_size_past_the_end",
                            [](XmFile& f) { f.AddInstrument({{SampleHeader(1), {1}}}, 0x7FFFFFF0u); },
                            LoadSamplesTruncated}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Writing ----------------------------------------------------------------

struct WriteEventCase {
    // An event and the packed bytes that the writer must give its single track.
    const char* name;
    PatternEvent event;
    Bytes packed;  // the one-track row as written (plus the padding track)
};

class XmWrittenEvent : public ::testing::TestWithParam<WriteEventCase> {};

TEST_P(XmWrittenEvent, PacksAsXmHoldsIt) {
    std::unique_ptr<Song> song = MakeSong(1, 1);
    song->patterns[0].events[0] = GetParam().event;
    Bytes expected = GetParam().packed;
    expected.push_back(0x80);  // one track is written as two channels
    EXPECT_EQ(FirstPatternData(Write(*song)), expected);
}

// Judged by the first case's comment and bytes, the braces hold the note, the instrument, the
// right command, the left command, the right parameter and the left parameter. The volume column
// takes a set volume up to 64, a porta only with a zero low nibble (0x20 becomes 0xF2), and
// vibrato, slides and pan slides only with one nibble set. Note 95 is written as 96, key off as
// 97, and notes from 96 up as no note.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmWrittenEvent,
    ::testing::Values(
        // Left command 12 (volume 0x20) and vibrato on the right.
        WriteEventCase{"volume_and_effect", {EventNone, 0, 4, 12, 0x12, 0x20}, {0x9C, 0x30, 4, 0x12}},
        // Porta up cannot go to the volume column; the volume on the right can.
        WriteEventCase{"columns_exchanged", {EventNone, 0, 12, 1, 0x30, 5}, {0x9C, 0x40, 1, 5}},
        WriteEventCase{"neither_fits", {EventNone, 0, 2, 1, 7, 5}, {0x98, 2, 7}},
        WriteEventCase{"volume_above_64_stays_an_effect", {EventNone, 0, 0, 12, 0, 0x41}, {0x98, 12, 0x41}},
        WriteEventCase{"porta_with_low_nibble", {EventNone, 0, 0, 3, 0, 0x12}, {0x98, 3, 0x12}},
        WriteEventCase{"porta_without_low_nibble", {EventNone, 0, 0, 3, 0, 0x20}, {0x84, 0xF2}},
        WriteEventCase{"vibrato_with_both_nibbles", {EventNone, 0, 0, 4, 0, 0x12}, {0x98, 4, 0x12}},
        WriteEventCase{"slide_with_both_nibbles", {EventNone, 0, 0, 10, 0, 0x12}, {0x98, 10, 0x12}},
        WriteEventCase{"slide_from_memory", {EventNone, 0, 0, 10, 0, 0}, {0x88, 10}},
        WriteEventCase{"pan_slide_with_both_nibbles", {EventNone, 0, 0, 25, 0, 0x21}, {0x98, 25, 0x21}},
        WriteEventCase{"fine_volume_up_from_memory", {EventNone, 0, 0, 14, 0, 0xA0}, {0x98, 14, 0xA0}},
        WriteEventCase{"fine_pan_doubled", {EventNone, 0, 8, 0, 0x40, 0}, {0x98, 8, 0x80}},
        WriteEventCase{"fine_pan_limited", {EventNone, 0, 8, 0, 0xA4, 0}, {0x98, 8, 0xFF}},
        WriteEventCase{"scaled_porta_up", {EventNone, 0, 37, 0, 0x10, 0}, {0x98, 1, 0x10}},
        WriteEventCase{"all_five_plain", {48, 1, 15, 12, 6, 0x40}, {49, 1, 0x50, 15, 6}},
        WriteEventCase{"key_off", {EventKeyOff, 0, 0, 0, 0, 0}, {0x81, 97}},
        WriteEventCase{"note_95", {95, 0, 0, 0, 0, 0}, {0x81, 96}},
        WriteEventCase{"note_96_is_no_note", {96, 2, 0, 0, 0, 0}, {0x82, 2}},
        WriteEventCase{"note_119_is_no_note", {119, 3, 0, 0, 0, 0}, {0x82, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// Five tracks are written as six channels, the sixth an empty 0x80 in each row, and they reload as
// six tracks with the last one empty.
TEST(XmWriter, OddTrackCountGetsAnEmptyExtraChannel) {
    std::unique_ptr<Song> song = MakeSong(5, 1);
    for (int t = 0; t < 5; ++t) song->patterns[0].events[t].note = 48;
    Bytes file = Write(*song);
    EXPECT_EQ(GetLE16(&file[68]), 6);
    EXPECT_EQ(FirstPatternData(file), (Bytes{0x81, 49, 0x81, 49, 0x81, 49, 0x81, 49, 0x81, 49, 0x80}));
    std::unique_ptr<Song> loaded = Read(file);
    ASSERT_EQ(LoadError, 0);
    EXPECT_EQ(loaded->trackCount, 6);
    EXPECT_EQ(loaded->patterns[0].events[4].note, 48);
    EXPECT_TRUE(IsEmpty(loaded->patterns[0].events[5]));
}

TEST(XmWriter, EmptyPatternKeepsItsRowsThroughSaveAndReload) {
    std::unique_ptr<Song> song = MakeSong(4, 32);
    Bytes file = Write(*song);
    EXPECT_EQ(GetLE16(&file[336 + 7]), 0);  // no data for an empty pattern
    std::unique_ptr<Song> loaded = Read(file);
    ASSERT_EQ(LoadError, 0);
    EXPECT_EQ(loaded->patterns[0].lastRow, 31);
    ASSERT_NE(loaded->patterns[0].events, nullptr);
}

// With no orders the writer still writes a song length of 1, with order 0 naming pattern 0.
TEST(XmWriter, SongWithoutOrdersPlaysPatternZero) {
    std::unique_ptr<Song> song = MakeSong(2, 1);
    delete[] song->orders;
    song->orders = nullptr;
    song->orderCount = 0;
    Bytes file = Write(*song);
    EXPECT_EQ(GetLE16(&file[64]), 1);
    EXPECT_EQ(file[80], 0);
}

// Order 0 names pattern 256, which a byte cannot hold, so it is left out. The other 299 orders
// move up but the table keeps only 256, so the file's first order names pattern 1.
TEST(XmWriter, OrdersXmCannotHoldAreLeftOut) {
    std::unique_ptr<Song> song = MakeSong(2, 1);
    // Patterns for every order that fits to name.
    delete[] song->patterns[0].events;
    delete[] song->patterns;
    song->patterns = new Pattern[200];
    song->patternCount = 200;
    delete[] song->orders;
    song->orderCount = 300;
    song->orders = new OrderEntry[300];
    song->orders[0].pattern = 256;  // beyond the byte-wide order table
    for (int i = 1; i < 300; ++i) song->orders[i].pattern = static_cast<uint16_t>(i % 200);
    Bytes file = Write(*song);
    EXPECT_EQ(GetLE16(&file[64]), 256);
    EXPECT_EQ(file[80], 1);
    EXPECT_EQ(Read(file)->orderCount, 256);
}

// Pattern width 40 with 32 tracks: track 31's note is kept, while track 35's lies outside the 32
// written channels.
TEST(XmWriter, WidePatternsWriteTheFirst32Tracks) {
    std::unique_ptr<Song> song = MakeSong(40, 1);
    song->trackCount = 32;
    song->patterns[0].events[31].note = 50;
    song->patterns[0].events[35].note = 50;
    Bytes file = Write(*song);
    EXPECT_EQ(GetLE16(&file[68]), 32);
    std::unique_ptr<Song> loaded = Read(file);
    ASSERT_EQ(LoadError, 0);
    EXPECT_EQ(loaded->patterns[0].events[31].note, 50);
}

TEST(XmWriter, PatternTooBigForXmIsRefused) {
    // 999 rows of 32 full events pack to about 160 KB; the size field has 16 bits.
    std::unique_ptr<Song> song = MakeSong(32, 999);
    // Every event has all five fields, so none packs into fewer than five bytes.
    for (int i = 0; i < 32 * 999; ++i) song->patterns[0].events[i] = PatternEvent{48, 1, 15, 12, 6, 0x40};
    ByteWriter writer;
    EXPECT_EQ(WriteXmModule(writer, song.get()), LoadNotSupported);
    EXPECT_EQ(LoadError, LoadNotSupported);
}

// An instrument with `samples` one-byte samples; note n plays sample n.
std::unique_ptr<Song> SongWithInstrument(int samples) {
    std::unique_ptr<Song> song = MakeSong(2, 1);
    song->instrumentCount = 1;
    song->instruments = new Instrument[1];
    Instrument& instrument = song->instruments[0];
    InitInstrument(instrument);
    SetSampleCount(instrument, samples);
    for (int i = 0; i < samples; ++i) {
        InitSample(instrument.samples[i]);
        EXPECT_TRUE(LoadFixtureSampleData(instrument.samples[i], {static_cast<uint8_t>(i)}));
    }
    // Note n plays sample n modulo the sample count; with no samples every note maps to 0 instead
    // of dividing by zero.
    for (int note = 0; note < kNoteCount; ++note) instrument.sampleMap[note] = static_cast<uint8_t>(note % (samples ? samples : 1));
    return song;
}

// Two sample-less instruments replace the one made. Each is written as a 33-byte head alone, so
// the file ends 66 bytes after the empty pattern's header.
TEST(XmWriter, InstrumentWithoutSamplesIsItsHeadAlone) {
    std::unique_ptr<Song> song = SongWithInstrument(0);
    song->instrumentCount = 2;
    Instrument* two = new Instrument[2];
    InitInstrument(two[0]);
    InitInstrument(two[1]);
    std::strcpy(two[1].name, "second");
    ReleaseInstrument(song->instruments[0]);
    delete[] song->instruments;
    song->instruments = two;
    Bytes file = Write(*song);
    size_t instrument = 336 + 9;  // after the single empty pattern
    EXPECT_EQ(GetLE32(&file[instrument]), 33u);
    EXPECT_EQ(file.size(), instrument + 66);
    std::unique_ptr<Song> loaded = Read(file);
    ASSERT_EQ(LoadError, 0);
    EXPECT_STREQ(loaded->instruments[1].name, "second");
}

// 130 instruments where the count field takes 128. The two left out are added to
// conversionLosses.structure, which is reset first so only this write counts.
TEST(XmWriter, InstrumentsBeyondTheFormatsLimitAreLeftOutAndCounted) {
    std::unique_ptr<Song> song = SongWithInstrument(0);
    ReleaseInstrument(song->instruments[0]);
    delete[] song->instruments;
    song->instrumentCount = 130;
    song->instruments = new Instrument[130];
    for (int i = 0; i < 130; ++i) InitInstrument(song->instruments[i]);
    ResetConversionLosses();
    Bytes file = Write(*song);
    EXPECT_EQ(GetLE16(&file[72]), 128);
    EXPECT_EQ(conversionLosses.structure, 2u);
    std::unique_ptr<Song> loaded = Read(file);
    ASSERT_EQ(LoadError, 0);
    EXPECT_EQ(loaded->instrumentCount, 128);
}

// 20 one-byte samples, sample i holding byte i. Only the first 16 are written, and notes that
// played samples 16 to 19 play sample 0 after reload.
TEST(XmWriter, AtMostSixteenSamplesAndTheMapNamesOnlyThose) {
    std::unique_ptr<Song> song = SongWithInstrument(20);
    Bytes file = Write(*song);
    std::unique_ptr<Song> loaded = Read(file);
    ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    const Instrument& instrument = loaded->instruments[0];
    ASSERT_EQ(instrument.sampleCount, 16);
    EXPECT_EQ(instrument.samples[15].data[0], 15);
    // Only the 96 notes that the XM map's 96 bytes cover are checked.
    for (int note = 0; note < 96; ++note) {
        int expected = note % 20 < 16 ? note % 20 : 0;
        EXPECT_EQ(instrument.sampleMap[note], expected) << note;
    }
}

// Without UseSamplePanning, the sample's own panning of -64 is not written. The average initial
// panning of the two channels is written instead; both play instrument 1 here.
TEST(XmWriter, AveragePanningStandsInWhenSamplesHaveNone) {
    std::unique_ptr<Song> song = SongWithInstrument(1);
    song->instruments[0].flags = 0;
    song->instruments[0].samples[0].panning = -64;
    song->initialPanning[0] = -40;
    song->initialPanning[1] = 21;
    song->patterns[0].events[0].instrument = 1;
    song->patterns[0].events[1].instrument = 1;
    Bytes file = Write(*song);
    // Two packed events of 0x82, 1 make the row's 4 bytes, and the instrument head and body take
    // 263.
    size_t sampleHeader = 336 + 9 + 4 + 263;  // pattern with one packed row
    // (-40 + 21) / 2 = -9 (truncated) is written as 2 * -9 + 128.
    EXPECT_EQ(file[sampleHeader + 15], 110);
    song->instruments[0].flags = UseSamplePanning;
    // With UseSamplePanning the sample's -64 is written as 2 * -64 + 128 = 0.
    EXPECT_EQ(Write(*song)[sampleHeader + 15], 0);
}

// Writing to /dev/full fails for lack of space, and both the XM and XI writers must report it as
// LoadCannotWrite.
TEST(XmWriter, FullDiskIsReported) {
    std::unique_ptr<Song> song = SongWithInstrument(2);
    platform::DosFile file;
    ASSERT_TRUE(platform::DosOpen(file, "/dev/full", true));
    int result;
    {
        // Each writer lives in its own scope, so it is destroyed before the file is used again.
        ByteWriter writer(file);
        result = WriteXmModule(writer, song.get());
    }
    EXPECT_EQ(result, LoadCannotWrite);
    EXPECT_EQ(LoadError, LoadCannotWrite);
    {
        ByteWriter writer(file);
        result = WriteXiInstrument(writer, song->instruments[0]);
    }
    EXPECT_EQ(result, LoadCannotWrite);
    platform::DosClose(file);
}

// An imported module plays by its format's rules where they differ from
// this program's own.
TEST(XmReader, ASongPlaysByTheFormatsRules) {
    XmFile file(2, 1);
    file.AddPattern(64, {});
    std::unique_ptr<Song> song = Read(file.bytes);
    ASSERT_EQ(LoadError, 0);
    // The expected value is exactly this set of flags, so adding or dropping any flag in the
    // reader fails the test.
    EXPECT_EQ(song->playBehaviour,
              static_cast<uint32_t>(PlayBehaviourOffsetNeedsNote | PlayBehaviourArpeggioFromBase |
                                    PlayBehaviourWavesWaitFirstTick | PlayBehaviourVibratoStartsDown |
                                    PlayBehaviourWavesRestartOnNote | PlayBehaviourTremorPlusOne |
                                    PlayBehaviourTremorWaitsFirstTick | PlayBehaviourAutoVibratoFine |
                                    PlayBehaviourTremoloAroundVolume | PlayBehaviourDelayHoldsEvent |
                                    PlayBehaviourKeyOffMutes | PlayBehaviourKeyOffAtTick |
                                    PlayBehaviourInstrumentRestartsEnvelopes |
                                    PlayBehaviourQuickVolumeRamps));
}

}  // namespace
