/*
 * Converts XM-layout instruments between the file's byte records and the Instrument and Sample
 * records, both inside an XM module and as stand-alone XI files. A read takes the instrument head,
 * then the 230-byte body (note map, envelopes, vibrato, fadeout), then one header per sample, then
 * every sample's delta-coded data in header order. A write emits the same sequence, with all
 * written sample headers ahead of all their data. Both public readers run DropLengthsWithoutData
 * whether their parts succeeded or not, and results also pass through SetLoadError. XmTuningOf
 * turns a sample's base note and frequency back into the header's relative note and finetune.
 */
#include "song/formats/xm_instrument.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_data_reader.h"
#include "song/formats/stored_sample_data.h"
#include "song/formats/voice_losses.h"
#include "song/sample_memory.h"
#include "song/song.h"

const uint16_t FinetuneFrequency[256] = {
    7893, 7897, 7900, 7904, 7907, 7911, 7915, 7918,
    7922, 7925, 7929, 7932, 7936, 7940, 7943, 7947,
    7950, 7954, 7958, 7961, 7965, 7968, 7972, 7975,
    7979, 7983, 7986, 7990, 7993, 7997, 8001, 8004,
    8008, 8012, 8015, 8019, 8022, 8026, 8030, 8033,
    8037, 8041, 8044, 8048, 8051, 8055, 8059, 8062,
    8066, 8070, 8073, 8077, 8081, 8084, 8088, 8091,
    8095, 8099, 8102, 8106, 8110, 8113, 8117, 8121,
    8124, 8128, 8132, 8135, 8139, 8143, 8146, 8150,
    8154, 8157, 8161, 8165, 8169, 8172, 8176, 8180,
    8183, 8187, 8191, 8194, 8198, 8202, 8205, 8209,
    8213, 8217, 8220, 8224, 8228, 8231, 8235, 8239,
    8243, 8246, 8250, 8254, 8257, 8261, 8265, 8269,
    8272, 8276, 8280, 8284, 8287, 8291, 8295, 8299,
    8302, 8306, 8310, 8314, 8317, 8321, 8325, 8329,
    8332, 8336, 8340, 8344, 8347, 8351, 8355, 8359,
    8363, 8366, 8370, 8374, 8378, 8381, 8385, 8389,
    8393, 8397, 8400, 8404, 8408, 8412, 8416, 8419,
    8423, 8427, 8431, 8435, 8438, 8442, 8446, 8450,
    8454, 8457, 8461, 8465, 8469, 8473, 8476, 8480,
    8484, 8488, 8492, 8496, 8499, 8503, 8507, 8511,
    8515, 8519, 8523, 8526, 8530, 8534, 8538, 8542,
    8546, 8549, 8553, 8557, 8561, 8565, 8569, 8573,
    8577, 8580, 8584, 8588, 8592, 8596, 8600, 8604,
    8608, 8611, 8615, 8619, 8623, 8627, 8631, 8635,
    8639, 8643, 8646, 8650, 8654, 8658, 8662, 8666,
    8670, 8674, 8678, 8682, 8686, 8690, 8693, 8697,
    8701, 8705, 8709, 8713, 8717, 8721, 8725, 8729,
    8733, 8737, 8741, 8745, 8749, 8752, 8756, 8760,
    8764, 8768, 8772, 8776, 8780, 8784, 8788, 8792,
    8796, 8800, 8804, 8808, 8812, 8816, 8820, 8824,
    8828, 8832, 8836, 8840, 8844, 8848, 8852, 8856,
};

uint32_t FrequencyOfFinetune(int finetune) {
    // Out-of-range finetunes take the end entries: 200 clamps to 127 and reads index 255, and -5
    // reads index 123.
    return FinetuneFrequency[std::clamp(finetune, -128, 127) + 128];
}

namespace {

// Head layout: 4-byte size at 0, 22-byte name at 4, a type byte at 26, 16-bit sample count at 27
// and 4-byte sample header size at 29.
constexpr size_t kInstrumentHeadSize = 33;       // size, name, type, samples, sample header size
constexpr size_t kSampleCountEnd = 29;           // the head without the sample header size
constexpr size_t kInstrumentBodySize = 230;      // map, envelopes, vibrato, fadeout, reserved
// The size written for an instrument with samples, 33 + 230 = 263; one without samples states only
// its 33-byte head.
constexpr uint32_t kInstrumentSizeWithSamples = kInstrumentHeadSize + kInstrumentBodySize;
// XI head: 21-byte id, 22-byte name, a 0x1A byte, 20-byte program name and a 16-bit version, 21 +
// 22 + 1 + 20 + 2 = 66.
constexpr size_t kXiHeadSize = 66;
constexpr size_t kNameFieldSize = 22;
constexpr char kXiId[] = "Extended Instrument: ";
constexpr size_t kXiIdSize = 21;
constexpr uint16_t kXiVersion = 0x0102;
constexpr char kProgramName[] = "Vexo Tracker";
constexpr int kXmEnvelopeTop = 64;
// The format's fade starts at 32768 and the player's at 65536: its fadeout
// counts twice here.
constexpr int kFadeoutScale = 2;
constexpr int kMaxFadeout = 0xFFFF;
constexpr int kMaxSampleVolume = 64;

// Offsets in the 230-byte body.
constexpr size_t kMapOffset = 0;
constexpr size_t kVolumePointsOffset = 96;
constexpr size_t kPanningPointsOffset = 144;
constexpr size_t kEnvelopeInfoOffset = 192;  // counts, sustain and loop points, types
constexpr size_t kVibratoOffset = 202;
constexpr size_t kFadeoutOffset = 206;

// Bits of the sample header's type byte at offset 14; a read tests ping-pong first, so a byte with
// both loop bits loads as ping-pong.
enum : uint8_t {
    kXmLoopForward = 1,
    kXmLoopPingPong = 2,
    kXm16Bit = 0x10,
};

// Stores the code in LoadError; the callers return what it gives back.
constexpr auto Fail = SetLoadError;

// Copies at most min(fieldSize, kNameSize) characters and no terminator, so the caller must zero
// the field first, as every caller here does.
void PutName(uint8_t* field, const char* name, size_t fieldSize) {
    size_t length = strnlen(name, std::min(fieldSize, static_cast<size_t>(kNameSize)));
    std::memcpy(field, name, length);
}

// XM envelope values are 0..64; larger ones exist only in broken files and
// would wrap in the byte-wide envelope tables.
int EnvelopeY(const uint8_t* point) { return std::min<int>(GetLE16(point + 2), kXmEnvelopeTop); }

void DecodeEnvelope(Envelope& envelope, const uint8_t* body, size_t pointsOffset, int index,
                    int scale, int offset) {
    const uint8_t* info = body + kEnvelopeInfoOffset;
    envelope.pointCount = std::min<uint16_t>(info[index], kMaxEnvelopePoints);
    envelope.sustainPoint = info[2 + 3 * index];
    envelope.loopStart = info[3 + 3 * index];
    envelope.loopEnd = info[4 + 3 * index];
    envelope.flags = info[8 + index];
    for (int i = 0; i < envelope.pointCount; ++i) {
        const uint8_t* point = body + pointsOffset + 4 * i;
        envelope.points[i].x = GetLE16(point);
        envelope.points[i].y = scale * EnvelopeY(point) + offset;
    }
}

// Inverse of DecodeEnvelope: panning 32 writes 32 / 2 + 32 = 48 and volume 128 writes 64. Only the
// first kMaxEnvelopePoints points are stored.
void EncodeEnvelope(uint8_t* body, const Envelope& envelope, size_t pointsOffset, int index,
                    bool panning) {
    uint8_t* info = body + kEnvelopeInfoOffset;
    int count = std::min<int>(envelope.pointCount, kMaxEnvelopePoints);
    info[index] = static_cast<uint8_t>(count);
    info[2 + 3 * index] = static_cast<uint8_t>(envelope.sustainPoint);
    info[3 + 3 * index] = static_cast<uint8_t>(envelope.loopStart);
    info[4 + 3 * index] = static_cast<uint8_t>(envelope.loopEnd);
    info[8 + index] = static_cast<uint8_t>(envelope.flags);
    for (int i = 0; i < count; ++i) {
        uint8_t* point = body + pointsOffset + 4 * i;
        int y = envelope.points[i].y / 2 + (panning ? kXmEnvelopeTop / 2 : 0);
        PutLE16(point, static_cast<uint16_t>(envelope.points[i].x));
        PutLE16(point + 2, static_cast<uint16_t>(std::clamp(y, 0, 0xFFFF)));
    }
}

// Returns 0 or 7 (an envelope table could not be built).
int DecodeInstrumentBody(Instrument& instrument, const uint8_t* body) {
    // The 96 map entries are copied unchecked.
    std::memcpy(instrument.sampleMap, body + kMapOffset, kXmMapNotes);
    DecodeEnvelope(instrument.volumeEnvelope, body, kVolumePointsOffset, 0, 2, 0);
    DecodeEnvelope(instrument.panningEnvelope, body, kPanningPointsOffset, 1, 2, -kXmEnvelopeTop);
    // Both tables must build before the load goes on; a failure returns before vibrato and fadeout
    // are read.
    if (BuildEnvelopeTable(instrument.volumeEnvelope) != 0) return LoadCorrupted;
    if (BuildEnvelopeTable(instrument.panningEnvelope) != 0) return LoadCorrupted;
    const uint8_t* vibrato = body + kVibratoOffset;
    instrument.vibratoType = static_cast<int8_t>(vibrato[0]);
    instrument.vibratoSweep = static_cast<int8_t>(vibrato[1]);
    instrument.vibratoDepth = static_cast<int8_t>(vibrato[2]);
    instrument.vibratoRate = static_cast<int8_t>(vibrato[3]);
    // A stored 0x1000 becomes 0x2000; 0x9000 doubled exceeds 0xFFFF and is capped at 65535.
    instrument.fadeout = std::min<int>(GetLE16(body + kFadeoutOffset) * kFadeoutScale, kMaxFadeout);
    return 0;
}

void EncodeInstrumentBody(uint8_t* body, const Instrument& instrument, int writtenSamples) {
    // Zeroing leaves reserved bytes and unused envelope points as zero.
    std::memset(body, 0, kInstrumentBodySize);
    for (int note = 0; note < kXmMapNotes; ++note) {
        uint8_t entry = instrument.sampleMap[note];
        // A file may name only the samples it holds.
        if (writtenSamples < instrument.sampleCount && entry >= writtenSamples) entry = 0;
        body[kMapOffset + note] = entry;
    }
    EncodeEnvelope(body, instrument.volumeEnvelope, kVolumePointsOffset, 0, false);
    EncodeEnvelope(body, instrument.panningEnvelope, kPanningPointsOffset, 1, true);
    uint8_t* vibrato = body + kVibratoOffset;
    vibrato[0] = static_cast<uint8_t>(instrument.vibratoType);
    vibrato[1] = static_cast<uint8_t>(instrument.vibratoSweep);
    vibrato[2] = static_cast<uint8_t>(instrument.vibratoDepth);
    vibrato[3] = static_cast<uint8_t>(instrument.vibratoRate);
    // Halving undoes the read's doubling; 65535 writes 32767.
    PutLE16(body + kFadeoutOffset, static_cast<uint16_t>(std::clamp(instrument.fadeout, 0, kMaxFadeout) / kFadeoutScale));
}

// Returns 0 or 7 (the tuning cannot be computed).
int DecodeSampleHeader(Sample& sample, const uint8_t* header) {
    // Header layout: length at 0, loop start at 4, loop length at 8, volume at 12, signed finetune
    // at 13, type at 14, panning at 15, signed relative note at 16, name at 18.
    sample.flags = 0;
    sample.length = GetLE32(header);
    sample.loopStart = GetLE32(header + 4);
    // The sum is taken in 64 bits so a start of 0xFFFFFFF0 with length 0x100 saturates at
    // UINT32_MAX instead of wrapping.
    uint64_t loopEnd = static_cast<uint64_t>(sample.loopStart) + GetLE32(header + 8);
    sample.loopEnd = static_cast<uint32_t>(std::min<uint64_t>(loopEnd, UINT32_MAX));
    NormaliseLoop(sample);
    sample.defaultVolume = std::min<int>(header[12], kMaxSampleVolume);
    CopyTextField(sample.name, sizeof sample.name, header + 18, kNameFieldSize);
    sample.frequency = FrequencyOfFinetune(static_cast<int8_t>(header[13]));
    // A relative note of -12 gives base note 60.
    sample.baseNote = 48 - static_cast<int8_t>(header[16]);
    // The 0..255 byte maps to -64..63: 255 gives 127 / 2 = 63 and 0 gives -64.
    sample.panning = (header[15] - 128) / 2;
    if (ComputeSampleTuning(sample) != 0) return LoadCorrupted;
    uint8_t type = header[14];
    if (type & kXmLoopPingPong) sample.loopType = LoopPingPong;
    else if (type & kXmLoopForward) sample.loopType = LoopForward;
    if (type & kXm16Bit) sample.flags |= Sample16Bit;
    return 0;
}

// Inverse of the read's mapping, capped at 255: 64 gives 256, written as 255, and -64 gives 0.
uint8_t PanningByte(int panning) { return static_cast<uint8_t>(std::min(2 * panning + 128, 255)); }

void EncodeSampleHeader(uint8_t* header, const Sample& sample, uint8_t panning) {
    std::memset(header, 0, kXmSampleHeaderSize);
    const SampleLoop loop = SingleLoopOf(sample);
    // A loop whose end is not after its start is written with length 0.
    uint32_t loopLength = loop.end > loop.start ? loop.end - loop.start : 0;
    PutLE32(header, StoredSampleLength(sample));
    PutLE32(header + 4, loop.start);
    PutLE32(header + 8, loopLength);
    header[12] = static_cast<uint8_t>(std::clamp(sample.defaultVolume, 0, kMaxSampleVolume));
    int relativeNote = 0;
    int finetune = 0;
    XmTuningOf(sample, relativeNote, finetune);
    // Casting keeps the two's-complement byte, so finetune -16 is stored as 240.
    header[13] = static_cast<uint8_t>(finetune);
    uint8_t type = 0;
    if (loop.type == LoopForward) type = kXmLoopForward;
    else if (loop.type == LoopPingPong) type = kXmLoopPingPong;
    if (sample.flags & Sample16Bit) type |= kXm16Bit;
    header[14] = type;
    header[15] = panning;
    header[16] = static_cast<uint8_t>(relativeNote);
    PutName(header + 18, sample.name, kNameFieldSize);
}

// Reads the data of every sample whose header has been read. Data that ends
// early is kept as far as it goes (the sample is shortened to it, which also
// keeps a lying length from asking for a huge buffer) and gives error 3;
// with stopAtTruncation the remaining samples are not read.
int LoadSamplesData(ByteReader& file, Instrument& instrument, bool stopAtTruncation) {
    int result = 0;
    for (int i = 0; i < instrument.sampleCount; ++i) {
        Sample& sample = instrument.samples[i];
        // XM sample data is signed and delta-coded; only the sample width varies.
        int flags = SampleDataSigned | SampleDataDelta;
        if (sample.flags & Sample16Bit) flags |= SampleData16Bit;
        switch (ReadSampleData(file, sample, flags)) {
        case SampleDataResult::Loaded: break;
        // Memory failures end the load at once, leaving later samples unread.
        case SampleDataResult::NoMemory: return LoadNoSampleMemory;
        case SampleDataResult::DeviceError: return LoadNoConventionalMemory;
        case SampleDataResult::Truncated:
            result = LoadSamplesTruncated;
            if (stopAtTruncation) return result;
            break;
        }
    }
    return result;
}

// The sample's own byte: the mixer's loop tail overwrites the bytes after the
// loop end in memory and keeps them aside.
uint8_t TrueByte(const Sample& sample, uint32_t index) {
    // The range check comes first so the unsigned subtraction cannot wrap.
    if (sample.savedLoopTail && index >= sample.savedTailPosition &&
        index - sample.savedTailPosition < kSampleGuard) {
        return sample.savedLoopTail[index - sample.savedTailPosition];
    }
    return static_cast<uint8_t>(sample.data[index]);
}

// Delta-codes the data in small pieces, so no buffer of the sample's size is
// needed.
void WriteDeltaData(ByteWriter& file, const Sample& sample) {
    // A stored length of 0 writes no data, matching the length field EncodeSampleHeader writes.
    if (StoredSampleLength(sample) == 0) return;
    // Bytes nobody keeps need no coding: as many as the data.
    if (file.Discarding()) {
        file.Seek(file.Tell() + sample.length);
        return;
    }
    // The chunk is flushed whenever full and once more after the last byte.
    uint8_t chunk[4096];
    size_t used = 0;
    auto put = [&](uint8_t byte) {
        if (used == sizeof chunk) {
            file.Bytes(chunk, used);
            used = 0;
        }
        chunk[used++] = byte;
    };
    if (sample.flags & Sample16Bit) {
        uint16_t previous = 0;
        // Deltas are modulo 65536 over little-endian words: values 0x0100 then 0x00FF store deltas
        // 0x0100 and 0xFFFF.
        for (uint32_t i = 0; i + 1 < sample.length; i += 2) {
            uint16_t value = static_cast<uint16_t>(TrueByte(sample, i) | (TrueByte(sample, i + 1) << 8));
            uint16_t delta = static_cast<uint16_t>(value - previous);
            put(static_cast<uint8_t>(delta));
            put(static_cast<uint8_t>(delta >> 8));
            previous = value;
        }
        // An odd last byte is half a frame: it is stored as it is, which is
        // how the loader leaves it, so the data fills what the header states.
        if (sample.length & 1) put(TrueByte(sample, sample.length - 1));
    } else {
        // Values 10 then 7 store 10 and 253.
        uint8_t previous = 0;
        for (uint32_t i = 0; i < sample.length; ++i) {
            uint8_t value = TrueByte(sample, i);
            put(static_cast<uint8_t>(value - previous));
            previous = value;
        }
    }
    file.Bytes(chunk, used);
}

int WrittenSampleCount(const Instrument& instrument) {
    // A null sample array writes no samples; otherwise at most 16.
    return instrument.samples ? std::min<int>(instrument.sampleCount, kXmMaxSamples) : 0;
}

void CountLostSamples(const Instrument& instrument, int written) {
    // Each sample past the written count adds one structure loss.
    if (instrument.samples && instrument.sampleCount > written)
        conversionLosses.structure += static_cast<uint32_t>(instrument.sampleCount - written);
}

// The sample headers and then the data of the first count samples; panning < 0
// takes each sample's own panning.
int WriteSamples(ByteWriter& file, const Instrument& instrument, int count, int averagePanning,
                 bool useSamplePanning) {
    for (int i = 0; i < count; ++i) {
        const Sample& sample = instrument.samples[i];
        uint8_t header[kXmSampleHeaderSize];
        // The flag, not the sign of the panning, chooses between the sample's own panning and
        // averagePanning for every header.
        EncodeSampleHeader(header, sample, PanningByte(useSamplePanning ? sample.panning : averagePanning));
        file.Bytes(header, sizeof header);
    }
    for (int i = 0; i < count; ++i) WriteDeltaData(file, instrument.samples[i]);
    // The writer's state is checked once, after all headers and data.
    if (!file.Ok()) return Fail(LoadCannotWrite);
    return 0;
}

}  // namespace

void XmTuningOf(const Sample& sample, int& relativeNote, int& finetune) {
    // Inverse of DecodeSampleHeader's base note = 48 - relative note.
    int64_t relative = 48 - static_cast<int64_t>(sample.baseNote);
    // A frequency that came from a finetune goes back to exactly that
    // finetune; the period below only resolves every other step.
    const uint16_t* exact = std::find(std::begin(FinetuneFrequency), std::end(FinetuneFrequency), sample.frequency);
    if (exact != std::end(FinetuneFrequency)) {
        finetune = static_cast<int>(exact - FinetuneFrequency) - 128;
    } else {
        // n is folded into -64..63 by moving whole 64-unit steps into the relative note. n = -130
        // moves 2 steps to n = -2; n = 70 moves 1 step back to n = 6.
        int64_t n = static_cast<int64_t>(sample.linearPeriod) - 64 * static_cast<int64_t>(sample.baseNote) - 4608;
        if (n < -64) {
            int64_t steps = (-64 - n + 63) / 64;
            n += 64 * steps;
            relative += steps;
        }
        if (n >= 64) {
            int64_t steps = (n - 64) / 64 + 1;
            n -= 64 * steps;
            relative -= steps;
        }
        // n = -64 would give 128 and is capped at 127; n = 63 gives -126.
        finetune = static_cast<int>(std::min<int64_t>(-2 * n, 127));
    }
    // The result must fit the header's signed byte.
    relativeNote = static_cast<int>(std::clamp<int64_t>(relative, -128, 127));
}

namespace {

int ReadXmInstrumentParts(ByteReader& file, Instrument& instrument, bool& headerShort) {
    uint64_t start = file.Tell();
    uint8_t head[kInstrumentHeadSize] = {};
    // An instrument without samples may end after its sample count.
    if (!file.Bytes(head, kSampleCountEnd)) return Fail(LoadSamplesTruncated);
    uint32_t instrumentSize = GetLE32(head);
    CopyTextField(instrument.name, sizeof instrument.name, head + 4, kNameFieldSize);
    instrument.flags |= UseSamplePanning;
    uint16_t samples = GetLE16(head + 27);
    // A size of 29 with samples is short, since the fixed head is 33 bytes.
    headerShort = instrumentSize < (samples == 0 ? kSampleCountEnd : kInstrumentHeadSize);
    if (samples == 0) {
        // The next instrument starts where the size says; a size beyond the
        // file would have it read from this one's bytes.
        return Fail(file.Seek(start + instrumentSize) ? LoadOk : LoadSamplesTruncated);
    }
    // More than 16 samples is treated as damage rather than cut down.
    if (samples > kXmMaxSamples) return Fail(LoadCorrupted);
    if (!file.Bytes(head + kSampleCountEnd, kInstrumentHeadSize - kSampleCountEnd)) return Fail(LoadSamplesTruncated);
    // Headers that overlap each other would all read the same bytes.
    uint32_t sampleHeaderSize = std::max<uint32_t>(GetLE32(head + kSampleCountEnd), kXmSampleHeaderSize);

    // Fields beyond the size the header states are not part of it.
    uint8_t body[kInstrumentBodySize] = {};
    // A size of 263 reads the whole body, 100 reads 67 bytes with the rest left zero, and 33 or
    // less reads none.
    size_t bodyBytes = instrumentSize > kInstrumentHeadSize
                           ? std::min<size_t>(instrumentSize - kInstrumentHeadSize, kInstrumentBodySize)
                           : 0;
    if (!file.Bytes(body, bodyBytes)) return Fail(LoadSamplesTruncated);
    if (!SetSampleCount(instrument, samples)) return Fail(LoadNoConventionalMemory);
    if (int error = DecodeInstrumentBody(instrument, body)) return Fail(error);

    // Skips any bytes the size states beyond the fields read.
    if (!file.Seek(start + instrumentSize)) return Fail(LoadSamplesTruncated);
    for (int i = 0; i < instrument.sampleCount; ++i) {
        uint64_t headerStart = file.Tell();
        uint8_t header[kXmSampleHeaderSize];
        if (!file.Bytes(header, sizeof header)) return Fail(LoadSamplesTruncated);
        if (int error = DecodeSampleHeader(instrument.samples[i], header)) return Fail(error);
        // Each header advances by the stated header size, skipping any extra bytes after the 40
        // read.
        if (!file.Seek(headerStart + sampleHeaderSize)) return Fail(LoadSamplesTruncated);
    }
    // A truncated sample does not stop the others from being attempted.
    return Fail(LoadSamplesData(file, instrument, false));
}

int ReadXiInstrumentParts(ByteReader& file, Instrument& instrument) {
    uint8_t head[kXiHeadSize];
    if (!file.Bytes(head, sizeof head)) return Fail(LoadSamplesTruncated);
    if (std::memcmp(head, kXiId, kXiIdSize) != 0) return Fail(LoadBadFormat);
    CopyTextField(instrument.name, sizeof instrument.name, head + kXiIdSize, kNameFieldSize);
    // The XI body is followed by its 16-bit sample count.
    uint8_t body[kInstrumentBodySize + 2];
    if (!file.Bytes(body, sizeof body)) return Fail(LoadSamplesTruncated);
    instrument.flags |= UseSamplePanning;
    uint16_t samples = GetLE16(body + kInstrumentBodySize);
    // With no samples the body is not decoded, so map and envelopes stay as the zeroed record.
    if (samples == 0) return Fail(LoadOk);
    if (samples > kXmMaxSamples) return Fail(LoadCorrupted);
    if (!SetSampleCount(instrument, samples)) return Fail(LoadNoConventionalMemory);
    if (int error = DecodeInstrumentBody(instrument, body)) return Fail(error);
    // XI sample headers are a fixed 40 bytes each, back to back.
    for (int i = 0; i < instrument.sampleCount; ++i) {
        uint8_t header[kXmSampleHeaderSize];
        if (!file.Bytes(header, sizeof header)) return Fail(LoadSamplesTruncated);
        if (int error = DecodeSampleHeader(instrument.samples[i], header)) return Fail(error);
    }
    // Here a truncated sample ends the reading of the rest.
    return Fail(LoadSamplesData(file, instrument, true));
}

}  // namespace

int ReadXmInstrument(ByteReader& file, Instrument& instrument, bool* headerShort) {
    bool shortHeader = false;
    int result = ReadXmInstrumentParts(file, instrument, shortHeader);
    if (headerShort) *headerShort = shortHeader;
    // Runs on the failure paths too, so a partly read instrument is cleaned up as well.
    DropLengthsWithoutData(instrument);
    return result;
}

int ReadXiInstrument(ByteReader& file, Instrument& instrument) {
    int result = ReadXiInstrumentParts(file, instrument);
    DropLengthsWithoutData(instrument);
    return result;
}

int WriteXmInstrument(ByteWriter& file, const Instrument& instrument, int averagePanning) {
    int count = WrittenSampleCount(instrument);
    CountLostSamples(instrument, count);
    uint8_t head[kInstrumentHeadSize] = {};
    PutLE32(head, count ? kInstrumentSizeWithSamples : kInstrumentHeadSize);
    PutName(head + 4, instrument.name, kNameFieldSize);
    PutLE16(head + 27, static_cast<uint16_t>(count));
    // The header size field is written even when no sample headers follow.
    PutLE32(head + kSampleCountEnd, kXmSampleHeaderSize);
    file.Bytes(head, sizeof head);
    if (count > 0) {
        uint8_t body[kInstrumentBodySize];
        EncodeInstrumentBody(body, instrument, count);
        file.Bytes(body, sizeof body);
        // WriteSamples has already stored its error in LoadError.
        if (WriteSamples(file, instrument, count, averagePanning, instrument.flags & UseSamplePanning)) return -1;
    }
    if (!file.Ok()) {
        Fail(LoadCannotWrite);
        return -1;
    }
    Fail(LoadOk);
    return 0;
}

int WriteXiInstrument(ByteWriter& file, const Instrument& instrument) {
    int count = WrittenSampleCount(instrument);
    CountLostSamples(instrument, count);
    uint8_t head[kXiHeadSize] = {};
    std::memcpy(head, kXiId, kXiIdSize);
    PutName(head + kXiIdSize, instrument.name, kNameFieldSize);
    // The 0x1A byte follows the name, and the program name fills the next 20 bytes.
    head[kXiIdSize + kNameFieldSize] = 0x1A;
    PutName(head + kXiIdSize + kNameFieldSize + 1, kProgramName, 20);
    PutLE16(head + kXiHeadSize - 2, kXiVersion);
    file.Bytes(head, sizeof head);
    uint8_t body[kInstrumentBodySize + 2];
    // Unlike the module writer, the body is written even with no samples.
    EncodeInstrumentBody(body, instrument, count);
    PutLE16(body + kInstrumentBodySize, static_cast<uint16_t>(count));
    file.Bytes(body, sizeof body);
    // LoadError is already set by WriteSamples; the code is returned directly.
    if (WriteSamples(file, instrument, count, 0, true)) return LoadCannotWrite;
    if (!file.Flush()) return Fail(LoadCannotWrite);
    return Fail(LoadOk);
}
