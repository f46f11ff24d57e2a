/*
 * Edits instruments for the editors: growing and shrinking the sample array, setting a sample's
 * loop points and type, converting its data between 8 and 16 bits, filling the note-to-sample map,
 * and adding, moving and deleting envelope points. Each edit sets the shared songModified flag.
 * Steps that replace memory a voice may read first stop the voices, then change the pointer inside
 * an InterruptGuard. Loop setters take frames and store bytes scaled by FrameSize, and
 * SampleFrames divides that back out.
 */
#include "editors/instrument_edits.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "editors/sample_buffer.h"
#include "editors/sample_editor.h"
#include "platform/interrupt_lock.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"

namespace {

constexpr uint32_t kLargestLength = 0x7FFFFFFF;

uint32_t FrameSize(const Sample& sample) { return (sample.flags & Sample16Bit) ? 2 : 1; }

// Puts a new sample array in place of the old one while no voice reads the
// instrument's samples, and tells the device layer where each one is now.
void SwapSampleArray(Instrument& instrument, Sample* samples, int count) {
    Sample* old;
    {
        platform::InterruptGuard guard;
        StopInstrument(&instrument);
        old = instrument.samples;
        instrument.samples = samples;
        instrument.sampleCount = static_cast<uint8_t>(count);
        for (int i = 0; i < count; ++i) UpdateSampleAddress(&samples[i]);
    }
    // The records moved; their data buffers belong to the new ones.
    delete[] old;
}

void ClampIndices(Envelope& envelope) {
    // With no points every index becomes 0; with 4 points a sustain index of 7 becomes 3.
    int last = std::max(0, envelope.pointCount - 1);
    envelope.sustainPoint = std::clamp(envelope.sustainPoint, 0, last);
    envelope.loopStart = std::clamp(envelope.loopStart, 0, last);
    envelope.loopEnd = std::clamp(envelope.loopEnd, 0, last);
}

}  // namespace

// Returns 1 when the instrument already holds kMaxInstrumentSamples, and -1 when the larger array
// cannot be allocated, leaving the instrument as it was. Returns 0 once the copied records plus
// one initialised sample are in place.
int AddInstrumentSample(Instrument& instrument) {
    int count = instrument.sampleCount;
    if (count >= kMaxInstrumentSamples) return 1;
    auto* samples = new (std::nothrow) Sample[count + 1];
    if (!samples) return -1;
    for (int i = 0; i < count; ++i) samples[i] = instrument.samples[i];
    InitSample(samples[count]);
    SwapSampleArray(instrument, samples, count + 1);
    songModified = 1;
    return 0;
}

// Returns 1 when there is no sample, otherwise 0. It also returns 0 when the smaller array could
// not be allocated and only the count shrank.
int RemoveLastInstrumentSample(Instrument& instrument) {
    int count = instrument.sampleCount;
    if (count == 0 || !instrument.samples) return 1;
    // Its voices end before its data goes.
    StopInstrument(&instrument);
    FreeSample(instrument.samples[count - 1]);
    MarkAndRelayout();
    Sample* samples = nullptr;
    if (count > 1) {
        samples = new (std::nothrow) Sample[count - 1];
        // Without memory the old array stays, one record longer than used.
        if (!samples) {
            platform::InterruptGuard guard;
            instrument.sampleCount = static_cast<uint8_t>(count - 1);
        }
    }
    if (samples || count == 1) {
        for (int i = 0; i + 1 < count; ++i) samples[i] = instrument.samples[i];
        SwapSampleArray(instrument, samples, count - 1);
    }
    // A note naming the removed sample would play a missing one.
    for (uint8_t& entry : instrument.sampleMap) {
        // With 3 samples, removing index 2 turns every 2 in the map into 0; removing the only
        // sample turns every entry into 0.
        if (entry >= count - 1) entry = 0;
    }
    songModified = 1;
    return 0;
}

uint32_t SampleFrames(const Sample& sample, uint32_t bytes) { return bytes / FrameSize(sample); }

void SetLoopStartFrames(Sample& sample, int64_t frames) {
    // Example: 1000 frames of a 16-bit sample are 2000 bytes; with loopEnd at 1500 the start is
    // held at 1500.
    int64_t bytes = std::clamp<int64_t>(frames, 0, kLargestLength) * FrameSize(sample);
    sample.loopStart = static_cast<uint32_t>(std::min<int64_t>(bytes, sample.loopEnd));
    RefreshLoopTail(&sample);
    sample.editorFlags |= SampleEditorRedraw;
    songModified = 1;
}

void SetLoopEndFrames(Sample& sample, int64_t frames) {
    int64_t bytes = std::clamp<int64_t>(frames, 0, kLargestLength) * FrameSize(sample);
    // The end is held inside the data, then kept no lower than loopStart: asking past a 3000-byte
    // sample's end gives 3000.
    bytes = std::min<int64_t>(bytes, sample.length);
    sample.loopEnd = static_cast<uint32_t>(std::max<int64_t>(bytes, sample.loopStart));
    RefreshLoopTail(&sample);
    sample.editorFlags |= SampleEditorRedraw;
    songModified = 1;
}

void SetLoopType(Sample& sample, int32_t type) {
    sample.loopType = std::clamp(type, int32_t{LoopOff}, int32_t{LoopPingPong});
    RefreshLoopTail(&sample);
    sample.editorFlags |= SampleEditorRedraw;
    songModified = 1;
}

// Without convert, or with no data, only the flag flips. Converting returns -1, with the sample
// left 8-bit, when the doubled length would exceed kLargestLength or the buffer cannot grow;
// otherwise it returns 0.
int SetSampleQuality(Sample& sample, bool sixteenBit, bool convert) {
    bool wide = (sample.flags & Sample16Bit) != 0;
    if (wide == sixteenBit) return 0;
    if (!convert || sample.length == 0 || !sample.data) {
        sample.flags ^= Sample16Bit;
        sample.editorFlags &= ~SampleShownInEditor;
        songModified = 1;
        return 0;
    }
    // Before its bytes change, the sample is stopped, its loop tail restored and the sample
    // unregistered. After either branch, failed or not, the tail is prepared and the sample
    // registered again.
    StopSample(&sample);
    RestoreLoopTail(&sample);
    UnregisterSample(sample.registryIndex);
    int result = 0;
    if (sixteenBit) {
        uint64_t newLength = uint64_t{sample.length} * 2;
        uint32_t oldLength = sample.length;
        if (newLength > kLargestLength || ResizeSampleBuffer(&sample, static_cast<uint32_t>(newLength)) != 0) {
            result = -1;
        } else {
            // From the last byte backwards, so that nothing is overwritten
            // before it is read.
            for (uint32_t i = oldLength; i-- > 0;) {
                // Example: 3 bytes grow to 6; i = 2 writes bytes 4 and 5, i = 1 bytes 2 and 3, i =
                // 0 bytes 0 and 1, and each source byte is read before it is overwritten.
                auto value = static_cast<int16_t>(sample.data[i] * 256);
                std::memcpy(sample.data + 2 * size_t{i}, &value, 2);
            }
            sample.length = static_cast<uint32_t>(newLength);
            sample.loopStart *= 2;
            sample.loopEnd *= 2;
            sample.flags |= Sample16Bit;
        }
    } else {
        uint32_t frames = sample.length / 2;
        // Keeps the second byte of each two-byte frame. Byte 2i + 1 is never below i and is read
        // before index i is written, so this can run forward in place.
        for (uint32_t i = 0; i < frames; ++i) sample.data[i] = sample.data[2 * size_t{i} + 1];
        // The data fits the old buffer: a failed shrink keeps it there.
        ResizeSampleBuffer(&sample, frames);
        sample.length = frames;
        sample.loopStart /= 2;
        sample.loopEnd /= 2;
        sample.flags &= ~Sample16Bit;
    }
    PrepareLoopTail(&sample);
    RegisterSample(&sample);
    MarkAndRelayout();
    if (result == 0) {
        sample.editorFlags &= ~SampleShownInEditor;
        songModified = 1;
    }
    return result;
}

void MapNoteRange(Instrument& instrument, int first, int last, int sampleIndex) {
    if (first > last) std::swap(first, last);
    first = std::clamp(first, 0, kNoteCount - 1);
    last = std::clamp(last, 0, kNoteCount - 1);
    for (int note = first; note <= last; ++note) instrument.sampleMap[note] = static_cast<uint8_t>(sampleIndex);
    songModified = 1;
}

// Each of six octaves is 70 pixels of seven 10-pixel white keys. In the top 30 rows, black keys
// start 5 pixels into a white key, and kBlack's -1 marks the two places without one. Example: x =
// 75, y = 10 gives octave 1, r = 5 and black key 1, so with firstOctave 3 the note is 1 + 4 * 12 =
// 49.
int PianoNoteAt(int x, int y, int firstOctave) {
    static constexpr int kBlack[7] = {1, 3, -1, 6, 8, 10, -1};
    static constexpr int kWhite[7] = {0, 2, 4, 5, 7, 9, 11};
    x = std::clamp(x, 0, 6 * 70 - 1);
    int octave = x / 70, r = x % 70;
    int semitone = kWhite[r / 10];
    if (y < 30 && r >= 5 && (r - 5) / 10 < 7 && kBlack[(r - 5) / 10] >= 0) semitone = kBlack[(r - 5) / 10];
    return std::min(semitone + (firstOctave + octave) * 12, kNoteCount - 1);
}

int EnvelopeMinimum(bool panning) { return panning ? -64 : 0; }
int EnvelopeMaximum(bool panning) { return panning ? 64 : 128; }

// Returns the new index, or -1 when the envelope is full or empty, x is at or before the first
// point, or the neighbours leave no free tick. Example: points at 0, 10 and 20 with x = 10 give
// position 1 and window 1..9, so the point lands at 9 and indices from 1 up shift by one.
int InsertEnvelopePoint(Envelope& envelope, int x, int value, bool panning) {
    int count = envelope.pointCount;
    if (count >= kMaxEnvelopePoints || count == 0) return -1;
    int position = 0;
    while (position < count && envelope.points[position].x < x) ++position;
    if (position == 0) return -1;
    int lowest = envelope.points[position - 1].x + 1;
    int highest = position < count ? envelope.points[position].x - 1 : kEnvelopeLastTick;
    if (lowest > highest) return -1;
    for (int i = count; i > position; --i) envelope.points[i] = envelope.points[i - 1];
    envelope.points[position].x = std::clamp(x, lowest, highest);
    envelope.points[position].y = std::clamp(value, EnvelopeMinimum(panning), EnvelopeMaximum(panning));
    envelope.pointCount = static_cast<uint16_t>(count + 1);
    // The sustain and loop points stay on the points they named.
    for (int32_t* index : {&envelope.sustainPoint, &envelope.loopStart, &envelope.loopEnd}) {
        if (*index >= position) ++*index;
    }
    ClampIndices(envelope);
    songModified = 1;
    return position;
}

int DeleteEnvelopePoint(Envelope& envelope, int index) {
    int count = envelope.pointCount;
    // The first point cannot be removed, and at least two points stay. An index that named the
    // removed point now names its successor, or the new last point after ClampIndices; the
    // previous index is returned.
    if (index <= 0 || index >= count || count <= 2) return -1;
    for (int i = index; i + 1 < count; ++i) envelope.points[i] = envelope.points[i + 1];
    envelope.pointCount = static_cast<uint16_t>(count - 1);
    for (int32_t* point : {&envelope.sustainPoint, &envelope.loopStart, &envelope.loopEnd}) {
        if (*point > index) --*point;
    }
    ClampIndices(envelope);
    songModified = 1;
    return index - 1;
}

void MoveEnvelopePoint(Envelope& envelope, int index, int x, int value, bool panning) {
    int count = envelope.pointCount;
    if (index < 0 || index >= count) return;
    EnvelopePoint& point = envelope.points[index];
    // The first point is pinned to tick 0. Other points stay strictly between their neighbours and
    // keep their old x when there is no room.
    if (index == 0) {
        x = 0;
    } else {
        int lowest = envelope.points[index - 1].x + 1;
        int highest = index + 1 < count ? envelope.points[index + 1].x - 1 : kEnvelopeLastTick;
        x = lowest > highest ? point.x : std::clamp(x, lowest, highest);
    }
    point.x = x;
    point.y = std::clamp(value, EnvelopeMinimum(panning), EnvelopeMaximum(panning));
    songModified = 1;
}

void SetEnvelopeIndex(Envelope& envelope, EnvelopeIndex which, int value) {
    switch (which) {
        case EnvelopeIndex::Sustain: envelope.sustainPoint = value; break;
        case EnvelopeIndex::LoopStart:
            envelope.loopStart = value;
            if (envelope.loopStart > envelope.loopEnd) envelope.loopStart = envelope.loopEnd;
            break;
        case EnvelopeIndex::LoopEnd:
            envelope.loopEnd = value;
            if (envelope.loopEnd < envelope.loopStart) envelope.loopEnd = envelope.loopStart;
            break;
    }
    ClampIndices(envelope);
    songModified = 1;
}

// Channels playing this instrument are stopped first; instrument 0 stops none. The table is built
// on a copy with its table fields cleared, so a failed build returns -1 and leaves the live table
// untouched. Otherwise the tables swap under the guard, and the old one, now held by the copy, is
// freed.
int RebuildEnvelope(int instrumentNumber, Envelope& envelope) {
    for (int channel = 0; channel < kMaxTracks; ++channel) {
        if (instrumentNumber > 0 && GetChannelInstrument(channel) == instrumentNumber) StopChannel(channel);
    }
    Envelope fresh = envelope;
    fresh.table = nullptr;
    fresh.tableSize = 0;
    if (BuildEnvelopeTable(fresh) != 0) return -1;
    {
        platform::InterruptGuard guard;
        std::swap(fresh.table, envelope.table);
        std::swap(fresh.tableSize, envelope.tableSize);
    }
    FreeEnvelopeTable(fresh);
    return 0;
}
