#include "sound/sample_store.h"

#include <algorithm>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/interrupt_lock.h"
#include "song/song.h"
#include "sound/sound_device.h"

namespace {

// A card copy keeps every 2^reduction-th byte; 16 or more would shift a
// 32-bit length away entirely.
constexpr int kMaxReduction = 15;
constexpr uint64_t kRoughnessLimit = (1u << 24) - 1;

size_t UsableLength(const Sample* sample) {
    return std::min<size_t>(sample->length, SampleDataCapacity(sample));
}

int Reduction(const Sample* sample) { return std::clamp<int32_t>(sample->reduction, 0, kMaxReduction); }

int64_t ReducedLength(const Sample* sample, int reduction) {
    return static_cast<int64_t>(sample->length >> reduction);
}

// The song's sample memory, observed: filled data is registered for the
// device, a moved record keeps its entry, and a buffer about to be freed is
// read by no voice (not a fade of an older note, not a preview of part of
// it) and listed no more.
void EndReadersAndUnregister(Sample* sample, const void* begin, const void* end) {
    if (begin) {
        platform::InterruptGuard guard;
        VXA.EndVoicesReading(begin, end);
    }
    UnregisterSample(sample->registryIndex);
}

void RegisterSampleOfRoughness(Sample* sample, int32_t roughness);

// A record sharing another's data reads the same bytes: its roughness is
// the other's, measured once (a drum kit of one long sample on every key
// is not measured a hundred times).
void RegisterSharedSample(Sample* sharer, const Sample* source) {
    if (source->registryIndex == 0) {
        RegisterSample(sharer);
        return;
    }
    RegisterSampleOfRoughness(sharer, source->roughness);
}

// Installed before main runs, so that every program with the sample store
// sees the song's sample memory from its first load.
[[maybe_unused]] const bool hooksInstalled = (InstallSampleStoreHooks(), true);

}  // namespace

void InstallSampleStoreHooks() {
    sampleMemoryHooks.filled = RegisterSample;
    sampleMemoryHooks.shared = RegisterSharedSample;
    sampleMemoryHooks.moved = UpdateSampleAddress;
    sampleMemoryHooks.freeing = EndReadersAndUnregister;
}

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

void EndVoicesReadingSample(const Sample* sample) {
    if (!sample) return;
    platform::InterruptGuard guard;
    VXA.EndVoicesReading(sample, sample + 1);
    const SampleMemory memory = SampleMemoryOf(sample);
    if (memory.begin) VXA.EndVoicesReading(memory.begin, memory.end);
}

namespace {

#if defined(__SSE2__)
// The sum of |data[k] - data[k - step]| over the values (the high bytes of
// 16-bit data) of whole blocks of sixteen bytes, from k = first + step on:
// with 0x80 added to each signed byte both are unsigned, their difference
// the same, and psadbw adds eight absolute differences at a time. Returns
// the sum and where the plain loop goes on.
struct PartialSum {
    uint64_t sum;
    size_t next;
};

PartialSum RoughnessBlocks(const int8_t* data, size_t length, bool sixteenBit) {
    const size_t step = sixteenBit ? 2 : 1;
    // Block b covers k = start + 16 b ... with its previous values one step
    // before; 16-bit blocks start at an even byte and keep the high bytes.
    const size_t start = sixteenBit ? 2 : 1;
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    __m128i total = _mm_setzero_si128();
    size_t at = start;
    for (; at + 16 <= length; at += 16) {
        __m128i now = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), flip);
        __m128i before = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at - step)), flip);
        if (sixteenBit) {
            now = _mm_srli_epi16(now, 8);
            before = _mm_srli_epi16(before, 8);
        }
        total = _mm_add_epi64(total, _mm_sad_epu8(now, before));
    }
    uint64_t halves[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), total);
    return {halves[0] + halves[1], at + (sixteenBit ? 1 : 0)};
}
#endif

}  // namespace

int32_t ComputeRoughness(const Sample* sample) {
    if (!sample->data || sample->length == 0) return 0;
    const auto* data = reinterpret_cast<const int8_t*>(sample->data);
    size_t length = UsableLength(sample);
    bool sixteenBit = (sample->flags & Sample16Bit) != 0;
    size_t first = sixteenBit ? 1 : 0;
    size_t step = sixteenBit ? 2 : 1;
    uint64_t sum = 0;
    size_t k = first + step;
#if defined(__SSE2__)
    const PartialSum blocks = RoughnessBlocks(data, length, sixteenBit);
    sum = blocks.sum;
    k = blocks.next;
#endif
    for (; k < length; k += step) {
        int difference = data[k] - data[k - step];
        sum += static_cast<uint64_t>(difference < 0 ? -difference : difference);
    }
    return static_cast<int32_t>(sum / sample->length);
}

namespace {

void RegisterSampleOfRoughness(Sample* sample, int32_t roughness) {
    if (sample->registryIndex != 0) return;
    if (residentSamples.count >= kResidentListCapacity) return;
    int index = ++residentSamples.count;
    residentSamples.entries[index] = sample;
    sample->registryIndex = index;
    sample->onDevice = 0;
    sample->roughness = roughness;
    residentSamples.dirty = 1;
}

}  // namespace

void RegisterSample(Sample* sample) {
    if (sample->registryIndex != 0 || residentSamples.count >= kResidentListCapacity) return;
    RegisterSampleOfRoughness(sample, ComputeRoughness(sample));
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
