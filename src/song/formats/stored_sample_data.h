// A sample's data as it belongs in a file. While a looped sample is loaded,
// the bytes after its loop end hold the loop's continuation for the mixer and
// the sample's own bytes there wait in the saved loop tail; writers put them
// back.
#pragma once

#include <cstdint>
#include <vector>

struct Sample;

// The bytes a writer may store for the sample: its length when it has data,
// 0 when it has none (a length without data is what a damaged file left, and
// writing it would make up that many bytes).
uint32_t StoredSampleLength(const Sample& sample);

// The sample's `length` bytes with the saved loop tail in place (empty without data).
std::vector<uint8_t> StoredSampleData(const Sample& sample);

// The same bytes into out[sample.length]; zeros when the sample has no data.
void CopyStoredSampleData(const Sample& sample, uint8_t* out);
