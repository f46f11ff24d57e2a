// Sample data buffers with guard space, the loop tail the mixer reads past,
// the resident sample list and the card-memory relayout planner.
#pragma once

#include <cstddef>
#include <cstdint>

struct Sample;
class ByteReader;

// Bytes before the data in each allocation, and the loop tail after it.
constexpr uint32_t kSampleGuard = 0x3000;          // 12288
constexpr uint32_t kSampleAllocationExtra = 0x6008; // 24584
constexpr int kResidentListCapacity = 4096;

// Defaults of VXA slots 24 to 26.
int AllocateSampleData(Sample* sample, uint32_t bytes);
int LoadSampleData(ByteReader& file, Sample* sample, int formatFlags);
// What LoadSampleData does after its read, for data a reader wrote straight
// into sample->data (sample->length bytes, within the allocation).
int FinishSampleData(Sample* sample, int formatFlags);
// Ends every voice that reads the buffer (see EndVoicesReading of the
// device table), unregisters the sample and frees its data.
void FreeSampleData(Sample* sample);

// What a voice playing the sample may read: its data with the guard before
// and the loop tail after. Empty without data.
struct SampleMemory {
    const void* begin = nullptr;
    const void* end = nullptr;
};
SampleMemory SampleMemoryOf(const Sample* sample);
// Ends at once every device voice that reads the record or its buffer.
void EndVoicesReadingSample(const Sample* sample);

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

void RegisterSample(Sample* sample);
void UpdateSampleAddress(Sample* sample);
void UnregisterSample(int index);
void MarkAndRelayout();
void Relayout();
int64_t GetLocalMemoryFree();
int64_t GetLocalMemoryUsed();
// The device's memory goes with the device: every card copy is released
// through slot 28 (when set) and forgotten, and the list describes a device
// without memory until the next one sizes its own. Called with the output
// stopped, before the device closes, and after a device failed to start.
void ReleaseDeviceSamples();

// The resident list and its bookkeeping (read by the card driver and setup).
struct ResidentSampleList {
    Sample* entries[kResidentListCapacity + 1];  // entry 0 unused: see totalMemory
    int count;
    int64_t totalMemory;   // the device's local memory in bytes
    uint8_t dirty;
    int64_t usedMemory;    // sum of registered lengths, unreduced
    int64_t freeMemory;    // -1: the device has no local memory
    int64_t largestSample; // -1 until the card driver sets it
};
extern ResidentSampleList residentSamples;
void ResetResidentSampleList();
int32_t ComputeRoughness(const Sample* sample);
