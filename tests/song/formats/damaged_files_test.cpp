// Damaged and extreme files, each built here byte by byte: what the readers
// keep of them, what the writers make of the songs they leave, and songs no
// file format can hold.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/sequencer.h"
#include "song/effect_command.h"
#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/load_error.h"
#include "song/formats/mod_module.h"
#include "song/formats/native_chunks.h"
#include "song/formats/native_module.h"
#include "song/formats/s3m_module.h"
#include "song/formats/pattern_budget.h"
#include "song/formats/wav_sample.h"
#include "song/formats/xm_module.h"
#include "song/song.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Reader = Song* (*)(ByteReader&);
using Writer = int (*)(ByteWriter&, Song*);

struct Format {
    const char* name;
    Reader read;
    Writer write;
};

const Format kWritableFormats[] = {
    {"QZM", ReadNativeModule, WriteNativeModule},
    {"XM", ReadXmModule, WriteXmModule},
    {"MOD", ReadModModule, WriteModModule},
};

std::unique_ptr<Song> Read(Reader reader, const Bytes& bytes) {
    ByteReader file(bytes.data(), bytes.size());
    LoadError = LoadOk;
    return std::unique_ptr<Song>(reader(file));
}

// --- Fixtures ---------------------------------------------------------------

// An XM of `channels` channels, no patterns, and one instrument whose two
// sample headers each state `length` bytes; the file ends after the first
// sample header.
Bytes XmCutAfterFirstSampleHeader(uint32_t length) {
    ByteWriter out;
    out.Text("Extended Module: ", 17);
    out.Text("cut", 20);
    out.U8(0x1A);
    out.Text("", 20);
    out.U16(0x0104);
    out.U32(276);
    out.U16(1);   // song length
    out.U16(0);   // restart
    out.U16(2);   // channels
    out.U16(0);   // patterns
    out.U16(1);   // instruments
    out.U16(1);   // linear frequencies
    out.U16(6);
    out.U16(125);
    out.Zeros(256);
    out.U32(263);  // instrument size
    out.Text("instrument", 22);
    out.U8(0);
    out.U16(2);    // samples
    out.U32(40);   // sample header size
    out.Zeros(263 - 33);
    out.U32(length);
    out.U32(0);
    out.U32(0);
    out.U8(64);
    out.Zeros(40 - 13);
    return out.Data();
}

// An XM of one pattern of one row stating `stated` instruments and holding
// `held` instruments without samples; the last one's size is `lastSize`
// (29 bytes hold an instrument without samples).
Bytes XmWithEmptyInstruments(uint16_t stated, int held, uint32_t lastSize = 29) {
    ByteWriter out;
    out.Text("Extended Module: ", 17);
    out.Text("many", 20);
    out.U8(0x1A);
    out.Text("", 20);
    out.U16(0x0104);
    out.U32(276);
    out.U16(1);  // song length
    out.U16(0);
    out.U16(2);  // channels
    out.U16(1);  // patterns
    out.U16(stated);
    out.U16(1);
    out.U16(6);
    out.U16(125);
    out.Zeros(256);
    out.U32(9);  // pattern header size
    out.U8(0);
    out.U16(1);  // rows
    out.U16(2);  // packed bytes
    out.U8(0x80);
    out.U8(0x80);
    for (int i = 0; i < held; ++i) {
        out.U32(i + 1 == held ? lastSize : 29);
        out.Text("empty", 22);
        out.U8(0);
        out.U16(0);  // samples
    }
    return out.Data();
}

// An S3M of one channel stating `stated` instruments, all pointing at one
// empty instrument header.
Bytes S3mWithEmptyInstruments(uint16_t stated) {
    ByteWriter out;
    out.Text("many", 28);
    out.U8(0x1A);
    out.U8(16);  // module type
    out.U16(0);
    out.U16(0);  // orders
    out.U16(stated);
    out.U16(0);  // patterns
    out.U16(0);
    out.U16(0x1320);
    out.U16(2);  // unsigned samples
    out.Text("SCRM", 4);
    out.U8(64);
    out.U8(6);
    out.U8(125);
    out.U8(48);
    out.U8(0);
    out.U8(0);  // no panning table
    out.Zeros(10);
    out.U8(0);  // channel 1 on the left
    for (int channel = 1; channel < 32; ++channel) out.U8(255);
    const uint64_t headerAt = (96 + 2u * stated + 15) / 16;
    for (int i = 0; i < stated; ++i) out.U16(static_cast<uint16_t>(headerAt));
    out.Zeros(headerAt * 16 - out.Data().size());
    out.Zeros(80);  // type 0: empty
    return out.Data();
}

// A native module of `tracks` tracks whose order list names `order` and
// whose `patterns` pattern chunks each claim `rows` rows of packed data
// holding one byte.
Bytes NativeModule(int tracks, uint16_t order, int patterns, int rows) {
    ByteWriter out;
    WriteChunkHeader(out, kModuleTag, "damaged", kModuleHeaderSize);
    uint8_t header[kModuleHeaderSize] = {};
    header[54] = static_cast<uint8_t>(tracks);
    PutLE16(header + 56, 1);  // orders
    PutLE16(header + 58, static_cast<uint16_t>(patterns));
    header[60] = 6;
    header[61] = 125;
    PutLE32(header + 94, 2);  // data size: the order list
    out.Bytes(header, sizeof header);
    out.U16(order);
    for (int p = 0; p < patterns; ++p) {
        WriteChunkHeader(out, kPatternTag, "", kPatternHeaderSize);
        out.U8(1);  // packed
        out.U8(0);
        out.U8(static_cast<uint8_t>(tracks));
        out.U16(static_cast<uint16_t>(rows));
        out.U32(1);
        out.U8(0);  // the end of row 0; nothing else
    }
    return out.Data();
}

size_t PatternsWithEvents(const Song& song) {
    size_t count = 0;
    for (int p = 0; p < song.patternCount; ++p)
        if (song.patterns[p].events) ++count;
    return count;
}

// A song of `width` tracks with `patterns` patterns of `rows` rows each (no
// events unless withEvents), one order and no instruments.
std::unique_ptr<Song> MakeSong(int width, int patterns, int rows, bool withEvents = false) {
    auto song = std::make_unique<Song>();
    song->patternWidth = static_cast<uint8_t>(width);
    song->trackCount = width;
    song->orders = new OrderEntry[1];
    song->orderCount = 1;
    song->patterns = new Pattern[patterns];
    song->patternCount = static_cast<uint16_t>(patterns);
    for (int p = 0; p < patterns; ++p) {
        song->patterns[p].lastRow = static_cast<uint16_t>(rows - 1);
        if (withEvents) song->patterns[p].events = AllocatePatternEvents(width, rows);
    }
    return song;
}

void GiveInstrument(Song& song, int samples, uint32_t statedLength) {
    song.instruments = new Instrument[1];
    std::memset(static_cast<void*>(song.instruments), 0, sizeof(Instrument));
    song.instrumentCount = 1;
    InitInstrument(song.instruments[0]);
    ASSERT_TRUE(SetSampleCount(song.instruments[0], samples));
    for (int i = 0; i < samples; ++i) {
        Sample& sample = song.instruments[0].samples[i];
        sample.length = statedLength;  // as a damaged file leaves it: no data
        sample.loopType = LoopForward;
        sample.loopEnd = statedLength;
        ComputeSampleTuning(sample);
    }
}

// A RIFF WAVE file of the given chunks, in order.
Bytes Riff(const std::vector<std::pair<std::string, Bytes>>& chunks) {
    ByteWriter out;
    out.Bytes("RIFF", 4);
    out.U32(0);
    out.Bytes("WAVE", 4);
    for (const auto& [tag, body] : chunks) {
        out.Bytes(tag.data(), 4);
        out.U32(static_cast<uint32_t>(body.size()));
        out.Bytes(body.data(), body.size());
        if (body.size() & 1) out.U8(0);
    }
    return out.Data();
}

Bytes FormatChunk(uint16_t channels, uint16_t bits) {
    ByteWriter out;
    out.U16(1);
    out.U16(channels);
    out.U32(44100);
    out.U32(44100u * channels * bits / 8);
    out.U16(static_cast<uint16_t>(channels * bits / 8));
    out.U16(bits);
    return out.Data();
}

// --- Readers that stop part-way --------------------------------------------

TEST(DamagedXm, SampleHeadersWithoutDataKeepNoLength) {
    std::unique_ptr<Song> song = Read(ReadXmModule, XmCutAfterFirstSampleHeader(1u << 30));
    ASSERT_TRUE(song);
    EXPECT_EQ(LoadError, LoadSamplesTruncated);
    ASSERT_EQ(song->instrumentCount, 1);
    const Instrument& instrument = song->instruments[0];
    for (int i = 0; i < instrument.sampleCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(instrument.samples[i].data, nullptr);
        EXPECT_EQ(instrument.samples[i].length, 0u);
        EXPECT_LE(instrument.samples[i].loopEnd, instrument.samples[i].length);
    }
}

// Whatever a damaged file left in a sample record, a writer stores only the
// data the sample holds, and the file reads back cleanly.
TEST(DamagedSongs, WritersStoreNoLengthWithoutData) {
    for (const Format& format : kWritableFormats) {
        SCOPED_TRACE(format.name);
        std::unique_ptr<Song> song = MakeSong(4, 1, 64);
        GiveInstrument(*song, 2, 1u << 30);
        ByteWriter out;
        ASSERT_EQ(format.write(out, song.get()), 0);
        EXPECT_LT(out.Data().size(), 10000u);
        std::unique_ptr<Song> again = Read(format.read, out.Data());
        ASSERT_TRUE(again);
        EXPECT_EQ(LoadError, LoadOk);
    }
}

TEST(DamagedNative, OrderNamingPatternBeyondTheLimitIsRefusedAndHeld) {
    for (uint16_t order : {uint16_t{1000}, uint16_t{65535}}) {
        SCOPED_TRACE(order);
        std::unique_ptr<Song> song = Read(ReadNativeModule, NativeModule(4, order, 1, 64));
        ASSERT_TRUE(song);
        EXPECT_EQ(LoadError, LoadCorrupted);
        ASSERT_EQ(song->orderCount, 1);
        EXPECT_EQ(song->orders[0].pattern, kMaxPatternNumber);
        EXPECT_STRNE(LoadErrorWhere, "");
    }
}

// Preparing a song whose order list names pattern 65535 must not wrap the
// 16-bit pattern count (which dropped, and leaked, every pattern).
TEST(DamagedNative, OrderNamingPattern65535KeepsThePatterns) {
    std::unique_ptr<Song> song = MakeSong(4, 2, 64, true);
    song->orders[0].pattern = 65535;
    PatternEvent* first = song->patterns[0].events;
    PrepareSong(song.get());
    ASSERT_GE(song->patternCount, 2);
    EXPECT_EQ(song->patterns[0].events, first);
    PrepareSong(nullptr);
}

TEST(DamagedNative, SmallPatternChunksCannotClaimUnboundedGrids) {
    // Each 52-byte chunk claims a 999-row, 32-track grid of 192 KB.
    const int chunks = 400;
    std::unique_ptr<Song> song = Read(ReadNativeModule, NativeModule(32, 0, chunks, kMaxRows));
    ASSERT_TRUE(song);
    EXPECT_EQ(LoadError, LoadCorrupted);
    uint64_t gridBytes = static_cast<uint64_t>(32) * kMaxRows * sizeof(PatternEvent);
    EXPECT_LE(PatternsWithEvents(*song) * gridBytes, kMaxPatternEventBytes);

    // A real song's worth of such patterns still loads.
    std::unique_ptr<Song> fits = Read(ReadNativeModule, NativeModule(32, 0, 100, kMaxRows));
    EXPECT_EQ(LoadError, LoadOk);
    EXPECT_EQ(PatternsWithEvents(*fits), 100u);
}

// --- Every file a writer produces loads again -------------------------------

struct ExtremeSong {
    const char* what;
    std::function<std::unique_ptr<Song>()> make;
};

TEST(DamagedSongs, EveryWrittenFileLoadsAgainOrIsRefused) {
    const std::vector<ExtremeSong> songs = {
        {"no tracks (an XM of 0 channels)", [] { return MakeSong(0, 1, 64); }},
        {"grids beyond the budget when reloaded", [] { return MakeSong(32, 350, kMaxRows); }},
        {"order naming a pattern above 999", [] {
             auto song = MakeSong(4, 1, 64);
             song->orders[0].pattern = 1200;
             return song;
         }},
        {"pattern longer than 999 rows", [] { return MakeSong(4, 1, 1000, true); }},
        {"instrument of 20 samples without data", [] {
             auto song = MakeSong(4, 1, 64);
             GiveInstrument(*song, 20, 100);
             return song;
         }},
    };
    for (const ExtremeSong& extreme : songs) {
        for (const Format& format : kWritableFormats) {
            SCOPED_TRACE(std::string(extreme.what) + " as " + format.name);
            std::unique_ptr<Song> song = extreme.make();
            ByteWriter out;
            int result = format.write(out, song.get());
            EXPECT_EQ(result, LoadError);
            if (result != 0) continue;  // refused with the writer's error
            std::unique_ptr<Song> again = Read(format.read, out.Data());
            ASSERT_TRUE(again);
            EXPECT_EQ(LoadError, LoadOk) << LoadErrorText(LoadError);
        }
    }
}

TEST(DamagedSongs, WritersRefuseWhatTheirReadersWouldNot) {
    std::unique_ptr<Song> empty = MakeSong(0, 1, 64);
    ByteWriter native;
    EXPECT_EQ(WriteNativeModule(native, empty.get()), LoadNotSupported);
    std::unique_ptr<Song> huge = MakeSong(32, 350, kMaxRows);
    ByteWriter xm;
    EXPECT_EQ(WriteXmModule(xm, huge.get()), LoadNotSupported);
}

// --- Conversions that would change the music --------------------------------

TEST(Conversion, SpeedAbove32BecomesSpeed32AndCountsAsLost) {
    struct Case {
        uint8_t speed;
        uint8_t written;
        uint32_t lost;
    };
    const Case cases[] = {{41, 32, 1}, {255, 32, 1}, {32, 32, 0}, {6, 6, 0}};
    const Format targets[] = {kWritableFormats[1], kWritableFormats[2]};
    for (const Format& format : targets) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format.name) + " speed " + std::to_string(c.speed));
            std::unique_ptr<Song> song = MakeSong(4, 1, 64, true);
            song->patterns[0].events[0].rightCommand = CommandScaledSetSpeed;
            song->patterns[0].events[0].rightParameter = c.speed;
            ResetConversionLosses();
            ByteWriter out;
            ASSERT_EQ(format.write(out, song.get()), 0);
            EXPECT_EQ(conversionLosses.commands, c.lost);
            std::unique_ptr<Song> again = Read(format.read, out.Data());
            ASSERT_EQ(LoadError, LoadOk);
            const PatternEvent& event = again->patterns[0].events[0];
            EXPECT_EQ(event.rightCommand, CommandSpeedTempo);
            EXPECT_EQ(event.rightParameter, c.written);
        }
    }
}

TEST(Conversion, NothingLostCountsNothing) {
    std::unique_ptr<Song> song = MakeSong(4, 1, 64, true);
    song->patterns[0].events[0].rightCommand = CommandVolumeSlide;
    song->patterns[0].events[0].rightParameter = 0x10;
    for (const Format& format : kWritableFormats) {
        SCOPED_TRACE(format.name);
        ResetConversionLosses();
        ByteWriter out;
        ASSERT_EQ(format.write(out, song.get()), 0);
        EXPECT_FALSE(AnythingLost());
    }
}

// --- Messages that say where a read failed ---------------------------------

// A 4-channel MOD with one sample of `sampleWords` words and one pattern,
// cut to `size` bytes.
Bytes ModCutTo(size_t size, uint16_t sampleWords) {
    Bytes bytes(1084 + 1024 + 2u * sampleWords, 0);
    bytes[42] = static_cast<uint8_t>(sampleWords >> 8);
    bytes[43] = static_cast<uint8_t>(sampleWords);
    bytes[45] = 64;
    bytes[950] = 1;
    std::memcpy(&bytes[1080], "M.K.", 4);
    bytes.resize(size);
    return bytes;
}

TEST(LoadErrorPlaces, ReadersSayWhereTheyFailed) {
    struct Case {
        const char* what;
        Bytes file;
        Reader reader;
        uint8_t error;
        const char* where;
    };
    const Case cases[] = {
        {"MOD header cut", ModCutTo(1000, 100), ReadModModule, LoadHeaderTruncated, ""},
        {"MOD pattern cut", ModCutTo(1500, 100), ReadModModule, LoadHeaderTruncated, "MOD: pattern data truncated"},
        {"MOD sample cut", ModCutTo(2200, 100), ReadModModule, LoadSamplesTruncated, "MOD: sample data truncated"},
        {"XM sample data missing", XmCutAfterFirstSampleHeader(100), ReadXmModule, LoadSamplesTruncated,
         "XM: instrument or sample data truncated"},
        {"QZM grids beyond the budget", NativeModule(32, 0, 400, kMaxRows), ReadNativeModule, LoadCorrupted,
         "QZM: more pattern data than a module can hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadErrorWhere = "";
        std::unique_ptr<Song> song = Read(c.reader, c.file);
        EXPECT_EQ(LoadError, c.error);
        EXPECT_STREQ(LoadErrorWhere, c.where);
    }
    EXPECT_STREQ(LoadErrorText(LoadNoConventionalMemory), "Not enough conventional memory");
}

// Counts above what a format can hold and files shorter than their headers
// say: what could be read is kept, and the load is never reported as whole.
TEST(PartialLoads, CountsBeyondTheFormatAndMissingBytesAreReported) {
    struct Case {
        const char* what;
        Bytes file;
        Reader reader;
        int instruments;
        uint8_t error;
        const char* where;
    };
    const Case cases[] = {
        {"XM of 128 instruments", XmWithEmptyInstruments(128, 128), ReadXmModule, 128, LoadOk, ""},
        {"XM stating 256 instruments", XmWithEmptyInstruments(256, 256), ReadXmModule, 128, LoadCorrupted,
         "XM: more than 128 instruments"},
        {"XM stating 129 instruments", XmWithEmptyInstruments(129, 129), ReadXmModule, 128, LoadCorrupted,
         "XM: more than 128 instruments"},
        {"XM instrument size beyond the file", XmWithEmptyInstruments(2, 2, 263), ReadXmModule, 2,
         LoadSamplesTruncated, "XM: instrument or sample data truncated"},
        {"S3M of 255 instruments", S3mWithEmptyInstruments(255), ReadS3mModule, 255, LoadOk, ""},
        {"S3M stating 256 instruments", S3mWithEmptyInstruments(256), ReadS3mModule, 255, LoadCorrupted,
         "S3M: more than 255 instruments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadErrorWhere = "";
        std::unique_ptr<Song> song = Read(c.reader, c.file);
        ASSERT_TRUE(song);
        EXPECT_EQ(song->instrumentCount, c.instruments);
        EXPECT_EQ(LoadError, c.error);
        EXPECT_STREQ(LoadErrorWhere, c.where);
    }
    Bytes headerBeyond = XmWithEmptyInstruments(1, 1);
    PutLE32(&headerBeyond[60], 100000);
    std::unique_ptr<Song> song = Read(ReadXmModule, headerBeyond);
    EXPECT_EQ(LoadError, LoadHeaderTruncated);
    EXPECT_STREQ(LoadErrorWhere, "XM: header size beyond the end of the file");
}

// --- WAV files with metadata ------------------------------------------------

TEST(DamagedWav, ChunksBeforeTheDataAreWalked) {
    Bytes stereo(4000, 0x11);
    Bytes list(120, 'L');
    Bytes bext(603, 'b');  // odd: padded in the file
    struct Case {
        const char* what;
        Bytes file;
        uint8_t error;
        uint32_t length;
    };
    Bytes truncated = Riff({{"fmt ", FormatChunk(2, 16)}, {"LIST", list}, {"data", stereo}});
    truncated.resize(truncated.size() - 1000);
    const Case cases[] = {
        {"LIST before data", Riff({{"fmt ", FormatChunk(2, 16)}, {"LIST", list}, {"data", stereo}}), LoadOk, 4000},
        {"bext before fmt", Riff({{"bext", bext}, {"fmt ", FormatChunk(2, 16)}, {"data", stereo}}), LoadOk, 4000},
        {"8-bit mono after JUNK", Riff({{"JUNK", Bytes(28)}, {"fmt ", FormatChunk(1, 8)}, {"data", stereo}}), LoadOk,
         4000},
        {"data cut short", truncated, LoadSamplesTruncated, 0},
        {"no data chunk", Riff({{"fmt ", FormatChunk(2, 16)}, {"LIST", list}}), LoadNotSupported, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sample sample;
        InitSample(sample);
        ByteReader file(c.file.data(), c.file.size());
        EXPECT_EQ(ReadWavSample(sample, file), c.error);
        EXPECT_EQ(sample.length, c.length);
        FreeSample(sample);
    }
}

}  // namespace
