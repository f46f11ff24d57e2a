#include "editors/sample_buffer.h"

#include <algorithm>
#include <cstring>

#include "song/sample_memory.h"
#include "song/song.h"

int ResizeSampleBuffer(Sample* sample, uint32_t bytes) {
    Sample fresh;
    if (AllocateSampleData(&fresh, bytes) != 0 || !fresh.data) return -1;
    if (sample->data) std::memcpy(fresh.data, sample->data, std::min(sample->length, bytes));
    Sample old;
    old.data = sample->data;
    sample->data = fresh.data;
    sample->onDevice = 0;
    fresh.data = nullptr;
    // `old` is registered nowhere and keeps no loop tail: freeing it
    // releases only the buffer.
    if (old.data) FreeSampleData(&old);
    return 0;
}
