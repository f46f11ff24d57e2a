/*
 * Tests the sample file readers (WAV, IFF, raw, S3I, ITS) and the loaders that choose among them.
 * The builders write headers and data at fixed byte offsets into vectors sized up front. ReadWith
 * resets a Sample and runs a single reader over those bytes, and each test checks the returned
 * error code and the Sample's fields. Every Sample or Instrument that a read fills is released
 * with FreeSample or ReleaseInstrument. File-level tests use the SampleFiles fixture: Put writes
 * the bytes into its temporary directory, and the test hands the path to LoadSampleFile or
 * LoadInstrumentFile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/it_file_builder.h"
#include "song/formats/it_sample.h"
#include "song/formats/iff_sample.h"
#include "song/formats/load_error.h"
#include "song/formats/raw_sample.h"
#include "song/formats/s3i_sample.h"
#include "song/formats/sample_limits.h"
#include "song/formats/sample_file_loader.h"
#include "song/formats/stereo_sample.h"
#include "song/formats/wav_sample.h"
#include "song/song.h"
#include "song/song_fixtures.h"
#include "sound/sample_store.h"

namespace {

// Describes one WAV for MakeWav. The defaults give 8-bit mono PCM at 22050 Hz with four data
// bytes. Brace lists in the tests fill the fields in declaration order: coding, channels, rate,
// bits, gap, data, statedLength.
struct WavLayout {
    // Format tag written at byte 20. The tests use 1 for PCM, 2 for ADPCM and 0xFFFE for the
    // extensible form, whose sub-format they patch at byte 44 afterwards.
    uint16_t coding = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 8;
    size_t gap = 0;  // bytes of another chunk between the header and "data"
    std::vector<uint8_t> data = {0x80, 0xFF, 0x00, 0x90};
    // Negative means the data chunk states data.size(). Any other value is written as the stated
    // length, so a test can claim more data than the file holds, or 0xFFFFFFFF as a stream does.
    int64_t statedLength = -1;
};

// The fixtures below are sized once and filled in place: GCC 12 at -O3
// takes growing a vector here for a write out of bounds (-Warray-bounds).
std::vector<uint8_t> MakeWav(const WavLayout& layout) {
    // 36 bytes for the RIFF header and a 16-byte fmt chunk, then the gap, the 8-byte data chunk
    // header and the data. The RIFF size, byte rate and block align stay zero.
    std::vector<uint8_t> out(36 + layout.gap + 8 + layout.data.size(), 0);
    std::memcpy(&out[0], "RIFF", 4);
    std::memcpy(&out[8], "WAVEfmt ", 8);
    PutLE32(&out[16], 16);
    PutLE16(&out[20], layout.coding);
    PutLE16(&out[22], layout.channels);
    PutLE32(&out[24], layout.rate);
    PutLE16(&out[34], layout.bits);
    // The gap stands for another chunk's bytes and pushes the "data" tag to byte 36 + gap. For an
    // extensible header it also holds the extension, so byte 44 lies inside it.
    std::fill(out.begin() + 36, out.begin() + 36 + static_cast<ptrdiff_t>(layout.gap), 'x');
    const size_t at = 36 + layout.gap;
    std::memcpy(&out[at], "data", 4);
    PutLE32(&out[at + 4], layout.statedLength >= 0 ? static_cast<uint32_t>(layout.statedLength)
                                                 : static_cast<uint32_t>(layout.data.size()));
    std::copy(layout.data.begin(), layout.data.end(), out.begin() + static_cast<ptrdiff_t>(at + 8));
    return out;
}

// InitSample comes first so that a Sample declared on the stack starts from defined fields. A
// reader that fails can then be checked for a null data pointer.
int ReadWith(int (*reader)(Sample&, ByteReader&), const std::vector<uint8_t>& bytes, Sample& sample) {
    InitSample(sample);
    ByteReader file(bytes.data(), bytes.size());
    return reader(sample, file);
}

TEST(WavReader, AcceptsPcmAndRefusesTheRest) {
    struct Case {
        const char* what;
        WavLayout layout;
        uint8_t error;
    };
    WavLayout stereo16;
    stereo16.channels = 2;
    stereo16.bits = 16;
    stereo16.data.assign(4000, 0);
    WavLayout extensible;
    extensible.coding = 0xFFFE;
    extensible.gap = 20;
    WavLayout extensibleFloat = extensible;
    // Gaps of 56, 59 and 60 put the data tag at bytes 92, 95 and 96. The tag is expected to be
    // found when it starts at byte 95 or earlier, even though its length field then runs past byte
    // 99, and to be refused at 96. The last case states 100 bytes but carries 2, so the read is
    // truncated.
    std::vector<Case> cases = {
        {"8-bit mono", WavLayout{}, LoadOk},
        {"16-bit stereo", stereo16, LoadOk},
        {"4-bit", WavLayout{1, 1, 22050, 4}, LoadNotSupported},
        {"three channels", WavLayout{1, 3, 22050, 8}, LoadNotSupported},
        {"ADPCM coding", WavLayout{2, 1, 22050, 16}, LoadNotSupported},
        {"rate 0", WavLayout{1, 1, 0, 8}, LoadCorrupted},
        {"data tag at offset 92", WavLayout{1, 1, 22050, 8, 56}, LoadOk},
        {"data tag at offset 95, length beyond the window", WavLayout{1, 1, 22050, 8, 59}, LoadOk},
        {"data tag at offset 96", WavLayout{1, 1, 22050, 8, 60}, LoadNotSupported},
        {"extensible PCM", extensible, LoadOk},
        {"data beyond the file", WavLayout{1, 1, 22050, 8, 0, {1, 2}, 100}, LoadSamplesTruncated},
    };
    std::vector<uint8_t> floatWav;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = MakeWav(c.layout);
        // Extensible layouts get sub-format 1 (PCM) written over the gap filler, at the start of
        // the sub-format field. extensibleFloat is copied before the loop and is not in the cases,
        // so it keeps its filler until it gets sub-format 3 below.
        if (c.layout.coding == 0xFFFE) PutLE16(&bytes[44], 1);
        Sample sample;
        EXPECT_EQ(ReadWith(ReadWavSample, bytes, sample), c.error);
        // A successful read owns data and must be freed. A failed one is expected to leave data
        // null, so FreeSample has nothing to release.
        EXPECT_EQ(sample.data != nullptr, c.error == LoadOk);  // failures keep nothing
        FreeSample(sample);
    }
    std::vector<uint8_t> bytes = MakeWav(extensibleFloat);
    PutLE16(&bytes[44], 3);  // IEEE float sub-format
    Sample sample;
    EXPECT_EQ(ReadWith(ReadWavSample, bytes, sample), LoadNotSupported);
    std::vector<uint8_t> notRiff = MakeWav(WavLayout{});
    // Breaking the first byte of "RIFF" is told apart from an unsupported coding: it gives
    // LoadBadFormat, not LoadNotSupported.
    notRiff[0] = 'X';
    EXPECT_EQ(ReadWith(ReadWavSample, notRiff, sample), LoadBadFormat);
}

TEST(WavReader, FieldsOfALoadedSample) {
    Sample sample;
    ASSERT_EQ(ReadWith(ReadWavSample, MakeWav(WavLayout{}), sample), LoadOk);
    EXPECT_EQ(sample.frequency, 22050u);
    EXPECT_EQ(sample.baseNote, 48);
    EXPECT_EQ(sample.defaultVolume, 64);
    EXPECT_EQ(sample.loopType, LoopOff);
    EXPECT_EQ(sample.flags, 0);
    ASSERT_EQ(sample.length, 4u);
    // Unsigned bytes are shifted by 128: 0x80 gives 0, 0xFF gives 127, 0x00 gives -128.
    EXPECT_EQ(sample.data[0], 0);  // unsigned 8-bit made signed
    EXPECT_EQ(sample.data[1], 127);
    EXPECT_EQ(sample.data[2], -128);
    FreeSample(sample);

    WavLayout stereo;
    stereo.channels = 2;
    stereo.bits = 16;
    // In these tests length counts bytes. 4003 bytes of 16-bit stereo are 1000 four-byte frames,
    // giving length 4000, and the three trailing bytes are dropped.
    stereo.data.assign(4003, 1);  // 1000 frames and three stray bytes
    ASSERT_EQ(ReadWith(ReadWavSample, MakeWav(stereo), sample), LoadOk);
    EXPECT_EQ(sample.flags, Sample16Bit | SampleStereo);
    EXPECT_EQ(sample.length, 4000u);
    FreeSample(sample);
}

// Builds a stereo Sample from generated bytes. loopEnd is given in the same byte units as length.
Sample StereoSample(uint32_t length, bool sixteenBit, int loopType = LoopOff, uint32_t loopEnd = 0) {
    Sample sample;
    InitSample(sample);
    sample.flags = SampleStereo | (sixteenBit ? Sample16Bit : 0);
    sample.loopType = loopType;
    sample.loopEnd = loopEnd;
    std::vector<uint8_t> data(length);
    // Even bytes fall from 0x60 and odd bytes rise from 0x20, each by one every four bytes. For
    // 8-bit data the even bytes are the left channel and the odd bytes the right. With 11 bytes,
    // bytes 8 and 9 come out as 0x5E and 0x22.
    for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i % 2 ? 0x20 + i / 4 : 0x60 - i / 4);
    // EXPECT_TRUE records a failed load but does not stop the helper, so the caller still gets the
    // Sample back.
    EXPECT_TRUE(LoadFixtureSampleData(sample, data));
    return sample;
}

TEST(StereoReduction, KeepsTheChosenChannel) {
    struct Case {
        StereoChannel channel;
        int16_t expected;  // first frame's 16-bit values: left 0x6060 - .., right ..
    };
    for (StereoChannel channel : {StereoChannel::Left, StereoChannel::Right, StereoChannel::Mix}) {
        Sample sample = StereoSample(4000, true);
        // Frame 100 of 16-bit stereo starts at byte 400 (four bytes a frame), with left at 400 and
        // right at 402. Both are read before the reduction rewrites the buffer.
        int left = static_cast<int16_t>(GetLE16(reinterpret_cast<uint8_t*>(sample.data) + 400));
        int right = static_cast<int16_t>(GetLE16(reinterpret_cast<uint8_t*>(sample.data) + 402));
        ReduceStereoSample(sample, channel);
        EXPECT_EQ(sample.length, 2000u);
        EXPECT_EQ(sample.flags, Sample16Bit);
        // After reduction a frame is two bytes, so frame 100 sits at byte 200. Mix is expected to
        // be the integer mean of both channels.
        int value = static_cast<int16_t>(GetLE16(reinterpret_cast<uint8_t*>(sample.data) + 200));
        int expected = channel == StereoChannel::Left ? left : channel == StereoChannel::Right ? right : (left + right) / 2;
        EXPECT_EQ(value, expected);
        FreeSample(sample);
    }
    Sample eightBit = StereoSample(11, false);
    int left = eightBit.data[8], right = eightBit.data[9];
    // The bool overload picks no channel and is expected to mix. Eleven bytes hold five whole
    // frames, so length becomes 5, and frame 4 (bytes 8 and 9) becomes mono byte 4.
    ReduceStereoSample(eightBit, false);  // without asking: mixed
    EXPECT_EQ(eightBit.length, 5u);
    EXPECT_EQ(eightBit.data[4], (left + right) / 2);
    FreeSample(eightBit);
}

TEST(StereoReduction, OddLengthLeavesNoStrayByteAndTheLoopTailFollows) {
    // 16-bit stereo of 1000.5 frames, looped over its whole length.
    Sample sample = StereoSample(4002, true, LoopForward, 4002);
    // 4002 bytes are 1000 frames plus two stray bytes. Only whole frames survive, and loopEnd is
    // cut to the new length along with them.
    ReduceStereoSample(sample, StereoChannel::Left);
    ASSERT_EQ(sample.length, 2000u);  // whole 16-bit frames only
    EXPECT_EQ(sample.loopEnd, 2000u);
    EXPECT_NE(sample.registryIndex, 0);
    // The mixer reads on past the loop end into the loop's continuation.
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(sample.data[2000 + i], sample.data[i]) << i;
    FreeSample(sample);

    Sample unlooped = StereoSample(4002, true);
    ReduceStereoSample(unlooped, StereoChannel::Mix);
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(unlooped.data[2000 + i], 0) << i;
    FreeSample(unlooped);

    // Lacks the stereo flag and has no data, so the reduction must leave it unchanged, and there
    // is nothing to free.
    Sample mono;
    InitSample(mono);
    mono.length = 10;
    ReduceStereoSample(mono, StereoChannel::Mix);  // not stereo: untouched
    EXPECT_EQ(mono.length, 10u);
}

// An IFF sample in NAME-VHDR-BODY order, its chunks at fixed offsets; the
// voice header counts samples: `oneShot` before the loop, `repeat` in it.
std::vector<uint8_t> MakeIff(const char* form, uint32_t oneShot, uint32_t repeat, uint32_t samplesPerCycle,
                             uint32_t volume, const std::vector<uint8_t>& body) {
    // 78 header bytes: FORM (0 to 11), NAME with a 22-byte text field (12 to 41), a 20-byte VHDR
    // (42 to 69) and the BODY header (70 to 77), followed by the body.
    std::vector<uint8_t> out(78 + body.size(), 0);
    // IFF fields are big-endian, most significant byte first.
    auto be32 = [&](size_t at, uint32_t v) {
        out[at] = static_cast<uint8_t>(v >> 24);
        out[at + 1] = static_cast<uint8_t>(v >> 16);
        out[at + 2] = static_cast<uint8_t>(v >> 8);
        out[at + 3] = static_cast<uint8_t>(v);
    };
    std::memcpy(&out[0], "FORM", 4);
    std::memcpy(&out[8], form, 4);
    std::memcpy(&out[12], "NAME", 4);
    std::memcpy(&out[20], "iff sample", 10);
    std::memcpy(&out[42], "VHDR", 4);
    // The FORM size excludes the tag and the size field themselves, hence size minus 8.
    be32(4, static_cast<uint32_t>(out.size() - 8));
    be32(16, 22);
    be32(46, 20);
    be32(50, oneShot);
    be32(54, repeat);
    be32(58, samplesPerCycle);
    // Volume is a 16.16 fixed-point fraction: 0x10000 is full and maps to 64, 0x8000 to 32, and
    // anything above full is held at 64.
    be32(66, volume);
    // The BODY size states the body's real length. The tests give the sample's length through
    // oneShot + repeat.
    be32(74, static_cast<uint32_t>(body.size()));
    std::memcpy(&out[70], "BODY", 4);
    std::copy(body.begin(), body.end(), out.begin() + 78);
    return out;
}

TEST(IffReader, NameVoiceHeaderBodyOrder) {
    Sample sample;
    std::vector<uint8_t> body(100, 5);
    // The cycle length (32) is no loop: the loop is the repeat part.
    ASSERT_EQ(ReadWith(ReadIffSample, MakeIff("8SVX", 70, 30, 32, 0x10000, body), sample), LoadOk);
    EXPECT_STREQ(sample.name, "iff sample");
    EXPECT_EQ(sample.frequency, 16896u);
    EXPECT_EQ(sample.baseNote, 48);
    EXPECT_EQ(sample.defaultVolume, 64);
    EXPECT_EQ(sample.length, 100u);
    EXPECT_EQ(sample.loopType, LoopForward);
    EXPECT_EQ(sample.loopStart, 70u);
    EXPECT_EQ(sample.loopEnd, 100u);
    EXPECT_EQ(sample.flags, 0);
    FreeSample(sample);
    // A repeat count of 0 means no loop, even though samplesPerCycle is set.
    ASSERT_EQ(ReadWith(ReadIffSample, MakeIff("8SVX", 100, 0, 32, 0x10000, body), sample), LoadOk);
    EXPECT_EQ(sample.loopType, LoopOff);
    FreeSample(sample);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint8_t error;
        int32_t volume;
    };
    std::vector<uint8_t> noBody = MakeIff("8SVX", 4, 0, 0, 0x10000, {1, 2, 3, 4});
    // Overwrites the B of "BODY" so that no chunk carries the tag.
    noBody[70] = 'X';
    const Case cases[] = {
        {"half volume", MakeIff("8SVX", 4, 0, 0, 0x8000, {1, 2, 3, 4}), LoadOk, 32},
        {"volume above full is held at 64", MakeIff("8SVX", 4, 0, 0, 0x40000, {1, 2, 3, 4}), LoadOk, 64},
        {"16SV", MakeIff("16SV", 2, 0, 0, 0x10000, {1, 2, 3, 4}), LoadOk, 64},
        {"other form", MakeIff("AIFF", 4, 0, 0, 0x10000, {1, 2, 3, 4}), LoadNotSupported, 0},
        {"no BODY chunk anywhere", noBody, LoadBadFormat, 0},
        {"body shorter than stated", MakeIff("8SVX", 40, 0, 0, 0x10000, {1, 2}), LoadSamplesTruncated, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadWith(ReadIffSample, c.bytes, sample), c.error);
        if (c.error == LoadOk) EXPECT_EQ(sample.defaultVolume, c.volume);
        else EXPECT_EQ(sample.data, nullptr);
        FreeSample(sample);
    }
}

TEST(IffReader, ChunksInTheUsualOrder) {
    // VHDR first, a NAME and an odd-sized chunk, then a big-endian 16SV body.
    std::vector<uint8_t> out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, '1', '6', 'S', 'V',
                                'V', 'H', 'D', 'R', 0, 0, 0, 20,
                                0, 0, 0, 3,   // one-shot samples
                                0, 0, 0, 1,   // repeat samples
                                0, 0, 0, 0, 0x56, 0x22, 1, 0,
                                0, 0, 0x80, 0,  // half volume
                                'A', 'N', 'N', 'O', 0, 0, 0, 3, 'a', 'b', 'c', 0,
                                'N', 'A', 'M', 'E', 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o', 0,
                                'B', 'O', 'D', 'Y', 0, 0, 0, 8, 0x12, 0x34, 0xFF, 0xFE, 0x00, 0x01, 0x80, 0x00};
    Sample sample;
    ASSERT_EQ(ReadWith(ReadIffSample, out, sample), LoadOk);
    EXPECT_STREQ(sample.name, "hello");
    EXPECT_EQ(sample.flags, Sample16Bit);
    EXPECT_EQ(sample.defaultVolume, 32);
    EXPECT_EQ(sample.frequency, 16896u);
    ASSERT_EQ(sample.length, 8u);
    EXPECT_EQ(sample.loopType, LoopForward);
    // oneShot 3 and repeat 1 count 16-bit samples, so the loop runs from byte 6 to byte 8.
    EXPECT_EQ(sample.loopStart, 6u);
    EXPECT_EQ(sample.loopEnd, 8u);
    const auto* data = reinterpret_cast<const uint8_t*>(sample.data);
    // The big-endian body is stored little-endian: 0x12 0x34 reads back as 0x1234, and 0xFF 0xFE
    // as -2.
    EXPECT_EQ(GetLE16(data), 0x1234);
    EXPECT_EQ(static_cast<int16_t>(GetLE16(data + 2)), -2);
    FreeSample(sample);
}

// The same 16-bit sample, its chunks in either order: the voice header
// counts samples and the body is big-endian, both ways.
TEST(IffReader, SixteenBitSamplesReadAlikeInEitherChunkOrder) {
    const std::vector<uint8_t> body = {0x12, 0x34, 0xFF, 0xFE, 0x00, 0x01, 0x80, 0x00};
    const std::vector<uint8_t> nameFirst = MakeIff("16SV", 3, 1, 0, 0x10000, body);
    // Rebuilds the same file as FORM header, VHDR, NAME, BODY. The total length is unchanged, so
    // the FORM size written by MakeIff still holds.
    std::vector<uint8_t> voiceFirst(nameFirst.begin(), nameFirst.begin() + 12);
    voiceFirst.insert(voiceFirst.end(), nameFirst.begin() + 42, nameFirst.begin() + 70);  // VHDR
    voiceFirst.insert(voiceFirst.end(), nameFirst.begin() + 12, nameFirst.begin() + 42);  // NAME
    voiceFirst.insert(voiceFirst.end(), nameFirst.begin() + 70, nameFirst.end());         // BODY
    for (const auto& file : {nameFirst, voiceFirst}) {
        Sample sample;
        ASSERT_EQ(ReadWith(ReadIffSample, file, sample), LoadOk);
        EXPECT_STREQ(sample.name, "iff sample");
        EXPECT_EQ(sample.flags, Sample16Bit);
        ASSERT_EQ(sample.length, 8u);
        EXPECT_EQ(sample.loopStart, 6u);
        EXPECT_EQ(sample.loopEnd, 8u);
        const auto* data = reinterpret_cast<const uint8_t*>(sample.data);
        EXPECT_EQ(GetLE16(data), 0x1234);
        // The last body pair, 0x80 0x00, is the most negative 16-bit value.
        EXPECT_EQ(static_cast<int16_t>(GetLE16(data + 6)), -32768);
        FreeSample(sample);
    }
}

TEST(RawReader, TellsUnsignedFromSignedData) {
    std::vector<uint8_t> unsignedWave, signedWave;
    // The same sine of amplitude 100, stored once as signed bytes and once offset by 128. The
    // reader must detect which encoding it has so that both load alike.
    for (int i = 0; i < 200; ++i) {
        int value = static_cast<int>(100 * std::sin(i / 10.0));
        signedWave.push_back(static_cast<uint8_t>(static_cast<int8_t>(value)));
        unsignedWave.push_back(static_cast<uint8_t>(value + 128));
    }
    Sample a, b;
    ASSERT_EQ(ReadWith(ReadRawSample, unsignedWave, a), LoadOk);
    ASSERT_EQ(ReadWith(ReadRawSample, signedWave, b), LoadOk);
    ASSERT_EQ(a.length, 200u);
    EXPECT_EQ(a.frequency, 8363u);
    EXPECT_EQ(a.loopEnd, 200u);
    // Identical buffers show the unsigned wave was shifted back to signed. The raw reader is also
    // expected to set frequency 8363 and loopEnd to the full length.
    EXPECT_EQ(0, std::memcmp(a.data, b.data, 200));
    EXPECT_EQ(b.data[20], static_cast<int8_t>(signedWave[20]));

    ByteWriter writer;
    // Writing the signed sample back yields its input bytes unchanged.
    EXPECT_EQ(WriteRawSample(writer, b), LoadOk);
    EXPECT_EQ(writer.Data(), signedWave);
    FreeSample(a);
    FreeSample(b);
}

std::vector<uint8_t> MakeS3i(uint8_t type, uint32_t length, const std::vector<uint8_t>& data) {
    // 80 header bytes: type at 0, a data pointer at 14, length at 16, volume at 28, rate at 32,
    // name at 48 and the "SCRS" tag at 76.
    std::vector<uint8_t> out(80 + data.size(), 0);
    out[0] = type;
    PutLE16(&out[14], 5);  // data at paragraph 5 = byte 80
    PutLE32(&out[16], length);
    out[28] = 50;
    PutLE32(&out[32], 16000);
    std::memcpy(&out[48], "s3i", 3);
    std::memcpy(&out[76], "SCRS", 4);
    std::copy(data.begin(), data.end(), out.begin() + 80);
    return out;
}

TEST(S3iReader, ReadsOneSample) {
    Sample sample;
    ASSERT_EQ(ReadWith(ReadS3iSample, MakeS3i(1, 3, {0x80, 0x00, 0xFF}), sample), LoadOk);
    EXPECT_STREQ(sample.name, "s3i");
    EXPECT_EQ(sample.frequency, 16000u);
    EXPECT_EQ(sample.defaultVolume, 50);
    ASSERT_EQ(sample.length, 3u);
    EXPECT_EQ(sample.data[0], 0);
    // Data is unsigned: 0x80 gives 0 and 0x00 gives -128.
    EXPECT_EQ(sample.data[1], -128);
    FreeSample(sample);

    std::vector<uint8_t> untagged = MakeS3i(1, 3, {1, 2, 3});
    untagged[76] = 'X';
    EXPECT_EQ(ReadWith(ReadS3iSample, untagged, sample), LoadBadFormat);
    // Type 2 is refused as unsupported, while type 1 loads.
    EXPECT_EQ(ReadWith(ReadS3iSample, MakeS3i(2, 3, {1, 2, 3}), sample), LoadNotSupported);
    // Stating 30 bytes over 3 present gives truncation, and no data is kept.
    EXPECT_EQ(ReadWith(ReadS3iSample, MakeS3i(1, 30, {1, 2, 3}), sample), LoadSamplesTruncated);
    EXPECT_EQ(sample.data, nullptr);
}

// Supplies Put, which writes a named file and returns its path, and directory_, the temporary
// directory used by the file tests.
class SampleFiles : public TempFileTest {};

// A WAV written into a pipe (as vexo --render=/dev/stdout writes it) states
// both sizes as 0xFFFFFFFF: its data runs to the end of the file, in whole
// frames.
TEST(WavReader, AStreamsDataRunsToTheEndOfTheFile) {
    WavLayout stream;
    stream.channels = 2;
    stream.bits = 16;
    stream.rate = 44100;
    stream.data.assign(4007, 0);  // 1001 frames and three stray bytes
    for (size_t i = 0; i < stream.data.size(); ++i) stream.data[i] = static_cast<uint8_t>(i * 7);
    // Both the data chunk size and, at byte 4, the RIFF size are written as 0xFFFFFFFF.
    stream.statedLength = 0xFFFFFFFF;
    std::vector<uint8_t> bytes = MakeWav(stream);
    PutLE32(&bytes[4], 0xFFFFFFFF);
    Sample sample;
    ASSERT_EQ(ReadWith(ReadWavSample, bytes, sample), LoadOk);
    // 4007 bytes are 1001 four-byte frames plus three bytes, so the length is 4004. Byte 4003
    // still carries its generated value (4003 × 7, truncated to eight bits).
    EXPECT_EQ(sample.length, 4004u);
    EXPECT_EQ(sample.flags, Sample16Bit | SampleStereo);
    EXPECT_EQ(static_cast<uint8_t>(sample.data[4003]), static_cast<uint8_t>(4003 * 7));
    FreeSample(sample);
}

// One cap on the length of every sample file (32 M frames, what the sound
// file library's path decodes at most) and one range of rates (1 Hz to
// 1 MHz): beyond them the reader's error, found before the data is read.
TEST(SampleFileLimits, LengthsBeyondTheCapAndImpossibleRatesAreTheReadersError) {
    using Reader = int (*)(Sample&, ByteReader&);
    // One frame past the cap. The 16-bit case states twice as many bytes, so both WAV cases exceed
    // the cap by the same single frame.
    const uint32_t beyond = kMaxSampleFileFrames + 1;
    WavLayout longWav;
    longWav.statedLength = beyond;
    WavLayout longWav16 = longWav;
    longWav16.bits = 16;
    longWav16.statedLength = 2 * int64_t{beyond};
    WavLayout fastWav;
    fastWav.rate = 0xFFFFFFFF;
    WavLayout justTooFast;
    justTooFast.rate = 1000001;
    WavLayout fastest;
    fastest.rate = 1000000;
    it_test::SampleRecipe its = it_test::SampleRecipe::Of({1, 2, 3});
    its.length = beyond;
    const struct {
        const char* what;
        Reader reader;
        std::vector<uint8_t> bytes;
        uint8_t error;
        const char* where;
    } cases[] = {
        {"WAV of 8 bits", ReadWavSample, MakeWav(longWav), LoadNoMemory, kSampleTooLong},
        {"WAV of 16 bits", ReadWavSample, MakeWav(longWav16), LoadNoMemory, kSampleTooLong},
        {"WAV at 0xFFFFFFFF Hz", ReadWavSample, MakeWav(fastWav), LoadCorrupted, kSampleRateImpossible},
        {"WAV at 1000001 Hz", ReadWavSample, MakeWav(justTooFast), LoadCorrupted, kSampleRateImpossible},
        {"WAV at 1 MHz", ReadWavSample, MakeWav(fastest), LoadOk, ""},
        {"IFF", ReadIffSample, MakeIff("8SVX", beyond - 100, 100, 32, 0x10000, {1, 2}), LoadNoMemory, kSampleTooLong},
        {"S3I", ReadS3iSample, MakeS3i(1, beyond, {1, 2}), LoadNoMemory, kSampleTooLong},
        {"ITS", ReadItsSample, it_test::ItsBytes(its), LoadNoMemory, kSampleTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // LoadErrorWhere persists between reads, so it is cleared first. That way each case sees
        // only its own mark, and "" after a successful read.
        LoadErrorWhere = "";
        Sample sample;
        EXPECT_EQ(ReadWith(c.reader, c.bytes, sample), c.error);
        EXPECT_STREQ(LoadErrorWhere, c.where);
        EXPECT_EQ(sample.data != nullptr, c.error == LoadOk);
        FreeSample(sample);
    }
    // Raw data states no length: the file's own is held to the cap.
    const std::vector<uint8_t> raw(kMaxSampleFileFrames + 1);
    Sample sample;
    EXPECT_EQ(ReadWith(ReadRawSample, raw, sample), LoadNoMemory);
    EXPECT_EQ(sample.data, nullptr);
}

TEST_F(SampleFiles, ReaderIsChosenByExtensionOrByTrying) {
    std::vector<uint8_t> wav = MakeWav(WavLayout{});
    std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        uint8_t error;
        uint32_t length;
    };
    // Upper-case extensions match. Unknown ones such as .smp make the loader try each reader and
    // fall back to raw. A known extension uses only its own reader, and .raw reads the whole file,
    // header included.
    const Case cases[] = {
        {"a.wav", &wav, LoadOk, 4},
        {"b.WAV", &wav, LoadOk, 4},
        {"c.smp", &wav, LoadOk, 4},           // found by trying: the WAV reader takes it
        {"d.smp", &text, LoadOk, 5},          // nothing else takes it: raw
        {"e.wav", &text, LoadBadFormat, 0},   // the extension's reader only
        {"f.raw", &wav, LoadOk, static_cast<uint32_t>(wav.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sample sample;
        InitSample(sample);
        EXPECT_EQ(LoadSampleFile(sample, Put(c.name, *c.bytes).c_str()), c.error);
        // The global LoadError is expected to equal the returned code.
        EXPECT_EQ(LoadError, c.error);
        EXPECT_EQ(sample.length, c.length);
        FreeSample(sample);
    }
    Sample sample;
    InitSample(sample);
    Put("g.wav", wav);
    // A path without an extension finds g.wav by trying extensions in turn.
    EXPECT_EQ(LoadSampleFile(sample, (directory_ + "/g").c_str()), LoadOk);  // extension tried in turn
    EXPECT_EQ(sample.length, 4u);
    FreeSample(sample);
    EXPECT_EQ(LoadSampleFile(sample, (directory_ + "/missing").c_str()), LoadNoFile);
    EXPECT_EQ(LoadSampleFile(sample, (directory_ + "/missing.wav").c_str()), LoadNoFile);
}

TEST_F(SampleFiles, InstrumentFileFallsBackToASample) {
    std::vector<uint8_t> iff = MakeIff("8SVX", 4, 0, 0, 0x10000, {1, 2, 3, 4});
    Instrument instrument;
    InitInstrument(instrument);
    // An IFF opened as an instrument becomes a one-sample instrument. The sample's name goes to
    // the instrument, and every note maps to sample 0.
    ASSERT_EQ(LoadInstrumentFile(instrument, Put("x.iff", iff).c_str()), LoadOk);
    ASSERT_EQ(instrument.sampleCount, 1);
    EXPECT_STREQ(instrument.name, "iff sample");
    EXPECT_EQ(instrument.samples[0].length, 4u);
    for (int note = 0; note < kNoteCount; ++note) EXPECT_EQ(instrument.sampleMap[note], 0);
    ReleaseInstrument(instrument);

    std::vector<uint8_t> bad = MakeWav(WavLayout{1, 3, 22050, 8});
    // The WAV reader's error passes through, and the instrument is left with no samples.
    EXPECT_EQ(LoadInstrumentFile(instrument, Put("y.wav", bad).c_str()), LoadNotSupported);
    EXPECT_EQ(instrument.sampleCount, 0);
    EXPECT_EQ(LoadInstrumentFile(instrument, (directory_ + "/none.xi").c_str()), LoadNoFile);
}

// IT samples and instruments: chosen by extension, or found by trying the
// readers; an ITS sample keeps its sustain loop, an ITI instrument its
// keyboard, envelopes, new-note action, duplicate check and filter.
TEST_F(SampleFiles, ItSamplesAndInstrumentsLoad) {
    it_test::SampleRecipe recipe = it_test::SampleRecipe::Of({5, 6, 7, 8});
    recipe.name = "its sample";
    recipe.c5Speed = 22050;
    // Only a sustain loop is set, so the normal loop stays off, and the ping-pong sustain flag
    // becomes LoopPingPong.
    recipe.flags |= ItSampleSustainLoop | ItSamplePingPongSustain;
    recipe.sustainBegin = 1;
    recipe.sustainEnd = 3;
    const std::vector<uint8_t> its = it_test::ItsBytes(recipe);
    // .dat is not a known extension, so the ITS reader has to be found by trying.
    for (const char* name : {"a.its", "a.dat"}) {
        SCOPED_TRACE(name);
        Sample sample;
        InitSample(sample);
        ASSERT_EQ(LoadSampleFile(sample, Put(name, its).c_str()), LoadOk);
        EXPECT_STREQ(sample.name, "its sample");
        EXPECT_EQ(sample.length, 4u);
        EXPECT_EQ(sample.frequency, 22050u);
        EXPECT_EQ(sample.data[2], 7);
        EXPECT_EQ(sample.loopType, LoopOff);
        EXPECT_EQ(sample.sustainLoopType, LoopPingPong);
        EXPECT_EQ(sample.sustainLoopStart, 1u);
        EXPECT_EQ(sample.sustainLoopEnd, 3u);
        FreeSample(sample);
    }

    it_test::InstrumentRecipe instrument;
    instrument.name = "iti instrument";
    instrument.volume = {ItEnvelopeOn, {{0, 64}, {6, 0}}};
    instrument.pitch = {ItEnvelopeOn | ItEnvelopeFilter, {{0, 0}, {10, -20}}};
    instrument.newNoteAction = NewNoteFade;
    instrument.duplicateCheck = DuplicateCheckSample;
    instrument.duplicateCheckAction = DuplicateNoteOff;
    instrument.filterCutoff = kFilterValueSet | 50;
    // Keys below 60 name the second sample passed to ItiBytes (the four-byte recipe). Note 60
    // keeps the default, so it maps to the two-byte sample.
    for (int key = 0; key < 60; ++key) instrument.keyboard[key][1] = 2;
    const std::vector<uint8_t> iti = it_test::ItiBytes(instrument, {it_test::SampleRecipe::Of({1, 2}), recipe});
    for (const char* name : {"b.iti", "b.bin"}) {
        SCOPED_TRACE(name);
        Instrument loaded;
        InitInstrument(loaded);
        ASSERT_EQ(LoadInstrumentFile(loaded, Put(name, iti).c_str()), LoadOk);
        EXPECT_STREQ(loaded.name, "iti instrument");
        ASSERT_EQ(loaded.sampleCount, 2);
        EXPECT_EQ(loaded.samples[loaded.sampleMap[60]].length, 2u);
        EXPECT_EQ(loaded.samples[loaded.sampleMap[30]].length, 4u);
        EXPECT_EQ(loaded.volumeEnvelope.flags, EnvelopeOn);
        // The IT envelope flags are expected to become the instrument's own flag values, and
        // loading also builds the pitch envelope's table.
        EXPECT_EQ(loaded.pitchEnvelope.flags, EnvelopeOn | EnvelopeFilter);
        EXPECT_EQ(loaded.pitchEnvelope.points[1].y, -20);
        EXPECT_NE(loaded.pitchEnvelope.table, nullptr);
        EXPECT_EQ(loaded.newNoteAction, NewNoteFade);
        EXPECT_EQ(loaded.duplicateCheckType, DuplicateCheckSample);
        EXPECT_EQ(loaded.duplicateCheckAction, DuplicateNoteOff);
        EXPECT_EQ(loaded.filterCutoff, kFilterValueSet | 50);
        EXPECT_EQ(loaded.samples[loaded.sampleMap[30]].sustainLoopEnd, 3u);
        ReleaseInstrument(loaded);
    }

    // A damaged ITS is the reader's error, never raw data.
    std::vector<uint8_t> cut = its;
    cut.resize(60);
    Sample sample;
    InitSample(sample);
    // A 60-byte ITS fails as a truncated header under the .its extension and keeps no data.
    EXPECT_EQ(LoadSampleFile(sample, Put("c.its", cut).c_str()), LoadHeaderTruncated);
    EXPECT_EQ(sample.data, nullptr);
}

}  // namespace
