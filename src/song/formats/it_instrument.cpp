/*
 * Turns IT instrument headers, in the new layout or the old one, into the player's instruments.
 * ParseItInstrumentHeader copies the raw fields into an ItInstrumentHeader. BuildItInstrument then
 * maps each note through the keyboard to a distinct (sample, transpose) use and makes one
 * instrument sample per use. It also converts the three envelopes, fitting them to the player's
 * point limit, and applies panning, vibrato and voice settings, counting what it cannot keep in
 * conversionLosses. ReadItiInstrument reads a standalone instrument file: the header, its tagged
 * sample headers, the build, and then each used sample's data, loaded once and shared among that
 * sample's other uses.
 */
#include "song/formats/it_instrument.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_data_reader.h"
#include "song/sample_memory.h"
#include "song/song.h"

namespace {

constexpr size_t kNameOffset = 0x20;
constexpr size_t kNameLength = 26;
constexpr size_t kKeyboardOffset = 0x40;
constexpr size_t kEnvelopeOffsets[3] = {0x130, 0x182, 0x1D4};
constexpr uint8_t kNoPan = 0x80;
constexpr uint8_t kFilterUsed = 0x80;
constexpr int kMaxPan = 64;
constexpr int kMaxRandomVolume = 100;
constexpr int kPitchEnvelopeRange = 32;
// The fade count of new instruments is 1024 and of old ones 512; the player
// counts 65536.
constexpr int kFadeScale = 64;
constexpr int kOldFadeScale = 128;
constexpr int kMaxFadeout = 0xFFFF;
// The old layout's envelope nodes: tick and value pairs, 0xFF ends them.
constexpr size_t kOldFlagsOffset = 0x11;
constexpr size_t kOldNodesOffset = 0x1F8;
constexpr int kOldNodes = 25;
constexpr uint8_t kOldNodesEnd = 0xFF;
constexpr uint8_t kNoSample = 255;

// The envelope block is flags, node count, loop begin and end, sustain begin and end, then three
// bytes per node: a signed value and a little-endian 16-bit tick. Every node is read whatever the
// count says.
ItEnvelope ParseEnvelope(const uint8_t* bytes) {
    ItEnvelope envelope;
    envelope.flags = bytes[0];
    // The count is clamped so later loops over count stay within the node arrays.
    envelope.count = std::min<uint8_t>(bytes[1], kItEnvelopeNodes);
    envelope.loopBegin = bytes[2];
    envelope.loopEnd = bytes[3];
    envelope.sustainBegin = bytes[4];
    envelope.sustainEnd = bytes[5];
    for (int i = 0; i < kItEnvelopeNodes; ++i) {
        envelope.y[i] = static_cast<int8_t>(bytes[6 + 3 * i]);
        envelope.x[i] = GetLE16(bytes + 7 + 3 * i);
    }
    return envelope;
}

// The old layout has only a volume envelope. Its flags are masked to on, loop and sustain loop;
// every other header field keeps the value ItInstrumentHeader starts with.
void ParseOldLayout(const uint8_t* bytes, ItInstrumentHeader& header) {
    const uint8_t flags = bytes[kOldFlagsOffset];
    ItEnvelope& volume = header.volume;
    volume.flags = flags & (ItEnvelopeOn | ItEnvelopeLoop | ItEnvelopeSustainLoop);
    volume.loopBegin = bytes[0x12];
    volume.loopEnd = bytes[0x13];
    volume.sustainBegin = bytes[0x14];
    volume.sustainEnd = bytes[0x15];
    // Old fade counts scale by 128 and clamp: a stored 600 gives 76800, which becomes 65535.
    header.fadeout = static_cast<uint16_t>(std::min(GetLE16(bytes + 0x18) * kOldFadeScale, kMaxFadeout));
    header.newNoteAction = bytes[0x1A];
    // The old layout's duplicate check is on or off: on checks notes.
    header.duplicateCheck = bytes[0x1B] ? DuplicateCheckNote : DuplicateCheckOff;
    int count = 0;
    // Nodes are tick and value byte pairs; a tick of 0xFF ends them, and without one all 25 are
    // taken.
    for (; count < kOldNodes; ++count) {
        const uint8_t tick = bytes[kOldNodesOffset + 2 * count];
        if (tick == kOldNodesEnd) break;
        volume.x[count] = tick;
        volume.y[count] = static_cast<int8_t>(bytes[kOldNodesOffset + 2 * count + 1]);
    }
    volume.count = static_cast<uint8_t>(count);
}

// Drops interior points, the one whose loss changes the line least first,
// until the envelope fits; the ends, the loop's and the sustain's points
// stay. Returns the index each kept point had.
std::vector<int> FitPoints(std::vector<EnvelopePoint>& points, const std::vector<int>& keep) {
    // origin[i] is the input index of the point now at i, so loop and sustain indices can be
    // remapped after points are erased.
    std::vector<int> origin(points.size());
    for (size_t i = 0; i < points.size(); ++i) origin[i] = static_cast<int>(i);
    while (points.size() > static_cast<size_t>(kMaxEnvelopePoints)) {
        size_t best = 0;
        double bestError = 0;
        // Only interior points are candidates. The error is the vertical distance from the
        // straight line between the point's neighbours: for neighbours (0,0) and (10,20), a point
        // at (5,12) lies 2 off the line's 10.
        for (size_t i = 1; i + 1 < points.size(); ++i) {
            if (std::find(keep.begin(), keep.end(), origin[i]) != keep.end()) continue;
            const EnvelopePoint& a = points[i - 1];
            const EnvelopePoint& b = points[i + 1];
            // The span is at least 1, so neighbours on the same tick do not divide by zero.
            const double span = std::max(1, b.x - a.x);
            const double line = a.y + (b.y - a.y) * (points[i].x - a.x) / span;
            const double error = std::fabs(line - points[i].y);
            // best == 0 means no candidate has been found yet; the strict comparison keeps the
            // earliest point on ties.
            if (best == 0 || error < bestError) {
                best = i;
                bestError = error;
            }
        }
        // best stays 0 when every interior point is protected, which ends the loop.
        if (best == 0) break;
        points.erase(points.begin() + static_cast<long>(best));
        origin.erase(origin.begin() + static_cast<long>(best));
    }
    return origin;
}

// Gives the position of the first kept point whose input index is at least index, and the last
// point when there is none. Protected points survive FitPoints, so their own index is found
// exactly.
int IndexOf(const std::vector<int>& origin, int index) {
    for (size_t i = 0; i < origin.size(); ++i)
        if (origin[i] >= index) return static_cast<int>(i);
    return static_cast<int>(origin.size()) - 1;
}

// The point of a sustain loop whose value is nearest the loop's mean: the
// player holds one point where the module loops.
int SustainPointOfLoop(const ItEnvelope& in, int begin, int end) {
    // Takes the mean over begin..end inclusive; ties keep the earliest point. Values 10, 30, 20
    // give a mean of 20, so begin + 2 is chosen.
    double sum = 0;
    for (int i = begin; i <= end; ++i) sum += in.y[i];
    const double mean = sum / (end - begin + 1);
    int best = begin;
    for (int i = begin; i <= end; ++i)
        if (std::fabs(in.y[i] - mean) < std::fabs(in.y[best] - mean)) best = i;
    return best;
}

// Returns true when something of the envelope could not be kept.
bool ConvertEnvelope(const ItEnvelope& in, Envelope& out, int scale, int low, int high) {
    bool lost = false;
    const int count = in.count;
    // A disabled or empty envelope leaves out untouched and counts no loss.
    if (!(in.flags & ItEnvelopeOn) || count < 1) return false;
    // A loop or sustain whose indices are out of order or past the last node is dropped without
    // counting a loss.
    const bool loop = (in.flags & ItEnvelopeLoop) && in.loopBegin <= in.loopEnd && in.loopEnd < count;
    const bool sustain =
        (in.flags & ItEnvelopeSustainLoop) && in.sustainBegin <= in.sustainEnd && in.sustainEnd < count;
    // With begin == end the sustain loop is already a single point and nothing is lost.
    int sustainPoint = in.sustainBegin;
    if (sustain && in.sustainBegin != in.sustainEnd) {
        sustainPoint = SustainPointOfLoop(in, in.sustainBegin, in.sustainEnd);
        conversionLosses.features |= LostEnvelopeSustainLoop;
        lost = true;
    }
    std::vector<EnvelopePoint> points;
    // Values are scaled and clamped into [low, high]. Volume 0..64 times 2 gives 0..128, and
    // panning -32..32 gives -64..64.
    for (int i = 0; i < count; ++i) points.push_back({in.x[i], std::clamp(in.y[i] * scale, low, high)});
    // A single point holds its value: the player needs a line.
    if (points.size() == 1) points.push_back({points[0].x + 1, points[0].y});
    // These are input indices; FitPoints compares them with origin.
    std::vector<int> keep = {0, count - 1};
    if (loop) keep.insert(keep.end(), {in.loopBegin, in.loopEnd});
    if (sustain) keep.push_back(sustainPoint);
    std::vector<int> origin = FitPoints(points, keep);
    // The loss is measured against the module's count, so the point added for a single-node
    // envelope does not count as a gain.
    if (points.size() < static_cast<size_t>(count)) {
        conversionLosses.features |= LostEnvelopePoints;
        lost = true;
    }
    out.pointCount = static_cast<uint16_t>(points.size());
    for (size_t i = 0; i < points.size(); ++i) out.points[i] = points[i];
    out.flags = EnvelopeOn;
    if (loop) {
        out.flags |= EnvelopeLoop;
        out.loopStart = IndexOf(origin, in.loopBegin);
        out.loopEnd = IndexOf(origin, in.loopEnd);
    }
    if (sustain) {
        out.flags |= EnvelopeSustain;
        out.sustainPoint = IndexOf(origin, sustainPoint);
    }
    // A change made by SanitiseEnvelope also counts as a loss.
    if (SanitiseEnvelope(out)) lost = true;
    return lost;
}

// Without a volume envelope the module fades a released note out; the
// player only fades notes of an envelope, so one that holds full volume
// until the release stands in.
void HoldingEnvelope(Envelope& envelope) {
    // Two points at full volume with the sustain on the first: the note holds at 128 until release
    // and then fades.
    envelope.pointCount = 2;
    envelope.points[0] = {0, 128};
    envelope.points[1] = {1, 128};
    envelope.sustainPoint = 0;
    envelope.loopStart = envelope.loopEnd = 0;
    envelope.flags = EnvelopeOn | EnvelopeSustain;
}

// Auto-vibrato waveforms: sine, ramp down, square, random here; sine,
// square, ramp down, ramp up in the player.
int VibratoType(uint8_t type) {
    // Module 1 (ramp down) maps to player 2 and module 2 (square) to player 1. Random has no
    // counterpart and becomes sine with a loss.
    switch (type) {
    case 1: return 2;
    case 2: return 1;
    case 3: conversionLosses.features |= LostAutoVibrato; return 0;
    default: return 0;
    }
}

// The instrument files keep the auto-vibrato's values in signed bytes.
constexpr int kMaxVibratoValue = 127;

void ApplyVibrato(const ItSampleHeader& sample, Instrument& instrument) {
    instrument.vibratoType = VibratoType(sample.vibratoType);
    instrument.vibratoDepth = std::min<int>(sample.vibratoDepth, kMaxVibratoValue);
    instrument.vibratoRate = std::min<int>(sample.vibratoSpeed, kMaxVibratoValue);
    // The module deepens the vibrato by the rate every tick up to its depth;
    // the player's sweep is the number of ticks that takes.
    instrument.vibratoSweep =
        sample.vibratoRate ? std::min(kMaxVibratoValue, sample.vibratoDepth * 256 / sample.vibratoRate) : 0;
}

bool SameVibrato(const ItSampleHeader& a, const ItSampleHeader& b) {
    return a.vibratoDepth == b.vibratoDepth && a.vibratoSpeed == b.vibratoSpeed && a.vibratoRate == b.vibratoRate &&
           a.vibratoType == b.vibratoType;
}

// Only pitch-pan separation is checked here: any nonzero value is counted as a lost feature and a
// lost instrument.
void CountInstrumentFeatures(const ItInstrumentHeader& header) {
    if (header.pitchPanSeparation != 0) {
        conversionLosses.features |= LostPitchPanSeparation;
        ++conversionLosses.instruments;
    }
}

// A value the format does not define reads as the action of a new
// instrument.
uint8_t KnownOr(uint8_t value, uint8_t highest, uint8_t otherwise) { return value <= highest ? value : otherwise; }

// The module's values are the song's: new-note action 0..3 (cut,
// continue, off, fade), duplicate check type 0..3 (off, note, sample,
// instrument) and action 0..2 (cut, off, fade), random volume in percent,
// random panning 0..64, and filter values of 0..127 with bit 7 set when
// they are used.
void ApplyVoiceSettings(const ItInstrumentHeader& header, Instrument& instrument) {
    // For example, a new-note action of 5 is past NewNoteFade and becomes NewNoteCut.
    instrument.newNoteAction = KnownOr(header.newNoteAction, NewNoteFade, NewNoteCut);
    instrument.duplicateCheckType = KnownOr(header.duplicateCheck, DuplicateCheckInstrument, DuplicateCheckOff);
    instrument.duplicateCheckAction = KnownOr(header.duplicateCheckAction, DuplicateNoteFade, DuplicateCut);
    instrument.randomVolume = std::min<uint8_t>(header.randomVolume, kMaxRandomVolume);
    instrument.randomPanning = std::min<uint8_t>(header.randomPan, kMaxPan);
    // Filter values without bit 7 are not used and become 0; used ones keep bit 7.
    instrument.filterCutoff = (header.filterCutoff & kFilterUsed) ? header.filterCutoff : 0;
    instrument.filterResonance = (header.filterResonance & kFilterUsed) ? header.filterResonance : 0;
}

// This is a linear search. A sample played at two keyboard shifts becomes two uses, numbered in
// order of first appearance over the notes.
int UseIndex(std::vector<ItSampleUse>& uses, int sample, int transpose) {
    for (size_t i = 0; i < uses.size(); ++i)
        if (uses[i].sample == sample && uses[i].transpose == transpose) return static_cast<int>(i);
    uses.push_back({sample, transpose});
    return static_cast<int>(uses.size()) - 1;
}

// With bit 7 set in the sample's pan, the sample's own pan (set by ApplyItSampleHeader) is used.
// With it clear and bit 7 set in the instrument's pan, nothing changes. Otherwise the instrument
// pan 0..64 becomes 2p - 64, capped at 63: 0 gives -64, 32 gives 0 and 64 gives 63.
void ApplyPanning(const ItInstrumentHeader& header, const ItSampleHeader& source, Instrument& instrument,
                  Sample& sample) {
    if (source.defaultPan & kNoPan) {
        instrument.flags |= UseSamplePanning;
        return;  // the sample's own pan, set with its header
    }
    if (header.defaultPan & kNoPan) return;
    instrument.flags |= UseSamplePanning;
    sample.panning = std::min(2 * std::min<int>(header.defaultPan, kMaxPan) - 64, 63);
}

}  // namespace

ItInstrumentHeader ParseItInstrumentHeader(const uint8_t* bytes, bool oldFormat) {
    ItInstrumentHeader header;
    // tagged only records the IMPI tag; this function rejects nothing.
    header.tagged = std::memcmp(bytes, "IMPI", 4) == 0;
    CopyTextField(header.name, sizeof header.name, bytes + kNameOffset, kNameLength);
    // Each key holds two bytes: the note it plays, then a 1-based sample number where 0 means
    // none.
    for (int key = 0; key < kItKeys; ++key) {
        header.keyboard[key][0] = bytes[kKeyboardOffset + 2 * key];
        header.keyboard[key][1] = bytes[kKeyboardOffset + 2 * key + 1];
    }
    if (oldFormat) {
        ParseOldLayout(bytes, header);
        return header;
    }
    header.newNoteAction = bytes[0x11];
    header.duplicateCheck = bytes[0x12];
    header.duplicateCheckAction = bytes[0x13];
    header.fadeout = static_cast<uint16_t>(std::min(GetLE16(bytes + 0x14) * kFadeScale, kMaxFadeout));
    header.pitchPanSeparation = static_cast<int8_t>(bytes[0x16]);
    header.globalVolume = bytes[0x18];
    header.defaultPan = bytes[0x19];
    header.randomVolume = bytes[0x1A];
    header.randomPan = bytes[0x1B];
    header.filterCutoff = bytes[0x3A];
    header.filterResonance = bytes[0x3B];
    header.volume = ParseEnvelope(bytes + kEnvelopeOffsets[0]);
    header.panning = ParseEnvelope(bytes + kEnvelopeOffsets[1]);
    header.pitch = ParseEnvelope(bytes + kEnvelopeOffsets[2]);
    return header;
}

bool BuildItInstrument(const ItInstrumentHeader& header, const std::vector<ItSampleHeader>& samples,
                       Instrument& instrument, std::vector<ItSampleUse>& uses) {
    std::memcpy(instrument.name, header.name, sizeof header.name);
    uses.clear();
    for (int note = 0; note < kNoteCount; ++note) {
        // Notes are shifted onto the keyboard and clamped to its last key.
        const int key = std::min(note + kItNoteShift, kItKeys - 1);
        const int played = header.keyboard[key][0];
        const int sample = header.keyboard[key][1] - 1;
        // A missing, out-of-range or empty sample leaves the note without a sample.
        if (sample < 0 || sample >= static_cast<int>(samples.size()) || !ItSampleHasData(samples[sample])) {
            instrument.sampleMap[note] = kNoSample;
            continue;
        }
        // The transpose is the played note minus the key: key 60 playing 62 gives +2. A played
        // value past the keyboard gives 0.
        const int transpose = played < kItKeys ? played - key : 0;
        instrument.sampleMap[note] = static_cast<uint8_t>(UseIndex(uses, sample, transpose));
    }
    // Failing to allocate the samples fails the whole build.
    if (!uses.empty() && !SetSampleCount(instrument, static_cast<int>(uses.size()))) return false;
    const int globalVolume = std::min<int>(header.globalVolume, 128);
    bool mixedSettings = false;
    for (size_t i = 0; i < uses.size(); ++i) {
        const ItSampleHeader& source = samples[static_cast<size_t>(uses[i].sample)];
        Sample& sample = instrument.samples[i];
        InitSample(sample);
        ApplyItSampleHeader(source, uses[i].transpose, sample);
        // The instrument's global volume 0..128 scales the base volume, rounded to nearest: 64 at
        // 64 gives (4096 + 64) / 128 = 32.
        sample.baseVolume = (sample.baseVolume * globalVolume + 64) / 128;
        ApplyPanning(header, source, instrument, sample);
        // Only the first use's vibrato is applied (below), so any use whose vibrato differs is
        // counted as a lost setting.
        if (!SameVibrato(source, samples[static_cast<size_t>(uses[0].sample)])) mixedSettings = true;
    }
    // Samples that bring no pan of their own keep the centre where the module
    // keeps the channel's.
    if (instrument.flags & UseSamplePanning) {
        for (size_t i = 0; i < uses.size(); ++i) {
            const ItSampleHeader& source = samples[static_cast<size_t>(uses[i].sample)];
            // Samples without their own pan sit at the centre while the module would use the
            // channel's pan, so this also counts as mixed.
            if (!(source.defaultPan & kNoPan) && (header.defaultPan & kNoPan)) mixedSettings = true;
        }
    }
    if (!uses.empty()) ApplyVibrato(samples[static_cast<size_t>(uses[0].sample)], instrument);
    if (mixedSettings) {
        conversionLosses.features |= LostSampleSettings;
        ++conversionLosses.instruments;
    }

    instrument.fadeout = header.fadeout;
    bool envelopeLost = false;
    // Without a volume envelope a holding one stands in. Panning and pitch envelopes that are off
    // leave their envelopes untouched.
    if (header.volume.flags & ItEnvelopeOn) {
        envelopeLost |= ConvertEnvelope(header.volume, instrument.volumeEnvelope, 2, 0, 128);
    } else {
        HoldingEnvelope(instrument.volumeEnvelope);
    }
    envelopeLost |= ConvertEnvelope(header.panning, instrument.panningEnvelope, 2, -64, 64);
    // The pitch envelope's values are half-semitones, or steps of the
    // filter's cutoff, -32..32 in both.
    envelopeLost |= ConvertEnvelope(header.pitch, instrument.pitchEnvelope, 1, -kPitchEnvelopeRange,
                                    kPitchEnvelopeRange);
    // The filter flag is set only when the pitch conversion left points to act on.
    if ((header.pitch.flags & ItEnvelopeFilter) && instrument.pitchEnvelope.pointCount > 0)
        instrument.pitchEnvelope.flags |= EnvelopeFilter;
    if (envelopeLost) ++conversionLosses.instruments;
    ApplyVoiceSettings(header, instrument);
    CountInstrumentFeatures(header);
    // Each envelope's table is built after conversion; any nonzero result fails the build.
    if (BuildEnvelopeTable(instrument.volumeEnvelope) != 0) return false;
    if (BuildEnvelopeTable(instrument.panningEnvelope) != 0) return false;
    if (BuildEnvelopeTable(instrument.pitchEnvelope) != 0) return false;
    return true;
}

bool BuildItSampleInstrument(const ItSampleHeader& source, Instrument& instrument) {
    std::memcpy(instrument.name, source.name, sizeof source.name);
    // A sample without data gives an instrument holding only the name, and this still counts as
    // success.
    if (!ItSampleHasData(source)) return true;
    if (!SetSampleCount(instrument, 1)) return false;
    Sample& sample = instrument.samples[0];
    InitSample(sample);
    ApplyItSampleHeader(source, 0, sample);
    if (source.defaultPan & kNoPan) instrument.flags |= UseSamplePanning;
    ApplyVibrato(source, instrument);
    return true;
}

int ReadItiInstrument(ByteReader& file, Instrument& instrument) {
    // Sample data offsets count from this position, the instrument file's start.
    const uint64_t start = file.Tell();
    uint8_t bytes[kItInstrumentSize];
    if (!file.Bytes(bytes, sizeof bytes)) return LoadError = LoadHeaderTruncated;
    if (std::memcmp(bytes, "IMPI", 4) != 0) return LoadError = LoadBadFormat;
    const ItInstrumentHeader header = ParseItInstrumentHeader(bytes, false);
    // The file's sample headers follow the instrument; their data offsets
    // count from the file's start.
    const uint8_t sampleCount = bytes[0x1E];
    std::vector<ItSampleHeader> samples;
    for (int i = 0; i < sampleCount; ++i) {
        uint8_t sampleBytes[kItSampleHeaderSize];
        if (!file.Bytes(sampleBytes, sizeof sampleBytes)) return LoadError = LoadHeaderTruncated;
        samples.push_back(ParseItSampleHeader(sampleBytes));
        // An untagged sample header fails the whole load as corrupted.
        if (!samples.back().tagged) return LoadError = LoadCorrupted;
    }
    InitInstrument(instrument);
    std::vector<ItSampleUse> uses;
    if (!BuildItInstrument(header, samples, instrument, uses)) return LoadError = LoadNoMemory;
    int result = LoadOk;
    std::vector<uint8_t> data;
    for (size_t s = 0; s < samples.size(); ++s) {
        bool used = false;
        for (const ItSampleUse& use : uses) used |= use.sample == static_cast<int>(s);
        if (!used) continue;
        // Each used sample starts from a cleared reader error. A failed seek leaves the read
        // marked Truncated.
        file.ClearError();
        ItSampleDataResult read = ItSampleDataResult::Truncated;
        data.clear();
        if (file.Seek(start + samples[s].dataOffset)) read = ReadItSampleData(file, samples[s], data);
        // Damaged data aborts the load, while truncated data only marks the result and loading
        // goes on.
        if (read == ItSampleDataResult::Damaged) return LoadError = LoadCorrupted;
        if (read == ItSampleDataResult::Truncated) result = LoadSamplesTruncated;
        // The first instrument sample made from it loads the data; those at
        // other keyboard shifts share it.
        Sample* first = nullptr;
        for (size_t u = 0; u < uses.size(); ++u) {
            if (uses[u].sample != static_cast<int>(s)) continue;
            Sample& sample = instrument.samples[u];
            if (first) {
                sample.length = first->length;
                NormaliseLoop(sample);
                if (first->data) ShareSampleData(first, &sample);
                continue;
            }
            first = &sample;
            // The file's sample data is signed, and 16-bit when the applied header set
            // Sample16Bit.
            const int flags = SampleDataSigned | ((sample.flags & Sample16Bit) ? SampleData16Bit : 0);
            switch (LoadSampleBytes(data.data(), static_cast<uint32_t>(data.size()), sample, flags)) {
            case SampleDataResult::Loaded: break;
            case SampleDataResult::Truncated: result = LoadSamplesTruncated; break;
            case SampleDataResult::NoMemory: return LoadError = LoadNoMemory;
            case SampleDataResult::DeviceError: return LoadError = LoadNoConventionalMemory;
            }
        }
    }
    DropLengthsWithoutData(instrument);
    // The result is LoadOk, or LoadSamplesTruncated when any read or load came up short.
    return LoadError = static_cast<uint8_t>(result);
}
