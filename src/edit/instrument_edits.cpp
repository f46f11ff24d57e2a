/*
 * Editor operations on the live song's instruments, samples and envelopes. Each one checks or
 * clamps its input, records undo first, and then writes only through door calls or
 * door::ChangeInPlace. Property changes use PropertyUndo, whose run number lets repeated changes
 * of one field join a single step; structural changes push EditSteps inside an EditAction. Lengths
 * and loop points are kept in bytes, and the Frames functions convert from frames using the
 * sample's frame size. Envelope edits keep point x values increasing, the first point at 0, and
 * the sustain and loop indices inside the point list.
 */
#include "edit/instrument_edits.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "edit/edit_history.h"
#include "edit/edit_steps.h"
#include "edit/property_undo.h"
#include "edit/live_song.h"
#include "edit/song_door.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"

namespace {

// Frame counts are clamped to this before being multiplied by the frame size, which keeps the
// int64 products small; converted lengths above it are refused.
constexpr uint32_t kLargestLength = 0x7FFFFFFF;

// Runs of changes that join one undo step (apart from the editor's fields).
enum ChangeRun : int {
    kLoopStartRun = 100,
    kLoopEndRun,
    kLoopTypeRun,
    kEnvelopePointRun,                          // + 1 for the panning envelope
    // Six slots follow: two per EnvelopeIndex value, the second one for the panning envelope.
    kEnvelopeIndexRun = kEnvelopePointRun + 2,  // + 2 x which + 1 for panning
    kSustainLoopStartRun = kEnvelopeIndexRun + 6,
    kSustainLoopEndRun,
    kSustainLoopTypeRun,
    kPitchEnvelopePointRun,
    kPitchEnvelopeIndexRun,  // + which
};

// Bytes per frame: 2 with Sample16Bit, otherwise 1.
uint32_t FrameSize(const Sample& sample) { return (sample.flags & Sample16Bit) ? 2 : 1; }

void ClampIndices(Envelope& envelope) {
    // last is 0 for an empty envelope, so every index falls to 0; with 5 points the indices stay
    // in 0..4.
    int last = std::max(0, envelope.pointCount - 1);
    envelope.sustainPoint = std::clamp(envelope.sustainPoint, 0, last);
    envelope.loopStart = std::clamp(envelope.loopStart, 0, last);
    envelope.loopEnd = std::clamp(envelope.loopEnd, 0, last);
}

// The song's instrument holding the envelope (its properties are what an
// envelope edit changes), or null.
const Instrument* OwnerOf(const Envelope& envelope) {
    // The owner is found by address, so an envelope that is not inside one of the song's
    // instruments, such as a copy, has no owner and gets no undo.
    const Song* song = door::SongForReading();
    if (!song) return nullptr;
    for (int i = 0; i < song->instrumentCount; ++i) {
        const Instrument& instrument = song->instruments[i];
        if (&envelope == &instrument.volumeEnvelope || &envelope == &instrument.panningEnvelope ||
            &envelope == &instrument.pitchEnvelope)
            return &instrument;
    }
    return nullptr;
}

// Undo for an envelope edit, when the envelope is one of the song's, and
// the object the edit changes. The runs of the volume and panning
// envelopes are `run` and the one after; the pitch envelope's `pitchRun`.
struct EnvelopeUndo {
    EnvelopeUndo(const Envelope& envelope, int run, const char* what, int pitchRun = kEveryChangeApart) {
        const Instrument* owner = OwnerOf(envelope);
        if (!owner) return;
        const bool panning = &envelope == &owner->panningEnvelope;
        const bool pitch = &envelope == &owner->pitchEnvelope;
        // kEveryChangeApart passes through for every envelope kind. Otherwise pitch takes pitchRun
        // and panning takes run + 1, so dragging a panning point uses kEnvelopePointRun + 1.
        const int field = run == kEveryChangeApart ? run : pitch ? pitchRun : run + (panning ? 1 : 0);
        undo.emplace(*owner, field, what);
        key = InstrumentKey(InstrumentNumberOf(*owner));
    }
    std::optional<PropertyUndo> undo;
    ObjectKey key;
};

ObjectKey KeyOf(const Instrument& instrument) {
    const int number = InstrumentNumberOf(instrument);
    // A record outside the song gets an empty key.
    return number ? InstrumentKey(number) : ObjectKey{};
}

// The song whose records the edits change: the live one (a record of no
// song changes no version).
const Song& LiveSongOf() { return door::LiveSong(); }

// The byte at `offset` of the sample's data as it is stored, not as the
// loop tail written over it shows it.
int8_t StoredByte(const Sample& sample, uint32_t offset) {
    // The subtraction runs only once offset ≥ savedTailPosition, so it cannot wrap. With the tail
    // at 1000, offset 1003 reads savedLoopTail[3].
    if (sample.savedLoopTail && offset >= sample.savedTailPosition && offset - sample.savedTailPosition < kSampleGuard)
        return static_cast<int8_t>(sample.savedLoopTail[offset - sample.savedTailPosition]);
    return sample.data[offset];
}

// A record like `live` with its data converted to the other quality: 8-bit
// values b become b x 256, 16-bit values keep their high byte. False
// without memory.
bool ConvertedCopy(const Sample& live, Sample& fresh) {
    const bool toSixteen = !(live.flags & Sample16Bit);
    // uint64 keeps the doubling from wrapping. Going from 16-bit to 8-bit drops an odd last byte,
    // so a length of 41 becomes 20.
    const uint64_t newLength = toSixteen ? uint64_t{live.length} * 2 : live.length / 2;
    if (newLength > kLargestLength) return false;
    // Copying live and then clearing the data, registry, device and loop-tail fields leaves fresh
    // sharing only live's properties.
    fresh = live;
    fresh.data = nullptr;
    fresh.registryIndex = 0;
    fresh.onDevice = 0;
    fresh.savedLoopTail = nullptr;
    fresh.savedTailPosition = 0;
    // On failure fresh.data is left null and live is not touched.
    if (AllocateSampleData(&fresh, static_cast<uint32_t>(newLength)) != 0 || !fresh.data) {
        fresh.data = nullptr;
        return false;
    }
    if (toSixteen) {
        for (uint32_t i = 0; i < live.length; ++i) {
            // Example: stored byte −3 becomes −768. memcpy writes the two bytes without needing an
            // aligned int16 pointer.
            auto value = static_cast<int16_t>(StoredByte(live, i) * 256);
            std::memcpy(fresh.data + 2 * size_t{i}, &value, 2);
        }
        fresh.loopStart = live.loopStart * 2;
        fresh.loopEnd = live.loopEnd * 2;
        fresh.sustainLoopStart = live.sustainLoopStart * 2;
        fresh.sustainLoopEnd = live.sustainLoopEnd * 2;
        fresh.flags |= Sample16Bit;
    } else {
        // Takes byte 2i + 1 of each two-byte frame; the loop points are halved like the length.
        for (uint32_t i = 0; i < newLength; ++i) fresh.data[i] = StoredByte(live, 2 * i + 1);
        fresh.loopStart = live.loopStart / 2;
        fresh.loopEnd = live.loopEnd / 2;
        fresh.sustainLoopStart = live.sustainLoopStart / 2;
        fresh.sustainLoopEnd = live.sustainLoopEnd / 2;
        fresh.flags &= ~Sample16Bit;
    }
    fresh.length = static_cast<uint32_t>(newLength);
    // The loop tail is prepared on the converted data, whose loop points have just been rescaled.
    PrepareLoopTail(&fresh);
    return true;
}

void ChangeLoop(const Sample& sample, uint32_t loopStart, uint32_t loopEnd, int32_t loopType, int run,
                const char* what) {
    // The undo is made before the loop changes; its run joins repeated changes of the same loop
    // field.
    PropertyUndo undo(sample, run, what);
    door::ChangeSampleLoop(sample, loopStart, loopEnd, loopType);
    door::MarkSampleForEditor(sample, SampleEditorRedraw);
}

void ChangeSustain(const Sample& sample, uint32_t start, uint32_t end, int32_t type, int run, const char* what,
                   const UndoScope* scope) {
    // An unchanged sustain loop returns before any undo is made, so nothing is recorded for it.
    if (start == sample.sustainLoopStart && end == sample.sustainLoopEnd && type == sample.sustainLoopType) return;
    std::optional<PropertyUndo> undo;
    // When a scope is given, the undo goes into that scope.
    if (scope) undo.emplace(sample, run, what, *scope);
    else undo.emplace(sample, run, what);
    door::ChangeSustainLoop(sample, start, end, type);
    door::MarkSampleForEditor(sample, SampleEditorRedraw);
}

}  // namespace

int AddInstrumentSample(const Instrument& instrument) {
    // Returns 1 when the instrument is full, -1 when the door cannot append, and 0 when a sample
    // was added.
    if (instrument.sampleCount >= kMaxInstrumentSamples) return 1;
    const int number = InstrumentNumberOf(instrument);
    // The EditAction groups what is pushed while it lives into one undo action.
    EditAction action(InstrumentEditorScope(instrument), "add sample");
    Sample record;
    InitSample(record);
    if (!door::AppendSample(instrument, record)) return -1;
    // An instrument outside the song (number 0) gets the sample but no undo step.
    if (number) editHistory.Push(SampleListStep(number, nullptr));
    return 0;
}

int RemoveLastInstrumentSample(const Instrument& instrument) {
    // Returns 1 when there is no sample to remove.
    if (instrument.sampleCount == 0 || !instrument.samples) return 1;
    const int number = InstrumentNumberOf(instrument);
    EditAction action(InstrumentEditorScope(instrument), "sub sample");
    // The note map entries the removal clears come back with the sample.
    if (number) editHistory.Push(InstrumentPropertiesStep(number, instrument));
    // The properties step above is pushed before TakeLastSample, so it holds the note map as it
    // was before the removal.
    Sample record;
    if (!door::TakeLastSample(instrument, record)) return -1;
    // The step takes over the removed record; for an instrument outside the song, the record is
    // freed here.
    if (number) editHistory.Push(SampleListStep(number, &record));
    else FreeSample(record);
    return 0;
}

// Example: a 16-bit sample of 1000 bytes has 500 frames.
uint32_t SampleFrames(const Sample& sample, uint32_t bytes) { return bytes / FrameSize(sample); }

void SetLoopStartFrames(const Sample& sample, int64_t frames) {
    // Frames are clamped before the multiply: for a 16-bit sample, 300 frames become 600 bytes.
    // The start is then held at or below loopEnd.
    int64_t bytes = std::clamp<int64_t>(frames, 0, kLargestLength) * FrameSize(sample);
    uint32_t loopStart = static_cast<uint32_t>(std::min<int64_t>(bytes, sample.loopEnd));
    ChangeLoop(sample, loopStart, sample.loopEnd, sample.loopType, kLoopStartRun, "loop start");
}

void SetLoopEndFrames(const Sample& sample, int64_t frames) {
    int64_t bytes = std::clamp<int64_t>(frames, 0, kLargestLength) * FrameSize(sample);
    bytes = std::min<int64_t>(bytes, sample.length);
    // The end is capped at the length, then raised to at least loopStart, so start ≤ end even when
    // the start lies past the length.
    uint32_t loopEnd = static_cast<uint32_t>(std::max<int64_t>(bytes, sample.loopStart));
    ChangeLoop(sample, sample.loopStart, loopEnd, sample.loopType, kLoopEndRun, "loop end");
}

void SetLoopType(const Sample& sample, int32_t type) {
    // Out-of-range types are clamped to LoopOff or LoopPingPong, whichever is nearer.
    type = std::clamp(type, int32_t{LoopOff}, int32_t{LoopPingPong});
    ChangeLoop(sample, sample.loopStart, sample.loopEnd, type, kLoopTypeRun, "loop type");
}

void SetSustainLoopStartFrames(const Sample& sample, int64_t frames, const UndoScope* scope) {
    // Same rules as the main loop: start ≤ sustainLoopEnd, and the end lies within the length but
    // not below the start.
    int64_t bytes = std::clamp<int64_t>(frames, 0, kLargestLength) * FrameSize(sample);
    uint32_t start = static_cast<uint32_t>(std::min<int64_t>(bytes, sample.sustainLoopEnd));
    ChangeSustain(sample, start, sample.sustainLoopEnd, sample.sustainLoopType, kSustainLoopStartRun,
                  "sustain loop start", scope);
}

void SetSustainLoopEndFrames(const Sample& sample, int64_t frames, const UndoScope* scope) {
    int64_t bytes = std::clamp<int64_t>(frames, 0, kLargestLength) * FrameSize(sample);
    bytes = std::min<int64_t>(bytes, sample.length);
    uint32_t end = static_cast<uint32_t>(std::max<int64_t>(bytes, sample.sustainLoopStart));
    ChangeSustain(sample, sample.sustainLoopStart, end, sample.sustainLoopType, kSustainLoopEndRun,
                  "sustain loop end", scope);
}

void SetSustainLoopType(const Sample& sample, int32_t type, const UndoScope* scope) {
    type = std::clamp(type, int32_t{LoopOff}, int32_t{LoopPingPong});
    ChangeSustain(sample, sample.sustainLoopStart, sample.sustainLoopEnd, type, kSustainLoopTypeRun,
                  "sustain loop type", scope);
}

// Returns 0 when the sample already has the requested quality, and -1 when it is not a song sample
// or the change fails.
int SetSampleQuality(const Sample& sample, bool sixteenBit, bool convert) {
    bool wide = (sample.flags & Sample16Bit) != 0;
    if (wide == sixteenBit) return 0;
    int number = 0, index = 0;
    if (!FindSongSample(sample, number, index)) return -1;
    EditAction action(InstrumentEditorScope(sample), "quality");
    std::unique_ptr<EditStep> step;
    // Without conversion, or with no data to convert, only the flag changes.
    if (!convert || sample.length == 0 || !sample.data) {
        // The same bytes read as the other quality: only the properties
        // change (the loop tail is made again for the new frame size).
        Sample wanted = sample;
        wanted.flags ^= Sample16Bit;
        // The step is built holding the wanted properties. Its Exchange puts them into the song
        // and leaves the step holding the old ones, ready to push as the undo.
        step = SamplePropertiesStep(number, index, wanted);
        if (!step->Exchange()) return -1;
    } else {
        Sample fresh;
        if (!ConvertedCopy(sample, fresh)) return -1;
        // The converted record goes in first; fresh then holds the old record, which SampleStep
        // takes over as the undo.
        door::ExchangeSampleRecord(door::LiveSong().instruments[number - 1], index, fresh);
        step = SampleStep(number, index, fresh);
    }
    editHistory.Push(std::move(step));
    door::MarkSampleForEditor(sample, 0, SampleShownInEditor);
    return 0;
}

void MapNoteRange(const Instrument& instrument, int first, int last, int sampleIndex) {
    // The bounds are ordered, then clamped: first 90 and last 10 give notes 10 to 90, kept within
    // 0..kNoteCount − 1.
    if (first > last) std::swap(first, last);
    first = std::clamp(first, 0, kNoteCount - 1);
    last = std::clamp(last, 0, kNoteCount - 1);
    PropertyUndo undo(instrument, kEveryChangeApart, "note map");
    door::ChangeInPlace(LiveSongOf(), KeyOf(instrument), [&](Song&) {
        Instrument& changed = door::Writable(instrument);
        for (int note = first; note <= last; ++note) changed.sampleMap[note] = static_cast<uint8_t>(sampleIndex);
    });
}

// Ranges: panning −64..64, pitch −32..32, and every other kind 0..128.
int EnvelopeMinimum(EnvelopeKind kind) {
    switch (kind) {
        case EnvelopeKind::Panning: return -64;
        case EnvelopeKind::Pitch: return -32;
        default: return 0;
    }
}

int EnvelopeMaximum(EnvelopeKind kind) {
    switch (kind) {
        case EnvelopeKind::Panning: return 64;
        case EnvelopeKind::Pitch: return 32;
        default: return 128;
    }
}

void GivePitchEnvelopePoints(const Instrument& instrument) {
    // Only an empty pitch envelope gets points; one that has points is left alone.
    if (instrument.pitchEnvelope.pointCount > 0) return;
    Envelope& pitch = door::Writable(instrument.pitchEnvelope);
    EnvelopeUndo undo(pitch, kEveryChangeApart, "pitch envelope");
    door::ChangeInPlace(LiveSongOf(), undo.key, [&](Song&) {
        // A flat line as long as a new instrument's other envelopes.
        pitch.points[0] = {0, 0};
        pitch.points[1] = {50, 0};
        pitch.pointCount = 2;
        ClampIndices(pitch);
    });
}

int InsertEnvelopePoint(const Envelope& shown, int x, int value, EnvelopeKind kind) {
    Envelope& envelope = door::Writable(shown);
    int count = envelope.pointCount;
    // An empty or full envelope takes no new point.
    if (count >= kMaxEnvelopePoints || count == 0) return -1;
    int position = 0;
    while (position < count && envelope.points[position].x < x) ++position;
    // position is the first point with x ≥ the wanted x. A position of 0 would put the new point
    // at or before the first point, so the insert is refused.
    if (position == 0) return -1;
    int lowest = envelope.points[position - 1].x + 1;
    int highest = position < count ? envelope.points[position].x - 1 : kEnvelopeLastTick;
    // Refused when there is no free tick between the neighbours: points at 10 and 11 give lowest
    // 11 and highest 10.
    if (lowest > highest) return -1;
    EnvelopeUndo undo(envelope, kEveryChangeApart, "envelope point");
    door::ChangeInPlace(LiveSongOf(), undo.key, [&](Song&) {
        for (int i = count; i > position; --i) envelope.points[i] = envelope.points[i - 1];
        envelope.points[position].x = std::clamp(x, lowest, highest);
        envelope.points[position].y = std::clamp(value, EnvelopeMinimum(kind), EnvelopeMaximum(kind));
        envelope.pointCount = static_cast<uint16_t>(count + 1);
        // The sustain and loop points stay on the points they named.
        for (int32_t* index : {&envelope.sustainPoint, &envelope.loopStart, &envelope.loopEnd}) {
            // Example: with sustain on point 2, an insert at 1 moves sustain to 3.
            if (*index >= position) ++*index;
        }
        ClampIndices(envelope);
    });
    // Returns the new point's index; -1 means nothing was inserted.
    return position;
}

int DeleteEnvelopePoint(const Envelope& shown, int index) {
    Envelope& envelope = door::Writable(shown);
    int count = envelope.pointCount;
    // The first point is never deleted, and at least two points remain.
    if (index <= 0 || index >= count || count <= 2) return -1;
    EnvelopeUndo undo(envelope, kEveryChangeApart, "envelope point");
    door::ChangeInPlace(LiveSongOf(), undo.key, [&](Song&) {
        for (int i = index; i + 1 < count; ++i) envelope.points[i] = envelope.points[i + 1];
        envelope.pointCount = static_cast<uint16_t>(count - 1);
        for (int32_t* point : {&envelope.sustainPoint, &envelope.loopStart, &envelope.loopEnd}) {
            // Indices above the deleted point move down. An index naming the deleted point keeps
            // its number and so names the point that followed.
            if (*point > index) --*point;
        }
        ClampIndices(envelope);
    });
    // Returns the index of the point before the deleted one.
    return index - 1;
}

void MoveEnvelopePoint(const Envelope& shown, int index, int x, int value, EnvelopeKind kind) {
    Envelope& envelope = door::Writable(shown);
    int count = envelope.pointCount;
    if (index < 0 || index >= count) return;
    // A drag moves one point many times: one step.
    EnvelopeUndo undo(envelope, kEnvelopePointRun, "envelope point", kPitchEnvelopePointRun);
    EnvelopePoint& point = envelope.points[index];
    if (index == 0) {
        // The first point stays pinned at x 0.
        x = 0;
    } else {
        int lowest = envelope.points[index - 1].x + 1;
        int highest = index + 1 < count ? envelope.points[index + 1].x - 1 : kEnvelopeLastTick;
        // When the neighbours leave no room, x stays where it was.
        x = lowest > highest ? point.x : std::clamp(x, lowest, highest);
    }
    value = std::clamp(value, EnvelopeMinimum(kind), EnvelopeMaximum(kind));
    door::ChangeInPlace(LiveSongOf(), undo.key, [&](Song&) {
        point.x = x;
        point.y = value;
    });
}

void SetEnvelopeIndex(const Envelope& shown, EnvelopeIndex which, int value) {
    Envelope& envelope = door::Writable(shown);
    // Each index kind and envelope has its own run; for example, the panning envelope's loop end
    // uses kEnvelopeIndexRun + 2 × LoopEnd + 1.
    EnvelopeUndo undo(envelope, kEnvelopeIndexRun + 2 * static_cast<int>(which), "envelope loop",
                      kPitchEnvelopeIndexRun + static_cast<int>(which));
    door::ChangeInPlace(LiveSongOf(), undo.key, [&](Song&) {
        switch (which) {
            case EnvelopeIndex::Sustain: envelope.sustainPoint = value; break;
            case EnvelopeIndex::LoopStart:
                envelope.loopStart = value;
                // The loop start may not pass the loop end, nor the end fall below the start; the
                // sustain point is only clamped.
                if (envelope.loopStart > envelope.loopEnd) envelope.loopStart = envelope.loopEnd;
                break;
            case EnvelopeIndex::LoopEnd:
                envelope.loopEnd = value;
                if (envelope.loopEnd < envelope.loopStart) envelope.loopEnd = envelope.loopStart;
                break;
        }
        ClampIndices(envelope);
    });
}

int RebuildEnvelope(int instrumentNumber, const Envelope& envelope) {
    for (int channel = 0; channel < kMaxTracks; ++channel) {
        // Channels playing this instrument are stopped first; number 0 stops none.
        if (instrumentNumber > 0 && GetChannelInstrument(channel) == instrumentNumber) StopChannel(channel);
    }
    // The copy starts with no table, so the build makes a new table instead of reusing the live
    // one.
    Envelope fresh = envelope;
    fresh.table = nullptr;
    fresh.tableSize = 0;
    if (BuildEnvelopeTable(fresh) != 0) return -1;
    // The tick reads the table and its size together.
    door::ExchangeEnvelopeTable(envelope, fresh);
    // After the exchange, fresh holds the old table, which is freed here.
    FreeEnvelopeTable(fresh);
    return 0;
}
