// The song's sample memory on its own and as the sound layer sees it through
// its hooks: what each hook is told, and when.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/sample_memory.h"
#include "song/song.h"

namespace {

// What the hooks saw, in order, with what the record held at the time.
struct HookLog {
    std::vector<std::string> calls;
    const void* freeingBegin = nullptr;
    const void* freeingEnd = nullptr;
    const int8_t* dataWhenFreeing = nullptr;
    int8_t tailWhenFilled = 0;
    const Sample* movedTo = nullptr;
};
HookLog* hookLog = nullptr;

void LogFilled(Sample* sample) {
    hookLog->calls.push_back("filled");
    hookLog->tailWhenFilled = sample->data[sample->loopEnd];
}
void LogMoved(Sample* sample) {
    hookLog->calls.push_back("moved");
    hookLog->movedTo = sample;
}
void LogFreeing(Sample* sample, const void* begin, const void* end) {
    hookLog->calls.push_back("freeing");
    hookLog->freeingBegin = begin;
    hookLog->freeingEnd = end;
    hookLog->dataWhenFreeing = sample->data;
}
void* NoMemory(size_t) { return nullptr; }
int releases = 0;
void CountRelease(void* allocation) {
    ++releases;
    std::free(allocation);
}

class SampleMemoryTest : public ::testing::Test {
protected:
    // Whatever a sound layer linked into this program installed is put
    // aside: these tests see the memory alone, or their own hooks.
    void SetUp() override {
        saved_ = sampleMemoryHooks;
        sampleMemoryHooks = {};
        hookLog = &log;
    }
    void TearDown() override {
        sampleMemoryHooks = saved_;
        hookLog = nullptr;
    }
    void InstallLoggingHooks() {
        sampleMemoryHooks.filled = LogFilled;
        sampleMemoryHooks.moved = LogMoved;
        sampleMemoryHooks.freeing = LogFreeing;
    }
    // A forward-looped sample of `bytes`, loaded from memory.
    int Load(Sample& sample, const std::vector<uint8_t>& bytes, uint32_t loopStart, uint32_t loopEnd) {
        sample.length = static_cast<uint32_t>(bytes.size());
        sample.loopType = LoopForward;
        sample.loopStart = loopStart;
        sample.loopEnd = loopEnd;
        if (AllocateSampleData(&sample, sample.length) != 0) return -1;
        ByteReader reader(bytes.data(), bytes.size());
        return LoadSampleData(reader, &sample, SampleDataSigned);
    }
    HookLog log;
    SampleMemoryHooks saved_{};
};

TEST_F(SampleMemoryTest, WithoutHooksTheMemoryAllocatesLoadsAndFrees) {
    Sample sample;
    ASSERT_EQ(Load(sample, {1, 2, 3, 4, 5, 6}, 2, 6), 0);
    EXPECT_EQ(SampleDataCapacity(&sample), 6u);
    EXPECT_EQ(sample.data[6], 3) << "the loop tail repeats the loop";
    EXPECT_EQ(sample.registryIndex, 0) << "nothing registers it";
    SampleRecordMoved(&sample);
    FreeSampleData(&sample);
    EXPECT_EQ(sample.data, nullptr);
    EXPECT_EQ(sample.savedLoopTail, nullptr);
    // A record without data frees nothing.
    FreeSampleData(&sample);
    EXPECT_EQ(SampleDataCapacity(&sample), 0u);
}

TEST_F(SampleMemoryTest, HooksHearOfFilledMovedAndFreedData) {
    InstallLoggingHooks();
    Sample sample;
    ASSERT_EQ(Load(sample, {1, 2, 3, 4, 5, 6}, 2, 6), 0);
    EXPECT_EQ(log.tailWhenFilled, 3) << "the loop tail is made before the store hears of the data";
    Sample moved = sample;
    SampleRecordMoved(&moved);
    EXPECT_EQ(log.movedTo, &moved);
    const int8_t* data = moved.data;
    FreeSampleData(&moved);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"filled", "moved", "freeing"}));
    // The readers are ended while the buffer is still there, and over the
    // whole allocation: the guard before and the loop tail after the data.
    EXPECT_EQ(log.dataWhenFreeing, data);
    EXPECT_EQ(log.freeingBegin, data - kSampleGuard);
    EXPECT_GE(static_cast<const int8_t*>(log.freeingEnd), data + 6 + kSampleGuard);
    EXPECT_EQ(moved.data, nullptr);
}

TEST_F(SampleMemoryTest, ARecordWithoutDataIsStillAnnouncedAsFreed) {
    // So that a registration never outlives the record's data.
    InstallLoggingHooks();
    Sample sample;
    FreeSampleData(&sample);
    EXPECT_EQ(log.calls, std::vector<std::string>{"freeing"});
    EXPECT_EQ(log.freeingBegin, nullptr);
    EXPECT_EQ(log.freeingEnd, nullptr);
}

TEST_F(SampleMemoryTest, FailedLoadsAndAllocationsAnnounceNoData) {
    InstallLoggingHooks();
    Sample sample;
    sample.length = 100;
    ASSERT_EQ(AllocateSampleData(&sample, sample.length), 0);
    const std::vector<uint8_t> shortFile(60, 1);
    ByteReader reader(shortFile.data(), shortFile.size());
    EXPECT_EQ(LoadSampleData(reader, &sample, SampleDataSigned), 2);
    FreeSampleData(&sample);
    EXPECT_EQ(log.calls, std::vector<std::string>{"freeing"}) << "no filled for data never loaded";

    sampleMemoryHooks.allocate = NoMemory;
    Sample starved;
    EXPECT_EQ(AllocateSampleData(&starved, 16), -1);
    EXPECT_EQ(starved.data, nullptr);
}

// Records made from one sample of a file share its buffer: the tail is
// made once, the buffer goes with the last record that holds it, and a
// record that lets go of it while others keep it ends only what follows
// the record itself.
TEST_F(SampleMemoryTest, SharedBuffersGoWithTheirLastRecord) {
    InstallLoggingHooks();
    sampleMemoryHooks.release = CountRelease;
    releases = 0;
    Sample first, second, third;
    ASSERT_EQ(Load(first, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 6), 0);
    for (Sample* sharer : {&second, &third}) {
        sharer->length = first.length;
        sharer->loopType = first.loopType;
        sharer->loopStart = first.loopStart;
        sharer->loopEnd = first.loopEnd;
        ASSERT_TRUE(ShareSampleData(&first, sharer));
        EXPECT_EQ(sharer->data, first.data);
        EXPECT_EQ(sharer->savedLoopTail, first.savedLoopTail);
    }
    EXPECT_EQ(log.calls, (std::vector<std::string>{"filled", "filled", "filled"}));
    EXPECT_TRUE(SampleDataShared(&first));

    FreeSampleData(&first);
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(log.freeingBegin, &first) << "only what follows the record itself ends";
    EXPECT_EQ(log.freeingEnd, &first + 1);
    EXPECT_EQ(first.data, nullptr);
    EXPECT_EQ(second.data[6], 3) << "the loop tail stays with the others";
    FreeSampleData(&third);
    EXPECT_EQ(releases, 0);
    EXPECT_FALSE(SampleDataShared(&second));
    const int8_t* data = second.data;
    FreeSampleData(&second);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(log.freeingBegin, data - kSampleGuard) << "the last one frees the buffer, its readers ended";
}

// Records share only what their bytes agree on: the width, the length and
// the loops (the tail lies in the buffer).
TEST_F(SampleMemoryTest, RecordsOfAnotherWidthLengthOrLoopDoNotShare) {
    Sample source;
    ASSERT_EQ(Load(source, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 6), 0);
    const struct {
        const char* name;
        void (*change)(Sample& sharer);
    } cases[] = {
        {"length", [](Sample& s) { s.length = 6; }},
        {"width", [](Sample& s) { s.flags |= Sample16Bit; }},
        {"loop type", [](Sample& s) { s.loopType = LoopPingPong; }},
        {"loop start", [](Sample& s) { s.loopStart = 0; }},
        {"loop end", [](Sample& s) { s.loopEnd = 8; }},
        {"sustain loop", [](Sample& s) { s.sustainLoopType = LoopForward; }},
    };
    for (const auto& c : cases) {
        Sample sharer;
        sharer.length = source.length;
        sharer.flags = source.flags;
        sharer.loopType = source.loopType;
        sharer.loopStart = source.loopStart;
        sharer.loopEnd = source.loopEnd;
        c.change(sharer);
        EXPECT_FALSE(ShareSampleData(&source, &sharer)) << c.name;
        EXPECT_EQ(sharer.data, nullptr) << c.name;
    }
    EXPECT_FALSE(SampleDataShared(&source));
    FreeSampleData(&source);
}

// A record that changes its loop in place takes a buffer of its own first:
// the true bytes, without the shared tail; the others keep theirs.
TEST_F(SampleMemoryTest, ARecordLeavingASharedBufferTakesItsTrueBytes) {
    Sample first, second;
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(Load(first, bytes, 2, 6), 0);
    second.length = first.length;
    second.loopType = first.loopType;
    second.loopStart = first.loopStart;
    second.loopEnd = first.loopEnd;
    ASSERT_TRUE(ShareSampleData(&first, &second));
    ASSERT_EQ(first.data[6], 3) << "the tail covers the bytes after the loop";
    int8_t* own = CopyOfSharedData(&second);
    ASSERT_NE(own, nullptr);
    TakeOwnData(&second, own);
    EXPECT_EQ(second.data, own);
    EXPECT_EQ(second.savedLoopTail, nullptr);
    EXPECT_EQ(std::memcmp(second.data, bytes.data(), bytes.size()), 0);
    EXPECT_FALSE(SampleDataShared(&first));
    EXPECT_EQ(first.data[6], 3);
    PrepareLoopTail(&second);
    FreeSampleData(&second);
    FreeSampleData(&first);
}

}  // namespace
