/*
 * Tests for the IT reader. Each test builds a module in memory with ItFile, Packer and the sample
 * and instrument recipes, loads it through ReadItModule, and checks the resulting Song: orders,
 * panning, pattern events, samples, instruments and envelopes, along with LoadError,
 * LoadErrorWhere and the conversionLosses counters. Tests that check losses call
 * ResetConversionLosses first, because the counters persist between loads. The last tests write
 * the loaded song out through the native, XM and MOD writers and read it back. This checks the IT
 * reader's output as input to the rest of the program.
 */
#include "song/formats/it_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "song/effect_command.h"
#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/it_compression.h"
#include "song/formats/it_file_builder.h"
#include "song/formats/load_error.h"
#include "song/formats/mod_module.h"
#include "song/formats/native_module.h"
#include "song/formats/stored_sample_data.h"
#include "song/formats/xm_module.h"
#include "song/play_behaviour.h"
#include "song/song.h"
#include "song/song_fixtures.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"

namespace {

using it_test::ItFile;
using it_test::Packer;
using it_test::PatternRecipe;
using it_test::SampleRecipe;
using it_test::InstrumentRecipe;

// Wraps the bytes in a ByteReader and takes ownership of the Song that ReadItModule returns. A
// null result means the load failed, and the reason is in LoadError; several tests also read
// LoadError after a successful load to tell a clean load from a partial one.
std::unique_ptr<Song> Load(const std::vector<uint8_t>& bytes) {
    ByteReader file(bytes.data(), bytes.size());
    return std::unique_ptr<Song>(ReadItModule(file));
}

// Events are stored row by row, patternWidth entries to a row. In a song 4 tracks wide, row 2 of
// track 3 is index 2 * 4 + 3 = 11. Callers must keep row within the pattern's rows and track below
// patternWidth.
const PatternEvent& At(const Song& song, int pattern, int row, int track) {
    return song.patterns[pattern].events[row * song.patternWidth + track];
}

// Copies sample.length bytes. Length counts bytes, not frames, so a 16-bit sample of 8 frames
// gives 16 bytes here.
std::vector<uint8_t> DataOf(const Sample& sample) {
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(sample.data),
                                reinterpret_cast<const uint8_t*>(sample.data) + sample.length);
}

// A module of one pattern holding the packed rows, one 8-bit sample.
ItFile OnePattern(const Packer& rows, int patternRows = 64) {
    ItFile file;
    // The one sample gives instrument 1 something to play, so events naming it are not dropped for
    // want of a sample.
    file.samples.push_back(SampleRecipe::Of({1, 2, 3, 4}));
    file.patterns.push_back({patternRows, rows.bytes});
    return file;
}

TEST(ItModule, HeaderOrdersPanningAndTracks) {
    ItFile file;
    file.title = "a song";
    file.speed = 4;
    file.tempo = 140;
    // 254 is a skip and 255 ends the list, so only the patterns 1 and 0 remain. The 1 after the
    // end is never read.
    file.orders = {1, 254, 0, 255, 1};
    file.pan[0] = 0;
    file.pan[1] = 64;
    // Bit 0x80 of a channel's pan byte marks it muted; the low bits still hold its position.
    file.pan[2] = 32 | 0x80;  // muted
    file.patterns.push_back({64, Packer().Event(0, 1, {60}).Event(1, 1, {62}).Event(2, 1, {64}).EndRow().bytes});
    // Channel 40 lies beyond the song's 32 tracks: its event cannot be kept, and the expectations
    // below count it once in structure losses.
    file.patterns.push_back({32, Packer().Event(40, 1, {60}).EndRow().bytes});
    ResetConversionLosses();
    auto song = Load(file.Bytes());
    ASSERT_NE(song, nullptr) << int(LoadError);
    EXPECT_EQ(LoadError, LoadOk);
    EXPECT_STREQ(song->name, "a song");
    EXPECT_EQ(song->initialSpeed, 4);
    EXPECT_EQ(song->initialTempo, 140);
    EXPECT_EQ(song->flags, SongLinearFrequencies);
    ASSERT_EQ(song->orderCount, 2);  // the skip is dropped, the end ends the list
    EXPECT_EQ(song->orders[0].pattern, 1);
    EXPECT_EQ(song->orders[1].pattern, 0);
    // Pan runs 0..64 in the module and -64..63 in the song: 0 becomes -64 and 64 becomes 63.
    EXPECT_EQ(song->initialPanning[0], -64);
    EXPECT_EQ(song->initialPanning[1], 63);
    // The muted channel has only a note, which it would not play: it is left
    // out; the channel beyond 32 tracks is left out and said so.
    EXPECT_EQ(song->trackCount, 2);
    EXPECT_EQ(song->patterns[1].lastRow, 31);
    EXPECT_EQ(conversionLosses.structure, 1u);
    EXPECT_FALSE(conversionLosses.features & LostMutedChannel);
    EXPECT_TRUE(conversionLosses.features & LostChannelsBeyondTracks);

    // Without bit 1 every channel starts centred. Bit 8 alone still gives the song linear
    // frequencies.
    file.flags = 8;  // mono
    file.separation = 64;
    song = Load(file.Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->initialPanning[0], 0);
    EXPECT_EQ(song->flags, SongLinearFrequencies);
    // Bit 1 alone brings stereo panning back, scaled by the separation of 64. Without bit 8 the
    // song loses its linear-frequency flag.
    file.flags = 1;
    song = Load(file.Bytes());
    EXPECT_EQ(song->initialPanning[0], -32);  // half the separation
    EXPECT_EQ(song->flags, 0);
}

// A channel panned to surround starts centred in surround; a mono module
// plays every channel centred.
TEST(ItModule, SurroundChannelsStartInSurround) {
    // The same pan bytes are loaded once with stereo flags and once without, so the surround mask
    // is checked both where it applies and where it must be dropped.
    for (bool stereo : {true, false}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        ItFile file;
        // Bit 1 selects stereo and bit 8 linear frequencies, as in the header test above.
        file.flags = stereo ? (1 | 8) : 8;
        file.pan[0] = 100;
        file.pan[1] = 0;
        file.pan[2] = 100;
        file.pan[31] = 100;
        file.pan[32] = 100;  // beyond the song's tracks
        file.patterns.push_back({64, Packer().Event(2, 1, {60}).EndRow().bytes});
        ResetConversionLosses();
        auto song = Load(file.Bytes());
        ASSERT_NE(song, nullptr) << int(LoadError);
        // Pan 100 marks surround. Channels 0, 2 and 31 set bits 0, 2 and 31. Channel 32 has no bit
        // because the mask covers only the song's 32 tracks.
        EXPECT_EQ(song->initialSurround, stereo ? (1u | 4u | 1u << 31) : 0u);
        EXPECT_EQ(song->initialPanning[0], 0);
        EXPECT_EQ(song->initialPanning[1], stereo ? -64 : 0);
        // No loss is counted, even for channel 32's surround, since no event plays there.
        EXPECT_FALSE(AnythingLost());
    }
}

TEST(ItModule, AMutedChannelKeepsItsCommandsAndPlaysNoNote) {
    // Channel 1 is muted; its row 0 holds a note, an instrument, a volume
    // and A04 (speed 4), its row 1 C00 (pattern break).
    Packer rows;
    // Channel 1's mask 1|2|4|8 carries note 62, instrument 1, volume 32, and command 1 (A) with
    // parameter 4.
    rows.Event(0, 1 | 2, {60, 1}).Event(1, 1 | 2 | 4 | 8, {62, 1, 32, 1, 4}).EndRow();
    // Command 3 (C) with parameter 0 is a pattern break. A muted channel must keep it, or the
    // song's flow would change.
    rows.Event(1, 8, {3, 0}).EndRow();
    ItFile file = OnePattern(rows);
    file.pan[1] = 32 | 0x80;
    ResetConversionLosses();
    auto song = Load(file.Bytes());
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(song->trackCount, 2);
    const PatternEvent& row0 = At(*song, 0, 0, 1);
    // The muted channel's note and instrument are dropped, while both effect columns stay.
    EXPECT_EQ(row0.note, EventNone);
    EXPECT_EQ(row0.instrument, 0);
    EXPECT_EQ(row0.leftCommand, CommandSetVolume);
    EXPECT_EQ(row0.rightCommand, CommandScaledSetSpeed);
    EXPECT_EQ(row0.rightParameter, 4);
    EXPECT_EQ(At(*song, 0, 1, 1).rightCommand, CommandPatternBreak);
    // Module note 60 becomes engine note 48: engine notes are the module's less an octave.
    EXPECT_EQ(At(*song, 0, 0, 0).note, 48);
    // Keeping the muted channel's commands is not counted as a structural loss.
    EXPECT_EQ(conversionLosses.structure, 0u);
}

TEST(ItModule, S00RepeatsTheChannelsLastSCommandInPlayingOrder) {
    // Pattern 1 plays first: its SC2 (note cut at tick 2) is what pattern
    // 0's S00 repeats; pattern 2, which no order reaches, has nothing to
    // repeat.
    ItFile file;
    file.samples.push_back(SampleRecipe::Of({1, 2, 3, 4}));
    file.orders = {1, 0, 255};
    // Command 19 is S. Each S00 repeats the last S command of its channel.
    file.patterns.push_back({4, Packer().Event(0, 8, {19, 0x00}).EndRow().bytes});
    // Pattern 1's SC2 on row 0 is the value that its own S00 on row 1 and pattern 0's S00 both
    // take.
    file.patterns.push_back({4, Packer().Event(0, 8, {19, 0xC2}).EndRow().Event(0, 8, {19, 0x00}).EndRow().bytes});
    file.patterns.push_back({4, Packer().Event(0, 8, {19, 0x00}).EndRow().bytes});
    auto song = Load(file.Bytes());
    ASSERT_NE(song, nullptr);
    // Only the right command and parameter are compared below; the other fields of this event are
    // not checked.
    const PatternEvent cut = {EventNone, 0, CommandExtended, 0, ExtendedParameter(ExtendedNoteCutCommand, 2), 0};
    for (const auto& [pattern, row] : {std::pair{1, 1}, std::pair{0, 0}}) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(At(*song, pattern, row, 0).rightCommand, cut.rightCommand);
        EXPECT_EQ(At(*song, pattern, row, 0).rightParameter, cut.rightParameter);
    }
    EXPECT_EQ(At(*song, 2, 0, 0).rightCommand, 0);
}

TEST(ItModule, OrdersOfMissingPatternsArePassedOver) {
    ItFile file;
    file.samples.push_back(SampleRecipe::Of({1, 2, 3, 4}));
    // Only one pattern exists, so the 7 names nothing and is passed over along with the 254 skip,
    // leaving two entries that both name pattern 0. Later entries move down, so jump targets into
    // the list must be remapped.
    file.orders = {0, 7, 254, 0, 255};
    // Command 2 (B) with parameter 3 is a position jump to the file's order entry 3.
    file.patterns.push_back({4, Packer().Event(0, 8, {2, 3}).EndRow().bytes});  // B03
    auto song = Load(file.Bytes());
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(song->orderCount, 2);
    EXPECT_EQ(song->orders[1].pattern, 0);
    // B03 meant the file's fourth entry, now the second.
    EXPECT_EQ(At(*song, 0, 0, 0).rightCommand, CommandPositionJump);
    // Entry 3 of the file is the second kept entry, index 1.
    EXPECT_EQ(At(*song, 0, 0, 0).rightParameter, 1);
}

TEST(ItModule, PackedRowsRecallTheChannelsLastMaskAndValues) {
    Packer rows;
    // Mask bits 1, 2, 4 and 8 carry a note, an instrument, a volume and a command. Command 4 (D)
    // is a volume slide.
    rows.Event(3, 1 | 2 | 4 | 8, {60, 1, 32, 4, 0x12}).EndRow();  // C-5, instrument 1, volume 32, D12
    rows.Again(3, {62, 1, 40, 4, 0x21}).EndRow();                 // the same mask, new values
    // Bits 16 to 128 ask for the channel's last note, instrument, volume and command, with no new
    // values read.
    rows.Event(3, 16 | 32 | 64 | 128, {}).EndRow();               // every last value
    rows.Event(3, 4, {7}).EndRow();                               // only a volume
    auto song = Load(OnePattern(rows).Bytes());
    ASSERT_NE(song, nullptr) << int(LoadError);
    // Only channel 3 is used, yet the song is 4 tracks wide: tracks run from 0 to the highest
    // channel used.
    EXPECT_EQ(song->trackCount, 4);
    const PatternEvent& first = At(*song, 0, 0, 3);
    EXPECT_EQ(first.note, 48);
    EXPECT_EQ(first.instrument, 1);
    EXPECT_EQ(first.leftCommand, CommandSetVolume);
    EXPECT_EQ(first.leftParameter, 32);
    EXPECT_EQ(first.rightCommand, CommandScaledVolumeSlide);
    EXPECT_EQ(first.rightParameter, 0x12);
    // The repeated mask read new values: module note 62 becomes 50.
    EXPECT_EQ(At(*song, 0, 1, 3).note, 50);
    EXPECT_EQ(At(*song, 0, 1, 3).rightParameter, 0x21);
    const PatternEvent& recalled = At(*song, 0, 2, 3);
    EXPECT_EQ(recalled.note, 50);
    EXPECT_EQ(recalled.instrument, 1);
    EXPECT_EQ(recalled.leftParameter, 40);
    EXPECT_EQ(recalled.rightParameter, 0x21);
    const PatternEvent& volumeOnly = At(*song, 0, 3, 3);
    EXPECT_EQ(volumeOnly.note, EventNone);
    // A row whose mask holds only a volume leaves the note and the command empty; it does not
    // recall them.
    EXPECT_EQ(volumeOnly.rightCommand, 0);
    EXPECT_EQ(volumeOnly.leftParameter, 7);
}

TEST(ItModule, SpecialNotesBecomeKeyOffsOrCuts) {
    struct Case {
        uint8_t note;
        bool withEffect;
        uint8_t wantNote;
        bool cutRight, cutLeft;
        uint32_t lostNotes;
    };
    // Module notes 0..119 map down an octave, so 119 becomes 107. Note 5 would land below the
    // player's range and is counted as a lost note. Note 255 is a key off, 254 a cut and 130 a
    // fade, which is kept as a release and counted as a lost note.
    const Case cases[] = {
        {60, false, 48, false, false, 0},
        {119, false, 107, false, false, 0},
        {5, false, EventNone, false, false, 1},     // below the player's range
        {255, false, EventKeyOff, false, false, 0}, // note off
        {254, false, EventNone, true, false, 0},    // cut in the free effect column
        {254, true, EventNone, false, true, 0},     // cut where the volume column was
        {130, false, EventKeyOff, false, false, 1}, // note fade: a release
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.note));
        Packer rows;
        // Mask 1|4|8 adds volume 20 and command 1 (A) with parameter 3. The speed command fills
        // the right column, so a cut has to take the left one, where the volume was.
        if (c.withEffect) rows.Event(0, 1 | 4 | 8, {c.note, 20, 1, 3});
        else rows.Event(0, 1, {c.note});
        rows.EndRow();
        ResetConversionLosses();
        auto song = Load(OnePattern(rows).Bytes());
        ASSERT_NE(song, nullptr);
        const PatternEvent& event = At(*song, 0, 0, 0);
        EXPECT_EQ(event.note, c.wantNote);
        // A cut at tick 0 is written as the extended note-cut command.
        const uint8_t cut = ExtendedParameter(ExtendedNoteCutCommand, 0);
        EXPECT_EQ(c.cutRight, event.rightCommand == CommandExtended && event.rightParameter == cut);
        EXPECT_EQ(c.cutLeft, event.leftCommand == CommandExtended && event.leftParameter == cut);
        if (c.withEffect) {
            EXPECT_EQ(event.rightCommand, CommandScaledSetSpeed);
        }
        EXPECT_EQ(conversionLosses.notes, c.lostNotes);
    }
}

TEST(ItModule, DamagedHeadersAndPatternsFailWithTheReadersError) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint8_t error;
    };
    ItFile good = OnePattern(Packer().Event(0, 1, {60}).EndRow());
    std::vector<uint8_t> bytes = good.Bytes();
    std::vector<uint8_t> manyOrders = bytes;
    // An order count of 60000 points the order list past the end of the file.
    PutLE16(&manyOrders[0x20], 60000);
    std::vector<uint8_t> farSample = bytes;
    // Moves the first sample header's offset far past the file's end.
    PutLE32(&farSample[0xC0 + 2], 0x7FFFFFF0);  // the sample header's offset
    std::vector<uint8_t> untagged = bytes;
    // Overwrites the first byte of the sample header, where its tag begins, so the header is found
    // but not recognised.
    untagged[GetLE32(&bytes[0xC0 + 2])] = 'X';
    ItFile noRows = good;
    noRows.patterns[0].rows = 0;
    ItFile tooManyRows = good;
    tooManyRows.patterns[0].rows = kMaxRows + 1;
    // Mask 1|8 asks for a note, a command and a parameter, but only two values follow.
    ItFile cutEvent = OnePattern(Packer().Event(0, 1 | 8, {60, 1}));  // the parameter is missing
    std::vector<uint8_t> notIt = bytes;
    // The first byte of the file's signature is changed, so the file is not taken for an IT
    // module.
    notIt[0] = 'X';
    const Case cases[] = {
        {"short header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100), LoadHeaderTruncated},
        {"not a module", notIt, LoadBadFormat},
        {"orders beyond the file", manyOrders, LoadHeaderTruncated},
        {"sample header beyond the file", farSample, LoadHeaderTruncated},
        {"sample header without tag", untagged, LoadCorrupted},
        {"pattern of no rows", noRows.Bytes(), LoadCorrupted},
        {"pattern of too many rows", tooManyRows.Bytes(), LoadCorrupted},
        {"event cut short", cutEvent.Bytes(), LoadCorrupted},
    };
    // Each damaged case must fail outright, with no Song, and with the error code shown for it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto song = Load(c.bytes);
        EXPECT_EQ(song, nullptr);
        EXPECT_EQ(LoadError, c.error);
    }
    // A pattern of 200 rows is whole.
    ItFile longPattern = good;
    // 200 rows lies within kMaxRows, so this pattern loads and ends at row 199.
    longPattern.patterns[0].rows = 200;
    auto song = Load(longPattern.Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patterns[0].lastRow, 199);
}

TEST(ItSamples, PlainDataBecomesSignedLittleEndianValues) {
    struct Case {
        const char* what;
        uint8_t flags, convert;
        std::vector<uint8_t> stored;
        std::vector<uint8_t> want;
    };
    const uint8_t sixteen = ItSampleAssociated | ItSample16Bit;
    // Unsigned data is made signed by flipping the top bit: 0x81 becomes 1 and 0 becomes 0x80.
    // Deltas are summed with wraparound: 1, 1, 0xFE gives 1, 2, 0. For 16-bit values, 0x8000
    // becomes 0 and 0x7FFF becomes 0xFFFF. Big-endian pairs are swapped.
    const Case cases[] = {
        {"8-bit signed", ItSampleAssociated, ItConvertSigned, {1, 0xFF, 0x80}, {1, 0xFF, 0x80}},
        {"8-bit unsigned", ItSampleAssociated, 0, {0x81, 0x7F, 0}, {1, 0xFF, 0x80}},
        {"8-bit deltas", ItSampleAssociated, ItConvertSigned | ItConvertDelta, {1, 1, 0xFE}, {1, 2, 0}},
        {"16-bit signed", sixteen, ItConvertSigned, {0x34, 0x12, 0xFF, 0xFF}, {0x34, 0x12, 0xFF, 0xFF}},
        {"16-bit unsigned", sixteen, 0, {0x00, 0x80, 0xFF, 0x7F}, {0, 0, 0xFF, 0xFF}},
        {"16-bit big-endian", sixteen, ItConvertSigned | ItConvertBigEndian, {0x12, 0x34, 0, 1}, {0x34, 0x12, 1, 0}},
        {"16-bit deltas", sixteen, ItConvertSigned | ItConvertDelta, {1, 0, 1, 0}, {1, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItFile file;
        SampleRecipe sample;
        sample.flags = c.flags;
        sample.convert = c.convert;
        sample.data = c.stored;
        // The recipe's length counts frames, so 16-bit data holds two stored bytes per frame.
        sample.length = static_cast<uint32_t>(c.stored.size() / ((c.flags & ItSample16Bit) ? 2 : 1));
        file.samples.push_back(sample);
        auto song = Load(file.Bytes());
        ASSERT_NE(song, nullptr) << int(LoadError);
        ASSERT_EQ(song->instruments[0].sampleCount, 1);
        const Sample& loaded = song->instruments[0].samples[0];
        EXPECT_EQ(DataOf(loaded), c.want);
        // The sample's 16-bit flag follows the module's, whatever the conversion did to the bytes.
        EXPECT_EQ((loaded.flags & Sample16Bit) != 0, (c.flags & ItSample16Bit) != 0);
    }
}

TEST(ItSamples, LoopsVolumesPanningAndTuning) {
    struct Loop {
        int type;
        uint32_t start, end;  // bytes
    };
    struct Case {
        const char* what;
        uint8_t flags;
        uint32_t sustainEnd;  // frames
        Loop loop, sustain;
    };
    const uint8_t base = ItSampleAssociated | ItSample16Bit;
    // Loop points are in frames in the module and in bytes in the song. At 16 bits, loop frames
    // 2..6 become bytes 4..12, and sustain frames 1..3 become 2..6. A sustain end of 20 frames is
    // cut to the 8 frames held, byte 16. A sustain loop from 1 to 1 is empty and left off.
    const Case cases[] = {
        {"no loop", base, 3, {LoopOff, 0, 0}, {LoopOff, 0, 0}},
        {"forward", base | ItSampleLoop, 3, {LoopForward, 4, 12}, {LoopOff, 0, 0}},
        {"ping-pong", base | ItSampleLoop | ItSamplePingPong, 3, {LoopPingPong, 4, 12}, {LoopOff, 0, 0}},
        {"sustain only", base | ItSampleSustainLoop | ItSamplePingPongSustain, 3, {LoopOff, 0, 0},
         {LoopPingPong, 2, 6}},
        {"both", base | ItSampleLoop | ItSampleSustainLoop, 3, {LoopForward, 4, 12}, {LoopForward, 2, 6}},
        // A sustain loop running past the data ends with it.
        {"sustain beyond the data", base | ItSampleSustainLoop, 20, {LoopOff, 0, 0}, {LoopForward, 2, 16}},
        {"empty sustain loop", base | ItSampleSustainLoop, 1, {LoopOff, 0, 0}, {LoopOff, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItFile file;
        SampleRecipe sample;
        sample.flags = c.flags;
        sample.length = 8;
        sample.data.assign(16, 0);
        sample.loopBegin = 2;
        sample.loopEnd = 6;
        sample.sustainBegin = 1;
        sample.sustainEnd = c.sustainEnd;
        // The C5 speed is kept unchanged as the sample's frequency.
        sample.c5Speed = 16726;
        sample.volume = 50;
        sample.globalVolume = 32;
        // Bit 0x80 turns the sample's default pan on. Pan 64 maps to 63 and sets the instrument's
        // UseSamplePanning.
        sample.defaultPan = 0x80 | 64;
        file.samples.push_back(sample);
        ResetConversionLosses();
        auto song = Load(file.Bytes());
        ASSERT_NE(song, nullptr);
        const Instrument& instrument = song->instruments[0];
        const Sample& loaded = instrument.samples[0];
        EXPECT_EQ(loaded.loopType, c.loop.type);
        EXPECT_EQ(loaded.loopStart, c.loop.start);
        EXPECT_EQ(loaded.loopEnd, c.loop.end);
        EXPECT_EQ(loaded.sustainLoopType, c.sustain.type);
        EXPECT_EQ(loaded.sustainLoopStart, c.sustain.start);
        EXPECT_EQ(loaded.sustainLoopEnd, c.sustain.end);
        EXPECT_FALSE(AnythingLost());
        EXPECT_EQ(loaded.length, 16u);
        EXPECT_EQ(loaded.frequency, 16726u);
        EXPECT_EQ(loaded.baseNote, 48);  // the module's middle C
        EXPECT_EQ(loaded.defaultVolume, 50);
        // With no instruments in the module, the sample's global volume 32 becomes its base volume
        // unchanged.
        EXPECT_EQ(loaded.baseVolume, 32);
        EXPECT_TRUE(instrument.flags & UseSamplePanning);
        EXPECT_EQ(loaded.panning, 63);
    }
}

TEST(ItSamples, StereoDataKeepsItsLeftChannelAndIsCounted) {
    ItFile file;
    // Six stored bytes for 3 frames: the left channel's 1, 2, 3, then the right channel's 9s.
    SampleRecipe sample = SampleRecipe::Of({1, 2, 3, 9, 9, 9});
    sample.flags |= ItSampleStereo;
    sample.length = 3;
    file.samples.push_back(sample);
    ResetConversionLosses();
    auto song = Load(file.Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(DataOf(song->instruments[0].samples[0]), (std::vector<uint8_t>{1, 2, 3}));
    // Dropping the right channel is counted as one lost sample and flagged as a lost stereo
    // feature.
    EXPECT_EQ(conversionLosses.samples, 1u);
    EXPECT_TRUE(conversionLosses.features & LostStereoSample);
}

// Module-level: compressed data that ends with the file is a truncation,
// compressed data that cannot be decoded is damage.
TEST(ItSamples, CompressedSamplesLoadAndDamagedOnesKeepWhatDecoded) {
    std::vector<int> values;
    for (int i = 0; i < 100; ++i) values.push_back((i * 37) % 256);
    for (bool doubleDelta : {false, true}) {
        ItFile file;
        SampleRecipe sample;
        sample.flags = ItSampleAssociated | ItSampleCompressed;
        sample.convert = ItConvertSigned | (doubleDelta ? ItConvertDelta : 0);
        sample.length = static_cast<uint32_t>(values.size());
        // The encoder's third argument asks for the double-delta form, and the convert flag
        // ItConvertDelta must match it for the data to decode.
        sample.data = EncodeItCompressedPlain(values, false, doubleDelta);
        file.samples.push_back(sample);
        auto song = Load(file.Bytes());
        ASSERT_NE(song, nullptr) << int(LoadError);
        EXPECT_EQ(LoadError, LoadOk);
        std::vector<uint8_t> want(values.begin(), values.end());
        EXPECT_EQ(DataOf(song->instruments[0].samples[0]), want);

        ItFile shortFile = file;
        // Half the compressed bytes: the song still loads, and the result is reported as truncated
        // samples, not as a failure.
        shortFile.samples[0].data.resize(shortFile.samples[0].data.size() / 2);
        song = Load(shortFile.Bytes());
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(LoadError, LoadSamplesTruncated);

        // Damaged data loads as other players load it: what decoded before
        // the damage, silence after it, a warning naming the sample and the
        // sample counted as lost.
        ItFile damaged = file;
        damaged.samples[0].name = "snare\x1b]0;x\x07";
        // Each value takes 9 bits after a 2-byte block length. Value 48 starts at bit 432, byte
        // 54, so bytes 56 and 57 are overwritten to force the width change.
        damaged.samples[0].data[2 + 48 * 9 / 8] = 0xFF;  // value 48 (9 bits each): a width change to 0
        damaged.samples[0].data[3 + 48 * 9 / 8] = 0xFF;
        ResetConversionLosses();
        song = Load(damaged.Bytes());
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(LoadError, LoadCorrupted);
        // The control characters in the sample's name come out escaped in the message, and the
        // name is quoted after the sample's number.
        EXPECT_STREQ(LoadErrorWhere, "IT: sample 1 \"snare\\x1b]0;x\\x07\" damaged: silent after 48 of 100 frames");
        EXPECT_EQ(conversionLosses.samples, 1u);
        // The first 48 frames are kept and the remaining 52 are zero.
        std::vector<uint8_t> kept(want.size(), 0);
        std::copy(want.begin(), want.begin() + 48, kept.begin());
        EXPECT_EQ(DataOf(song->instruments[0].samples[0]), kept);
    }
}

// Compressed data is decoded into the first instrument sample made from it:
// every other one made from it (here by a keyboard shift) gets the same
// values, not the first one's loop tail, and a file that ends in the second
// block leaves the values of the first.
void CheckCompressedDataOfTwoSamples() {
    std::vector<int> values;
    // 0x8000 + 300 frames, so the encoded data runs into a second block, as the cut test below
    // relies on.
    for (int i = 0; i < 0x8000 + 300; ++i) values.push_back((i * 7919 + i / 50) & 0xFF);
    ItFile file;
    file.flags |= 4;  // instruments
    SampleRecipe sample;
    sample.flags = ItSampleAssociated | ItSampleCompressed | ItSampleLoop;
    sample.convert = ItConvertSigned;
    sample.length = static_cast<uint32_t>(values.size());
    sample.loopBegin = 100;
    sample.loopEnd = 200;
    sample.data = EncodeItCompressedPlain(values, false, false);
    file.samples.push_back(sample);
    InstrumentRecipe instrument;
    // Keys 72..119 play one octave below the key. The sample number is not set here, and the
    // result expects these keys to give a second sample made from the module's one sample.
    for (int key = 72; key < 120; ++key) instrument.keyboard[key][0] = static_cast<uint8_t>(key - 12);
    file.instruments.push_back(instrument);
    std::unique_ptr<Song> song = Load(file.Bytes());
    ASSERT_NE(song, nullptr) << int(LoadError);
    EXPECT_EQ(LoadError, LoadOk);
    const std::vector<uint8_t> want(values.begin(), values.end());
    // The unshifted keys and the shifted keys each give one sample record, two in all.
    ASSERT_EQ(song->instruments[0].sampleCount, 2);
    for (int s = 0; s < 2; ++s) {
        const Sample& loaded = song->instruments[0].samples[s];
        EXPECT_EQ(loaded.loopStart, 100u) << s;
        // StoredSampleData is compared, not DataOf, so both records must hold all the decoded
        // values, not a loop tail of the first.
        EXPECT_EQ(StoredSampleData(loaded), want) << s;
    }

    ItFile cut = file;
    // The first block whole, and a few bytes of the second.
    const size_t firstBlock = 2 + (cut.samples[0].data[0] | (cut.samples[0].data[1] << 8));
    cut.samples[0].data.resize(firstBlock + 10);
    song = Load(cut.Bytes());
    ASSERT_NE(song, nullptr) << int(LoadError);
    EXPECT_EQ(LoadError, LoadSamplesTruncated);
    for (int s = 0; s < 2; ++s) {
        const Sample& loaded = song->instruments[0].samples[s];
        // Only the first block's 0x8000 frames survive, and both records see them.
        EXPECT_EQ(StoredSampleData(loaded), std::vector<uint8_t>(want.begin(), want.begin() + 0x8000)) << s;
    }
}

TEST(ItSamples, CompressedDataReachesEverySampleMadeFromItAndIsCutWhereTheFileEnds) {
    CheckCompressedDataOfTwoSamples();
}

TEST(ItInstruments, KeyboardShiftsBecomeSamplesOfTheirOwnBaseNote) {
    ItFile file;
    file.flags |= 4;  // instruments
    file.samples.push_back(SampleRecipe::Of({1, 2}));
    file.samples.push_back(SampleRecipe::Of({3, 4}));
    InstrumentRecipe instrument;
    // Keys 72..119 are shifted down an octave, and the two keys set next override what they play.
    for (int key = 72; key < 120; ++key) instrument.keyboard[key][0] = static_cast<uint8_t>(key - 12);
    // Key 80 plays sample 2, shifted like its neighbours, which makes a third record.
    instrument.keyboard[80][1] = 2;
    instrument.keyboard[90][1] = 0;  // no sample
    file.instruments.push_back(instrument);
    auto song = Load(file.Bytes());
    ASSERT_NE(song, nullptr) << int(LoadError);
    ASSERT_EQ(song->instrumentCount, 1);
    const Instrument& loaded = song->instruments[0];
    ASSERT_EQ(loaded.sampleCount, 3);
    // Engine notes are the module's less an octave.
    EXPECT_EQ(loaded.sampleMap[48], 0);
    EXPECT_EQ(loaded.sampleMap[60], 1);
    EXPECT_EQ(loaded.sampleMap[68], 2);
    EXPECT_EQ(loaded.sampleMap[78], 255);
    EXPECT_EQ(loaded.samples[0].baseNote, 48);
    // A key played an octave lower means the base note is raised by 12: 48 becomes 60.
    EXPECT_EQ(loaded.samples[1].baseNote, 60);  // an octave down
    EXPECT_EQ(loaded.samples[2].baseNote, 60);
    EXPECT_EQ(DataOf(loaded.samples[2]), (std::vector<uint8_t>{3, 4}));
    EXPECT_EQ(DataOf(loaded.samples[1]), (std::vector<uint8_t>{1, 2}));
}

TEST(ItInstruments, EnvelopesFadeoutAndVolumesTakeThePlayersScale) {
    ItFile file;
    file.flags |= 4;
    SampleRecipe sample = SampleRecipe::Of({1, 2});
    sample.globalVolume = 64;
    file.samples.push_back(sample);
    InstrumentRecipe instrument;
    instrument.fadeout = 100;
    instrument.globalVolume = 64;
    instrument.defaultPan = 16;
    // Volume nodes 64, 32, 0 with the loop at points 0..1 and the sustain loop at 1..1.
    instrument.volume = {ItEnvelopeOn | ItEnvelopeLoop | ItEnvelopeSustainLoop, {{0, 64}, {10, 32}, {20, 0}}, 0, 1, 1, 1};
    // Panning nodes at -32 and 32. The cast stores the negative value as a byte.
    instrument.panning = {ItEnvelopeOn, {{0, static_cast<uint8_t>(-32)}, {5, 32}}};
    file.instruments.push_back(instrument);
    InstrumentRecipe plain;
    plain.fadeout = 8;
    file.instruments.push_back(plain);
    ResetConversionLosses();
    auto song = Load(file.Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_FALSE(AnythingLost());
    const Instrument& loaded = song->instruments[0];
    // Fadeout is scaled by 64: 100 becomes 6400.
    EXPECT_EQ(loaded.fadeout, 6400);
    // A sample global volume of 64 and an instrument global volume of 64 give a base volume of 32.
    EXPECT_EQ(loaded.samples[0].baseVolume, 32);
    EXPECT_TRUE(loaded.flags & UseSamplePanning);
    // Instrument pan 16 on the module's 0..64 scale maps to -32.
    EXPECT_EQ(loaded.samples[0].panning, -32);
    const Envelope& volume = loaded.volumeEnvelope;
    ASSERT_EQ(volume.pointCount, 3);
    EXPECT_EQ(volume.points[1].x, 10);
    // Envelope volumes are doubled: 32 becomes 64 and 64 becomes 128.
    EXPECT_EQ(volume.points[1].y, 64);
    EXPECT_EQ(volume.points[0].y, 128);
    EXPECT_EQ(volume.flags, EnvelopeOn | EnvelopeLoop | EnvelopeSustain);
    EXPECT_EQ(volume.loopStart, 0);
    EXPECT_EQ(volume.loopEnd, 1);
    // A sustain loop from point 1 to point 1 becomes a sustain held at point 1.
    EXPECT_EQ(volume.sustainPoint, 1);
    EXPECT_NE(volume.table, nullptr);
    const Envelope& panning = loaded.panningEnvelope;
    ASSERT_EQ(panning.pointCount, 2);
    // Panning envelope values are doubled: -32 becomes -64 and 32 becomes 64.
    EXPECT_EQ(panning.points[0].y, -64);
    EXPECT_EQ(panning.points[1].y, 64);
    EXPECT_EQ(panning.flags, EnvelopeOn);
    // Without a volume envelope a released note fades: an envelope that
    // holds full volume until the release stands in.
    const Envelope& holding = song->instruments[1].volumeEnvelope;
    EXPECT_EQ(holding.flags, EnvelopeOn | EnvelopeSustain);
    EXPECT_EQ(holding.points[0].y, 128);
    // The second instrument's fadeout of 8 is scaled the same way: 8 * 64 = 512.
    EXPECT_EQ(song->instruments[1].fadeout, 512);
}

TEST(ItInstruments, OldLayoutKeepsItsVolumeEnvelopeAndFadeout) {
    ItFile file;
    file.flags |= 4;
    // A compatible version of 0x100 selects the old instrument layout that the recipe writes
    // below.
    file.compatibleVersion = 0x100;
    file.samples.push_back(SampleRecipe::Of({1, 2}));
    InstrumentRecipe instrument;
    instrument.oldLayout = true;
    instrument.fadeout = 10;
    instrument.volume = {ItEnvelopeOn | ItEnvelopeSustainLoop, {{0, 64}, {4, 48}, {30, 0}}, 0, 0, 1, 1};
    file.instruments.push_back(instrument);
    auto song = Load(file.Bytes());
    ASSERT_NE(song, nullptr) << int(LoadError);
    const Instrument& loaded = song->instruments[0];
    // The old layout's fadeout is scaled by 128: 10 becomes 1280.
    EXPECT_EQ(loaded.fadeout, 1280);
    EXPECT_STREQ(loaded.name, "instrument");
    const Envelope& volume = loaded.volumeEnvelope;
    ASSERT_EQ(volume.pointCount, 3);
    EXPECT_EQ(volume.points[1].x, 4);
    // Volumes are doubled as in the new layout: 48 becomes 96.
    EXPECT_EQ(volume.points[1].y, 96);
    EXPECT_EQ(volume.points[2].x, 30);
    EXPECT_EQ(volume.flags, EnvelopeOn | EnvelopeSustain);
    EXPECT_EQ(volume.sustainPoint, 1);
    EXPECT_EQ(loaded.sampleCount, 1);
}

// Bytes name instruments and samples: headers beyond the 255th are counted
// and never read, so a small file cannot ask for many.
TEST(ItModule, HeadersBeyondWhatEventsReachAreCountedNotRead) {
    ItFile file;
    file.samples.push_back(SampleRecipe::Of({1, 2}));
    std::vector<uint8_t> bytes = file.Bytes();
    // 60000 sample offsets, all naming the one header.
    const uint32_t header = GetLE32(&bytes[0xC0 + 2]);
    std::vector<uint8_t> many(bytes.begin(), bytes.begin() + 0xC2);
    // Offset 0x24 holds the sample count, raised to 60000.
    PutLE16(&many[0x24], 60000);
    const size_t tableAt = many.size();
    many.resize(tableAt + 4 * 60000);
    // The larger table moves the sample header later in the file by this many bytes, and each
    // offset must move with it.
    const uint32_t shift = static_cast<uint32_t>(many.size()) - header;
    for (int i = 0; i < 60000; ++i) PutLE32(&many[tableAt + 4 * i], header + shift);
    std::vector<uint8_t> rest(bytes.begin() + header, bytes.end());
    // Offset 0x48 within the sample header holds its data's position, which moves by the same
    // amount.
    PutLE32(&rest[0x48], GetLE32(&rest[0x48]) + shift);
    many.insert(many.end(), rest.begin(), rest.end());
    ResetConversionLosses();
    auto song = Load(many);
    ASSERT_NE(song, nullptr) << int(LoadError);
    // Without the instruments flag, samples load as instruments. Only 255 are read, and the other
    // 59745 are counted in structure losses.
    EXPECT_EQ(song->instrumentCount, 255);
    EXPECT_EQ(conversionLosses.structure, 60000u - 255u);
}

TEST(ItInstruments, WhatAnInstrumentCannotHoldIsCountedAndNamed) {
    ItFile file;
    file.flags |= 4;
    file.samples.push_back(SampleRecipe::Of({1, 2}));
    InstrumentRecipe instrument;
    instrument.newNoteAction = 1;
    instrument.duplicateCheck = 1;
    instrument.randomVolume = 10;
    instrument.filterCutoff = 0x80 | 60;
    instrument.pitch = {ItEnvelopeOn, {{0, 0}, {4, 10}}};
    instrument.pitchPanSeparation = 8;
    // 25 points; the loop's and the sustain's points stay through the fitting.
    for (int i = 0; i < 25; ++i) instrument.volume.nodes.push_back({i * 4, (i % 2) ? 60 : 20 + i});
    instrument.volume.flags = ItEnvelopeOn | ItEnvelopeLoop | ItEnvelopeSustainLoop;
    instrument.volume.loopBegin = 7;
    instrument.volume.loopEnd = 19;
    instrument.volume.sustainBegin = 2;
    instrument.volume.sustainEnd = 4;  // a sustain loop: held at one point
    file.instruments.push_back(instrument);
    ResetConversionLosses();
    auto song = Load(file.Bytes());
    ASSERT_NE(song, nullptr);
    const Envelope& volume = song->instruments[0].volumeEnvelope;
    EXPECT_EQ(volume.pointCount, kMaxEnvelopePoints);
    // Loop points 7 and 19 sit at x = 28 and 76 and survive the fitting.
    EXPECT_EQ(volume.points[volume.loopStart].x, 28);
    EXPECT_EQ(volume.points[volume.loopEnd].x, 76);
    EXPECT_EQ(volume.points[0].x, 0);
    EXPECT_EQ(volume.points[volume.pointCount - 1].x, 96);
    // Values 22, 60, 24 loop: 24 is nearest their mean.
    EXPECT_EQ(volume.points[volume.sustainPoint].x, 16);
    // The new-note action, duplicate check, random volume, filter and pitch envelope set above are
    // kept, so only these three features are counted.
    EXPECT_EQ(conversionLosses.features, LostEnvelopePoints | LostEnvelopeSustainLoop | LostPitchPanSeparation);
    EXPECT_EQ(conversionLosses.instruments, 2u);
}

// What the song keeps of an instrument's voices: the new-note action, the
// duplicate check, random variation and the filter's values as the module
// states them; values the format does not define read as a new
// instrument's, and a filter value without its "used" bit is unset.
TEST(ItInstruments, NoteActionsDuplicateChecksVariationAndFilterAreKept) {
    struct Case {
        const char* what;
        bool oldLayout;
        uint8_t action, check, checkAction, randomVolume, randomPan, cutoff, resonance;
        uint8_t wantAction, wantCheck, wantCheckAction, wantRandomVolume, wantRandomPan, wantCutoff, wantResonance;
    };
    // Beyond the format's values: action 4 and check 4 fall back to a new instrument's settings,
    // random volume 200 and pan 65 are held to 100 and 64, and a cutoff or resonance without bit
    // 0x80 reads as 0. In the old layout, any nonzero check, such as 9, turns on the note check.
    const Case cases[] = {
        {"defaults", false, 0, 0, 0, 0, 0, 0, 0, NewNoteCut, DuplicateCheckOff, DuplicateCut, 0, 0, 0, 0},
        {"continue, note check, off", false, 1, 1, 1, 25, 16, 0x80 | 100, 0x80 | 20, NewNoteContinue,
         DuplicateCheckNote, DuplicateNoteOff, 25, 16, 0x80 | 100, 0x80 | 20},
        {"off, sample check, fade", false, 2, 2, 2, 100, 64, 0x80, 0x80 | 127, NewNoteOff, DuplicateCheckSample,
         DuplicateNoteFade, 100, 64, 0x80, 0x80 | 127},
        {"fade, instrument check, cut", false, 3, 3, 0, 0, 0, 0, 0, NewNoteFade, DuplicateCheckInstrument,
         DuplicateCut, 0, 0, 0, 0},
        {"values beyond the format's", false, 4, 4, 3, 200, 65, 0x7F, 0x40, NewNoteCut, DuplicateCheckOff,
         DuplicateCut, 100, 64, 0, 0},
        {"old layout", true, 2, 1, 0, 0, 0, 0, 0, NewNoteOff, DuplicateCheckNote, DuplicateCut, 0, 0, 0, 0},
        {"old layout's check is on or off", true, 3, 9, 0, 0, 0, 0, 0, NewNoteFade, DuplicateCheckNote,
         DuplicateCut, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItFile file;
        file.flags |= 4;
        // The old layout needs the module's compatible version set as well as the instrument's.
        if (c.oldLayout) file.compatibleVersion = 0x100;
        file.samples.push_back(SampleRecipe::Of({1, 2}));
        InstrumentRecipe instrument;
        instrument.oldLayout = c.oldLayout;
        instrument.newNoteAction = c.action;
        instrument.duplicateCheck = c.check;
        instrument.duplicateCheckAction = c.checkAction;
        instrument.randomVolume = c.randomVolume;
        instrument.randomPan = c.randomPan;
        instrument.filterCutoff = c.cutoff;
        instrument.filterResonance = c.resonance;
        file.instruments.push_back(instrument);
        ResetConversionLosses();
        auto song = Load(file.Bytes());
        ASSERT_NE(song, nullptr) << int(LoadError);
        const Instrument& loaded = song->instruments[0];
        EXPECT_EQ(loaded.newNoteAction, c.wantAction);
        EXPECT_EQ(loaded.duplicateCheckType, c.wantCheck);
        EXPECT_EQ(loaded.duplicateCheckAction, c.wantCheckAction);
        EXPECT_EQ(loaded.randomVolume, c.wantRandomVolume);
        EXPECT_EQ(loaded.randomPanning, c.wantRandomPan);
        EXPECT_EQ(loaded.filterCutoff, c.wantCutoff);
        EXPECT_EQ(loaded.filterResonance, c.wantResonance);
        EXPECT_FALSE(AnythingLost());
    }
}

// The pitch envelope comes as the volume envelope does, at its own scale
// (-32..32), with its filter flag; 25 points are fitted into 12 and the
// fitting counted. An envelope that is off leaves the instrument's off.
TEST(ItInstruments, PitchAndFilterEnvelopesAreKept) {
    struct Case {
        const char* what;
        it_test::EnvelopeRecipe pitch;
        uint16_t wantFlags;
        int wantPoints;
        uint32_t wantLost;
    };
    // Twenty-five nodes looping from point 3 to point 20, with values cycling through -10, 0 and
    // 10.
    it_test::EnvelopeRecipe many{ItEnvelopeOn | ItEnvelopeLoop, {}, 3, 20};
    for (int i = 0; i < 25; ++i) many.nodes.push_back({i * 2, (i % 3) * 10 - 10});
    const Case cases[] = {
        {"pitch", {ItEnvelopeOn | ItEnvelopeSustainLoop, {{0, -32}, {8, 32}, {16, 0}}, 0, 0, 1, 1},
         EnvelopeOn | EnvelopeSustain, 3, 0},
        {"filter", {ItEnvelopeOn | ItEnvelopeFilter, {{0, 32}, {30, -32}}}, EnvelopeOn | EnvelopeFilter, 2, 0},
        {"off", {ItEnvelopeFilter, {{0, 32}, {30, -32}}}, 0, 0, 0},
        {"25 points", many, EnvelopeOn | EnvelopeLoop, kMaxEnvelopePoints, LostEnvelopePoints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItFile file;
        file.flags |= 4;
        file.samples.push_back(SampleRecipe::Of({1, 2}));
        InstrumentRecipe instrument;
        instrument.pitch = c.pitch;
        file.instruments.push_back(instrument);
        ResetConversionLosses();
        auto song = Load(file.Bytes());
        ASSERT_NE(song, nullptr) << int(LoadError);
        const Envelope& pitch = song->instruments[0].pitchEnvelope;
        EXPECT_EQ(pitch.flags, c.wantFlags);
        ASSERT_EQ(pitch.pointCount, c.wantPoints);
        EXPECT_EQ(conversionLosses.features, c.wantLost);
        EXPECT_EQ(conversionLosses.instruments, c.wantLost ? 1u : 0u);
        if (c.wantPoints == 0) {
            EXPECT_EQ(pitch.table, nullptr);
            continue;
        }
        ASSERT_NE(pitch.table, nullptr);
        // Pitch values are kept at their module scale, so the first point equals the first node's
        // value.
        EXPECT_EQ(pitch.points[0].y, c.pitch.nodes[0].second);
        EXPECT_EQ(pitch.points[pitch.pointCount - 1].x, c.pitch.nodes.back().first);
        // The table built from the points gives the first point's value at time 0.
        EXPECT_EQ(EnvelopePanningAt(pitch, 0), c.pitch.nodes[0].second);
        if (pitch.flags & EnvelopeLoop) {
            // The fitting keeps the loop's end points at the x positions of the nodes that the
            // module named.
            EXPECT_EQ(pitch.points[pitch.loopStart].x, c.pitch.nodes[c.pitch.loopBegin].first);
            EXPECT_EQ(pitch.points[pitch.loopEnd].x, c.pitch.nodes[c.pitch.loopEnd].first);
        }
        if (pitch.flags & EnvelopeSustain) {
            // The sustain loop from point 1 to point 1 is held at the node at x = 8.
            EXPECT_EQ(pitch.points[pitch.sustainPoint].x, 8);
        }
    }
}

// Everything of voices that outlive their note that a module brings
// (instrument settings, the filter envelope, a sustain loop, a surround
// channel and the commands) is kept by the tracker's own format.
TEST(ItModule, VoiceSettingsSurviveTheNativeFormat) {
    ItFile file;
    file.flags |= 4;
    // Pan 100 puts channel 1 in surround, which appears below as initialSurround bit 1, value 2.
    file.pan[1] = 100;
    SampleRecipe sample = SampleRecipe::Of({1, 2, 3, 4, 5, 6, 7, 8});
    sample.flags |= ItSampleLoop | ItSampleSustainLoop | ItSamplePingPongSustain;
    sample.loopBegin = 4;
    sample.loopEnd = 8;
    sample.sustainBegin = 1;
    sample.sustainEnd = 3;
    file.samples.push_back(sample);
    InstrumentRecipe instrument;
    instrument.newNoteAction = 2;
    // Check 3, the instrument check, and action 2, a fade, as the defaults table above maps them.
    instrument.duplicateCheck = 3;
    instrument.duplicateCheckAction = 2;
    instrument.randomVolume = 30;
    instrument.randomPan = 20;
    instrument.filterCutoff = 0x80 | 70;
    instrument.filterResonance = 0x80 | 10;
    instrument.pitch = {ItEnvelopeOn | ItEnvelopeFilter | ItEnvelopeLoop, {{0, 10}, {5, -10}, {9, 0}}, 0, 2};
    file.instruments.push_back(instrument);
    Packer rows;
    // S71 is a note action, and command 20 (T) with parameter 0x12 is a tempo slide.
    rows.Event(0, 1 | 2 | 8, {60, 1, 19, 0x71}).Event(1, 8, {20, 0x12}).EndRow();  // S71, T12
    // S91 turns surround on, and command 26 (Z) with parameter 0x85 sets the filter.
    rows.Event(0, 8, {19, 0x91}).Event(1, 8, {26, 0x85}).EndRow();               // S91, Z85
    file.patterns.push_back({64, rows.bytes});
    ResetConversionLosses();
    auto song = Load(file.Bytes());
    ASSERT_NE(song, nullptr) << int(LoadError);
    EXPECT_FALSE(AnythingLost());
    const Instrument& loaded = song->instruments[0];
    EXPECT_EQ(loaded.newNoteAction, NewNoteOff);
    EXPECT_EQ(loaded.pitchEnvelope.flags, EnvelopeOn | EnvelopeLoop | EnvelopeFilter);
    EXPECT_EQ(loaded.samples[0].sustainLoopType, LoopPingPong);
    EXPECT_EQ(song->initialSurround, 2u);
    EXPECT_EQ(At(*song, 0, 0, 0).rightCommand, CommandNoteAction);
    EXPECT_EQ(At(*song, 0, 0, 1).rightCommand, CommandTempoSlide);
    EXPECT_EQ(At(*song, 0, 1, 0).rightCommand, CommandSurround);
    EXPECT_EQ(At(*song, 0, 1, 1).rightCommand, CommandFilter);

    ByteWriter writer;
    // The native writer returns 0 on success; the bytes it wrote are read straight back.
    ASSERT_EQ(WriteNativeModule(writer, song.get()), 0);
    ByteReader reader(writer.Data().data(), writer.Data().size());
    std::unique_ptr<Song> again(ReadNativeModule(reader));
    ASSERT_EQ(LoadError, LoadOk);
    // The reloaded song must match the IT-loaded one in every field that SongsEqual compares.
    EXPECT_TRUE(SongsEqual(*song, *again));
}

// An IT song saves like any loaded song, and what is saved loads again.
TEST(ItModule, LoadedSongSavesAsXmModAndNative) {
    ItFile file;
    file.flags |= 4;
    SampleRecipe sample;
    sample.flags = ItSampleAssociated | ItSampleCompressed | ItSample16Bit | ItSampleLoop;
    std::vector<int> values = {0, 1000, -1000, 30000, -30000, 5, 0, 0};
    sample.length = static_cast<uint32_t>(values.size());
    sample.loopBegin = 2;
    sample.loopEnd = 6;
    // The encoder's second argument selects 16-bit encoding, matching the ItSample16Bit flag.
    sample.data = EncodeItCompressedPlain(values, true, false);
    file.samples.push_back(sample);
    InstrumentRecipe instrument;
    instrument.volume = {ItEnvelopeOn, {{0, 64}, {8, 0}}};
    file.instruments.push_back(instrument);
    file.patterns.push_back({64, Packer().Event(0, 1 | 2 | 4 | 8, {60, 1, 40, 4, 0x05}).EndRow().bytes});
    auto song = Load(file.Bytes());
    ASSERT_NE(song, nullptr) << int(LoadError);
    using Writer = int (*)(ByteWriter&, Song*);
    using Reader = Song* (*)(ByteReader&);
    // Each pair is a writer and the reader of the same format; the song is saved with the first
    // and read back with the second.
    const std::pair<Writer, Reader> formats[] = {
        {WriteXmModule, ReadXmModule}, {WriteModModule, ReadModModule}, {WriteNativeModule, ReadNativeModule}};
    for (const auto& [write, read] : formats) {
        ByteWriter writer;
        ASSERT_EQ(write(writer, song.get()), 0);
        ByteReader reader(writer.Data().data(), writer.Data().size());
        std::unique_ptr<Song> again(read(reader));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(LoadError, LoadOk);
        // Module note 60 comes back as engine note 48 in every format.
        EXPECT_EQ(again->patterns[0].events[0].note, 48);
        ASSERT_GE(again->instrumentCount, 1);
        ASSERT_GE(again->instruments[0].sampleCount, 1);
        // Eight frames, at whatever width the format keeps.
        const Sample& saved = again->instruments[0].samples[0];
        // The frame count is the length in bytes divided by 2 when the format keeps 16-bit data,
        // so 8 frames match either width.
        EXPECT_EQ(saved.length / ((saved.flags & Sample16Bit) ? 2 : 1), 8u);
    }
}

// An imported module plays by its format's rules where they differ from
// this program's own.
TEST(ItModule, ASongPlaysByTheFormatsRules) {
    // An empty pattern is enough to check the behaviour flags, which do not depend on the module's
    // contents.
    auto song = Load(OnePattern(Packer().EndRow()).Bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->playBehaviour,
              static_cast<uint32_t>(PlayBehaviourOffsetNeedsNote | PlayBehaviourArpeggioFromBase |
                                    PlayBehaviourWavesRestartOnNote | PlayBehaviourTremorZeroIsOne |
                                    PlayBehaviourAutoVibratoFine | PlayBehaviourLoopStartMovesOn |
                                    PlayBehaviourDelayHoldsEvent | PlayBehaviourKeyOffReleasesOnly |
                                    PlayBehaviourInstrumentReplaysNote | PlayBehaviourRetriggerCountsOn |
                                    PlayBehaviourQuickVolumeRamps));
}

}  // namespace
