/*
 * Produces a sample's bytes as a file should hold them: the loaded data with the saved loop tail
 * copied back over the mixer's loop continuation at savedTailPosition.
 */
#include "song/formats/stored_sample_data.h"

#include <algorithm>
#include <cstring>

#include "song/sample_memory.h"
#include "song/song.h"

uint32_t StoredSampleLength(const Sample& sample) { return sample.data ? sample.length : 0; }

void CopyStoredSampleData(const Sample& sample, uint8_t* out) {
    if (!sample.data) {
        std::memset(out, 0, sample.length);
        return;
    }
    std::memcpy(out, sample.data, sample.length);
    if (sample.savedLoopTail && sample.savedTailPosition < sample.length) {
        // At most kSampleGuard bytes, and no more than remain before the sample's length.
        uint32_t count = std::min<uint32_t>(kSampleGuard, sample.length - sample.savedTailPosition);
        std::memcpy(out + sample.savedTailPosition, sample.savedLoopTail, count);
    }
}

std::vector<uint8_t> StoredSampleData(const Sample& sample) {
    // No data gives an empty vector, unlike the zeros CopyStoredSampleData writes.
    if (!sample.data) return {};
    std::vector<uint8_t> bytes(sample.length);
    CopyStoredSampleData(sample, bytes.data());
    return bytes;
}
