// What the instrument editor (and the instrument library, adding samples)
// does to the song's records, apart from its widgets: adding and removing
// samples, loop points in frames, the sample quality, the note map,
// envelope points and their tables. Everything here
// may run while the song plays: each change goes through the song's door
// (edit/song_door.h), and on the song's own records it leaves an undo step
// in the instrument editor's scope (see property_undo.h).
#pragma once

#include <cstdint>

#include "edit/edit_history.h"

struct Instrument;
struct Sample;
struct Envelope;

// editorFlags bits of a sample: how the edits and a sample editor showing
// the sample tell each other (editors/sample_editor.h).
enum SampleEditorFlags : int32_t {
    SampleShownInEditor = 1,   // a sample editor shows the sample
    SampleEditorToFront = 2,   // asks that editor to come to the front
    SampleEditorRedraw = 4,    // asks it to redraw (the sample changed)
};

constexpr int kMaxInstrumentSamples = 100;
constexpr int kEnvelopeLastTick = 331;
constexpr int kFadeoutStep = 41;

// 0 on success; 1 when nothing was done (limit reached, nothing to remove);
// -1 when memory is short (the instrument is unchanged).
int AddInstrumentSample(const Instrument& instrument);
// Removes the last sample; note map entries naming it are cleared. Undo
// brings back both.
int RemoveLastInstrumentSample(const Instrument& instrument);

// Frames <-> the bytes the sample stores.
uint32_t SampleFrames(const Sample& sample, uint32_t bytes);
// A new loop start or end in frames, kept in order and inside the data;
// the loop tail is rebuilt and an open sample editor asked to redraw.
void SetLoopStartFrames(const Sample& sample, int64_t frames);
void SetLoopEndFrames(const Sample& sample, int64_t frames);
void SetLoopType(const Sample& sample, int32_t type);
// The same for the sustain loop, played while a note is held; an open
// sample editor is asked to redraw. Each change is a step of the given
// scope's undo history (the instrument editor's unless another is given).
void SetSustainLoopStartFrames(const Sample& sample, int64_t frames, const UndoScope* scope = nullptr);
void SetSustainLoopEndFrames(const Sample& sample, int64_t frames, const UndoScope* scope = nullptr);
void SetSustainLoopType(const Sample& sample, int32_t type, const UndoScope* scope = nullptr);

// Switches the sample to 16 bits or to 8 bits; with `convert` the data is
// converted (b -> b * 256, or the high byte kept) and length and loop
// points follow. Returns 0, or -1 when the new buffer cannot be made or the
// sample is not one of the song's: the sample is then exactly as it was,
// flags included. An open sample editor
// initialises its view again.
int SetSampleQuality(const Sample& sample, bool sixteenBit, bool convert);

// Every note from `first` to `last` (either order) maps to `sampleIndex`.
void MapNoteRange(const Instrument& instrument, int first, int last, int sampleIndex);

// An instrument's envelopes: volume, panning, and pitch (or filter).
enum class EnvelopeKind : uint8_t { Volume, Panning, Pitch };
constexpr EnvelopeKind KindOf(bool panning) { return panning ? EnvelopeKind::Panning : EnvelopeKind::Volume; }

// Envelope value ranges: 0..128 (volume), -64..64 (panning) or -32..32
// (pitch).
int EnvelopeMinimum(EnvelopeKind kind);
int EnvelopeMaximum(EnvelopeKind kind);
inline int EnvelopeMinimum(bool panning) { return EnvelopeMinimum(KindOf(panning)); }
inline int EnvelopeMaximum(bool panning) { return EnvelopeMaximum(KindOf(panning)); }
// Inserts a point kept inside the value range and strictly between its
// neighbours' ticks; the index of the new point, or -1 when refused (12
// points, in front of the first point, or no tick free there).
int InsertEnvelopePoint(const Envelope& envelope, int x, int value, EnvelopeKind kind);
inline int InsertEnvelopePoint(const Envelope& envelope, int x, int value, bool panning) {
    return InsertEnvelopePoint(envelope, x, value, KindOf(panning));
}
// Deletes a point other than the first while more than 2 remain; the
// index of the point selected after it, or -1 when refused.
int DeleteEnvelopePoint(const Envelope& envelope, int index);
// Moves a point: the first stays at tick 0, the others strictly between
// their neighbours and at most at the last tick; the value inside range.
void MoveEnvelopePoint(const Envelope& envelope, int index, int x, int value, EnvelopeKind kind);
inline void MoveEnvelopePoint(const Envelope& envelope, int index, int x, int value, bool panning) {
    MoveEnvelopePoint(envelope, index, x, value, KindOf(panning));
}
// A pitch envelope that has no points yet gets two, flat at 0, so that
// it can be drawn on (an instrument made before it had none).
void GivePitchEnvelopePoints(const Instrument& instrument);
// A sustain, loop start or loop end counter changed.
enum class EnvelopeIndex { Sustain, LoopStart, LoopEnd };
void SetEnvelopeIndex(const Envelope& envelope, EnvelopeIndex which, int value);
// Stops the channels playing the instrument, then builds the envelope's
// table aside and swaps it in under the interrupt lock. -1 without memory
// (the old table stays).
int RebuildEnvelope(int instrumentNumber, const Envelope& envelope);
