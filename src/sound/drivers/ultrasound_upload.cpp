// Copies of samples in the UltraSound's memory: uploaded (reduced to fit
// where the memory is short) as a device lays samples out, and released.
#include <algorithm>

#include "platform/interrupt_lock.h"
#include "sound/drivers/ultrasound_driver.h"
#include "sound/sample_store.h"

using platform::InterruptGuard;

namespace ultrasound_driver {

// ---- Upload and release ----

// A byte of the sample's buffer; the guard areas on both sides are part of
// it, and nothing beyond them is ever read.
int8_t BufferByte(const Sample* s, int64_t index) {
    const int64_t low = -static_cast<int64_t>(kSampleGuard);
    const int64_t high = int64_t{s->length} + kSampleGuard - 1;
    return s->data[std::clamp(index, low, high)];
}

// Output value k (from -8) of the card copy, for 8-bit copies.
int8_t ReducedValue(const Sample* s, int reduction, int64_t k) {
    const bool sixteen = (s->flags & Sample16Bit) != 0;
    if (!sixteen) {
        const int64_t first = k * (int64_t{1} << reduction);
        int32_t sum = 0;
        for (int i = 0; i < (1 << reduction); ++i) sum += BufferByte(s, first + i);
        return static_cast<int8_t>(sum >> reduction);
    }
    const int shift = reduction - 1;
    const int64_t firstFrame = k * (int64_t{1} << shift);
    int32_t sum = 0;
    for (int i = 0; i < (1 << shift); ++i) sum += BufferByte(s, (firstFrame + i) * 2 + 1);
    return static_cast<int8_t>(sum >> shift);
}

void CopyToCard(const Sample* s, int reduction, uint32_t block, uint32_t bytes) {
    const bool sixteen = (s->flags & Sample16Bit) != 0;
    if (reduction == 0) {
        // The bytes as they are, from 8 values before the data (the guard
        // area before it is part of the allocation).
        const int64_t leadIn = sixteen ? 16 : 8;
        const int8_t* from = s->data - leadIn;
        if (gus.interWave) {
            InterruptGuard guard;
            SetMemoryAddress(block);
            GusWrite8(0x53, 1);
            for (uint32_t i = 0; i < bytes; i += 2)
                GusWrite16(0x51, static_cast<uint16_t>(static_cast<uint8_t>(from[i]) |
                                                       static_cast<uint8_t>(from[i + 1]) << 8));
            GusWrite8(0x53, 0);
            return;
        }
        for (uint32_t i = 0; i < bytes; ++i) {
            InterruptGuard guard;
            GusPoke(block + i, static_cast<uint8_t>(from[i]));
        }
        return;
    }
    for (uint32_t i = 0; i < bytes; ++i) {
        InterruptGuard guard;
        GusPoke(block + i, static_cast<uint8_t>(ReducedValue(s, reduction, int64_t{i} - 8)));
    }
}

// The lead-in: 8 values before the sample's first.
uint32_t LeadInBytes(const Sample* s) { return (s->flags & Sample16Bit) && s->reduction == 0 ? 16 : 8; }

int GusUploadDeviceSample(Sample* sample) {
    sample->onDevice = 0;
    if (!sample->data) return -1;
    int reduction = std::max(sample->reduction, 0);
    uint32_t block = AllocateCardMemory(gus.map, GusUploadBytes(sample, reduction));
    if (block == kCardListEnd) {
        ++reduction;
        block = AllocateCardMemory(gus.map, GusUploadBytes(sample, reduction));
        if (block == kCardListEnd) return -1;
    }
    sample->reduction = reduction;
    CopyToCard(sample, reduction, block, GusUploadBytes(sample, reduction));
    sample->onDevice = static_cast<int32_t>(block + LeadInBytes(sample));
    ++gus.uploaded;
    return 0;
}

void GusReleaseDeviceSample(Sample* sample) {
    if (!sample->onDevice) return;
    const uint32_t block = static_cast<uint32_t>(sample->onDevice) - LeadInBytes(sample);
    ReleaseCardMemory(gus.map, block, GusUploadBytes(sample, sample->reduction));
    sample->onDevice = 0;
    if (--gus.uploaded <= 0) ResetMap();
}

}  // namespace ultrasound_driver

using namespace ultrasound_driver;

uint32_t GusUploadBytes(const Sample* sample, int reduction) { return (sample->length >> reduction) + 16; }
