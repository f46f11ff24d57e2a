// Sample records as a file states them (length, loop, widths, format flags)
// with whatever data follows, through allocation, loading, loop tails and
// release; and envelopes with arbitrary points through the table builder.
#include <cstddef>
#include <cstdint>

#include "song/formats/byte_io.h"
#include "song/song.h"
#include "sound/sample_store.h"

namespace {

// A second record shares the buffer; one of them may then take a buffer of
// its own with another loop; they let go in either order (the caller frees
// `sample` after, which does nothing once it was freed here).
void ShareAndLetGo(ByteReader& file, Sample& sample) {
    const uint8_t plan = file.U8();
    Sample sharer;
    InitSample(sharer);
    sharer.length = sample.length;
    sharer.flags = sample.flags;
    sharer.loopType = sample.loopType;
    sharer.loopStart = sample.loopStart;
    sharer.loopEnd = sample.loopEnd;
    if (!ShareSampleData(&sample, &sharer)) return;
    Sample& leaving = (plan & 1) ? sharer : sample;
    if (plan & 2) {
        if (int8_t* own = CopyOfSharedData(&leaving)) {
            TakeOwnData(&leaving, own);
            leaving.loopType = (leaving.loopType + 1) % 3;
            leaving.loopStart = file.U32() % (leaving.length + 1);
            leaving.loopEnd = file.U32() % (leaving.length + 1);
            PrepareLoopTail(&leaving);
        }
    }
    if (plan & 4) FreeSampleData(&sample);
    FreeSampleData(&sharer);
}

void FuzzSample(ByteReader& file) {
    Sample sample;
    InitSample(sample);
    // Lengths are kept below 128 KB so the fuzzer spends its time on logic.
    uint32_t allocated = file.U32() & 0x1FFFF;
    sample.length = file.U32();
    if ((sample.length & 0x80000000u) == 0) sample.length &= 0x1FFFF;
    sample.loopStart = file.U32();
    sample.loopEnd = file.U32();
    sample.loopType = file.U8() % 3;
    sample.flags = file.U8() & Sample16Bit;
    int formatFlags = file.U8() & 7;
    if (AllocateSampleData(&sample, allocated) != 0) return;
    if (LoadSampleData(file, &sample, formatFlags) == 0) {
        sample.loopType = (sample.loopType + 1) % 3;
        RefreshLoopTail(&sample);
        RestoreLoopTail(&sample);
        PrepareLoopTail(&sample);
        ShareAndLetGo(file, sample);
    }
    FreeSampleData(&sample);
}

void FuzzEnvelope(ByteReader& file) {
    Envelope envelope;
    envelope.pointCount = file.U16();
    for (EnvelopePoint& point : envelope.points) {
        point.x = file.S32();
        point.y = file.S32();
    }
    envelope.sustainPoint = file.S32();
    envelope.loopStart = file.S32();
    envelope.loopEnd = file.S32();
    if (file.U8() & 1) SanitiseEnvelope(envelope);
    if (BuildEnvelopeTable(envelope) == 0) {
        int sum = 0;
        for (int i = 0; i < envelope.tableSize; ++i) sum += EnvelopeVolumeAt(envelope, i);
        (void)sum;
        (void)envelope.points[envelope.sustainPoint].x;
        (void)envelope.points[envelope.loopEnd].x;
    }
    FreeEnvelopeTable(envelope);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    ByteReader file(data + 1, size - 1);
    if (data[0] & 1) FuzzEnvelope(file);
    else FuzzSample(file);
    return 0;
}
