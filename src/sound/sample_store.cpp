#include "sound/sample_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/interrupt_lock.h"
#include "song/formats/byte_io.h"
#include "song/song.h"
#include "sound/sound_device.h"

namespace {

constexpr size_t kLoopTail = kSampleGuard;  // bytes the mixer may read past an end
// A card copy keeps every 2^reduction-th byte; 16 or more would shift a
// 32-bit length away entirely.
constexpr int kMaxReduction = 15;
constexpr uint64_t kRoughnessLimit = (1u << 24) - 1;

// The allocation records its data capacity in its first bytes, far before
// the data, where no reader of the sample ever looks.
struct AllocationHeader {
    size_t capacity;
};
static_assert(sizeof(AllocationHeader) <= kSampleGuard);

uint8_t* AllocationOf(const Sample* sample) {
    return reinterpret_cast<uint8_t*>(sample->data) - kSampleGuard;
}

// Bytes of data the buffer holds; the loop tail lies after them.
size_t DataCapacity(const Sample* sample) {
    AllocationHeader header;
    std::memcpy(&header, AllocationOf(sample), sizeof header);
    return header.capacity;
}

size_t UsableLength(const Sample* sample) {
    return std::min<size_t>(sample->length, DataCapacity(sample));
}

int Reduction(const Sample* sample) { return std::clamp<int32_t>(sample->reduction, 0, kMaxReduction); }

int64_t ReducedLength(const Sample* sample, int reduction) {
    return static_cast<int64_t>(sample->length >> reduction);
}

void FlipTopBits(uint8_t* data, size_t length, bool sixteenBit) {
    if (sixteenBit) {
        for (size_t i = 1; i < length; i += 2) data[i] ^= 0x80;
    } else {
        for (size_t i = 0; i < length; ++i) data[i] ^= 0x80;
    }
}

void IntegrateDeltas(uint8_t* data, size_t length, bool sixteenBit) {
    if (sixteenBit) {
        uint16_t sum = 0;
        for (size_t i = 0; i + 1 < length; i += 2) {
            sum = static_cast<uint16_t>(sum + GetLE16(data + i));
            PutLE16(data + i, sum);
        }
    } else {
        uint8_t sum = 0;
        for (size_t i = 0; i < length; ++i) {
            sum = static_cast<uint8_t>(sum + data[i]);
            data[i] = sum;
        }
    }
}

// The tail of a ping-pong loop continues the path the mixer plays: back
// from the frame before the last, turning again at the first. Frame by
// frame (a frame is 1 or 2 bytes); a loop of one frame repeats.
void FillPingPongTail(uint8_t* data, size_t loopStart, size_t loopEnd, size_t frameBytes) {
    const size_t first = loopStart / frameBytes;
    const size_t last = loopEnd / frameBytes - 1;
    const size_t half = last - first;
    for (size_t k = 0; k < kLoopTail; ++k) {
        const size_t frame = k / frameBytes;
        size_t source = first;
        if (half > 0) {
            const size_t travelled = (half + 1 + frame) % (2 * half);
            source = travelled < half ? first + travelled : first + 2 * half - travelled;
        }
        data[loopEnd + k] = data[source * frameBytes + k % frameBytes];
    }
}

void DiscardSavedTail(Sample* sample) {
    delete[] sample->savedLoopTail;
    sample->savedLoopTail = nullptr;
    sample->savedTailPosition = 0;
}

}  // namespace

ResidentSampleList residentSamples = {{}, 0, 0, 0, 0, -1, -1};

void ResetResidentSampleList() {
    std::fill(std::begin(residentSamples.entries), std::end(residentSamples.entries), nullptr);
    residentSamples.count = 0;
    residentSamples.totalMemory = 0;
    residentSamples.dirty = 0;
    residentSamples.usedMemory = 0;
    residentSamples.freeMemory = -1;
    residentSamples.largestSample = -1;
}

int AllocateSampleData(Sample* sample, uint32_t bytes) {
    sample->data = nullptr;
    size_t capacity = bytes & ~static_cast<size_t>(3);
    auto* allocation = static_cast<uint8_t*>(std::calloc(capacity + kSampleAllocationExtra, 1));
    if (!allocation) return -1;
    // The rounding down is made up by the 8 extra bytes: the data and its
    // 12288-byte tail always fit.
    AllocationHeader header{bytes};
    std::memcpy(allocation, &header, sizeof header);
    sample->data = reinterpret_cast<int8_t*>(allocation + kSampleGuard);
    sample->onDevice = 0;
    return 0;
}

int LoadSampleData(ByteReader& file, Sample* sample, int formatFlags) {
    size_t length = sample->length;
    // A length the file cannot supply is a short read, found before reading.
    if (!sample->data || length > DataCapacity(sample) || length > file.Remaining()) return 2;
    if (!file.Bytes(sample->data, length)) return 2;
    return FinishSampleData(sample, formatFlags);
}

int FinishSampleData(Sample* sample, int formatFlags) {
    if (!sample->data || sample->length > DataCapacity(sample)) return 2;
    ConvertSampleData(sample, formatFlags);
    DiscardSavedTail(sample);
    PrepareLoopTail(sample);
    RegisterSample(sample);
    return 0;
}

void ConvertSampleData(Sample* sample, int formatFlags) {
    if (!sample->data) return;
    auto* data = reinterpret_cast<uint8_t*>(sample->data);
    size_t length = UsableLength(sample);
    if (!(formatFlags & (SampleDataSigned | SampleDataDelta)))
        FlipTopBits(data, length, (formatFlags & SampleData16Bit) != 0);
    if (formatFlags & SampleDataDelta) IntegrateDeltas(data, length, (sample->flags & Sample16Bit) != 0);
}

// Computed from the record alone: a preview's record points into the middle
// of another sample's buffer, and a record may name a buffer already gone,
// so nothing is read through the data pointer.
SampleMemory SampleMemoryOf(const Sample* sample) {
    if (!sample || !sample->data) return {};
    const int8_t* data = sample->data;
    return {data - kSampleGuard, data + size_t{sample->length} + kSampleGuard};
}

void EndVoicesReadingSample(const Sample* sample) {
    if (!sample) return;
    platform::InterruptGuard guard;
    VXA.EndVoicesReading(sample, sample + 1);
    const SampleMemory memory = SampleMemoryOf(sample);
    if (memory.begin) VXA.EndVoicesReading(memory.begin, memory.end);
}

void FreeSampleData(Sample* sample) {
    // Whatever started them, no voice reads the buffer once it is gone: not
    // a fade of an older note, not a preview of part of it. The buffer owns
    // its whole allocation, which may be larger than the length says.
    if (sample->data) {
        const uint8_t* allocation = AllocationOf(sample);
        platform::InterruptGuard guard;
        VXA.EndVoicesReading(allocation, allocation + DataCapacity(sample) + kSampleAllocationExtra);
    }
    UnregisterSample(sample->registryIndex);
    if (sample->data) std::free(AllocationOf(sample));
    sample->data = nullptr;
    DiscardSavedTail(sample);
}

uint8_t* AllocateLoopTailStore() { return new (std::nothrow) uint8_t[kLoopTail]; }

void FreeLoopTailStore(uint8_t* store) { delete[] store; }

uint8_t* PutBackLoopTail(Sample* sample) {
    uint8_t* saved = sample->savedLoopTail;
    if (!saved) return nullptr;
    if (sample->data && sample->savedTailPosition <= DataCapacity(sample))
        std::memcpy(sample->data + sample->savedTailPosition, saved, kLoopTail);
    sample->savedLoopTail = nullptr;
    sample->savedTailPosition = 0;
    return saved;
}

void RestoreLoopTail(Sample* sample) { FreeLoopTailStore(PutBackLoopTail(sample)); }

uint8_t* MakeLoopTail(Sample* sample, uint8_t* store) {
    if (!sample->data) return store;
    // Loop points beyond the data would make the tail start past the buffer.
    sample->loopStart = std::min(sample->loopStart, sample->length);
    sample->loopEnd = std::min(sample->loopEnd, sample->length);
    auto* data = reinterpret_cast<uint8_t*>(sample->data);
    size_t length = UsableLength(sample);
    size_t loopStart = std::min<size_t>(sample->loopStart, length);
    size_t loopEnd = std::min<size_t>(sample->loopEnd, length);
    bool looped = sample->loopType != LoopOff && loopEnd > loopStart;
    if (!looped) {
        std::memset(data + length, 0, kLoopTail);
        return store;
    }
    if (sample->savedLoopTail || !store) return store;
    std::memcpy(store, data + loopEnd, kLoopTail);
    sample->savedLoopTail = store;
    sample->savedTailPosition = static_cast<uint32_t>(loopEnd);
    const size_t frameBytes = (sample->flags & Sample16Bit) ? 2 : 1;
    if (sample->loopType == LoopPingPong && loopEnd / frameBytes > loopStart / frameBytes) {
        FillPingPongTail(data, loopStart, loopEnd, frameBytes);
        return nullptr;
    }
    // Byte by byte, ascending: a loop shorter than the tail repeats.
    for (size_t k = 0; k < kLoopTail; ++k) data[loopEnd + k] = data[loopStart + k];
    return nullptr;
}

void PrepareLoopTail(Sample* sample) {
    if (!sample->data) return;
    uint8_t* store = sample->savedLoopTail || sample->loopType == LoopOff ? nullptr : AllocateLoopTailStore();
    FreeLoopTailStore(MakeLoopTail(sample, store));
}

void RefreshLoopTail(Sample* sample) {
    RestoreLoopTail(sample);
    if (sample->data) PrepareLoopTail(sample);
}

int32_t ComputeRoughness(const Sample* sample) {
    if (!sample->data || sample->length == 0) return 0;
    const auto* data = reinterpret_cast<const int8_t*>(sample->data);
    size_t length = UsableLength(sample);
    bool sixteenBit = (sample->flags & Sample16Bit) != 0;
    size_t first = sixteenBit ? 1 : 0;
    size_t step = sixteenBit ? 2 : 1;
    uint64_t sum = 0;
    for (size_t k = first + step; k < length; k += step) {
        int difference = data[k] - data[k - step];
        sum += static_cast<uint64_t>(difference < 0 ? -difference : difference);
    }
    return static_cast<int32_t>(sum / sample->length);
}

void RegisterSample(Sample* sample) {
    if (sample->registryIndex != 0) return;
    if (residentSamples.count >= kResidentListCapacity) return;
    int index = ++residentSamples.count;
    residentSamples.entries[index] = sample;
    sample->registryIndex = index;
    sample->onDevice = 0;
    sample->roughness = ComputeRoughness(sample);
    residentSamples.dirty = 1;
}

void UpdateSampleAddress(Sample* sample) {
    int index = sample->registryIndex;
    if (index >= 1 && index <= residentSamples.count) residentSamples.entries[index] = sample;
}

void UnregisterSample(int index) {
    if (index <= 0 || index > residentSamples.count) return;
    Sample* sample = residentSamples.entries[index];
    int last = residentSamples.count--;
    sample->registryIndex = 0;
    if (VXA.ReleaseDeviceSample && sample->onDevice) {
        VXA.ReleaseDeviceSample(sample);
        sample->onDevice = 0;
        residentSamples.freeMemory += ReducedLength(sample, Reduction(sample));
        residentSamples.usedMemory -= sample->length;
    }
    if (index != last) {
        Sample* moved = residentSamples.entries[last];
        residentSamples.entries[index] = moved;
        moved->registryIndex = index;
    }
    residentSamples.entries[last] = nullptr;
    residentSamples.dirty = 1;
}

void MarkAndRelayout() {
    residentSamples.dirty = 1;
    Relayout();
}

namespace {

// The registered sample whose card copy loses least by halving once more.
int CheapestToHalve(const int* reductions) {
    int best = 0;
    uint64_t bestCost = kRoughnessLimit;
    for (int i = 1; i <= residentSamples.count; ++i) {
        const Sample* sample = residentSamples.entries[i];
        if (sample->roughness <= 0 || reductions[i] >= kMaxReduction) continue;
        uint64_t cost = static_cast<uint64_t>(sample->roughness) << (2 * reductions[i]);
        if (cost < bestCost) {
            bestCost = cost;
            best = i;
        }
    }
    return best;
}

void Halve(const Sample* sample, int& reduction, int64_t& freeMemory) {
    freeMemory += ReducedLength(sample, reduction);
    ++reduction;
    freeMemory -= ReducedLength(sample, reduction);
}

}  // namespace

void Relayout() {
    VXAError = VXANoError;
    if (!residentSamples.dirty || !VXA.UploadDeviceSample) return;
    bool running = IsOutputRunning();
    if (running) VXA.Stop();

    int64_t total = residentSamples.totalMemory;
    int64_t freeMemory = total - total / 20;
    int64_t used = 0;
    static int reductions[kResidentListCapacity + 1];
    for (int i = 1; i <= residentSamples.count; ++i) {
        freeMemory -= residentSamples.entries[i]->length;
        used += residentSamples.entries[i]->length;
        reductions[i] = 0;
    }
    if (residentSamples.largestSample >= 0) {
        for (int i = 1; i <= residentSamples.count; ++i) {
            const Sample* sample = residentSamples.entries[i];
            while (reductions[i] < kMaxReduction &&
                   ReducedLength(sample, reductions[i]) > residentSamples.largestSample)
                Halve(sample, reductions[i], freeMemory);
        }
    }
    while (freeMemory < 0) {
        int cheapest = CheapestToHalve(reductions);
        if (cheapest == 0) break;
        Halve(residentSamples.entries[cheapest], reductions[cheapest], freeMemory);
    }
    residentSamples.freeMemory = freeMemory;
    residentSamples.usedMemory = used;

    for (int i = 1; i <= residentSamples.count; ++i) {
        Sample* sample = residentSamples.entries[i];
        if (sample->onDevice && VXA.ReleaseDeviceSample) {
            VXA.ReleaseDeviceSample(sample);
            sample->onDevice = 0;
        }
        sample->reduction = reductions[i];
        if (VXA.UploadDeviceSample(sample) != 0) {
            VXAError = VXANoMemory;
            break;
        }
    }

    residentSamples.dirty = 0;
    if (running) VXA.Start();
}

int64_t GetLocalMemoryFree() {
    int64_t total = residentSamples.totalMemory;
    if (residentSamples.freeMemory == -1) return total;
    return residentSamples.freeMemory + total / 20;
}

int64_t GetLocalMemoryUsed() { return residentSamples.usedMemory; }

void ReleaseDeviceSamples() {
    for (int i = 1; i <= residentSamples.count; ++i) {
        Sample* sample = residentSamples.entries[i];
        if (!sample->onDevice) continue;
        if (VXA.ReleaseDeviceSample) VXA.ReleaseDeviceSample(sample);
        // A copy in memory that is gone (or belongs to no device any more)
        // must not be played from, nor released again by the next device.
        sample->onDevice = 0;
    }
    residentSamples.totalMemory = 0;
    residentSamples.freeMemory = -1;
    residentSamples.largestSample = -1;
    // The next device with memory of its own lays every sample out anew.
    residentSamples.dirty = 1;
}
