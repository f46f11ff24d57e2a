// The song's sample memory: the buffers that hold sample data, the guard
// before each and the loop tail the mixer reads past a loop's end, the
// conversions applied as data arrives, and freeing.
//
// The sound layer observes this memory through sampleMemoryHooks (the sample
// store registers filled data for a card to upload, and ends every voice that
// reads a buffer before it is freed). Without hooks (a program or test with
// no sound layer) the memory is plain allocation and freeing.
#pragma once

#include <cstddef>
#include <cstdint>

struct Sample;
class ByteReader;

// Bytes before the data in each allocation, and the loop tail after it.
constexpr uint32_t kSampleGuard = 0x3000;          // 12288
constexpr uint32_t kSampleAllocationExtra = 0x6008; // 24584

// Format flags of LoadSampleData and ConvertSampleData.
enum SampleFormatFlags : int {
    SampleDataSigned = 1,
    SampleData16Bit = 2,
    SampleDataDelta = 4,
};

// What the sound layer does as sample memory changes; any hook may be empty.
struct SampleMemoryHooks {
    // Makes a zeroed allocation of `bytes`, null when there is no memory,
    // and gives one back. Empty: the heap. Tests put in an allocation that
    // fails, or a release that keeps a buffer shared by many test records.
    void* (*allocate)(size_t bytes);
    void (*release)(void* allocation);
    // The data is filled, converted and its loop tail made (FinishSampleData):
    // the sample store registers the record for the device to upload.
    void (*filled)(Sample* sample);
    // `sharer` now shares the data of `source`, which was filled before
    // (ShareSampleData). Empty: `filled` is told instead.
    void (*shared)(Sample* sharer, const Sample* source);
    // The record now lives at `sample` (copied or moved with its data).
    void (*moved)(Sample* sample);
    // The allocation [begin, end) is about to be freed (both null when the
    // record has no data): every voice that may read it must be ended, at
    // once, before this returns, and the record unregistered. A record
    // that gives up a buffer other records keep passes its own bytes (the
    // record) as the range: the voices that follow the record end, those
    // that only read the data may play on.
    void (*freeing)(Sample* sample, const void* begin, const void* end);
};
extern SampleMemoryHooks sampleMemoryHooks;

// A buffer of `bytes` with its guard and loop tail, zeroed; the record's
// previous data is forgotten, not freed. 0, or -1 without memory (data null).
int AllocateSampleData(Sample* sample, uint32_t bytes);
// Reads sample->length bytes into the buffer, converts them and finishes the
// data. 0; 2 when the buffer or the file cannot hold the length.
int LoadSampleData(ByteReader& file, Sample* sample, int formatFlags);
// After the data was filled: makes the loop tail of the present loop and
// tells the hooks the data is there.
void FinishSampleData(Sample* sample);
// After a record was copied or moved to a new address with its data.
void SampleRecordMoved(Sample* sample);
// Ends every reader of the buffer (through the hooks), then frees it with
// the saved loop tail. A record without data is still unregistered. A
// record that shares its buffer only lets go of it: the last one frees it.
void FreeSampleData(Sample* sample);

// Sharing a buffer between records made from one sample of a file (an IT
// instrument's keyboard shifts: the same data at other base notes), so
// that a drum kit of one sample on every key holds its data once. Records
// share only while they agree on what the buffer's bytes depend on: the
// width, the length and the loop, whose tail lies in the buffer. Every
// edit works on a copy of its own (door::CopySampleForEdit), and a change
// of the loop or the width in place first gives the record a buffer of its
// own (CopyOfSharedData, TakeOwnData).
bool CanShareSampleData(const Sample* source, const Sample* sharer);
// `sharer` (without data) takes the filled data of `source`, its loop tail
// included; false, and nothing shared, when they cannot share.
bool ShareSampleData(const Sample* source, Sample* sharer);
// Whether other records hold the sample's buffer as well.
bool SampleDataShared(const Sample* sample);
// A buffer of the sample's own size holding its true bytes (what the loop
// tail covers put back), with no tail made: made outside the interrupt
// lock for TakeOwnData. Null without memory.
int8_t* CopyOfSharedData(const Sample* sample);
// The record lets go of its shared buffer and its loop tail and takes
// `own` (from CopyOfSharedData), with no tail yet: under the lock, before
// the loop is made anew. Allocates and frees nothing.
void TakeOwnData(Sample* sample, int8_t* own);

// Bytes of data the buffer holds (the loop tail lies after them); 0 without data.
size_t SampleDataCapacity(const Sample* sample);

// What a voice playing the sample may read: its data with the guard before
// and the loop tail after. Empty without data.
struct SampleMemory {
    const void* begin = nullptr;
    const void* end = nullptr;
};
SampleMemory SampleMemoryOf(const Sample* sample);

// Conversions LoadSampleData applies, usable on data already in memory
// (format flags as LoadSampleData's).
void ConvertSampleData(Sample* sample, int formatFlags);

void RestoreLoopTail(Sample* sample);
void PrepareLoopTail(Sample* sample);
void RefreshLoopTail(Sample* sample);
// The same in steps that allocate nothing, for changing a loop while the
// sample plays: the store is allocated and freed outside the interrupt lock.
uint8_t* AllocateLoopTailStore();
void FreeLoopTailStore(uint8_t* store);
// Writes the saved bytes back over the tail and hands over their store.
uint8_t* PutBackLoopTail(Sample* sample);
// Makes the tail of the present loop, keeping what it overwrites in
// `store`; returns the store when it was not needed.
uint8_t* MakeLoopTail(Sample* sample, uint8_t* store);
