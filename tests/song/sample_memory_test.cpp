// The song's sample memory on its own and as the sound layer sees it through
// its hooks: what each hook is told, and when.
#include <gtest/gtest.h>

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

}  // namespace
