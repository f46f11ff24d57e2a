/*
 * Tests the native module format (QZM): saving and reloading fixture songs, the byte layout of
 * packed pattern rows, and the instrument and sample chunks with their header-size extensions. It
 * also covers write failures on real files and the optional play-rules chunk. Most tests write
 * through an in-memory ByteWriter and read back through a ByteReader over the bytes. Damaged files
 * are made by patching a saved small song at fixed offsets. After every read or write, the global
 * LoadError and, in some tests, LoadErrorWhere hold the outcome that is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <unistd.h>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "platform/dos_file.h"
#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/native_chunks.h"
#include "song/formats/native_module.h"
#include "song/play_behaviour.h"
#include "song/formats/pattern_packing.h"
#include "song/formats/xm_instrument.h"
#include "song/song.h"
#include "song/song_fixtures.h"
#include "sound/sample_store.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Uses EXPECT, not ASSERT, so the bytes come back even after a failed write. The caller carries on
// and the failure still marks the test.
Bytes SaveModule(Song& song) {
    ByteWriter writer;
    EXPECT_EQ(WriteNativeModule(writer, &song), 0);
    EXPECT_EQ(LoadError, 0);
    return writer.Data();
}

// The caller takes ownership of the song. The damaged-file tests expect a song back even when
// LoadError reports a failure, so that what was read can be checked.
std::unique_ptr<Song> LoadModuleBytes(const Bytes& bytes) {
    ByteReader reader(bytes.data(), bytes.size());
    return std::unique_ptr<Song>(ReadNativeModule(reader));
}

// A small song whose layout the error cases patch by offset: 2 tracks, one
// order, one 2-row pattern, one instrument with one 4-byte sample.
std::unique_ptr<Song> MakeSmallSong() {
    // The pattern is 2 events wide, so events[1] is track 1 of row 0: note 48 with instrument 1.
    // The single sample holds the 4 bytes 1, 2, 3 and 4, which the truncation tests cut from the
    // end of the file.
    auto song = std::make_unique<Song>();
    std::strcpy(song->name, "small");
    song->trackCount = 2;
    song->patternWidth = 2;
    song->orderCount = 1;
    song->orders = new OrderEntry[1];
    song->patternCount = 1;
    song->patterns = new Pattern[1];
    song->patterns[0].lastRow = 1;
    song->patterns[0].events = AllocatePatternEvents(2, 2);
    song->patterns[0].events[1] = PatternEvent{48, 1, 0, 0, 0, 0};
    song->instrumentCount = 1;
    song->instruments = new Instrument[1];
    Instrument& instrument = song->instruments[0];
    InitInstrument(instrument);
    std::strcpy(instrument.name, "lead");
    SetSampleCount(instrument, 1);
    InitSample(instrument.samples[0]);
    EXPECT_TRUE(LoadFixtureSampleData(instrument.samples[0], {1, 2, 3, 4}));
    return song;
}

// Offsets in the small song's file.
constexpr size_t kTracksOffset = 42 + 54;
// Each offset is a chunk's start plus 42 plus a place in that chunk's own header. The pattern
// chunk begins at 42 + 130 + 2 = 174. Its row count is at 174 + 45 = 219 and its data size at 174
// + 47 = 221.
constexpr size_t kPatternCountOffset = 42 + 58;
constexpr size_t kPatternChunkOffset = 42 + 130 + 2;
constexpr size_t kPatternRowsOffset = kPatternChunkOffset + 42 + 3;
constexpr size_t kPatternDataSizeOffset = kPatternChunkOffset + 42 + 5;

// The name and seed together make the test name, and PrintTo prints them both.
struct RoundTripCase {
    const char* name;
    uint32_t seed;
    SongFixtureOptions options;
};

// 32 tracks at the maximum row count, with events in every pattern, give a packed pattern far
// larger than the usual one.
SongFixtureOptions LongWidePatterns() {
    SongFixtureOptions options;
    options.minTracks = options.maxTracks = 32;
    options.minRows = options.maxRows = kMaxRows;
    options.maxPatterns = 2;
    options.patternsWithoutEvents = false;
    options.maxInstruments = 1;
    return options;
}

SongFixtureOptions ManyInstrumentsWithoutMidi() {
    SongFixtureOptions options;
    options.maxInstruments = 12;
    options.maxSamplesPerInstrument = 5;
    options.midi = false;
    options.maxSampleFrames = 20000;  // past the writer's 64 KB buffer
    return options;
}

// Lets gtest print a case as its name and seed instead of raw bytes.
void PrintTo(const RoundTripCase& param, std::ostream* out) { *out << param.name << " seed " << param.seed; }

class NativeRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Checks three things. The reloaded song equals the saved one. Its row width shrinks to the track
// count. Saving it again gives the same bytes, so a second save changes nothing.
TEST_P(NativeRoundTrip, ReloadsAnIdenticalSong) {
    const RoundTripCase& param = GetParam();
    std::unique_ptr<Song> saved(MakeFixtureSong(param.seed, param.options));
    Bytes bytes = SaveModule(*saved);
    std::unique_ptr<Song> loaded = LoadModuleBytes(bytes);
    ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    EXPECT_TRUE(SongsEqual(*saved, *loaded));
    // Only the tracks in use are written, so the reloaded rows are that wide.
    EXPECT_EQ(loaded->patternWidth, saved->trackCount);

    // Saving the reloaded song gives the same file.
    EXPECT_EQ(SaveModule(*loaded), bytes);
}

// 21 cases in all: 12 default seeds, one long and wide, two with many instruments and long
// samples, and 6 with voice fields.
std::vector<RoundTripCase> RoundTripCases() {
    std::vector<RoundTripCase> cases;
    for (uint32_t seed = 1; seed <= 12; ++seed) cases.push_back({"varied", seed, SongFixtureOptions{}});
    cases.push_back({"long_wide_patterns", 100, LongWidePatterns()});
    cases.push_back({"many_instruments_without_midi", 200, ManyInstrumentsWithoutMidi()});
    cases.push_back({"many_instruments_without_midi", 201, ManyInstrumentsWithoutMidi()});
    SongFixtureOptions voices;
    voices.voiceFields = true;
    for (uint32_t seed = 300; seed <= 305; ++seed) cases.push_back({"voice_fields", seed, voices});
    return cases;
}

// gtest test names allow only letters, digits and underscores, so the case names use underscores
// and the seed is joined with one.
INSTANTIATE_TEST_SUITE_P(Songs, NativeRoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return std::string(info.param.name) + "_" + std::to_string(info.param.seed); });

// A pattern chunk is 42 chunk-header bytes, then 9 pattern-header bytes, then the packed data.
// Passing 65534 + 42 + 9 therefore means more than 65534 bytes of packed data.
TEST(NativeRoundTrip, LongWidePatternPacksPastTheOldBufferSize) {
    std::unique_ptr<Song> song(MakeFixtureSong(100, LongWidePatterns()));
    ByteWriter writer;
    ASSERT_EQ(WritePatternChunk(writer, song->patterns[0], song->patternWidth, song->trackCount), 0);
    EXPECT_GT(writer.Data().size(), 65534u + 42 + 9);
}

// width is the number of events per row in memory. tracks is how many of them are written, and any
// beyond it are left out.
struct PackCase {
    const char* name;
    int width;
    int tracks;
    std::vector<std::pair<int, PatternEvent>> events;  // one row: track, event
    Bytes packed;
};

class PackedRow : public ::testing::TestWithParam<PackCase> {};

// Packs one row and compares the bytes exactly. It then unpacks and compares only the written
// tracks with memcmp, since hidden tracks are never packed.
TEST_P(PackedRow, IsByteExactAndUnpacksBack) {
    const PackCase& param = GetParam();
    std::vector<PatternEvent> row(param.width);
    for (const auto& [track, event] : param.events) row[track] = event;
    ByteWriter writer;
    PackPatternRows(writer, row.data(), param.width, param.tracks, 1);
    EXPECT_EQ(writer.Data(), param.packed);

    std::vector<PatternEvent> unpacked(param.width);
    ASSERT_EQ(UnpackPatternRows(param.packed.data(), param.packed.size(), unpacked.data(), param.width, 1), 0);
    for (int t = 0; t < param.tracks; ++t)
        EXPECT_EQ(std::memcmp(&unpacked[t], &row[t], sizeof(PatternEvent)), 0) << "track " << t;
}

// In only_track_3, the flag byte 1|2|4 is followed by track 3, note 48 and instrument 1, and 0
// ends the row. In neighbours_need_no_track the second entry has no track byte because it follows
// track 0. In every_field_in_order the third to sixth fields are written 3, 5, 4, 6.
INSTANTIATE_TEST_SUITE_P(
    Rows, PackedRow,
    ::testing::Values(
        PackCase{"empty_row", 4, 4, {}, {0}},
        PackCase{"only_track_3", 4, 4, {{3, {48, 1, 0, 0, 0, 0}}}, {1 | 2 | 4, 3, 48, 1, 0}},
        PackCase{"left_parameter_alone", 4, 4, {{0, {EventNone, 0, 0, 0, 0, 0x20}}}, {64, 0x20, 0}},
        PackCase{"neighbours_need_no_track", 4, 4,
                 {{0, {EventKeyOff, 0, 0, 0, 0, 0}}, {1, {EventNone, 2, 0, 0, 0, 0}}},
                 {2, EventKeyOff, 4, 2, 0}},
        PackCase{"gap_names_the_track", 4, 4,
                 {{0, {0, 0, 0, 0, 0, 0}}, {2, {EventNone, 0, 15, 0, 0, 0}}},
                 {2, 0, 1 | 8, 2, 15, 0}},
        PackCase{"every_field_in_order", 2, 2, {{0, {119, 255, 3, 4, 5, 6}}},
                 {2 | 4 | 8 | 16 | 32 | 64, 119, 255, 3, 5, 4, 6, 0}},
        PackCase{"hidden_tracks_not_written", 8, 4, {{5, {48, 1, 0, 0, 0, 0}}}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// rows is the pattern height the unpacker is told. The event buffer is always 4 tracks wide.
struct UnpackErrorCase {
    const char* name;
    Bytes packed;
    int rows;
};

class PackedDataError : public ::testing::TestWithParam<UnpackErrorCase> {};

TEST_P(PackedDataError, IsRejectedAsCorrupt) {
    const UnpackErrorCase& param = GetParam();
    std::vector<PatternEvent> events(4 * param.rows);
    EXPECT_EQ(UnpackPatternRows(param.packed.data(), param.packed.size(), events.data(), 4, param.rows), LoadCorrupted);
}

// next_track_outside_the_grid: five note-only entries step through tracks 0 to 4, and track 4 is
// outside a 4-wide grid. more_rows_than_the_pattern: two row ends fill a 2-row pattern, and then
// one more entry follows.
INSTANTIATE_TEST_SUITE_P(
    Entries, PackedDataError,
    ::testing::Values(UnpackErrorCase{"entry_past_the_data", {2 | 4, 48}, 1},
                      UnpackErrorCase{"track_number_past_the_data", {1}, 1},
                      UnpackErrorCase{"named_track_outside_the_grid", {1 | 2, 4, 48, 0}, 1},
                      UnpackErrorCase{"next_track_outside_the_grid", {2, 1, 2, 2, 2, 3, 2, 4, 2, 5, 0}, 1},
                      UnpackErrorCase{"more_rows_than_the_pattern", {0, 0, 2, 48, 0}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Traced: row 0 gets note 120 with instrument 7 on track 0, then note 253 on track 3, and both
// notes become EventNone. Row 1 gets a key-off on track 0 (events[4]). The trailing 0 is a stray
// row end, and row 2 (events[8]) stays empty.
TEST(PackedData, ClipsNothingValidAndSanitisesNotes) {
    // Data may stop before the last row and carry stray row ends after it;
    // notes outside the note range become no note.
    Bytes packed = {2 | 4, 120, 7, 1 | 2, 3, 253, 0, 2, EventKeyOff, 0, 0};
    std::vector<PatternEvent> events(4 * 3);
    ASSERT_EQ(UnpackPatternRows(packed.data(), packed.size(), events.data(), 4, 2), 0);
    EXPECT_EQ(events[0].note, EventNone);
    EXPECT_EQ(events[0].instrument, 7);
    EXPECT_EQ(events[3].note, EventNone);
    EXPECT_EQ(events[4].note, EventKeyOff);
    EXPECT_EQ(events[8].note, EventNone);
}

struct ModuleErrorCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    int error;
};

class DamagedModule : public ::testing::TestWithParam<ModuleErrorCase> {};

// Saves the small song, damages the bytes and reloads. A song must still come back, and LoadError
// must name the damage.
TEST_P(DamagedModule, ReportsItsError) {
    std::unique_ptr<Song> song = MakeSmallSong();
    Bytes bytes = SaveModule(*song);
    GetParam().damage(bytes);
    std::unique_ptr<Song> loaded = LoadModuleBytes(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(LoadError, GetParam().error) << LoadErrorText(LoadError);
}

// b[3] is the last byte of the file's tag. A 'Z' there is foreign and an 'X' is still accepted.
// Cutting the last byte cuts the sample data, since this song writes no play-rules chunk after its
// samples.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedModule,
    ::testing::Values(
        ModuleErrorCase{"empty", [](Bytes& b) { b.clear(); }, LoadHeaderTruncated},
        ModuleErrorCase{"foreign_tag", [](Bytes& b) { b[3] = 'Z'; }, LoadBadFormat},
        ModuleErrorCase{"wide_module_tag_is_accepted", [](Bytes& b) { b[3] = 'X'; }, LoadOk},
        ModuleErrorCase{"header_cut", [](Bytes& b) { b.resize(42 + 100); }, LoadHeaderTruncated},
        ModuleErrorCase{"no_tracks", [](Bytes& b) { b[kTracksOffset] = 0; }, LoadCorrupted},
        ModuleErrorCase{"too_many_tracks", [](Bytes& b) { b[kTracksOffset] = 33; }, LoadCorrupted},
        ModuleErrorCase{"order_list_cut", [](Bytes& b) { b.resize(42 + 131); }, LoadHeaderTruncated},
        ModuleErrorCase{"no_rows", [](Bytes& b) { PutLE16(&b[kPatternRowsOffset], 0); }, LoadCorrupted},
        ModuleErrorCase{"too_many_rows", [](Bytes& b) { PutLE16(&b[kPatternRowsOffset], 1000); }, LoadCorrupted},
        ModuleErrorCase{"pattern_data_past_the_end",
                        [](Bytes& b) { PutLE32(&b[kPatternDataSizeOffset], 0x7FFFFFFF); }, LoadHeaderTruncated},
        ModuleErrorCase{"pattern_chunk_missing", [](Bytes& b) { PutLE16(&b[kPatternCountOffset], 2); },
                        LoadBadFormat},
        ModuleErrorCase{"sample_data_cut", [](Bytes& b) { b.pop_back(); }, LoadSamplesTruncated}),
    [](const auto& info) { return std::string(info.param.name); });

// Declaring 2 patterns when the file holds 1 fails with LoadBadFormat. Reading still goes on to
// the instrument chunk that follows, and the one real pattern keeps its note.
TEST(NativeModuleReader, MissingPatternChunkStillLoadsTheInstruments) {
    std::unique_ptr<Song> song = MakeSmallSong();
    Bytes bytes = SaveModule(*song);
    PutLE16(&bytes[kPatternCountOffset], 2);
    std::unique_ptr<Song> loaded = LoadModuleBytes(bytes);
    EXPECT_EQ(LoadError, LoadBadFormat);
    ASSERT_EQ(loaded->instrumentCount, 1);
    EXPECT_TRUE(InstrumentsEqual(song->instruments[0], loaded->instruments[0]));
    // Only the pattern the file holds: a damaged count adds no empty ones.
    ASSERT_EQ(loaded->patternCount, 1);
    EXPECT_EQ(loaded->patterns[0].events[1].note, 48);
}

// A file that is whole but whose header states counts or sizes beyond it
// says which, rather than that it was cut short, and keeps what it holds.
TEST(NativeModuleReader, DamagedCountsAndSizesSayWhatIsWrong) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* where;
        int patterns;
        int instruments;
    };
    // The instrument count and the header's data size sit at these offsets in the module chunk's
    // own header. The position count is at 42 + 56.
    constexpr size_t kInstrumentCountOffset = 42 + 55;
    constexpr size_t kDataSizeOffset = 42 + 94;
    const Case cases[] = {
        {"pattern count", [](Bytes& b) { PutLE16(&b[kPatternCountOffset], 652); },
         "QZM: the header names more patterns than the file holds", 1, 1},
        {"instrument count", [](Bytes& b) { b[kInstrumentCountOffset] = 9; },
         "QZM: the header names more instruments than the file holds", 1, 1},
        {"pattern header size", [](Bytes& b) { PutLE16(&b[kPatternChunkOffset + 40], 0xFFFF); },
         "a chunk's header size reaches past the end of the file", 1, 0},
        {"pattern data size", [](Bytes& b) { PutLE32(&b[kPatternDataSizeOffset], 0x7FFFFFFF); },
         "QZM: a pattern's data size reaches past the end of the file", 1, 0},
        {"position count", [](Bytes& b) { PutLE16(&b[42 + 56], 0x7FFF); },
         "QZM: the header names more positions than the file holds", 0, 0},
        {"data size", [](Bytes& b) { PutLE32(&b[kDataSizeOffset], 0x7FFF); },
         "QZM: the header's data size reaches past the end of the file", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Song> song = MakeSmallSong();
        Bytes bytes = SaveModule(*song);
        c.damage(bytes);
        // Cleared before each load, so a message left from the previous case cannot match.
        LoadErrorWhere = "";
        std::unique_ptr<Song> loaded = LoadModuleBytes(bytes);
        ASSERT_NE(loaded, nullptr);
        EXPECT_NE(LoadError, LoadOk);
        EXPECT_STREQ(LoadErrorWhere, c.where);
        EXPECT_EQ(loaded->patternCount, c.patterns);
        EXPECT_EQ(loaded->instrumentCount, c.instruments);
    }
}

// The first failure is reported with its own place, not a later one's.
TEST(NativeModuleReader, TheFirstFailureKeepsItsPlace) {
    std::unique_ptr<Song> song = MakeSmallSong();
    Bytes bytes = SaveModule(*song);
    // Both counts overstate the file. Only the first failure, the pattern count, may set the
    // message, and only the 1 real instrument is loaded.
    PutLE16(&bytes[kPatternCountOffset], 2);     // a missing pattern...
    bytes[42 + 55] = 2;                          // ...and a missing instrument
    std::unique_ptr<Song> loaded = LoadModuleBytes(bytes);
    EXPECT_EQ(LoadError, LoadBadFormat);
    EXPECT_STREQ(LoadErrorWhere, "QZM: the header names more patterns than the file holds");
    EXPECT_EQ(loaded->instrumentCount, 1);
}

TEST(NativeModuleReader, UnpackedPatternKeepsTheSongsRowLayout) {
    // Unpacked events stored 3 to a row in a 2-track song: each row starts
    // at the right place, the third event of a row is dropped, and a note
    // outside the note range becomes no note.
    std::unique_ptr<Song> song = MakeSmallSong();
    Bytes bytes = SaveModule(*song);
    // The packed size is read back from the header, so the erase removes exactly the packed bytes
    // that the 36 unpacked ones replace.
    size_t packedSize = GetLE32(&bytes[kPatternDataSizeOffset]);
    // Traced with 3 events to a row in a 2-track song: e[0] comes from note 200, which is dropped
    // to EventNone. e[1] keeps instrument 2, the event with note 50 is dropped, and e[2] and e[3]
    // come from the second row.
    const size_t dataAt = kPatternChunkOffset + 42 + 9;
    Bytes events = {200, 1, 0, 0, 0, 0, 255, 2, 0, 0, 0, 0, 50, 3, 0, 0, 0, 0,
                    60,  4, 0, 0, 0, 0, 254, 5, 0, 0, 0, 0, 70, 6, 0, 0, 0, 0};
    bytes.erase(bytes.begin() + dataAt, bytes.begin() + static_cast<std::ptrdiff_t>(dataAt + packedSize));
    bytes.insert(bytes.begin() + dataAt, events.begin(), events.end());
    // Byte 0 of the pattern header is the packed flag, and byte 2 is the number of events per row
    // stored.
    bytes[kPatternChunkOffset + 42] = 0;  // not packed
    bytes[kPatternChunkOffset + 42 + 2] = 3;
    PutLE32(&bytes[kPatternDataSizeOffset], static_cast<uint32_t>(events.size()));
    std::unique_ptr<Song> loaded = LoadModuleBytes(bytes);
    ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    const PatternEvent* e = loaded->patterns[0].events;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e[0].note, EventNone);
    EXPECT_EQ(e[0].instrument, 1);
    EXPECT_EQ(e[1].instrument, 2);
    EXPECT_EQ(e[2].note, 60);
    EXPECT_EQ(e[3].note, EventKeyOff);
    EXPECT_EQ(loaded->instrumentCount, 1);
}

// Every length is tried up to 64 bytes. After that the step is 1 + size / 64, for example 11 bytes
// at size 640, which keeps large files quick. Each prefix shorter than the whole file must set an
// error.
TEST(NativeModuleReader, EveryTruncationFailsCleanly) {
    std::unique_ptr<Song> song(MakeFixtureSong(7));
    Bytes bytes = SaveModule(*song);
    for (size_t size = 0; size < bytes.size(); size += 1 + size / 64) {
        Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        std::unique_ptr<Song> loaded = LoadModuleBytes(cut);
        EXPECT_NE(LoadError, 0) << "cut at " << size;
    }
}

// Two of the 4 sample bytes are cut off. The sample comes back 2 bytes long holding 1 and 2, with
// LoadSamplesTruncated set.
TEST(NativeModuleReader, CutSampleKeepsWhatTheFileHolds) {
    // A sample cut short keeps the bytes the file holds.
    std::unique_ptr<Song> song = MakeSmallSong();
    Bytes bytes = SaveModule(*song);
    bytes.resize(bytes.size() - 2);
    std::unique_ptr<Song> loaded = LoadModuleBytes(bytes);
    EXPECT_EQ(LoadError, LoadSamplesTruncated);
    const Sample& sample = loaded->instruments[0].samples[0];
    ASSERT_EQ(sample.length, 2u);
    EXPECT_EQ(sample.data[0], 1);
    EXPECT_EQ(sample.data[1], 2);
}

// Writes one instrument chunk, with its samples, to memory.
Bytes SaveInstrument(Instrument& instrument) {
    ByteWriter writer;
    EXPECT_EQ(WriteInstrumentChunk(writer, instrument), 0);
    return writer.Data();
}

// The instrument is all zeros apart from its name. It is written as a bare chunk header whose
// header-size field (the LE16 at 40) is 0. Reading it back gives zero MIDI fields and an empty
// envelope with no table.
TEST(NativeInstrument, BlankInstrumentIsABareChunkAndReadsBackZero) {
    Instrument blank;
    std::memset(static_cast<void*>(&blank), 0, sizeof blank);
    std::strcpy(blank.name, "empty");
    Bytes bytes = SaveInstrument(blank);
    ASSERT_EQ(bytes.size(), kChunkHeaderSize);
    EXPECT_EQ(GetLE16(&bytes[40]), 0);

    Instrument loaded;
    InitInstrument(loaded);
    ByteReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(ReadInstrumentChunk(reader, loaded), 0);
    EXPECT_STREQ(loaded.name, "empty");
    EXPECT_EQ(loaded.midiChannel, 0);
    EXPECT_EQ(loaded.benderRange, 0);
    EXPECT_EQ(loaded.volumeEnvelope.pointCount, 0);
    EXPECT_EQ(loaded.volumeEnvelope.table, nullptr);
    ReleaseInstrument(loaded);
}

// With no samples and no voice fields, the chunk is the chunk header plus the plain instrument
// header and nothing else. table[30] is 12 because point 1 is at x = 30 with y = 12.
TEST(NativeInstrument, InstrumentWithoutSamplesKeepsEnvelopesAndMidi) {
    Instrument instrument;
    InitInstrument(instrument);
    instrument.volumeEnvelope.points[1] = {30, 12};
    instrument.volumeEnvelope.flags = EnvelopeOn | EnvelopeSustain;
    BuildEnvelopeTable(instrument.volumeEnvelope);
    instrument.midiChannel = 10;
    instrument.midiProgram = 33;
    instrument.fadeout = 512;
    Bytes bytes = SaveInstrument(instrument);
    EXPECT_EQ(bytes.size(), kChunkHeaderSize + kInstrumentHeaderSize);

    Instrument loaded;
    ByteReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(ReadInstrumentChunk(reader, loaded), 0);
    EXPECT_TRUE(InstrumentsEqual(instrument, loaded));
    ASSERT_NE(loaded.volumeEnvelope.table, nullptr);
    EXPECT_EQ(static_cast<uint8_t>(loaded.volumeEnvelope.table[30]), 12);
    ReleaseInstrument(instrument);
    ReleaseInstrument(loaded);
}

// An instrument with every field of voices that outlive their note: the
// new-note action, duplicate check, random variation, filter, a filter
// envelope, and a sample with a sustain loop.
void GiveVoiceFields(Instrument& instrument) {
    // Sets a value different from a new instrument's in each voice field. Every sample also gets a
    // ping-pong sustain loop from 1 to its end, so both the instrument and the sample extensions
    // are written.
    instrument.newNoteAction = NewNoteFade;
    instrument.duplicateCheckType = DuplicateCheckInstrument;
    instrument.duplicateCheckAction = DuplicateNoteOff;
    instrument.randomVolume = 40;
    instrument.randomPanning = 12;
    instrument.filterCutoff = kFilterValueSet | 90;
    instrument.filterResonance = kFilterValueSet;
    Envelope& pitch = instrument.pitchEnvelope;
    pitch.pointCount = 3;
    pitch.points[0] = {0, -32};
    pitch.points[1] = {10, 32};
    pitch.points[2] = {30, 0};
    pitch.sustainPoint = 1;
    pitch.flags = EnvelopeOn | EnvelopeSustain | EnvelopeFilter;
    BuildEnvelopeTable(pitch);
    for (int i = 0; i < instrument.sampleCount; ++i) {
        Sample& sample = instrument.samples[i];
        sample.sustainLoopType = LoopPingPong;
        sample.sustainLoopStart = 1;
        sample.sustainLoopEnd = sample.length;
    }
}

// Removes `size` bytes after the chunk-specific header's first `known`
// bytes of the chunk at `at`, and states the shorter size: the file a
// writer that never knew the extension would have made.
void StripExtension(Bytes& bytes, size_t at, size_t known, size_t size) {
    // The ASSERT stops only this helper on failure, so the caller's later comparison then fails
    // too.
    ASSERT_EQ(GetLE16(&bytes[at + 40]), known + size);
    PutLE16(&bytes[at + 40], static_cast<uint16_t>(known));
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at + kChunkHeaderSize + known);
    bytes.erase(from, from + static_cast<std::ptrdiff_t>(size));
}

// The new fields travel in extensions at the end of each header: take
// them out and the file is, byte for byte, the one of the same instrument
// without them. Readers that know only the shorter headers skip the
// extensions (ReadSizedHeader), so they read such a file as they read any.
TEST(NativeInstrument, VoiceFieldsTravelInExtensionsOlderReadersSkip) {
    std::unique_ptr<Song> song = MakeSmallSong();
    Instrument& plain = song->instruments[0];
    Bytes before = SaveInstrument(plain);
    ASSERT_EQ(GetLE16(&before[40]), kInstrumentHeaderSize);
    GiveVoiceFields(plain);
    Bytes with = SaveInstrument(plain);

    Instrument loaded;
    ByteReader reader(with.data(), with.size());
    ASSERT_EQ(ReadInstrumentChunk(reader, loaded), 0);
    EXPECT_TRUE(InstrumentsEqual(plain, loaded));
    ASSERT_NE(loaded.pitchEnvelope.table, nullptr);
    EXPECT_EQ(EnvelopePanningAt(loaded.pitchEnvelope, 10), 32);
    ReleaseInstrument(loaded);

    // The sample chunk is stripped first. Its offset is worked out in the unstripped file, and
    // stripping the instrument first would move it back by kInstrumentVoiceSize.
    const size_t sampleAt = kChunkHeaderSize + kInstrumentHeaderSize + kInstrumentVoiceSize;
    StripExtension(with, sampleAt, kSampleHeaderSize, kSampleSustainSize);
    StripExtension(with, 0, kInstrumentHeaderSize, kInstrumentVoiceSize);
    EXPECT_EQ(with, before);

    // The module header's surround extension likewise.
    Bytes module = SaveModule(*song);
    // A surround value that is not zero makes the writer add the module header's surround
    // extension. Stripping it must give the earlier file exactly.
    song->initialSurround = 0x80000001u;
    Bytes surround = SaveModule(*song);
    std::unique_ptr<Song> reloaded = LoadModuleBytes(surround);
    ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    EXPECT_EQ(reloaded->initialSurround, 0x80000001u);
    EXPECT_TRUE(SongsEqual(*song, *reloaded));
    StripExtension(surround, 0, kModuleHeaderSize, kModuleSurroundSize);
    EXPECT_EQ(surround, module);
}

// Values no field takes read as a new instrument's (or the nearest the
// field takes); a pitch envelope is limited as the others are.
TEST(NativeInstrument, HostileVoiceExtensionIsLimited) {
    Instrument instrument;
    InitInstrument(instrument);
    GiveVoiceFields(instrument);
    Bytes bytes = SaveInstrument(instrument);
    // The voice fields take 8 bytes before the pitch envelope. The 7 bytes patched hold values no
    // field takes. The expected results are the new-instrument defaults, or the range limits: 100
    // for random volume and 64 for random panning.
    const size_t voices = kChunkHeaderSize + kInstrumentHeaderSize;
    const uint8_t hostile[7] = {9, 7, 5, 255, 255, 0x7F, 0x05};
    std::memcpy(&bytes[voices], hostile, sizeof hostile);
    const size_t pitch = voices + 8;
    bytes[pitch] = 200;                          // point count
    PutLE32(&bytes[pitch + 1 + 8 + 4], 100000);  // y of point 1
    bytes[pitch + 97] = 250;                     // sustain point
    Instrument loaded;
    ByteReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(ReadInstrumentChunk(reader, loaded), 0);
    EXPECT_EQ(loaded.newNoteAction, NewNoteCut);
    EXPECT_EQ(loaded.duplicateCheckType, DuplicateCheckOff);
    EXPECT_EQ(loaded.duplicateCheckAction, DuplicateCut);
    EXPECT_EQ(loaded.randomVolume, 100);
    EXPECT_EQ(loaded.randomPanning, 64);
    EXPECT_EQ(loaded.filterCutoff, 0);
    EXPECT_EQ(loaded.filterResonance, 0);
    // 200 points are cut to kMaxEnvelopePoints. The pitch y of 100000 is limited to 32, and the
    // sustain point is kept inside the point range.
    EXPECT_EQ(loaded.pitchEnvelope.pointCount, kMaxEnvelopePoints);
    EXPECT_EQ(loaded.pitchEnvelope.points[1].y, 32);
    EXPECT_LT(loaded.pitchEnvelope.sustainPoint, kMaxEnvelopePoints);
    ReleaseInstrument(instrument);
    ReleaseInstrument(loaded);
}

TEST(NativeInstrument, HostileEnvelopeIsLimited) {
    Instrument instrument;
    InitInstrument(instrument);
    Bytes bytes = SaveInstrument(instrument);
    // The volume envelope sits 123 bytes into the instrument header. Its y values are limited to
    // 128, where pitch values are limited to 32.
    const size_t volumeEnvelope = kChunkHeaderSize + 123;
    bytes[volumeEnvelope] = 200;                             // point count
    PutLE32(&bytes[volumeEnvelope + 1 + 8 + 4], 100000);     // y of point 1
    bytes[volumeEnvelope + 97] = 250;                        // sustain point
    Instrument loaded;
    ByteReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(ReadInstrumentChunk(reader, loaded), 0);
    EXPECT_EQ(loaded.volumeEnvelope.pointCount, kMaxEnvelopePoints);
    EXPECT_EQ(loaded.volumeEnvelope.points[1].y, 128);
    EXPECT_LT(loaded.volumeEnvelope.sustainPoint, kMaxEnvelopePoints);
    ReleaseInstrument(instrument);
    ReleaseInstrument(loaded);
}

Bytes SaveSample(Sample& sample) {
    ByteWriter writer;
    EXPECT_EQ(WriteSampleChunk(writer, sample), 0);
    return writer.Data();
}

// 5 bytes of 16-bit data are half a frame short. The header must state 5, the chunk must hold
// exactly those 5 bytes, and the reader must stop at its end.
TEST(NativeSample, OddLength16BitSampleWritesWhatItsHeaderStates) {
    Sample sample;
    InitSample(sample);
    sample.flags = Sample16Bit;
    ASSERT_TRUE(LoadFixtureSampleData(sample, {0x10, 0x80, 0xFF, 0x7F, 0x55}));
    Bytes bytes = SaveSample(sample);
    ASSERT_EQ(bytes.size(), kChunkHeaderSize + kSampleHeaderSize + 5);
    EXPECT_EQ(GetLE32(&bytes[kChunkHeaderSize + 4]), 5u);

    Sample loaded;
    ByteReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(ReadSampleChunk(reader, loaded), 0);
    EXPECT_TRUE(SamplesEqual(sample, loaded));
    EXPECT_TRUE(reader.AtEnd());
    FreeSample(sample);
    FreeSample(loaded);
}

// A sustain loop keeps its markers while it is off, and one beyond the
// data (a hostile or damaged file) ends with the data.
TEST(NativeSample, SustainLoopComesBackInsideTheData) {
    struct Case {
        const char* what;
        int32_t type;
        uint32_t start, end;
        int32_t wantType;
        uint32_t wantStart, wantEnd;
        size_t headerSize;
    };
    // The sustain extension is written only when the loop type or either marker is set. Markers
    // beyond the 8 data bytes come back as 8 and 8, and type 7 comes back as a forward loop.
    const Case cases[] = {
        {"none", LoopOff, 0, 0, LoopOff, 0, 0, kSampleHeaderSize},
        {"forward", LoopForward, 2, 6, LoopForward, 2, 6, kSampleHeaderSize + kSampleSustainSize},
        {"ping-pong", LoopPingPong, 0, 8, LoopPingPong, 0, 8, kSampleHeaderSize + kSampleSustainSize},
        {"off, markers kept", LoopOff, 3, 5, LoopOff, 3, 5, kSampleHeaderSize + kSampleSustainSize},
        {"beyond the data", LoopForward, 0x7FFFFFF0u, 0xFFFFFFF0u, LoopForward, 8, 8,
         kSampleHeaderSize + kSampleSustainSize},
        {"unknown type", 7, 2, 4, LoopForward, 2, 4, kSampleHeaderSize + kSampleSustainSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sample sample;
        InitSample(sample);
        ASSERT_TRUE(LoadFixtureSampleData(sample, {1, 2, 3, 4, 5, 6, 7, 8}));
        sample.sustainLoopType = c.type;
        sample.sustainLoopStart = c.start;
        sample.sustainLoopEnd = c.end;
        Bytes bytes = SaveSample(sample);
        EXPECT_EQ(GetLE16(&bytes[40]), c.headerSize);
        Sample loaded;
        ByteReader reader(bytes.data(), bytes.size());
        ASSERT_EQ(ReadSampleChunk(reader, loaded), 0);
        EXPECT_EQ(loaded.sustainLoopType, c.wantType);
        EXPECT_EQ(loaded.sustainLoopStart, c.wantStart);
        EXPECT_EQ(loaded.sustainLoopEnd, c.wantEnd);
        EXPECT_TRUE(reader.AtEnd());
        FreeSample(sample);
        FreeSample(loaded);
    }
}

// After RestoreLoopTail, every one of the 300 loaded bytes must equal its index. This shows the
// file held the sample's own bytes past loop end 100.
TEST(NativeSample, LoopedSampleSavesTheBytesBehindItsLoopTail) {
    // The mixer's loop tail overwrites the bytes after the loop end in
    // memory; the file must hold the sample's own bytes.
    Sample sample;
    InitSample(sample);
    Bytes data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    sample.loopType = LoopForward;
    sample.loopStart = 10;
    sample.loopEnd = 100;
    ASSERT_TRUE(LoadFixtureSampleData(sample, data));
    Bytes bytes = SaveSample(sample);

    Sample loaded;
    ByteReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(ReadSampleChunk(reader, loaded), 0);
    RestoreLoopTail(&loaded);
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(loaded.data[i]), data[i]) << i;
    FreeSample(sample);
    FreeSample(loaded);
}

// A sample chunk written by hand: header of `headerSize` bytes taken from
// `header` (zero-extended), then the data.
Bytes SampleChunk(const Bytes& header, uint16_t headerSize, const Bytes& data) {
    // The header is cut or padded with zeros to headerSize, so a test can state a header shorter
    // or longer than the reader knows.
    ByteWriter writer;
    WriteChunkHeader(writer, kSampleTag, "hand made", headerSize);
    Bytes full = header;
    full.resize(headerSize);
    writer.Bytes(full.data(), full.size());
    writer.Bytes(data.data(), data.size());
    return writer.Data();
}

// Offsets as the tests below read them: flags at 0, base volume at 2, default volume at 3, length
// at 4, frequency at 20, base note at 24 and panning at 25. The loop type, start and end are at 8,
// 12 and 16.
Bytes SampleHeader(uint16_t flags, uint32_t length) {
    Bytes header(kSampleHeaderSize);
    PutLE16(&header[0], flags);
    header[2] = 40;
    header[3] = 50;
    PutLE32(&header[4], length);
    PutLE32(&header[20], 22050);
    header[24] = 60;
    header[25] = static_cast<uint8_t>(-20);
    return header;
}

// The 0xEE bytes past the known header are skipped. With flags 0 the data is plain signed bytes,
// so 0xFB reads as -5.
TEST(NativeSample, LongerHeaderIsSkippedAndPlainDataStaysPlain) {
    Bytes header = SampleHeader(0, 3);
    header.insert(header.end(), {0xEE, 0xEE, 0xEE, 0xEE});
    Bytes chunk = SampleChunk(header, 30, {5, 5, 0xFB});
    Sample sample;
    ByteReader reader(chunk.data(), chunk.size());
    ASSERT_EQ(ReadSampleChunk(reader, sample), 0);
    EXPECT_STREQ(sample.name, "hand made");
    EXPECT_EQ(sample.baseVolume, 40);
    EXPECT_EQ(sample.defaultVolume, 50);
    EXPECT_EQ(sample.frequency, 22050u);
    EXPECT_EQ(sample.baseNote, 60);
    EXPECT_EQ(sample.panning, -20);
    ASSERT_EQ(sample.length, 3u);
    EXPECT_EQ(sample.data[0], 5);
    EXPECT_EQ(sample.data[1], 5);
    EXPECT_EQ(sample.data[2], -5);
    FreeSample(sample);
}

// An 8-byte header ends after the length, so the frequency and base note keep a new sample's 8363
// and 48. Flag 4 makes the data deltas: 1, then 1 + 1 = 2.
TEST(NativeSample, ShorterHeaderKeepsANewSamplesSettings) {
    Bytes header = SampleHeader(4, 2);
    Bytes chunk = SampleChunk(header, 8, {1, 1});
    Sample sample;
    ByteReader reader(chunk.data(), chunk.size());
    ASSERT_EQ(ReadSampleChunk(reader, sample), 0);
    EXPECT_EQ(sample.frequency, 8363u);
    EXPECT_EQ(sample.baseNote, 48);
    ASSERT_EQ(sample.length, 2u);
    EXPECT_EQ(sample.data[1], 2);  // delta-coded
    FreeSample(sample);
}

// The volumes 200 and 255 are limited to 64 and panning 100 to 63. Of the flags, only Sample16Bit
// is kept.
TEST(NativeSample, OutOfRangeSettingsAreClamped) {
    Bytes header = SampleHeader(Sample16Bit | 4 | 16, 0);
    header[2] = 200;
    header[3] = 255;
    header[25] = 100;
    Bytes chunk = SampleChunk(header, kSampleHeaderSize, {});
    Sample sample;
    ByteReader reader(chunk.data(), chunk.size());
    ASSERT_EQ(ReadSampleChunk(reader, sample), 0);
    EXPECT_EQ(sample.baseVolume, 64);
    EXPECT_EQ(sample.defaultVolume, 64);
    EXPECT_EQ(sample.panning, 63);
    EXPECT_EQ(sample.flags, Sample16Bit);
}

// A loop type the format does not define is taken, on reading, to the loop
// the player makes of it, so that every writer stores that same loop.
TEST(NativeSample, UndefinedLoopTypesBecomeTheLoopThatPlays) {
    // Loop types 3, 0x80 and 255 are not defined and read as a forward loop. The cases then check
    // that XM and QZM both write back the loop that was read.
    const struct {
        uint8_t stored;
        int32_t loaded;
    } cases[] = {{0, LoopOff}, {1, LoopForward}, {2, LoopPingPong}, {3, LoopForward}, {0x80, LoopForward},
                 {255, LoopForward}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stored));
        Bytes header = SampleHeader(0, 8);
        header[8] = c.stored;
        PutLE32(&header[12], 2);  // loop start
        PutLE32(&header[16], 6);  // loop end
        Bytes chunk = SampleChunk(header, kSampleHeaderSize, {1, 2, 3, 4, 5, 6, 7, 8});
        Instrument instrument;
        InitInstrument(instrument);
        ASSERT_TRUE(SetSampleCount(instrument, 1));
        Sample& sample = instrument.samples[0];
        ByteReader reader(chunk.data(), chunk.size());
        ASSERT_EQ(ReadSampleChunk(reader, sample), 0);
        EXPECT_EQ(sample.loopType, c.loaded);

        // Saved as XM and as QZM, the loop is the one that played.
        ByteWriter xm;
        ASSERT_EQ(WriteXmInstrument(xm, instrument, 0), 0);
        Instrument fromXm;
        InitInstrument(fromXm);
        ByteReader xmReader(xm.Data().data(), xm.Data().size());
        ASSERT_EQ(ReadXmInstrument(xmReader, fromXm), 0);
        ASSERT_EQ(fromXm.sampleCount, 1);
        EXPECT_EQ(fromXm.samples[0].loopType, c.loaded);
        const Bytes native = SaveSample(sample);
        Sample fromNative;
        ByteReader nativeReader(native.data(), native.size());
        ASSERT_EQ(ReadSampleChunk(nativeReader, fromNative), 0);
        EXPECT_EQ(fromNative.loopType, c.loaded);
        FreeSample(fromNative);
        ReleaseInstrument(fromXm);
        ReleaseInstrument(instrument);
    }
}

TEST(NativeSample, DataLongerThanTheFileIsNotAllocated) {
    // The header states 0xFFFFFFF0 bytes but only 3 follow. The reader reports
    // LoadSamplesTruncated and keeps just those 3 bytes.
    Bytes chunk = SampleChunk(SampleHeader(4, 0xFFFFFFF0u), kSampleHeaderSize, {1, 2, 3});
    Sample sample;
    ByteReader reader(chunk.data(), chunk.size());
    EXPECT_EQ(ReadSampleChunk(reader, sample), LoadSamplesTruncated);
    EXPECT_EQ(LoadError, LoadSamplesTruncated);
    EXPECT_EQ(sample.length, 3u);
    FreeSample(sample);
}

// Writes through a real file that refuses bytes past `limit`.
class LimitedFile {
public:
    // RLIMIT_FSIZE caps the file size for the whole process. SIGXFSZ is ignored so that a write
    // past the cap fails with an error instead of ending the process. The destructor restores both
    // and removes the file and directory.
    explicit LimitedFile(rlim_t limit) {
        directory_ = MakeTempDirectory();
        path_ = directory_ + "/out.qzm";
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &limited);
        EXPECT_TRUE(platform::DosCreate(file_, path_.c_str()));
    }
    ~LimitedFile() {
        platform::DosClose(file_);
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
        platform::DosDelete(path_.c_str());
        rmdir(directory_.c_str());
    }
    platform::DosFile& File() { return file_; }

private:
    std::string directory_;
    std::string path_;
    platform::DosFile file_;
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST(NativeWriters, ShortWriteAnywhereIsReported) {
    std::unique_ptr<Song> song(MakeFixtureSong(200, ManyInstrumentsWithoutMidi()));
    size_t full = SaveModule(*song).size();
    ASSERT_GT(full, 200000u);
    // Limits fall in the header, in the patterns, past one 64 KB buffer, in the middle and one
    // byte short of the end. Only a limit of at least the full size may succeed, and LoadError
    // must always equal the result.
    for (size_t limit : {size_t{0}, size_t{100}, size_t{5000}, size_t{70000}, full / 2, full - 1, full}) {
        LimitedFile out(limit);
        int result;
        {
            ByteWriter writer(out.File());
            result = WriteNativeModule(writer, song.get());
        }
        EXPECT_EQ(result, limit >= full ? LoadOk : LoadCannotWrite) << "limit " << limit;
        EXPECT_EQ(LoadError, result);
    }
}

TEST(NativeWriters, EveryWriterReportsAFullDisk) {
    std::unique_ptr<Song> song = MakeSmallSong();
    platform::DosFile file;
    // Every write to /dev/full fails with a full-disk error. Each chunk writer must therefore
    // report LoadCannotWrite in its own return value, before its ByteWriter goes out of scope.
    ASSERT_TRUE(platform::DosOpen(file, "/dev/full", true));
    {
        ByteWriter writer(file);
        EXPECT_EQ(WritePatternChunk(writer, song->patterns[0], 2, 2), LoadCannotWrite);
    }
    {
        ByteWriter writer(file);
        EXPECT_EQ(WriteInstrumentChunk(writer, song->instruments[0]), LoadCannotWrite);
    }
    {
        ByteWriter writer(file);
        EXPECT_EQ(WriteSampleChunk(writer, song->instruments[0].samples[0]), LoadCannotWrite);
    }
    platform::DosClose(file);
}

// The file written through DosFile must hold exactly the bytes of the in-memory image, and a
// ByteReader over the file reads them back to compare.
TEST(NativeWriters, SavedFileMatchesTheMemoryImage) {
    std::unique_ptr<Song> song(MakeFixtureSong(3));
    Bytes expected = SaveModule(*song);
    std::string directory = MakeTempDirectory();
    std::string path = directory + "/song.qzm";
    platform::DosFile file;
    ASSERT_TRUE(platform::DosCreate(file, path.c_str()));
    {
        ByteWriter writer(file);
        ASSERT_EQ(WriteNativeModule(writer, song.get()), 0);
    }
    platform::DosClose(file);
    ASSERT_TRUE(platform::DosOpen(file, path.c_str()));
    ByteReader reader(file);
    Bytes actual(reader.Size());
    reader.Bytes(actual.data(), actual.size());
    platform::DosClose(file);
    platform::DosDelete(path.c_str());
    rmdir(directory.c_str());
    EXPECT_EQ(actual, expected);
}

}  // namespace

namespace {

// Looks for the 4-byte tag anywhere in the file, not only at chunk starts.
bool HoldsTag(const Bytes& bytes, const char* tag) {
    return std::search(bytes.begin(), bytes.end(), tag, tag + 4) != bytes.end();
}

}  // namespace

// With playBehaviour 0 no QZPR chunk is written, and a file without one loads with no rules set.
TEST(NativePlayRules, SongsMadeHereWriteNoChunkAndLoadWithoutRules) {
    std::unique_ptr<Song> song = MakeSmallSong();
    Bytes bytes = SaveModule(*song);
    EXPECT_FALSE(HoldsTag(bytes, "QZPR"));
    std::unique_ptr<Song> loaded = LoadModuleBytes(bytes);
    ASSERT_EQ(LoadError, 0);
    EXPECT_EQ(loaded->playBehaviour, 0u);
}

TEST(NativePlayRules, ImportedRulesComeBackAfterTheInstruments) {
    std::unique_ptr<Song> song = MakeSmallSong();
    // Bit 31 has no name here and still comes back. The rules are kept as the bits stored, after
    // the instruments are read.
    song->playBehaviour = PlayBehaviourOffsetNeedsNote | PlayBehaviourTremorPlusOne | (1u << 31);
    Bytes bytes = SaveModule(*song);
    EXPECT_TRUE(HoldsTag(bytes, "QZPR"));
    std::unique_ptr<Song> loaded = LoadModuleBytes(bytes);
    ASSERT_EQ(LoadError, 0) << LoadErrorText(LoadError);
    EXPECT_EQ(loaded->playBehaviour, song->playBehaviour);
    ASSERT_EQ(loaded->instrumentCount, 1);
    EXPECT_TRUE(InstrumentsEqual(song->instruments[0], loaded->instruments[0]));
}

TEST(NativePlayRules, DamagedOrForeignChunks) {
    std::unique_ptr<Song> song = MakeSmallSong();
    song->playBehaviour = PlayBehaviourArpeggioFromBase;
    const Bytes saved = SaveModule(*song);
    // The QZPR chunk is last in the file: a chunk header and then 4 bytes of rules. A 6-byte
    // header (case five) holds those 4 bytes and 2 more that are skipped.
    const size_t chunkAt = saved.size() - kChunkHeaderSize - 4;
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        int error;
        uint32_t rules;
    };
    // A chunk cut in its header or in its rules is an error. A foreign tag or a few stray bytes
    // after the instruments are ignored and leave the rules at 0. The instrument must load in
    // every case.
    const Case cases[] = {
        {"cut in the chunk header", [&](Bytes& b) { b.resize(chunkAt + 20); }, LoadHeaderTruncated, 0},
        {"cut in the rules", [&](Bytes& b) { b.erase(b.end() - 2, b.end()); }, LoadHeaderTruncated, 0},
        {"another chunk after the instruments", [&](Bytes& b) { b[chunkAt + 3] = 'X'; }, LoadOk, 0},
        {"a few stray bytes after the instruments", [&](Bytes& b) { b.resize(chunkAt + 3); }, LoadOk, 0},
        {"a longer header of a later version",
         [&](Bytes& b) {
             PutLE16(&b[chunkAt + 40], 6);
             b.push_back(0xEE);
             b.push_back(0xEE);
         },
         LoadOk, PlayBehaviourArpeggioFromBase},
    };
    for (const Case& c : cases) {
        Bytes bytes = saved;
        c.damage(bytes);
        std::unique_ptr<Song> loaded = LoadModuleBytes(bytes);
        EXPECT_EQ(LoadError, c.error) << c.name;
        EXPECT_EQ(loaded->playBehaviour, c.rules) << c.name;
        EXPECT_EQ(loaded->instrumentCount, 1) << c.name;
    }
}
