// Sample files read through the sound file library: 24-bit and float WAV
// (the program's own reader keeps 8 and 16 bits), FLAC, AIFF; rounding to
// 16 bits, clipping counted, stereo kept for the reduction, loops from the
// smpl chunk and from AIFF's INST and MARK chunks, and damaged files
// failing with the reader's error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/sound_file.h"
#include "song/formats/aiff_loops.h"
#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_file_loader.h"
#include "song/formats/sample_limits.h"
#include "song/formats/sound_file_sample.h"
#include "song/formats/stereo_sample.h"
#include "song/formats/wav_sample.h"
#include "song/song.h"
#include "song/song_fixtures.h"

namespace {

// A WAV file of `bits` (3 bytes a value for 24, IEEE floats for coding 3)
// with an optional smpl chunk holding one loop.
struct WideWav {
    uint16_t coding = 1;
    uint16_t channels = 1;
    uint16_t bits = 24;
    std::vector<uint8_t> data;
    bool loop = false;
    uint32_t loopType = 0, loopStart = 0, loopLast = 0;  // the last frame, as the chunk states it
    bool loopAfterData = false;  // the smpl chunk after the data, where many programs put it
    uint32_t rate = 44100;
};

void PutSamplerChunk(ByteWriter& out, const WideWav& wav) {
    out.Bytes("smpl", 4);
    out.U32(36 + 24);
    for (int i = 0; i < 7; ++i) out.U32(i == 3 ? 60 : 0);
    out.U32(1);  // one loop
    out.U32(0);
    out.U32(0);  // cue point
    out.U32(wav.loopType);
    out.U32(wav.loopStart);
    out.U32(wav.loopLast);
    out.U32(0);
    out.U32(0);
}

std::vector<uint8_t> MakeWideWav(const WideWav& wav) {
    ByteWriter out;
    const uint32_t smplBytes = wav.loop ? 8 + 36 + 24 : 0;
    out.Bytes("RIFF", 4);
    out.U32(static_cast<uint32_t>(4 + 24 + smplBytes + 8 + wav.data.size()));
    out.Bytes("WAVEfmt ", 8);
    out.U32(16);
    out.U16(wav.coding);
    out.U16(wav.channels);
    out.U32(wav.rate);
    out.U32(wav.rate * wav.channels * wav.bits / 8);
    out.U16(static_cast<uint16_t>(wav.channels * wav.bits / 8));
    out.U16(wav.bits);
    if (wav.loop && !wav.loopAfterData) PutSamplerChunk(out, wav);
    out.Bytes("data", 4);
    out.U32(static_cast<uint32_t>(wav.data.size()));
    out.Bytes(wav.data.data(), wav.data.size());
    if (wav.data.size() % 2) out.U8(0);
    if (wav.loop && wav.loopAfterData) PutSamplerChunk(out, wav);
    return out.Data();
}

void Put24(std::vector<uint8_t>& data, int32_t value) {
    data.push_back(static_cast<uint8_t>(value & 0xFF));
    data.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    data.push_back(static_cast<uint8_t>((value >> 16) & 0xFF));
}

void PutFloat(std::vector<uint8_t>& data, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

int16_t ValueAt(const Sample& sample, uint32_t index) {
    return static_cast<int16_t>(GetLE16(reinterpret_cast<const uint8_t*>(sample.data) + 2 * index));
}

int Read(const std::vector<uint8_t>& bytes, Sample& sample) {
    InitSample(sample);
    ByteReader file(bytes.data(), bytes.size());
    return ReadSoundFileSample(sample, file);
}

TEST(SoundFileSample, TwentyFourBitsRoundToSixteenWithTheLoopKept) {
    WideWav wav;
    // Values of 24 bits: 0x123481 rounds up, 0x12347F down, -1 to 0.
    for (int32_t value : {0x123481, 0x12347F, -1, -0x800000, 0x7FFFFF, 0, 0, 0, 0, 0, 0, 0})
        Put24(wav.data, value);
    wav.loop = true;
    wav.loopStart = 2;
    wav.loopLast = 9;
    Sample sample;
    ASSERT_EQ(Read(MakeWideWav(wav), sample), LoadOk);
    ASSERT_NE(sample.data, nullptr);
    EXPECT_EQ(sample.flags & (Sample16Bit | SampleStereo), Sample16Bit);
    EXPECT_EQ(sample.length, 12u * 2);
    EXPECT_EQ(sample.frequency, 44100u);
    EXPECT_EQ(ValueAt(sample, 0), 0x1235);
    EXPECT_EQ(ValueAt(sample, 1), 0x1234);
    EXPECT_EQ(ValueAt(sample, 2), 0);
    EXPECT_EQ(ValueAt(sample, 3), -32768);
    EXPECT_EQ(ValueAt(sample, 4), 32767);  // the top value rounds to beyond full scale: clipped
    EXPECT_EQ(LastSampleClippedValues(), 1u);
    EXPECT_EQ(sample.loopType, LoopForward);
    EXPECT_EQ(sample.loopStart, 2u * 2);
    EXPECT_EQ(sample.loopEnd, 10u * 2);
    FreeSample(sample);
}

// The sampler chunk's loop is the same whichever reader reads the file:
// the program's own for 8 and 16 bits, the library's for 24.
TEST(SoundFileSample, EveryWavWidthKeepsTheSamplersLoop) {
    const struct {
        uint32_t type;
        int32_t loopType;
    } types[] = {{0, LoopForward}, {1, LoopPingPong}, {2, LoopForward}};
    for (const auto& type : types) {
        for (uint16_t bits : {8, 16, 24}) {
            for (bool afterData : {false, true}) {
                SCOPED_TRACE(testing::Message() << "type " << type.type << ", " << bits << " bits, after data "
                                                << afterData);
                WideWav wav;
                wav.bits = bits;
                wav.data.assign(12u * bits / 8, 0x40);
                wav.loop = true;
                wav.loopType = type.type;
                wav.loopStart = 2;
                wav.loopLast = 9;
                wav.loopAfterData = afterData;
                const std::vector<uint8_t> bytes = MakeWideWav(wav);
                Sample sample;
                InitSample(sample);
                ByteReader file(bytes.data(), bytes.size());
                ASSERT_EQ(bits == 24 ? ReadSoundFileSample(sample, file) : ReadWavSample(sample, file), LoadOk);
                const uint32_t valueBytes = (sample.flags & Sample16Bit) ? 2 : 1;
                EXPECT_EQ(sample.loopType, type.loopType);
                EXPECT_EQ(sample.loopStart / valueBytes, 2u);
                EXPECT_EQ(sample.loopEnd / valueBytes, 10u);
                EXPECT_EQ(sample.length / valueBytes, 12u);
                FreeSample(sample);
            }
        }
    }
}

TEST(SoundFileSample, FloatsBeyondFullScaleAreClippedAndCounted) {
    WideWav wav;
    wav.coding = 3;
    wav.bits = 32;
    wav.channels = 2;
    for (float value : {0.5f, -0.5f, 1.5f, -2.0f, 0.25f, 1.0f}) PutFloat(wav.data, value);
    Sample sample;
    ASSERT_EQ(Read(MakeWideWav(wav), sample), LoadOk);
    EXPECT_EQ(sample.flags & SampleStereo, SampleStereo);
    EXPECT_EQ(sample.length, 6u * 2);
    const int16_t expected[] = {16384, -16384, 32767, -32768, 8192, 32767};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ValueAt(sample, i), expected[i]) << i;
    EXPECT_EQ(LastSampleClippedValues(), 3u);
    // Stereo is reduced as a stereo WAV is: the left channel here.
    ReduceStereoSample(sample, StereoChannel::Left);
    EXPECT_EQ(sample.length, 3u * 2);
    EXPECT_EQ(ValueAt(sample, 1), 32767);
    FreeSample(sample);
}

// A value that is no number is silence, not a full-scale click; the
// infinities are beyond full scale and clipped, and counted.
TEST(SoundFileSample, NotANumberIsSilenceAndInfinitiesClip) {
    WideWav wav;
    wav.coding = 3;
    wav.bits = 32;
    const float infinity = std::numeric_limits<float>::infinity();
    for (float value : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(), infinity,
                        -infinity, 0.5f})
        PutFloat(wav.data, value);
    Sample sample;
    ASSERT_EQ(Read(MakeWideWav(wav), sample), LoadOk);
    const int16_t expected[] = {0, 0, 32767, -32768, 16384};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ValueAt(sample, i), expected[i]) << i;
    EXPECT_EQ(LastSampleClippedValues(), 2u);
    FreeSample(sample);
}

// An AIFF loop as its INST chunk states it: a play mode (0 none, 1
// forward, 2 forward and backward) and the ids of two markers.
struct AiffLoopRecipe {
    uint16_t playMode = 0;
    uint16_t begin = 0, end = 0;
};

struct AiffMarker {
    uint16_t id;
    uint32_t position;
    const char* name;
};

// An AIFF file of 16-bit mono frames (a ramp) with a MARK chunk of these
// markers and an INST chunk of these loops. Marker positions lie between
// frames: a loop holds frames begin..end-1.
constexpr uint8_t kRate44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};  // 80-bit extended

std::vector<uint8_t> MakeLoopedAiff(uint32_t frames, const std::vector<AiffMarker>& markers,
                                    AiffLoopRecipe sustain, AiffLoopRecipe release,
                                    const uint8_t (&rate)[10] = kRate44100) {
    ByteWriter chunks;
    chunks.Bytes("COMM", 4);
    chunks.U32BE(18);
    chunks.U16BE(1);
    chunks.U32BE(frames);
    chunks.U16BE(16);
    chunks.Bytes(rate, sizeof rate);
    ByteWriter marks;
    marks.U16BE(static_cast<uint16_t>(markers.size()));
    for (const AiffMarker& marker : markers) {
        marks.U16BE(marker.id);
        marks.U32BE(marker.position);
        const uint8_t length = static_cast<uint8_t>(std::strlen(marker.name));
        marks.U8(length);
        marks.Bytes(marker.name, length);
        if ((length + 1) % 2) marks.U8(0);  // the name is even with its count
    }
    chunks.Bytes("MARK", 4);
    chunks.U32BE(static_cast<uint32_t>(marks.Data().size()));
    chunks.Bytes(marks.Data().data(), marks.Data().size());
    chunks.Bytes("INST", 4);
    chunks.U32BE(20);
    const uint8_t notes[6] = {60, 0, 0, 127, 1, 127};  // base note, detune, note and velocity ranges
    chunks.Bytes(notes, sizeof notes);
    chunks.U16BE(0);  // gain
    for (const AiffLoopRecipe& loop : {sustain, release}) {
        chunks.U16BE(loop.playMode);
        chunks.U16BE(loop.begin);
        chunks.U16BE(loop.end);
    }
    chunks.Bytes("SSND", 4);
    chunks.U32BE(8 + frames * 2);
    chunks.Zeros(8);
    for (uint32_t i = 0; i < frames; ++i) chunks.U16BE(static_cast<uint16_t>(i * 100));
    ByteWriter out;
    out.Bytes("FORM", 4);
    out.U32BE(static_cast<uint32_t>(4 + chunks.Data().size()));
    out.Bytes("AIFF", 4);
    out.Bytes(chunks.Data().data(), chunks.Data().size());
    return out.Data();
}

// Rates outside 1 Hz to 1 MHz are the reader's error: an AIFF whose 80-bit
// rate is no number, or far beyond what a sound holds; a float WAV of
// 0xFFFFFFFF Hz.
TEST(SoundFileSample, ImpossibleRatesAreTheReadersError) {
    const std::vector<AiffMarker> loopMarkers = {{1, 10, "b"}, {2, 20, "e"}};
    const uint8_t notANumber[10] = {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t twoMegahertz[10] = {0x40, 0x13, 0xF4, 0x24, 0, 0, 0, 0, 0, 0};
    WideWav fast;
    fast.coding = 3;
    fast.bits = 32;
    fast.rate = 0xFFFFFFFF;
    PutFloat(fast.data, 0.5f);
    const std::vector<uint8_t> files[] = {MakeLoopedAiff(100, loopMarkers, {1, 1, 2}, {}, notANumber),
                                          MakeLoopedAiff(100, loopMarkers, {1, 1, 2}, {}, twoMegahertz), MakeWideWav(fast)};
    for (const std::vector<uint8_t>& bytes : files) {
        Sample sample;
        const int result = Read(bytes, sample);
        // The library itself may refuse such a file; it never loads.
        EXPECT_TRUE(result == LoadCorrupted || result == LoadBadFormat) << result;
        if (result == LoadCorrupted) {
            EXPECT_STREQ(LoadErrorWhere, kSampleRateImpossible);
        }
        EXPECT_EQ(sample.data, nullptr);
    }
    Sample sample;
    ASSERT_EQ(Read(MakeLoopedAiff(100, loopMarkers, {1, 1, 2}, {}), sample), LoadOk);
    EXPECT_EQ(sample.frequency, 44100u);
    FreeSample(sample);
}


// An AIFF's sustain loop is the sample's sustain loop, forward or
// ping-pong; its release loop, played once the note is released, is the
// sample's loop. A loop naming a marker the file lacks, of an unknown play
// mode or ending before it starts is none; one beyond the data ends with it.
TEST(SoundFileSample, AiffSustainAndReleaseLoopsAreKept) {
    struct Loop {
        int32_t type;
        uint32_t start, end;  // frames
    };
    struct Case {
        const char* what;
        AiffLoopRecipe sustain, release;
        Loop wantSustain, wantLoop;
    };
    const std::vector<AiffMarker> markers = {
        {1, 4, "begin"}, {2, 40, "e"}, {3, 0, ""}, {4, 64, "end"}, {5, 10, "release"}, {6, 20, "r"}, {7, 100, "far"}};
    const Case cases[] = {
        {"sustain forward", {1, 1, 2}, {}, {LoopForward, 4, 40}, {LoopOff, 0, 0}},
        {"sustain ping-pong", {2, 3, 4}, {}, {LoopPingPong, 0, 64}, {LoopOff, 0, 0}},
        {"no loop", {0, 1, 2}, {}, {LoopOff, 0, 0}, {LoopOff, 0, 0}},
        {"sustain and release", {1, 1, 2}, {2, 5, 6}, {LoopForward, 4, 40}, {LoopPingPong, 10, 20}},
        {"release only", {}, {1, 5, 6}, {LoopOff, 0, 0}, {LoopForward, 10, 20}},
        {"marker missing", {1, 1, 9}, {1, 8, 6}, {LoopOff, 0, 0}, {LoopOff, 0, 0}},
        {"unknown play mode", {3, 1, 2}, {}, {LoopOff, 0, 0}, {LoopOff, 0, 0}},
        {"end before start", {1, 2, 1}, {}, {LoopOff, 0, 0}, {LoopOff, 0, 0}},
        {"beyond the data", {1, 5, 7}, {}, {LoopForward, 10, 64}, {LoopOff, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sample sample;
        ASSERT_EQ(Read(MakeLoopedAiff(64, markers, c.sustain, c.release), sample), LoadOk);
        EXPECT_EQ(sample.length, 64u * 2);
        EXPECT_EQ(ValueAt(sample, 3), 300);
        EXPECT_EQ(sample.sustainLoopType, c.wantSustain.type);
        EXPECT_EQ(sample.loopType, c.wantLoop.type);
        if (c.wantSustain.type != LoopOff) {
            EXPECT_EQ(sample.sustainLoopStart, c.wantSustain.start * 2);
            EXPECT_EQ(sample.sustainLoopEnd, c.wantSustain.end * 2);
        }
        if (c.wantLoop.type != LoopOff) {
            EXPECT_EQ(sample.loopStart, c.wantLoop.start * 2);
            EXPECT_EQ(sample.loopEnd, c.wantLoop.end * 2);
        }
        FreeSample(sample);
    }
}

// Damaged chunks give no loop and are never read past the FORM or the
// file: a MARK chunk stating more markers than it holds, an INST chunk cut
// by the end of the FORM, a FORM longer than the file. The reader is left
// where it was.
TEST(SoundFileSample, DamagedAiffLoopChunksGiveNoLoop) {
    const std::vector<AiffMarker> markers = {{1, 4, "b"}, {2, 40, "e"}};
    const std::vector<uint8_t> bytes = MakeLoopedAiff(64, markers, {1, 1, 2}, {1, 1, 2});
    const auto at = [&](const char* id) {
        return static_cast<size_t>(std::search(bytes.begin(), bytes.end(), id, id + 4) - bytes.begin());
    };
    const auto put32 = [](std::vector<uint8_t>& file, size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool aiff;
    };
    Case cases[] = {
        {"whole", bytes, true},
        {"more markers than the chunk holds", bytes, true},
        {"INST cut by the FORM", bytes, true},
        {"FORM longer than the file", std::vector<uint8_t>(bytes.begin(), bytes.begin() + at("INST") + 12), true},
        {"no FORM", std::vector<uint8_t>(bytes.begin() + 4, bytes.end()), false},
    };
    cases[1].file[at("MARK") + 8] = 0xEA;  // 60000 markers
    cases[1].file[at("MARK") + 9] = 0x60;
    cases[1].file[at("MARK") + 11] = 9;  // the first marker is no longer the loops'
    put32(cases[2].file, 4, static_cast<uint32_t>(at("INST") + 8 + 10 - 8));
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader reader(c.file.data(), c.file.size());
        reader.Seek(3);
        AiffLoops loops;
        EXPECT_EQ(ReadAiffLoops(reader, 0, loops), c.aiff);
        EXPECT_EQ(reader.Tell(), 3u);
        EXPECT_TRUE(reader.Ok());
        const bool whole = c.file == bytes;
        EXPECT_EQ(loops.sustain.type, whole ? LoopForward : LoopOff);
        EXPECT_EQ(loops.release.type, whole ? LoopForward : LoopOff);
    }
}

class SoundFileSamples : public TempFileTest {
protected:
    // A file written through the sound file service: a ramp of 16-bit values.
    std::string Write(const char* name, platform::SoundContainer container, int channels, uint32_t frames) {
        const std::string path = directory_ + "/" + name;
        platform::SoundFileFormat format;
        format.container = container;
        format.channels = channels;
        platform::SoundFileWriter* writer = platform::OpenSoundFileForWrite(path.c_str(), format, nullptr);
        EXPECT_NE(writer, nullptr) << name;
        if (!writer) return path;
        std::vector<int32_t> values(frames * static_cast<uint32_t>(channels));
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>((i * 37 % 65536) - 32768) << 16;
        EXPECT_TRUE(platform::WriteSoundFrames(writer, values.data(), frames));
        EXPECT_TRUE(platform::CloseSoundFileWriter(writer));
        return path;
    }
};

// The loader chooses the library for these extensions, and for WAV files
// the program's own reader does not take; 16-bit data arrives unchanged.
TEST_F(SoundFileSamples, LoadedByExtensionExactly) {
    const struct {
        const char* name;
        platform::SoundContainer container;
        int channels;
    } cases[] = {
        {"a.flac", platform::SoundContainer::Flac, 2},
        {"b.aiff", platform::SoundContainer::Aiff, 1},
        {"c.AIF", platform::SoundContainer::Aiff, 2},
    };
    for (const auto& c : cases) {
        const std::string path = Write(c.name, c.container, c.channels, 3000);
        Sample sample;
        InitSample(sample);
        ASSERT_EQ(LoadSampleFile(sample, path.c_str()), LoadOk) << c.name;
        EXPECT_EQ(sample.length, 3000u * 2 * static_cast<uint32_t>(c.channels)) << c.name;
        EXPECT_EQ((sample.flags & SampleStereo) != 0, c.channels == 2) << c.name;
        for (uint32_t i = 0; i < 3000u * static_cast<uint32_t>(c.channels); i += 97)
            ASSERT_EQ(ValueAt(sample, i), static_cast<int16_t>((i * 37 % 65536) - 32768)) << c.name << " " << i;
        FreeSample(sample);
    }
    WideWav wav;
    for (int i = 0; i < 8; ++i) Put24(wav.data, i << 8);
    const std::string path = Put("wide.wav", MakeWideWav(wav));
    Sample sample;
    InitSample(sample);
    ASSERT_EQ(LoadSampleFile(sample, path.c_str()), LoadOk);
    EXPECT_EQ(ValueAt(sample, 7), 7);
    FreeSample(sample);
}

// Damaged files of each kind: cut short, overwritten in the middle, or
// not what the extension says. The loader fails with a reader's code,
// keeping nothing, or loads what the library still decodes; it never
// crashes and the sample never holds more than the file could.
TEST_F(SoundFileSamples, DamagedFilesFailWithTheReadersError) {
    const std::string flac = Write("good.flac", platform::SoundContainer::Flac, 2, 20000);
    const std::string aiff = Write("good.aiff", platform::SoundContainer::Aiff, 1, 20000);
    const std::string ogg = Write("good.ogg", platform::SoundContainer::Ogg, 1, 20000);
    for (const std::string& good : {flac, aiff, ogg}) {
        std::vector<uint8_t> bytes;
        {
            Sample sample;
            InitSample(sample);
            ASSERT_EQ(LoadSampleFile(sample, good.c_str()), LoadOk) << good;
            FreeSample(sample);
        }
        FILE* file = std::fopen(good.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        bytes.resize(200000);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
        const std::string extension = good.substr(good.rfind('.'));
        std::vector<std::vector<uint8_t>> damaged;
        damaged.emplace_back(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(bytes.size() / 2));
        damaged.emplace_back(bytes.begin(), bytes.begin() + 20);
        std::vector<uint8_t> middle = bytes;
        for (size_t i = middle.size() / 3; i < middle.size() / 3 + 64; ++i) middle[i] = 0xFF;
        damaged.push_back(middle);
        std::vector<uint8_t> header = bytes;
        for (size_t i = 4; i < 40 && i < header.size(); ++i) header[i] = static_cast<uint8_t>(i * 13);
        damaged.push_back(header);
        damaged.push_back(std::vector<uint8_t>(300, 0x41));
        for (size_t k = 0; k < damaged.size(); ++k) {
            const std::string path = Put("damaged" + std::to_string(k) + extension, damaged[k]);
            Sample sample;
            InitSample(sample);
            const int result = LoadSampleFile(sample, path.c_str());
            if (result == LoadOk) {
                EXPECT_LE(sample.length, 20000u * 2 * 2) << path;
            } else {
                EXPECT_TRUE(result == LoadBadFormat || result == LoadCorrupted || result == LoadNotSupported ||
                            result == LoadSamplesTruncated)
                    << path << ": " << result;
                EXPECT_EQ(sample.data, nullptr) << path;
            }
            FreeSample(sample);
        }
    }
}

}  // namespace
