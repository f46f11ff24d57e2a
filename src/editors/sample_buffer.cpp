#include "editors/sample_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/interrupt_lock.h"
#include "player/sequencer.h"
#include "song/sample_memory.h"
#include "song/song.h"

int ResizeSampleBuffer(Sample* sample, uint32_t bytes, const Sample* alsoStopped) {
    Sample fresh;
    if (AllocateSampleData(&fresh, bytes) != 0 || !fresh.data) return -1;
    if (sample->data) std::memcpy(fresh.data, sample->data, std::min(sample->length, bytes));
    Sample old;
    {
        platform::InterruptGuard guard;
        // Every voice that may still read the old buffer ends before it
        // goes; both calls take the same lock again, which nests.
        StopSample(sample);
        if (alsoStopped) StopSample(alsoStopped);
        old.data = sample->data;
        sample->data = fresh.data;
        sample->onDevice = 0;
    }
    fresh.data = nullptr;
    // `old` is registered nowhere and keeps no loop tail: freeing it
    // releases only the buffer.
    if (old.data) FreeSampleData(&old);
    return 0;
}
