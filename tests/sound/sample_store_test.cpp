#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/interrupt_lock.h"
#include "song/formats/byte_io.h"
#include "song/song.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"
#include "sound/test_sample.h"

namespace {

// A card whose uploads are recorded; capacity in bytes of reduced data.
struct FakeCard {
    std::vector<const Sample*> uploads;
    std::vector<const Sample*> releases;
    int failAfter = -1;  // uploads that succeed before one fails
    bool releasedWhileRunning = false;
};
FakeCard* card = nullptr;

int FakeUpload(Sample* sample) {
    if (card->failAfter == 0) return 1;
    if (card->failAfter > 0) --card->failAfter;
    card->uploads.push_back(sample);
    sample->onDevice = 1;
    return 0;
}

void FakeRelease(Sample* sample) {
    card->releases.push_back(sample);
    if (IsOutputRunning()) card->releasedWhileRunning = true;
}
void FakeStart() { SetOutputRunning(true); }
// As a card driver's start: the samples are laid out first.
void RelayoutingStart() {
    Relayout();
    SetOutputRunning(true);
}
bool uploadedUnderLock = false;
int LockWatchingUpload(Sample* sample) {
    if (platform::InterruptsDisabledHere()) uploadedUnderLock = true;
    return FakeUpload(sample);
}
void FakeStop() { SetOutputRunning(false); }

class SampleStore : public ::testing::Test {
protected:
    void SetUp() override {
        InstallDefaultDeviceTable();
        ResetResidentSampleList();
        card = &fakeCard;
    }
    void TearDown() override {
        for (Sample& sample : samples) FreeSample(sample);
        InstallDefaultDeviceTable();
        ResetResidentSampleList();
        card = nullptr;
    }

    Sample& NewSample(const std::vector<uint8_t>& bytes, int formatFlags = SampleDataSigned, int flags = 0,
                      int loopType = LoopOff, uint32_t loopStart = 0, uint32_t loopEnd = 0) {
        samples.emplace_back();
        LoadTestSample(samples.back(), bytes, formatFlags, flags, loopType, loopStart, loopEnd);
        return samples.back();
    }

    void UseCard(int64_t total, int64_t largest = -1) {
        VXA.UploadDeviceSample = FakeUpload;
        VXA.ReleaseDeviceSample = FakeRelease;
        residentSamples.totalMemory = total;
        residentSamples.largestSample = largest;
    }

    std::deque<Sample> samples;  // stable addresses
    FakeCard fakeCard;
};

std::vector<int> Values(const Sample& sample, size_t from, size_t count) {
    std::vector<int> values;
    for (size_t i = from; i < from + count; ++i) values.push_back(sample.data[i]);
    return values;
}

}  // namespace

TEST_F(SampleStore, ConvertsToSigned) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int formatFlags;
        int sampleFlags;
        std::vector<int> want;  // signed bytes in memory
    } cases[] = {
        {"unsigned 8-bit", {0x00, 0x80, 0xFF}, 0, 0, {-128, 0, 127}},
        {"signed 8-bit", {0x00, 0x80, 0xFF}, SampleDataSigned, 0, {0, -128, -1}},
        {"delta 8-bit", {1, 1, 1}, SampleDataDelta, 0, {1, 2, 3}},
        {"delta wraps", {0x7F, 0x01}, SampleDataDelta, 0, {127, -128}},
        {"unsigned 16-bit", {0x00, 0x00, 0xFF, 0xFF}, SampleData16Bit, Sample16Bit, {0, -128, -1, 127}},
        {"delta 16-bit", {0xFF, 0x00, 0x02, 0x00}, SampleData16Bit | SampleDataDelta, Sample16Bit,
         {-1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        Sample& sample = NewSample(c.bytes, c.formatFlags, c.sampleFlags);
        EXPECT_EQ(Values(sample, 0, c.want.size()), c.want) << c.what;
        // The flip of the last group must not leave noise after the data.
        EXPECT_EQ(Values(sample, c.bytes.size(), 8), std::vector<int>(8, 0)) << c.what;
    }
}

// Long data goes through the vector loops in blocks of sixteen bytes and
// the plain loop for the rest: at every length around a few blocks, with
// bytes that wrap the running sums, both widths against the formulas.
TEST_F(SampleStore, DeltasAndRoughnessOfEveryLength) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    for (bool sixteen : {false, true}) {
        for (size_t length = 0; length <= 70; ++length) {
            SCOPED_TRACE(testing::Message() << (sixteen ? "16-bit " : "8-bit ") << length << " bytes");
            std::vector<uint8_t> bytes(length);
            for (uint8_t& byte : bytes) byte = next();
            const int flags = sixteen ? Sample16Bit : 0;
            const int format = SampleDataDelta | (sixteen ? SampleData16Bit : 0);

            Sample& deltas = NewSample(bytes, format, flags);
            uint32_t sum = 0;
            for (size_t i = 0; i + (sixteen ? 1 : 0) < length; i += sixteen ? 2 : 1) {
                sum += sixteen ? bytes[i] | bytes[i + 1] << 8 : bytes[i];
                ASSERT_EQ(static_cast<uint8_t>(deltas.data[i]), static_cast<uint8_t>(sum)) << "byte " << i;
                if (sixteen) {
                    ASSERT_EQ(static_cast<uint8_t>(deltas.data[i + 1]), static_cast<uint8_t>(sum >> 8));
                }
            }

            Sample& plain = NewSample(bytes, SampleDataSigned, flags);
            uint64_t differences = 0;
            const size_t step = sixteen ? 2 : 1;
            for (size_t k = (sixteen ? 1 : 0) + step; k < length; k += step)
                differences += static_cast<uint64_t>(std::abs(static_cast<int8_t>(bytes[k]) -
                                                              static_cast<int8_t>(bytes[k - step])));
            EXPECT_EQ(plain.roughness, length ? static_cast<int32_t>(differences / length) : 0);
            EXPECT_EQ(ComputeRoughness(&plain), plain.roughness);
        }
    }
}

TEST_F(SampleStore, DataSitsInsideGuards) {
    Sample sample;
    ASSERT_EQ(AllocateSampleData(&sample, 5), 0);
    // Both guards are readable: the mixer may read 12288 bytes past the end.
    const volatile int8_t* data = sample.data;
    for (int i = -static_cast<int>(kSampleGuard); i < 0; ++i) (void)data[i];
    for (int i = 0; i < 5 + static_cast<int>(kSampleGuard); ++i) ASSERT_EQ(data[i], 0) << i;
    FreeSampleData(&sample);
    EXPECT_EQ(sample.data, nullptr);
}

TEST_F(SampleStore, LoopTailRepeatsLoopAndRestores) {
    std::vector<uint8_t> bytes(200);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    Sample& sample = NewSample(bytes, SampleDataSigned, 0, LoopForward, 0, 100);
    for (size_t k = 0; k < kSampleGuard; ++k) ASSERT_EQ(sample.data[100 + k], static_cast<int8_t>(k % 100)) << k;
    RestoreLoopTail(&sample);
    EXPECT_EQ(sample.savedLoopTail, nullptr);
    for (size_t i = 100; i < 200; ++i) ASSERT_EQ(sample.data[i], static_cast<int8_t>(i));
    EXPECT_EQ(Values(sample, 200, 4), std::vector<int>(4, 0));
}

// Loops of every length against the tail: it repeats the loop from its
// start, turn after turn, whether the loop is one value, a few, or longer
// than the tail itself.
TEST_F(SampleStore, ForwardLoopTailRepeatsLoopsOfEveryLength) {
    for (uint32_t loopLength : {1u, 2u, 3u, 7u, 64u, 100u, 4097u, 20000u}) {
        SCOPED_TRACE(testing::Message() << "loop of " << loopLength << " bytes");
        const uint32_t loopStart = 5;
        std::vector<uint8_t> bytes(loopStart + loopLength + 3);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        Sample& sample = NewSample(bytes, SampleDataSigned, 0, LoopForward, loopStart, loopStart + loopLength);
        const uint32_t loopEnd = loopStart + loopLength;
        for (size_t k = 0; k < kSampleGuard; ++k)
            ASSERT_EQ(sample.data[loopEnd + k], static_cast<int8_t>(bytes[loopStart + k % loopLength])) << k;
        RestoreLoopTail(&sample);
        for (size_t i = loopEnd; i < bytes.size(); ++i) ASSERT_EQ(sample.data[i], static_cast<int8_t>(bytes[i]));
    }
}

TEST_F(SampleStore, UnloopedTailIsSilence) {
    Sample& sample = NewSample(std::vector<uint8_t>(64, 0x55));
    for (size_t k = 0; k < kSampleGuard; ++k) ASSERT_EQ(sample.data[64 + k], 0) << k;
    // Switching the loop off again after a looped tail silences it.
    sample.loopType = LoopForward;
    sample.loopStart = 10;
    sample.loopEnd = 64;
    RefreshLoopTail(&sample);
    EXPECT_EQ(sample.data[64], 0x55);
    sample.loopType = LoopOff;
    RefreshLoopTail(&sample);
    for (size_t k = 0; k < kSampleGuard; ++k) ASSERT_EQ(sample.data[64 + k], 0) << k;
}

// Loop points from a file may lie far beyond the data; the tail is made at
// the clamped points, inside the buffer (the sanitizer run checks that).
TEST_F(SampleStore, LoopPointsBeyondDataAreClamped) {
    struct Case {
        uint32_t loopStart, loopEnd;
    } cases[] = {{10, 5000}, {4000, 9000}, {0xFFFFFFF0u, 0xFFFFFFFFu}, {50, 50}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(100, 0x11);
        Sample& sample = NewSample(bytes, SampleDataSigned, 0, LoopForward, c.loopStart, c.loopEnd);
        EXPECT_LE(sample.loopStart, 100u);
        EXPECT_LE(sample.loopEnd, 100u);
        RestoreLoopTail(&sample);
    }
}

TEST_F(SampleStore, ShortReadsFailWithoutRegistering) {
    struct Case {
        const char* what;
        uint32_t allocated;
        uint32_t length;
        size_t fileBytes;
    } cases[] = {
        {"file too short", 100, 100, 60},
        {"length beyond the file", 16, 0xFFFFFFF0u, 16},
        {"length beyond the buffer", 16, 64, 64},
    };
    for (const Case& c : cases) {
        Sample sample;
        ASSERT_EQ(AllocateSampleData(&sample, c.allocated), 0);
        sample.length = c.length;
        std::vector<uint8_t> file(c.fileBytes, 1);
        ByteReader reader(file.data(), file.size());
        EXPECT_EQ(LoadSampleData(reader, &sample, SampleDataSigned), 2) << c.what;
        EXPECT_EQ(sample.registryIndex, 0) << c.what;
        EXPECT_EQ(residentSamples.count, 0) << c.what;
        FreeSampleData(&sample);
    }
}

TEST_F(SampleStore, ResidentListRegistersOnceAndCompacts) {
    Sample& first = NewSample({1});
    Sample& second = NewSample({2});
    Sample& third = NewSample({3});
    RegisterSample(&second);
    ASSERT_EQ(residentSamples.count, 3);
    EXPECT_EQ(second.registryIndex, 2);
    UnregisterSample(2);
    EXPECT_EQ(residentSamples.count, 2);
    EXPECT_EQ(second.registryIndex, 0);
    EXPECT_EQ(third.registryIndex, 2);
    EXPECT_EQ(residentSamples.entries[2], &third);
    EXPECT_EQ(residentSamples.entries[1], &first);
    UnregisterSample(0);
    UnregisterSample(7);
    EXPECT_EQ(residentSamples.count, 2);
}

TEST_F(SampleStore, ResidentListCapacityIsChecked) {
    std::vector<Sample> many(kResidentListCapacity + 2);
    for (Sample& sample : many) RegisterSample(&sample);
    EXPECT_EQ(residentSamples.count, kResidentListCapacity);
    EXPECT_EQ(many.back().registryIndex, 0);
    while (residentSamples.count > 0) UnregisterSample(residentSamples.count);
}

TEST_F(SampleStore, MovedRecordsAreFollowed) {
    Sample& sample = NewSample({1, 2});
    Sample moved = sample;
    sample.data = nullptr;
    sample.registryIndex = 0;
    UpdateSampleAddress(&moved);
    EXPECT_EQ(residentSamples.entries[1], &moved);
    FreeSampleData(&moved);
    EXPECT_EQ(residentSamples.count, 0);
}

TEST_F(SampleStore, Roughness) {
    EXPECT_EQ(NewSample({0, 10, 0, 10}).roughness, 30 / 4);
    // 16-bit: only the high bytes count.
    EXPECT_EQ(NewSample({0x55, 0, 0x66, 20, 0x77, 0}, SampleDataSigned, Sample16Bit).roughness, 40 / 6);
    Sample empty;
    EXPECT_EQ(ComputeRoughness(&empty), 0);
}

TEST_F(SampleStore, MemoryWithoutCard) {
    residentSamples.totalMemory = 123456;
    EXPECT_EQ(GetLocalMemoryFree(), 123456);
}

TEST_F(SampleStore, RelayoutHalvesCheapestFirst) {
    // rough: roughness 100; smooth: roughness 10. 2000 bytes in a card of
    // 1600 (1520 usable): halving smooth saves 500, enough.
    std::vector<uint8_t> rough(1000), smooth(1000);
    for (size_t i = 0; i < 1000; ++i) {
        rough[i] = i % 2 ? 50 : 0xCE;  // +-50: 100 per step
        smooth[i] = i % 2 ? 5 : 0xFB;  // +-5: 10 per step
    }
    Sample& a = NewSample(rough);
    Sample& b = NewSample(smooth);
    ASSERT_GT(a.roughness, b.roughness * 5);
    UseCard(1600);
    MarkAndRelayout();
    EXPECT_EQ(VXAError, 0);
    EXPECT_EQ(a.reduction, 0);
    EXPECT_EQ(b.reduction, 1);
    EXPECT_EQ(fakeCard.uploads.size(), 2u);
    EXPECT_EQ(GetLocalMemoryUsed(), 2000);
    EXPECT_EQ(GetLocalMemoryFree(), 1600 - 1500);

    // A card of 900: b halved once costs 40 (4 x 10) against a's 100, so b
    // is halved twice before a once.
    fakeCard.uploads.clear();
    residentSamples.totalMemory = 1000;
    MarkAndRelayout();
    EXPECT_EQ(b.reduction, 2);
    EXPECT_EQ(a.reduction, 1);
    EXPECT_EQ(fakeCard.releases.size(), 2u);
}

TEST_F(SampleStore, RelayoutNeverShiftsSixteenOrMore) {
    Sample& sample = NewSample(std::vector<uint8_t>(4000, 0));
    UseCard(100000, 0);  // no sample fits
    MarkAndRelayout();
    EXPECT_LT(sample.reduction, 16);
    EXPECT_EQ(fakeCard.uploads.size(), 1u);
}

TEST_F(SampleStore, RelayoutStopsAtFailedUpload) {
    Sample& a = NewSample(std::vector<uint8_t>(100, 0));
    Sample& b = NewSample(std::vector<uint8_t>(100, 0));
    UseCard(1000);
    fakeCard.failAfter = 1;
    MarkAndRelayout();
    EXPECT_EQ(VXAError, VXANoMemory);
    EXPECT_EQ(a.onDevice, 1);
    EXPECT_EQ(b.onDevice, 0);
    // Without the dirty flag nothing runs again, and the error is cleared.
    Relayout();
    EXPECT_EQ(VXAError, 0);
}

TEST_F(SampleStore, ClosingTheDeviceGivesEveryCardCopyBackWithTheOutputStopped) {
    Sample& a = NewSample(std::vector<uint8_t>(100, 1));
    Sample& b = NewSample(std::vector<uint8_t>(300, 2));
    NewSample(std::vector<uint8_t>(10, 3)).roughness = 0;
    UseCard(1000, 500);
    VXA.Start = FakeStart;
    VXA.Stop = FakeStop;
    MarkAndRelayout();
    VXA.Start();
    ASSERT_NE(a.onDevice, 0);
    ASSERT_NE(b.onDevice, 0);

    VXAClose();
    EXPECT_FALSE(IsOutputRunning());
    EXPECT_EQ(fakeCard.releases.size(), 3u);
    EXPECT_FALSE(fakeCard.releasedWhileRunning);
    for (const Sample& sample : samples) EXPECT_EQ(sample.onDevice, 0);
    EXPECT_EQ(residentSamples.totalMemory, 0);
    EXPECT_EQ(residentSamples.largestSample, -1);
    EXPECT_EQ(GetLocalMemoryFree(), 0) << "a device without memory";
    EXPECT_EQ(residentSamples.dirty, 1) << "the next card lays every sample out";
    EXPECT_EQ(residentSamples.count, 3) << "the samples stay registered";

    // Freeing a sample afterwards releases nothing a second time.
    FreeSample(a);
    EXPECT_EQ(fakeCard.releases.size(), 3u);
}

// What the device was asked to end as a buffer went: the range, whether the
// lock was held, and whether the buffer was still there.
struct EndedReads {
    const void* begin = nullptr;
    const void* end = nullptr;
    bool underLock = false;
    int8_t firstByte = 0;
    const Sample* sample = nullptr;
};
EndedReads endedReads;
void RecordEndedReads(const void* begin, const void* end) {
    endedReads.begin = begin;
    endedReads.end = end;
    endedReads.underLock = platform::InterruptsDisabledHere();
    if (endedReads.sample && endedReads.sample->data) endedReads.firstByte = endedReads.sample->data[0];
}

// The store observes the song's sample memory from start-up: a finished
// load is registered, and freeing ends every voice reading the buffer under
// the lock while it is still there, gives the card copy back and leaves no
// dead record in the resident list.
TEST_F(SampleStore, ObservesTheSongsSampleMemory) {
    Sample& kept = NewSample(std::vector<uint8_t>(100, 1));
    Sample& freed = NewSample(std::vector<uint8_t>(200, 7));
    EXPECT_EQ(kept.registryIndex, 1);
    EXPECT_EQ(freed.registryIndex, 2);
    UseCard(1 << 20);
    MarkAndRelayout();
    ASSERT_NE(freed.onDevice, 0);
    endedReads = {};
    endedReads.sample = &freed;
    VXA.EndVoicesReading = RecordEndedReads;
    const int8_t* data = freed.data;
    FreeSampleData(&freed);
    EXPECT_TRUE(endedReads.underLock);
    EXPECT_EQ(endedReads.firstByte, 7) << "the readers end before the buffer goes";
    EXPECT_EQ(endedReads.begin, data - kSampleGuard);
    EXPECT_GE(static_cast<const int8_t*>(endedReads.end), data + 200 + kSampleGuard);
    EXPECT_EQ(fakeCard.releases, std::vector<const Sample*>{&freed});
    EXPECT_EQ(freed.registryIndex, 0);
    ASSERT_EQ(residentSamples.count, 1);
    EXPECT_EQ(residentSamples.entries[1], &kept);
}

// Records sharing one buffer are each registered, with the roughness
// measured once, and each has a card copy of its own. The first to let go
// of the buffer ends only what follows the record and gives its copy back;
// the last one ends every reader of the buffer.
TEST_F(SampleStore, RecordsSharingABufferAreRegisteredAndGoOneByOne) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<uint8_t>(i * 37));
    Sample& first = NewSample(bytes);
    samples.emplace_back();
    Sample& second = samples.back();
    InitSample(second);
    second.length = first.length;
    ASSERT_TRUE(ShareSampleData(&first, &second));
    EXPECT_EQ(second.registryIndex, 2);
    EXPECT_EQ(second.roughness, first.roughness);
    EXPECT_GT(second.roughness, 0);
    UseCard(1 << 20);
    MarkAndRelayout();
    EXPECT_EQ(fakeCard.uploads, (std::vector<const Sample*>{&first, &second}));

    endedReads = {};
    endedReads.sample = &first;
    VXA.EndVoicesReading = RecordEndedReads;
    const int8_t* data = first.data;
    FreeSampleData(&first);
    EXPECT_EQ(endedReads.begin, &first);
    EXPECT_EQ(endedReads.end, &first + 1);
    EXPECT_EQ(fakeCard.releases, std::vector<const Sample*>{&first});
    ASSERT_EQ(residentSamples.count, 1);
    EXPECT_EQ(residentSamples.entries[1], &second);
    EXPECT_EQ(second.data, data);
    FreeSampleData(&second);
    EXPECT_EQ(endedReads.begin, data - kSampleGuard);
    EXPECT_EQ(residentSamples.count, 0);
}

// Starting a song on a device with memory of its own uploads the samples
// before the player takes the interrupt lock: the audio thread would wait
// for the uploads otherwise.
TEST_F(SampleStore, PlayingUploadsOutsideTheInterruptLock) {
    UseCard(1 << 20);
    VXA.UploadDeviceSample = LockWatchingUpload;
    VXA.Start = RelayoutingStart;
    VXA.Stop = FakeStop;
    NewSample(std::vector<uint8_t>(1000, 1));
    ASSERT_EQ(residentSamples.dirty, 1);
    uploadedUnderLock = false;
    {
        Song song;
        song.Play();
        song.Stop();
    }
    EXPECT_EQ(fakeCard.uploads.size(), 1u);
    EXPECT_FALSE(uploadedUnderLock);
}
