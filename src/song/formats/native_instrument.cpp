// Instrument chunks: a 341-byte header (or none at all for a blank
// instrument), with the voice extension when the instrument uses it,
// followed by the instrument's sample chunks.
#include <algorithm>
#include <cstring>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/native_chunks.h"
#include "song/formats/native_module.h"
#include "song/song.h"

namespace {

// Offsets in the instrument header.
constexpr size_t kSampleCountAt = 0;
// The flags take two bytes after the sample count byte; the sample map runs from byte 3 up to the
// volume envelope at 123, and the panning envelope follows at 225, each envelope taking 102 bytes.
constexpr size_t kFlagsAt = 1;
constexpr size_t kMapAt = 3;
constexpr size_t kVolumeEnvelopeAt = 123;
constexpr size_t kPanningEnvelopeAt = 225;
constexpr size_t kVibratoTypeAt = 327;
constexpr size_t kVibratoSweepAt = 328;
constexpr size_t kVibratoDepthAt = 329;
constexpr size_t kVibratoRateAt = 330;
constexpr size_t kFadeoutAt = 331;
constexpr size_t kMidiReservedAt = 333;
constexpr size_t kMidiChannelAt = 334;
constexpr size_t kMidiProgramAt = 335;
constexpr size_t kMidiEnabledAt = 336;
constexpr size_t kMidiTransposeAt = 337;
constexpr size_t kBenderRangeAt = 338;
constexpr size_t kMidiVolumeAt = 339;
constexpr size_t kVolumeAsVelocityAt = 340;
// The voice extension.
constexpr size_t kNewNoteActionAt = kInstrumentHeaderSize;
constexpr size_t kDuplicateCheckTypeAt = kInstrumentHeaderSize + 1;
constexpr size_t kDuplicateCheckActionAt = kInstrumentHeaderSize + 2;
constexpr size_t kRandomVolumeAt = kInstrumentHeaderSize + 3;
constexpr size_t kRandomPanningAt = kInstrumentHeaderSize + 4;
constexpr size_t kFilterCutoffAt = kInstrumentHeaderSize + 5;
constexpr size_t kFilterResonanceAt = kInstrumentHeaderSize + 6;
// The byte at 347, between resonance and the pitch envelope, is the reserved one. The pitch
// envelope fills 349..450, making the full header 341 + 110 = 451 bytes.
constexpr size_t kPitchEnvelopeAt = kInstrumentHeaderSize + 8;
constexpr size_t kFullInstrumentHeaderSize = kInstrumentHeaderSize + kInstrumentVoiceSize;
static_assert(kPitchEnvelopeAt + kEnvelopeRecordSize == kFullInstrumentHeaderSize);

// Upper limits for random volume and random panning; DecodeVoiceExtension cuts larger stored bytes
// down to these.
constexpr int kMaxRandomVolume = 100;
constexpr int kMaxRandomPanning = 64;
// Pitch envelope points are clamped to -32..32 when read.
constexpr int kPitchEnvelopeRange = 32;

// Only these two bits are written and read, each mapped one to one onto instrument fields, so any
// other bits in a file are dropped.
enum InstrumentHeaderFlags : uint16_t {
    HeaderSamplePanning = 1,
    HeaderMuteSample = 2,
};

constexpr int kVibratoWaveforms = 4;

constexpr auto Finish = SetLoadError;

void ZeroInstrument(Instrument& instrument) {
    // Every field, pointers included, becomes zero; this is also the whole result for a chunk
    // whose header size is 0.
    std::memset(static_cast<void*>(&instrument), 0, sizeof instrument);
}

void EncodeEnvelope(const Envelope& envelope, uint8_t* out) {
    // Record layout: point count at 0; 8-byte points (x then y, each 32-bit little-endian) from
    // byte 1; sustain at 97, loop start 98, loop end 99, flags at 100..101. Zeroing first makes
    // unused slots zero, which the all-zero test in EmitInstrumentChunk relies on.
    std::memset(out, 0, kEnvelopeRecordSize);
    // The count is cut to kMaxEnvelopePoints, so no more points are written than DecodeEnvelope
    // keeps.
    int count = std::min<int>(envelope.pointCount, kMaxEnvelopePoints);
    out[0] = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        PutLE32(out + 1 + i * 8, static_cast<uint32_t>(envelope.points[i].x));
        PutLE32(out + 5 + i * 8, static_cast<uint32_t>(envelope.points[i].y));
    }
    out[97] = static_cast<uint8_t>(envelope.sustainPoint);
    out[98] = static_cast<uint8_t>(envelope.loopStart);
    out[99] = static_cast<uint8_t>(envelope.loopEnd);
    PutLE16(out + 100, envelope.flags);
}

// Values are clamped to what the envelope tables hold as bytes: y outside
// the range would wrap and play as a different volume or panning.
void DecodeEnvelope(const uint8_t* in, Envelope& envelope, int32_t minY, int32_t maxY) {
    // Slots past the stored count are reset, so a reused record never keeps points from an earlier
    // instrument.
    envelope.pointCount = std::min<uint16_t>(in[0], kMaxEnvelopePoints);
    for (int i = 0; i < kMaxEnvelopePoints; ++i) {
        if (i < envelope.pointCount) {
            envelope.points[i].x = static_cast<int32_t>(GetLE32(in + 1 + i * 8));
            // Example: a volume point stored as 200 reads as 128, and one stored as 0xFFFFFFFF
            // reads as -1 and becomes 0.
            envelope.points[i].y = std::clamp(static_cast<int32_t>(GetLE32(in + 5 + i * 8)), minY, maxY);
        } else {
            envelope.points[i] = EnvelopePoint{};
        }
    }
    envelope.sustainPoint = in[97];
    envelope.loopStart = in[98];
    envelope.loopEnd = in[99];
    envelope.flags = GetLE16(in + 100);
    SanitiseEnvelope(envelope);
    // The table is built only after SanitiseEnvelope, so it reflects any values that call changes.
    BuildEnvelopeTable(envelope);
}

void EncodeInstrumentHeader(const Instrument& instrument, uint8_t* header) {
    // Zeroing all 451 bytes makes an instrument with nothing set encode as all zeros, the
    // condition for a bare chunk.
    std::memset(header, 0, kFullInstrumentHeaderSize);
    // Stored in one byte. DecodeInstrumentHeader returns that byte as the number of sample chunks
    // that follow.
    header[kSampleCountAt] = instrument.sampleCount;
    uint16_t flags = 0;
    if (instrument.flags & UseSamplePanning) flags |= HeaderSamplePanning;
    if (instrument.muteSample) flags |= HeaderMuteSample;
    PutLE16(header + kFlagsAt, flags);
    std::memcpy(header + kMapAt, instrument.sampleMap, kNoteCount);
    EncodeEnvelope(instrument.volumeEnvelope, header + kVolumeEnvelopeAt);
    EncodeEnvelope(instrument.panningEnvelope, header + kPanningEnvelopeAt);
    header[kVibratoTypeAt] = static_cast<uint8_t>(instrument.vibratoType);
    header[kVibratoSweepAt] = static_cast<uint8_t>(instrument.vibratoSweep);
    header[kVibratoDepthAt] = static_cast<uint8_t>(instrument.vibratoDepth);
    header[kVibratoRateAt] = static_cast<uint8_t>(instrument.vibratoRate);
    PutLE16(header + kFadeoutAt, static_cast<uint16_t>(instrument.fadeout));
    header[kMidiReservedAt] = static_cast<uint8_t>(instrument.midiReserved);
    header[kMidiChannelAt] = static_cast<uint8_t>(instrument.midiChannel);
    header[kMidiProgramAt] = static_cast<uint8_t>(instrument.midiProgram);
    header[kMidiEnabledAt] = instrument.midiEnabled;
    // Transpose is signed: -1 is stored as 0xFF and read back as -1 through int8_t.
    header[kMidiTransposeAt] = static_cast<uint8_t>(static_cast<int8_t>(instrument.midiTranspose));
    header[kBenderRangeAt] = static_cast<uint8_t>(instrument.benderRange);
    header[kMidiVolumeAt] = static_cast<uint8_t>(instrument.midiVolume);
    header[kVolumeAsVelocityAt] = instrument.volumeAsVelocity;
    // The voice extension starts here at byte 341; EmitInstrumentChunk writes it only when one of
    // its bytes is nonzero.
    header[kNewNoteActionAt] = instrument.newNoteAction;
    header[kDuplicateCheckTypeAt] = instrument.duplicateCheckType;
    header[kDuplicateCheckActionAt] = instrument.duplicateCheckAction;
    header[kRandomVolumeAt] = instrument.randomVolume;
    header[kRandomPanningAt] = instrument.randomPanning;
    header[kFilterCutoffAt] = instrument.filterCutoff;
    header[kFilterResonanceAt] = instrument.filterResonance;
    EncodeEnvelope(instrument.pitchEnvelope, header + kPitchEnvelopeAt);
}

// What a header shorter than 341 bytes (or without the voice extension)
// leaves in place.
void PresetInstrumentHeader(uint8_t* header) {
    // Everything else stays zero, so a header without the extension decodes to zero for each
    // extension field and to a pitch envelope with no points.
    std::memset(header, 0, kFullInstrumentHeaderSize);
    // Bender range 2, MIDI volume 127 and volume-as-velocity on are what a header too short to
    // reach bytes 338..340 yields; a longer header overwrites them.
    header[kBenderRangeAt] = 2;
    header[kMidiVolumeAt] = 127;
    header[kVolumeAsVelocityAt] = 1;
}

// A value no action names reads as a new instrument's; a filter value
// without its "set" bit is unset.
uint8_t KnownOr(uint8_t value, uint8_t highest, uint8_t otherwise) { return value <= highest ? value : otherwise; }
// Example: a cutoff byte without the kFilterValueSet bit reads as 0, whatever its other bits hold.
uint8_t FilterValue(uint8_t value) { return (value & kFilterValueSet) ? value : 0; }

void DecodeVoiceExtension(const uint8_t* header, Instrument& instrument) {
    // Each action is kept only when it is not above the highest known value of its kind; anything
    // larger becomes the default given as the third argument.
    instrument.newNoteAction = KnownOr(header[kNewNoteActionAt], NewNoteFade, NewNoteCut);
    instrument.duplicateCheckType = KnownOr(header[kDuplicateCheckTypeAt], DuplicateCheckInstrument, DuplicateCheckOff);
    instrument.duplicateCheckAction = KnownOr(header[kDuplicateCheckActionAt], DuplicateNoteFade, DuplicateCut);
    // Example: a random volume byte of 250 reads as 100, and a random panning of 90 reads as 64.
    instrument.randomVolume = std::min<uint8_t>(header[kRandomVolumeAt], kMaxRandomVolume);
    instrument.randomPanning = std::min<uint8_t>(header[kRandomPanningAt], kMaxRandomPanning);
    instrument.filterCutoff = FilterValue(header[kFilterCutoffAt]);
    instrument.filterResonance = FilterValue(header[kFilterResonanceAt]);
    DecodeEnvelope(header + kPitchEnvelopeAt, instrument.pitchEnvelope, -kPitchEnvelopeRange, kPitchEnvelopeRange);
}

// Returns the number of sample chunks that follow.
int DecodeInstrumentHeader(const uint8_t* header, Instrument& instrument) {
    uint16_t flags = GetLE16(header + kFlagsAt);
    // The instrument's flags are rebuilt from the header bits alone, not merged with what the
    // record held.
    instrument.flags = (flags & HeaderSamplePanning) ? UseSamplePanning : 0;
    instrument.muteSample = (flags & HeaderMuteSample) ? 1 : 0;
    std::memcpy(instrument.sampleMap, header + kMapAt, kNoteCount);
    DecodeEnvelope(header + kVolumeEnvelopeAt, instrument.volumeEnvelope, 0, 128);
    DecodeEnvelope(header + kPanningEnvelopeAt, instrument.panningEnvelope, -64, 64);
    // The type picks one of four waveform tables.
    instrument.vibratoType = static_cast<int8_t>(header[kVibratoTypeAt]);
    // Read through int8_t, so bytes 128..255 are negative; those, and 4..127, fall back to
    // waveform 0.
    if (instrument.vibratoType < 0 || instrument.vibratoType >= kVibratoWaveforms) instrument.vibratoType = 0;
    instrument.vibratoSweep = static_cast<int8_t>(header[kVibratoSweepAt]);
    instrument.vibratoDepth = static_cast<int8_t>(header[kVibratoDepthAt]);
    instrument.vibratoRate = static_cast<int8_t>(header[kVibratoRateAt]);
    instrument.fadeout = GetLE16(header + kFadeoutAt);
    instrument.midiReserved = header[kMidiReservedAt];
    instrument.midiChannel = header[kMidiChannelAt];
    instrument.midiProgram = header[kMidiProgramAt];
    instrument.midiEnabled = header[kMidiEnabledAt];
    instrument.midiTranspose = static_cast<int8_t>(header[kMidiTransposeAt]);
    instrument.benderRange = header[kBenderRangeAt];
    instrument.midiVolume = header[kMidiVolumeAt];
    instrument.volumeAsVelocity = header[kVolumeAsVelocityAt];
    // Always decoded: for a header without the extension, the preset zeros supply its fields.
    DecodeVoiceExtension(header, instrument);
    // The caller turns this byte into allocated samples; 0 means no sample chunks are read.
    return header[kSampleCountAt];
}

bool AllZero(const uint8_t* bytes, size_t count) {
    // Used both to detect a blank instrument and to decide whether the voice extension is written.
    return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; });
}

}  // namespace

int ReadInstrumentChunk(ByteReader& file, Instrument& instrument) {
    // The instrument library reads into a record that held another instrument.
    ReleaseInstrument(instrument);
    ZeroInstrument(instrument);
    ChunkHeader chunk;
    // A foreign tag returns LoadBadFormat, with the instrument already released and zeroed.
    int error = ReadChunkHeader(file, kInstrumentTag, instrument.name, sizeof instrument.name, &chunk);
    if (error) return Finish(error);
    // A header size of 0 is the bare chunk written for an all-zero instrument. The zeroed record
    // is then the whole result, without the preset MIDI defaults and without sample chunks.
    if (chunk.headerSize == 0) return Finish(LoadOk);

    uint8_t header[kFullInstrumentHeaderSize];
    PresetInstrumentHeader(header);
    // The buffer holds all 451 bytes, so both the 341-byte and the extended header fit. A longer
    // header has its extra bytes skipped.
    error = ReadSizedHeader(file, header, sizeof header, chunk.headerSize);
    if (error) return Finish(error);
    int sampleCount = DecodeInstrumentHeader(header, instrument);
    // Samples are sized from the header's count before their chunks are read. If that fails, the
    // instrument keeps the other fields already decoded.
    if (!SetSampleCount(instrument, sampleCount)) return Finish(LoadNoMemory);
    for (int i = 0; i < instrument.sampleCount; ++i) {
        // Sample chunks follow the header directly, one per sample; the first failure ends the
        // instrument with that code.
        error = ReadSampleChunk(file, instrument.samples[i]);
        if (error) return Finish(error);
    }
    return Finish(LoadOk);
}

int EmitInstrumentChunk(ByteWriter& file, const Instrument& instrument) {
    uint8_t header[kFullInstrumentHeaderSize];
    EncodeInstrumentHeader(instrument, header);
    // A bare chunk reads back as an instrument with every field zero, so it
    // serves only instruments that are exactly that; any other instrument
    // without samples keeps its envelopes and MIDI settings in a full header.
    bool blank = AllZero(header, sizeof header);
    // Example: an instrument that sets only bender range has a nonzero byte at 338 and zeros in
    // 341..450, so 341 bytes are written; any nonzero voice byte makes it 451.
    const bool voices = !AllZero(header + kInstrumentHeaderSize, kInstrumentVoiceSize);
    const size_t size = blank ? 0 : voices ? kFullInstrumentHeaderSize : kInstrumentHeaderSize;
    WriteChunkHeader(file, kInstrumentTag, instrument.name, static_cast<uint16_t>(size));
    if (blank) return LoadOk;
    file.Bytes(header, size);
    // Sample chunks follow in order, which is what the reader expects after the header's count
    // byte.
    for (int i = 0; i < instrument.sampleCount && instrument.samples; ++i) {
        int error = EmitSampleChunk(file, instrument.samples[i]);
        if (error) return error;
    }
    return LoadOk;
}

int WriteInstrumentChunk(ByteWriter& file, const Instrument& instrument) {
    // Standalone form for a file holding this one chunk: flushes and sets LoadError. Module
    // writers call EmitInstrumentChunk and flush once at the end instead.
    return FinishWrite(file, EmitInstrumentChunk(file, instrument));
}
