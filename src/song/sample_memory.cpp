#include "song/sample_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "song/formats/byte_io.h"
#include "song/song.h"

constinit SampleMemoryHooks sampleMemoryHooks = {};

namespace {

constexpr size_t kLoopTail = kSampleGuard;  // bytes the mixer may read past an end

// The allocation records its data capacity and the number of records that
// hold it in its first bytes, far before the data, where no reader of the
// sample ever looks.
struct AllocationHeader {
    size_t capacity;
    uint32_t users;
};
static_assert(sizeof(AllocationHeader) <= kSampleGuard);

uint8_t* AllocationOf(const Sample* sample) {
    return reinterpret_cast<uint8_t*>(sample->data) - kSampleGuard;
}

AllocationHeader HeaderOf(const Sample* sample) {
    AllocationHeader header;
    std::memcpy(&header, AllocationOf(sample), sizeof header);
    return header;
}

void SetUsers(const Sample* sample, uint32_t users) {
    AllocationHeader header = HeaderOf(sample);
    header.users = users;
    std::memcpy(AllocationOf(sample), &header, sizeof header);
}

size_t UsableLength(const Sample* sample) {
    return std::min<size_t>(sample->length, SampleDataCapacity(sample));
}

void FlipTopBits(uint8_t* data, size_t length, bool sixteenBit) {
    if (sixteenBit) {
        for (size_t i = 1; i < length; i += 2) data[i] ^= 0x80;
    } else {
        for (size_t i = 0; i < length; ++i) data[i] ^= 0x80;
    }
}

#if defined(__SSE2__)
// Running sums of sixteen bytes (or eight little-endian words) at a time:
// each lane adds the lanes 1, 2, 4 and 8 before it (wrapping, as the plain
// loop does), then the sum carried from the block before; the block's last
// lane is carried on. Returns the bytes done.
size_t IntegrateDeltaBlocks8(uint8_t* data, size_t length, uint8_t& sum) {
    __m128i carry = _mm_set1_epi8(static_cast<char>(sum));
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        __m128i* block = reinterpret_cast<__m128i*>(data + i);
        __m128i x = _mm_loadu_si128(block);
        x = _mm_add_epi8(x, _mm_slli_si128(x, 1));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 2));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, carry);
        _mm_storeu_si128(block, x);
        // Byte 15 into every byte.
        const __m128i high = _mm_unpackhi_epi8(x, x);
        carry = _mm_shuffle_epi32(_mm_shufflehi_epi16(high, 0xFF), 0xFF);
    }
    sum = static_cast<uint8_t>(_mm_cvtsi128_si32(carry));
    return i;
}

size_t IntegrateDeltaBlocks16(uint8_t* data, size_t length, uint16_t& sum) {
    __m128i carry = _mm_set1_epi16(static_cast<short>(sum));
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        __m128i* block = reinterpret_cast<__m128i*>(data + i);
        __m128i x = _mm_loadu_si128(block);
        x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi16(x, carry);
        _mm_storeu_si128(block, x);
        carry = _mm_shuffle_epi32(_mm_shufflehi_epi16(x, 0xFF), 0xFF);
    }
    sum = static_cast<uint16_t>(_mm_cvtsi128_si32(carry));
    return i;
}
#endif

void IntegrateDeltas(uint8_t* data, size_t length, bool sixteenBit) {
    size_t i = 0;
    if (sixteenBit) {
        uint16_t sum = 0;
#if defined(__SSE2__)
        i = IntegrateDeltaBlocks16(data, length, sum);
#endif
        for (; i + 1 < length; i += 2) {
            sum = static_cast<uint16_t>(sum + GetLE16(data + i));
            PutLE16(data + i, sum);
        }
    } else {
        uint8_t sum = 0;
#if defined(__SSE2__)
        i = IntegrateDeltaBlocks8(data, length, sum);
#endif
        for (; i < length; ++i) {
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

int AllocateSampleData(Sample* sample, uint32_t bytes) {
    sample->data = nullptr;
    size_t capacity = bytes & ~static_cast<size_t>(3);
    const size_t size = capacity + kSampleAllocationExtra;
    auto* allocation = static_cast<uint8_t*>(sampleMemoryHooks.allocate ? sampleMemoryHooks.allocate(size)
                                                                        : std::calloc(size, 1));
    if (!allocation) return -1;
    // The rounding down is made up by the 8 extra bytes: the data and its
    // 12288-byte tail always fit.
    AllocationHeader header{bytes, 1};
    std::memcpy(allocation, &header, sizeof header);
    sample->data = reinterpret_cast<int8_t*>(allocation + kSampleGuard);
    // A new buffer has no copy on any device yet.
    sample->onDevice = 0;
    return 0;
}

int LoadSampleData(ByteReader& file, Sample* sample, int formatFlags) {
    size_t length = sample->length;
    // A length the file cannot supply is a short read, found before reading.
    if (!sample->data || length > SampleDataCapacity(sample) || length > file.Remaining()) return 2;
    if (!file.Bytes(sample->data, length)) return 2;
    ConvertSampleData(sample, formatFlags);
    FinishSampleData(sample);
    return 0;
}

void FinishSampleData(Sample* sample) {
    DiscardSavedTail(sample);
    PrepareLoopTail(sample);
    if (sampleMemoryHooks.filled) sampleMemoryHooks.filled(sample);
}

void SampleRecordMoved(Sample* sample) {
    if (sampleMemoryHooks.moved) sampleMemoryHooks.moved(sample);
}

void FreeSampleData(Sample* sample) {
    if (SampleDataShared(sample)) {
        // The buffer and its tail stay with the other records; only what
        // follows this record must stop.
        if (sampleMemoryHooks.freeing) sampleMemoryHooks.freeing(sample, sample, sample + 1);
        SetUsers(sample, HeaderOf(sample).users - 1);
        sample->data = nullptr;
        sample->savedLoopTail = nullptr;
        sample->savedTailPosition = 0;
        return;
    }
    // Whatever started them, no voice reads the buffer once it is gone: not
    // a fade of an older note, not a preview of part of it. The buffer owns
    // its whole allocation, which may be larger than the length says.
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    if (sample->data) {
        begin = AllocationOf(sample);
        end = begin + SampleDataCapacity(sample) + kSampleAllocationExtra;
    }
    if (sampleMemoryHooks.freeing) sampleMemoryHooks.freeing(sample, begin, end);
    if (sample->data) {
        if (sampleMemoryHooks.release) sampleMemoryHooks.release(AllocationOf(sample));
        else std::free(AllocationOf(sample));
    }
    sample->data = nullptr;
    DiscardSavedTail(sample);
}

size_t SampleDataCapacity(const Sample* sample) {
    if (!sample->data) return 0;
    return HeaderOf(sample).capacity;
}

bool CanShareSampleData(const Sample* source, const Sample* sharer) {
    constexpr int32_t kWidthFlags = Sample16Bit | SampleStereo;
    return source->data && !sharer->data && source->length == sharer->length &&
           (source->flags & kWidthFlags) == (sharer->flags & kWidthFlags) && source->loopType == sharer->loopType &&
           source->loopStart == sharer->loopStart && source->loopEnd == sharer->loopEnd &&
           source->sustainLoopType == sharer->sustainLoopType && source->sustainLoopStart == sharer->sustainLoopStart &&
           source->sustainLoopEnd == sharer->sustainLoopEnd;
}

bool ShareSampleData(const Sample* source, Sample* sharer) {
    if (!CanShareSampleData(source, sharer)) return false;
    SetUsers(source, HeaderOf(source).users + 1);
    sharer->data = source->data;
    sharer->savedLoopTail = source->savedLoopTail;
    sharer->savedTailPosition = source->savedTailPosition;
    sharer->onDevice = 0;
    if (sampleMemoryHooks.shared) sampleMemoryHooks.shared(sharer, source);
    else if (sampleMemoryHooks.filled) sampleMemoryHooks.filled(sharer);
    return true;
}

bool SampleDataShared(const Sample* sample) { return sample->data && HeaderOf(sample).users > 1; }

int8_t* CopyOfSharedData(const Sample* sample) {
    if (!sample->data) return nullptr;
    Sample copy;
    if (AllocateSampleData(&copy, sample->length) != 0 || !copy.data) return nullptr;
    std::memcpy(copy.data, sample->data, UsableLength(sample));
    // The tail overwrote the bytes after the loop's end; the saved ones
    // are the sample's own.
    if (sample->savedLoopTail && sample->savedTailPosition < UsableLength(sample)) {
        const size_t kept = std::min<size_t>(kLoopTail, UsableLength(sample) - sample->savedTailPosition);
        std::memcpy(copy.data + sample->savedTailPosition, sample->savedLoopTail, kept);
    }
    return copy.data;
}

void TakeOwnData(Sample* sample, int8_t* own) {
    if (sample->data) SetUsers(sample, HeaderOf(sample).users - 1);
    sample->data = own;
    sample->savedLoopTail = nullptr;
    sample->savedTailPosition = 0;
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

uint8_t* AllocateLoopTailStore() { return new (std::nothrow) uint8_t[kLoopTail]; }

void FreeLoopTailStore(uint8_t* store) { delete[] store; }

uint8_t* PutBackLoopTail(Sample* sample) {
    uint8_t* saved = sample->savedLoopTail;
    if (!saved) return nullptr;
    if (sample->data && sample->savedTailPosition <= SampleDataCapacity(sample))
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
    // The loop repeated: the first turn copied from the loop, then what the
    // tail holds so far (whole turns) doubled until it is full.
    uint8_t* tail = data + loopEnd;
    size_t filled = std::min(loopEnd - loopStart, kLoopTail);
    std::memcpy(tail, data + loopStart, filled);
    while (filled < kLoopTail) {
        const size_t more = std::min(filled, kLoopTail - filled);
        std::memcpy(tail + filled, tail, more);
        filled += more;
    }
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
