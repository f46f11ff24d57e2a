#include "song/formats/stored_sample_data.h"

#include <algorithm>
#include <cstring>

#include "song/song.h"
#include "sound/sample_store.h"

std::vector<uint8_t> StoredSampleData(const Sample& sample) {
    if (!sample.data) return {};
    std::vector<uint8_t> bytes(sample.length);
    std::memcpy(bytes.data(), sample.data, sample.length);
    if (sample.savedLoopTail && sample.savedTailPosition < sample.length) {
        uint32_t count = std::min<uint32_t>(kSampleGuard, sample.length - sample.savedTailPosition);
        std::memcpy(bytes.data() + sample.savedTailPosition, sample.savedLoopTail, count);
    }
    return bytes;
}
