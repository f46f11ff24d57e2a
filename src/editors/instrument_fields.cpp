/*
 * Builds, once, the table of every instrument editor field. Each entry holds its group, widget
 * kind, label and place, value range, print format, the Values member holding it in the editor,
 * and plain function pointers that read it from or write it to the instrument or the selected
 * sample. Read fills a Values member from the song. Store clamps the Values member to the entry's
 * range and assigns it directly, while Edit clamps and calls an edit function that goes through
 * the instrument_edits setters. Entries with an instrument accessor ignore the sample, and sample
 * entries do nothing when no sample is given.
 */
#include "editors/instrument_fields.h"

#include <algorithm>
#include <vector>

#include "edit/instrument_edits.h"
#include "song/song.h"

namespace {

using namespace instrument_layout;
using Values = InstrumentEditor::Values;
using F = InstrumentField;
using G = FieldGroup;
using W = FieldWidget;

// The sample and misc groups stand in two halves of rows: a label at the
// half's left, its control ending at the half's right.
constexpr gui::Point LabelAt(int half, int row) {
    // Half 0 labels start at kRightColumn and any other half at kSecondHalf; each row is kRow
    // pixels down.
    return {static_cast<int16_t>(half ? kSecondHalf : kRightColumn), static_cast<int16_t>(row * kRow)};
}
// A control width pixels wide whose right edge is the half's right edge, with y2 9 below y1.
// Example: width 19 ends at right and starts at right - 18.
constexpr gui::Rect RightCounter(int half, int row, int width) {
    const int right = half ? kRightRight : kLeftRight;
    return {right - width + 1, row * kRow, right, row * kRow + 9};
}
// Sliders span x1 to x2 on a row, with the same height as the counters.
constexpr gui::Rect Slider(int x1, int row, int x2) { return {x1, row * kRow, x2, row * kRow + 9}; }
// A zero-size rect that only carries a position.
constexpr gui::Rect At(int x, int y) { return {x, y, x, y}; }

// The MIDI counters: three columns of two rows under the tick boxes.
constexpr gui::Point MidiLabelAt(int cell) {
    // Cells fill across first: cell 4 is column 1 (x 151) of the second row, 30 pixels below
    // kMidiTop.
    return {static_cast<int16_t>(151 * (cell % 3)), static_cast<int16_t>(kMidiTop + 16 + 14 * (cell / 3))};
}
constexpr gui::Rect MidiCounter(int cell) {
    const gui::Point at = MidiLabelAt(cell);
    // The counter ends 145 pixels right of its label's x and is 26 pixels from x1 to x2.
    return {at.x + 145 - 26, at.y, at.x + 145, at.y + 9};
}

// Sets or clears the one bit and keeps every other flag.
void SetFlag(uint16_t& flags, uint16_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

// The voices' column: labels on rows of their own, the filter's sliders
// right of their tick boxes.
constexpr gui::Point VoiceLabelAt(int row) { return {kVoicesLeft, static_cast<int16_t>(row * kRow)}; }
// The x of the filter sliders, right of the Cutoff and Resonance tick boxes.
constexpr int kVoicesSlider = 552;

// A filter value: 0..127 with kFilterValueSet, or 0 for none. Its tick box
// sets it (keeping the value) or clears it; its slider sets a value.
int FilterSet(uint8_t value) { return (value & kFilterValueSet) ? 1 : 0; }
// Without the set bit the shown value is 0, whatever the low bits hold.
int FilterValueOf(uint8_t value) { return (value & kFilterValueSet) ? value & 0x7F : 0; }
// Clearing drops the value too, so ticking the box again gives the set bit with value 0.
uint8_t SetFilter(uint8_t value, int on) { return on ? static_cast<uint8_t>(kFilterValueSet | value) : 0; }
// Moving the slider always turns the value on.
uint8_t FilterOf(int value) { return static_cast<uint8_t>(kFilterValueSet | value); }

// The envelope and bit are template arguments, so each combination becomes a plain function that
// fits the entries' function pointer slots.
template <Envelope Instrument::*kEnvelope, uint16_t kBit>
int ReadEnvelopeFlag(const Instrument& i) {
    return ((i.*kEnvelope).flags & kBit) ? 1 : 0;
}
template <Envelope Instrument::*kEnvelope, uint16_t kBit>
void StoreEnvelopeFlag(Instrument& i, int v) {
    SetFlag((i.*kEnvelope).flags, kBit, v);
}
template <Envelope Instrument::*kEnvelope, int32_t Envelope::*kIndex>
int ReadEnvelopeIndex(const Instrument& i) {
    // Reads the index as stored, without checking it against the point count.
    return (i.*kEnvelope).*kIndex;
}
template <Envelope Instrument::*kEnvelope, EnvelopeIndex kWhich>
void EditEnvelopeIndex(const Instrument& i, int v) {
    // Goes through SetEnvelopeIndex, which keeps the loop start no later than its end and every
    // index inside the point count.
    SetEnvelopeIndex(i.*kEnvelope, kWhich, v);
}

// An envelope's values and fields in the editor.
struct EnvelopeFields {
    FieldGroup group;
    // The y of the envelope's first tick box; the rest of the envelope's widgets are placed below
    // it.
    int top;
    const char* label;
    // Values members shown by the three tick boxes, followed by those of the three point counters.
    uint8_t Values::*on;
    uint8_t Values::*sustain;
    uint8_t Values::*loop;
    int Values::*sustainPoint;
    int Values::*loopStart;
    int Values::*loopEnd;
    // flags is shared by all three tick boxes; the other three name the counters.
    InstrumentField flags, sustainField, startField, endField;
};

// The envelope's three tick boxes and its three point counters.
template <Envelope Instrument::*kEnvelope>
void AppendEnvelope(std::vector<InstrumentFieldEntry>& fields, const EnvelopeFields& e) {
    // Counters range over 0..kMaxEnvelopePoints - 1; the real point count limit is applied by
    // SetEnvelopeIndex.
    constexpr int kLast = kMaxEnvelopePoints - 1;
    auto tickBox = [&](int y, const char* label, uint8_t Values::*flag, int (*read)(const Instrument&),
                       void (*store)(Instrument&, int)) {
        // The tick boxes of one envelope all report the same flags field and differ only in their
        // Values member and bit.
        fields.push_back({.field = e.flags, .group = e.group, .widget = W::TickBox, .label = label,
                          .place = At(338, y), .maximum = 1, .flag = flag, .readInstrument = read,
                          .storeInstrument = store});
    };
    auto counter = [&](InstrumentField field, const char* label, gui::Point labelAt, gui::Rect place,
                       int Values::*number, int (*read)(const Instrument&), void (*edit)(const Instrument&, int)) {
        // Counters print two digits and may have no label, as the sustain counter sits beside its
        // tick box.
        fields.push_back({.field = field, .group = e.group, .widget = W::Counter, .label = label, .labelAt = labelAt,
                          .place = place, .maximum = kLast, .format = "%02i", .number = number,
                          .readInstrument = read, .editInstrument = edit});
    };
    const int top = e.top;
    // Layout from top: the on box, then Sustain 14 pixels down with its counter at x 434, Loop at
    // 28, and the Beg and End counters at 42 and 56 with their labels at x 338.
    tickBox(top, e.label, e.on, ReadEnvelopeFlag<kEnvelope, EnvelopeOn>, StoreEnvelopeFlag<kEnvelope, EnvelopeOn>);
    tickBox(top + 14, "Sustain", e.sustain, ReadEnvelopeFlag<kEnvelope, EnvelopeSustain>,
            StoreEnvelopeFlag<kEnvelope, EnvelopeSustain>);
    counter(e.sustainField, nullptr, {}, {434, top + 15, 452, top + 24}, e.sustainPoint,
            ReadEnvelopeIndex<kEnvelope, &Envelope::sustainPoint>, EditEnvelopeIndex<kEnvelope, EnvelopeIndex::Sustain>);
    tickBox(top + 28, "Loop", e.loop, ReadEnvelopeFlag<kEnvelope, EnvelopeLoop>,
            StoreEnvelopeFlag<kEnvelope, EnvelopeLoop>);
    counter(e.startField, "Beg", {338, static_cast<int16_t>(top + 42)}, {384, top + 43, 402, top + 52}, e.loopStart,
            ReadEnvelopeIndex<kEnvelope, &Envelope::loopStart>, EditEnvelopeIndex<kEnvelope, EnvelopeIndex::LoopStart>);
    counter(e.endField, "End", {338, static_cast<int16_t>(top + 56)}, {384, top + 57, 402, top + 66}, e.loopEnd,
            ReadEnvelopeIndex<kEnvelope, &Envelope::loopEnd>, EditEnvelopeIndex<kEnvelope, EnvelopeIndex::LoopEnd>);
}

// Entries are listed group by group: sample, misc, the three envelopes with the pitch envelope's
// Filter box, then voices and MIDI.
std::vector<InstrumentFieldEntry> MakeFields() {
    // Members not named take their defaults, so entries without a store or edit function, such as
    // Length and Quality, are only read. W::Own entries have no place because the editor makes
    // their controls. Loop Begin and End are shown in frames and edited through SetLoopStartFrames
    // and SetLoopEndFrames, which convert to bytes and keep the loop inside the data. Fadeout is
    // stored as position times kFadeoutStep and read back by integer division, so a stored value
    // between steps shows rounded down.
    std::vector<InstrumentFieldEntry> fields = {
    // The selected sample.
    {.field = F::DefaultVolume, .group = G::Sample, .widget = W::Counter, .label = "Default volume",
     .labelAt = LabelAt(0, 0), .place = RightCounter(0, 0, 19), .maximum = 64, .format = "%2i",
     .number = &Values::defaultVolume, .readSample = [](const Sample& s) { return static_cast<int>(s.defaultVolume); },
     .storeSample = [](Sample& s, int v) { s.defaultVolume = v; }},
    {.field = F::BaseVolume, .group = G::Sample, .widget = W::Counter, .label = "Base volume", .labelAt = LabelAt(1, 0),
     .place = RightCounter(1, 0, 19), .maximum = 64, .format = "%2i", .number = &Values::baseVolume,
     .readSample = [](const Sample& s) { return static_cast<int>(s.baseVolume); },
     .storeSample = [](Sample& s, int v) { s.baseVolume = v; }},
    {.field = F::BaseNote, .group = G::Sample, .widget = W::Own, .label = "Base note", .labelAt = LabelAt(0, 1),
     .maximum = kNoteCount - 1, .number = &Values::baseNote,
     .readSample = [](const Sample& s) { return static_cast<int>(s.baseNote); },
     .storeSample =
         [](Sample& s, int v) {
             s.baseNote = v;
             // The tuning depends on base note and frequency, so storing either one recomputes it.
             ComputeSampleTuning(s);
         }},
    {.field = F::Frequency, .group = G::Sample, .widget = W::Counter, .label = "Base freq", .labelAt = LabelAt(1, 1),
     .place = RightCounter(1, 1, 51), .minimum = 1, .maximum = 999999, .format = "%6i", .number = &Values::frequency,
     .readSample = [](const Sample& s) { return static_cast<int>(std::min<uint32_t>(s.frequency, 0x7FFFFFFF)); },
     .storeSample =
         [](Sample& s, int v) {
             // Frequency is read clamped to 0x7FFFFFFF so the int is never negative; a stored
             // value has already been clamped to 1..999999.
             s.frequency = static_cast<uint32_t>(v);
             ComputeSampleTuning(s);
         }},
    {.field = F::Length, .group = G::Sample, .widget = W::Shown, .label = "Length", .labelAt = LabelAt(0, 2),
     .place = {kLeftRight - 75, 2 * kRow, kLeftRight, 2 * kRow + 9}, .format = "%9i", .number = &Values::length,
     .readSample = [](const Sample& s) { return static_cast<int>(SampleFrames(s, s.length)); }},
    {.field = F::Panning, .group = G::Sample, .widget = W::Slider, .label = "Panning", .labelAt = LabelAt(1, 2),
     .place = Slider(352, 2, kRightRight), .minimum = -64, .maximum = 64, .page = 32, .number = &Values::panning,
     .readSample = [](const Sample& s) { return static_cast<int>(s.panning); },
     .storeSample = [](Sample& s, int v) { s.panning = v; }},
    {.field = F::LoopType, .group = G::Sample, .widget = W::Own, .label = "Loop", .labelAt = LabelAt(0, 3),
     .maximum = LoopPingPong, .number = &Values::loopType,
     .readSample = [](const Sample& s) { return static_cast<int>(s.loopType); },
     .editSample = [](const Sample& s, int v) { SetLoopType(s, v); }},
    // Stored by the editor, which may have to ask first.
    {.field = F::Quality, .group = G::Sample, .widget = W::Own, .label = "Quality", .labelAt = LabelAt(1, 3),
     .maximum = 1, .number = &Values::quality,
     .readSample = [](const Sample& s) { return (s.flags & Sample16Bit) ? 1 : 0; }},
    {.field = F::LoopBegin, .group = G::Sample, .widget = W::Counter, .label = "Begin", .labelAt = LabelAt(0, 4),
     .place = RightCounter(0, 4, 75), .maximum = 0x7FFFFFFF, .format = "%9i", .number = &Values::loopBegin,
     .readSample = [](const Sample& s) { return static_cast<int>(SampleFrames(s, s.loopStart)); },
     .editSample = [](const Sample& s, int v) { SetLoopStartFrames(s, v); }},
    {.field = F::LoopEnd, .group = G::Sample, .widget = W::Counter, .label = "End", .labelAt = LabelAt(1, 4),
     .place = RightCounter(1, 4, 75), .maximum = 0x7FFFFFFF, .format = "%9i", .number = &Values::loopEnd,
     .readSample = [](const Sample& s) { return static_cast<int>(SampleFrames(s, s.loopEnd)); },
     .editSample = [](const Sample& s, int v) { SetLoopEndFrames(s, v); }},

    // Misc.
    {.field = F::Fadeout, .group = G::Misc, .widget = W::Slider, .label = "Fadeout", .labelAt = LabelAt(0, 5),
     .place = Slider(190, 5, kLeftRight), .maximum = 100, .page = 10, .number = &Values::fadeoutPosition,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.fadeout / kFadeoutStep); },
     .storeInstrument = [](Instrument& i, int v) { i.fadeout = v * kFadeoutStep; }},
    {.field = F::DefaultPanning, .group = G::Misc, .widget = W::TickBox, .label = "Default panning",
     .place = At(kSecondHalf, 5 * kRow), .maximum = 1, .flag = &Values::defaultPanning,
     .readInstrument = [](const Instrument& i) { return (i.flags & UseSamplePanning) ? 1 : 0; },
     .storeInstrument = [](Instrument& i, int v) { SetFlag(i.flags, UseSamplePanning, v); }},
    {.field = F::VibratoRate, .group = G::Misc, .widget = W::Slider, .label = "Vibrato speed", .labelAt = LabelAt(0, 6),
     .place = Slider(232, 6, kLeftRight), .maximum = 63, .page = 16, .number = &Values::vibratoRate,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.vibratoRate); },
     .storeInstrument = [](Instrument& i, int v) { i.vibratoRate = v; }},
    {.field = F::VibratoDepth, .group = G::Misc, .widget = W::Slider, .label = "Vibrato depth", .labelAt = LabelAt(1, 6),
     .place = Slider(400, 6, kRightRight), .maximum = 15, .page = 4, .number = &Values::vibratoDepth,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.vibratoDepth); },
     .storeInstrument = [](Instrument& i, int v) { i.vibratoDepth = v; }},
    {.field = F::VibratoSweep, .group = G::Misc, .widget = W::Slider, .label = "Vibrato sweep", .labelAt = LabelAt(0, 7),
     .place = Slider(232, 7, kLeftRight), .maximum = 255, .page = 128, .number = &Values::vibratoSweep,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.vibratoSweep); },
     .storeInstrument = [](Instrument& i, int v) { i.vibratoSweep = v; }},
    {.field = F::VibratoType, .group = G::Misc, .widget = W::Own, .maximum = 3, .number = &Values::vibratoType,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.vibratoType); },
     .storeInstrument = [](Instrument& i, int v) { i.vibratoType = v; }},

    };
    // Each call appends one envelope's three tick boxes and three counters at its own top, binding
    // them through the envelope's member pointer.
    AppendEnvelope<&Instrument::volumeEnvelope>(
        fields, {G::VolumeEnvelope, kVolumeTop, "Volume env.", &Values::volumeOn, &Values::volumeSustain,
                 &Values::volumeLoop, &Values::volumeSustainPoint, &Values::volumeLoopStart, &Values::volumeLoopEnd,
                 F::VolumeEnvelopeFlags, F::VolumeSustain, F::VolumeLoopStart, F::VolumeLoopEnd});
    AppendEnvelope<&Instrument::panningEnvelope>(
        fields, {G::PanningEnvelope, kPanningTop, "Panning env.", &Values::panningOn, &Values::panningSustain,
                 &Values::panningLoop, &Values::panningSustainPoint, &Values::panningLoopStart,
                 &Values::panningLoopEnd, F::PanningEnvelopeFlags, F::PanningSustain, F::PanningLoopStart,
                 F::PanningLoopEnd});
    // A Filter tick box right of the pitch envelope's on box follows. It reports
    // PitchEnvelopeFlags like that envelope's other boxes and toggles EnvelopeFilter.
    AppendEnvelope<&Instrument::pitchEnvelope>(
        fields, {G::PitchEnvelope, kPitchTop, "Pitch env.", &Values::pitchOn, &Values::pitchSustain,
                 &Values::pitchLoop, &Values::pitchSustainPoint, &Values::pitchLoopStart, &Values::pitchLoopEnd,
                 F::PitchEnvelopeFlags, F::PitchSustain, F::PitchLoopStart, F::PitchLoopEnd});
    // The pitch envelope steers the filter's cutoff instead.
    fields.push_back({.field = F::PitchEnvelopeFlags, .group = G::PitchEnvelope, .widget = W::TickBox,
                      .label = "Filter", .place = At(424, kPitchTop), .maximum = 1, .flag = &Values::pitchFilter,
                      .readInstrument = ReadEnvelopeFlag<&Instrument::pitchEnvelope, EnvelopeFilter>,
                      .storeInstrument = StoreEnvelopeFlag<&Instrument::pitchEnvelope, EnvelopeFilter>});
    // The voice labels take even rows 0 to 10, with the filter pairs on rows 6 and 7 and the
    // random sliders one row under their labels. The MIDI counters fill MidiCounter cells 0 to 5,
    // and the last has no label. Each stored value is first clamped to its entry's range, such as
    // 1..16 for the channel or -48..48 for transpose.
    fields.insert(fields.end(), {
    // Voices: the choices are buttons the editor makes; the filter's values
    // are set (bit 7) or not by their tick boxes.
    {.field = F::NewNoteAction, .group = G::Voices, .widget = W::Own, .label = "New-note action",
     .labelAt = VoiceLabelAt(0), .maximum = NewNoteFade, .number = &Values::newNoteAction,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.newNoteAction); },
     .storeInstrument = [](Instrument& i, int v) { i.newNoteAction = static_cast<uint8_t>(v); }},
    {.field = F::DuplicateCheckType, .group = G::Voices, .widget = W::Own, .label = "Duplicate check",
     .labelAt = VoiceLabelAt(2), .maximum = DuplicateCheckInstrument, .number = &Values::duplicateCheckType,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.duplicateCheckType); },
     .storeInstrument = [](Instrument& i, int v) { i.duplicateCheckType = static_cast<uint8_t>(v); }},
    {.field = F::DuplicateCheckAction, .group = G::Voices, .widget = W::Own, .label = "Duplicate action",
     .labelAt = VoiceLabelAt(4), .maximum = DuplicateNoteFade, .number = &Values::duplicateCheckAction,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.duplicateCheckAction); },
     .storeInstrument = [](Instrument& i, int v) { i.duplicateCheckAction = static_cast<uint8_t>(v); }},
    {.field = F::FilterCutoffOn, .group = G::Voices, .widget = W::TickBox, .label = "Cutoff",
     .place = At(kVoicesLeft, 6 * kRow), .maximum = 1, .flag = &Values::filterCutoffOn,
     .readInstrument = [](const Instrument& i) { return FilterSet(i.filterCutoff); },
     .storeInstrument = [](Instrument& i, int v) { i.filterCutoff = SetFilter(i.filterCutoff, v); }},
    {.field = F::FilterCutoff, .group = G::Voices, .widget = W::Slider, .place = Slider(kVoicesSlider, 6, kVoicesRight),
     .maximum = 127, .page = 16, .number = &Values::filterCutoff,
     .readInstrument = [](const Instrument& i) { return FilterValueOf(i.filterCutoff); },
     .storeInstrument = [](Instrument& i, int v) { i.filterCutoff = FilterOf(v); }},
    {.field = F::FilterResonanceOn, .group = G::Voices, .widget = W::TickBox, .label = "Resonance",
     .place = At(kVoicesLeft, 7 * kRow), .maximum = 1, .flag = &Values::filterResonanceOn,
     .readInstrument = [](const Instrument& i) { return FilterSet(i.filterResonance); },
     .storeInstrument = [](Instrument& i, int v) { i.filterResonance = SetFilter(i.filterResonance, v); }},
    {.field = F::FilterResonance, .group = G::Voices, .widget = W::Slider,
     .place = Slider(kVoicesSlider, 7, kVoicesRight), .maximum = 127, .page = 16, .number = &Values::filterResonance,
     .readInstrument = [](const Instrument& i) { return FilterValueOf(i.filterResonance); },
     .storeInstrument = [](Instrument& i, int v) { i.filterResonance = FilterOf(v); }},
    {.field = F::RandomVolume, .group = G::Voices, .widget = W::Slider, .label = "Random volume",
     .labelAt = VoiceLabelAt(8), .place = Slider(kVoicesLeft, 9, kVoicesRight), .maximum = 100, .page = 10,
     .number = &Values::randomVolume,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.randomVolume); },
     .storeInstrument = [](Instrument& i, int v) { i.randomVolume = static_cast<uint8_t>(v); }},
    {.field = F::RandomPanning, .group = G::Voices, .widget = W::Slider, .label = "Random panning",
     .labelAt = VoiceLabelAt(10), .place = Slider(kVoicesLeft, 11, kVoicesRight), .maximum = 64, .page = 8,
     .number = &Values::randomPanning,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.randomPanning); },
     .storeInstrument = [](Instrument& i, int v) { i.randomPanning = static_cast<uint8_t>(v); }},

    // MIDI out.
    {.field = F::MidiEnabled, .group = G::Midi, .widget = W::TickBox, .label = "Enable instrument MIDI",
     .place = At(0, kMidiTop), .maximum = 1, .flag = &Values::midiEnabled,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.midiEnabled); },
     .storeInstrument = [](Instrument& i, int v) { i.midiEnabled = static_cast<uint8_t>(v); }},
    {.field = F::MuteSample, .group = G::Midi, .widget = W::TickBox, .label = "Mute sample", .place = At(182, kMidiTop),
     .maximum = 1, .flag = &Values::muteSample,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.muteSample); },
     .storeInstrument = [](Instrument& i, int v) { i.muteSample = static_cast<uint8_t>(v); }},
    {.field = F::VolumeAsVelocity, .group = G::Midi, .widget = W::TickBox, .label = "Volume as velocity",
     .place = At(288, kMidiTop), .maximum = 1, .flag = &Values::volumeAsVelocity,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.volumeAsVelocity); },
     .storeInstrument = [](Instrument& i, int v) { i.volumeAsVelocity = static_cast<uint8_t>(v); }},
    {.field = F::MidiChannel, .group = G::Midi, .widget = W::Counter, .label = "MIDI channel",
     .labelAt = MidiLabelAt(0), .place = MidiCounter(0), .minimum = 1, .maximum = 16, .format = "%3i",
     .number = &Values::midiChannel, .readInstrument = [](const Instrument& i) { return static_cast<int>(i.midiChannel); },
     .storeInstrument = [](Instrument& i, int v) { i.midiChannel = v; }},
    {.field = F::MidiProgram, .group = G::Midi, .widget = W::Counter, .label = "MIDI program",
     .labelAt = MidiLabelAt(1), .place = MidiCounter(1), .maximum = 127, .format = "%3i",
     .number = &Values::midiProgram, .readInstrument = [](const Instrument& i) { return static_cast<int>(i.midiProgram); },
     .storeInstrument = [](Instrument& i, int v) { i.midiProgram = v; }},
    {.field = F::MidiTranspose, .group = G::Midi, .widget = W::Counter, .label = "Transpose",
     .labelAt = MidiLabelAt(2), .place = MidiCounter(2), .minimum = -48, .maximum = 48, .format = "%3i",
     .number = &Values::midiTranspose,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.midiTranspose); },
     .storeInstrument = [](Instrument& i, int v) { i.midiTranspose = v; }},
    {.field = F::BenderRange, .group = G::Midi, .widget = W::Counter, .label = "Bender range",
     .labelAt = MidiLabelAt(3), .place = MidiCounter(3), .minimum = 1, .maximum = 48, .format = "%3i",
     .number = &Values::benderRange, .readInstrument = [](const Instrument& i) { return static_cast<int>(i.benderRange); },
     .storeInstrument = [](Instrument& i, int v) { i.benderRange = v; }},
    {.field = F::MidiVolume, .group = G::Midi, .widget = W::Counter, .label = "Base volume", .labelAt = MidiLabelAt(4),
     .place = MidiCounter(4), .minimum = 1, .maximum = 127, .format = "%3i", .number = &Values::midiVolume,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.midiVolume); },
     .storeInstrument = [](Instrument& i, int v) { i.midiVolume = v; }},
    {.field = F::MidiReserved, .group = G::Midi, .widget = W::Counter, .place = MidiCounter(5), .maximum = 9,
     .format = "%3i", .number = &Values::midiReserved,
     .readInstrument = [](const Instrument& i) { return static_cast<int>(i.midiReserved); },
     .storeInstrument = [](Instrument& i, int v) { i.midiReserved = v; }},
    });
    // InstrumentFieldTable calls this once and keeps the result.
    return fields;
}

}  // namespace

// An instrument reader takes priority over a sample reader. With neither, or with only a sample
// reader and no sample, values is left unchanged.
void InstrumentFieldEntry::Read(Values& values, const Instrument& instrument, const Sample* sample) const {
    if (readInstrument) Set(values, readInstrument(instrument));
    else if (readSample && sample) Set(values, readSample(*sample));
}

void InstrumentFieldEntry::Store(const Values& values, Instrument& instrument, Sample* sample) const {
    // Clamping happens here, so a value outside minimum..maximum is pulled in before storing: a
    // MIDI channel typed as 20 is stored as 16.
    const int value = std::clamp(Get(values), minimum, maximum);
    if (storeInstrument) storeInstrument(instrument, value);
    else if (storeSample && sample) storeSample(*sample, value);
}

void InstrumentFieldEntry::Edit(const Values& values, const Instrument& instrument, const Sample* sample) const {
    // This differs from Store only in calling edit functions, which take const records and go
    // through the instrument_edits setters and their checks.
    const int value = std::clamp(Get(values), minimum, maximum);
    if (editInstrument) editInstrument(instrument, value);
    else if (editSample && sample) editSample(*sample, value);
}

std::span<const InstrumentFieldEntry> InstrumentFieldTable() {
    // A function-local static is initialised once, even with concurrent first callers, so the
    // returned span stays valid for the program's life.
    static const std::vector<InstrumentFieldEntry> fields = MakeFields();
    return fields;
}
