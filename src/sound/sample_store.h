// The device's view of the song's sample memory (song/sample_memory.h): the
// resident sample list, the card-memory relayout planner, and the hooks
// through which the store observes sample data being filled and freed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "song/sample_memory.h"

struct Sample;

constexpr int kResidentListCapacity = 4096;

// Installs the store into sampleMemoryHooks (done before main runs, and
// again with the default device table): the store registers the song's
// filled sample data, follows moved records, and before a buffer is freed
// ends every device voice that reads it (EndVoicesReading of the device
// table) and unregisters the sample, giving its card copy back.
void InstallSampleStoreHooks();

// Ends at once every device voice that reads the record or its buffer.
void EndVoicesReadingSample(const Sample* sample);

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
