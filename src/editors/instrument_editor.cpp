#include "editors/instrument_editor.h"

#include <algorithm>
#include <cstring>

#include "edit/song_door.h"
#include "editors/change_in_place.h"
#include "editors/envelope_editor.h"
#include "editors/instrument_edits.h"
#include "editors/note_field.h"
#include "editors/piano.h"
#include "editors/property_undo.h"
#include "editors/sample_editor.h"
#include "editors/sample_list.h"
#include "editors/undo_keys.h"
#include "gui/counter.h"
#include "gui/dialog_box.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/frame.h"
#include "gui/window_manager.h"
#include "settings/sound_file_buttons.h"
#include "song/song.h"

InstrumentEditor* instrumentEditor = nullptr;

namespace {

using gui::Rect;

constexpr uint32_t kInstrumentEditorLayout = kInstrumentEditorScope;
constexpr int kRow = 12;
constexpr int kRightColumn = 134;
constexpr int kSecondHalf = 296;
constexpr int kPianoTop = 100;
constexpr int kVolumeTop = 154;
constexpr int kPanningTop = 226;
constexpr int kMidiTop = 300;
constexpr int kFilesTop = 352;
constexpr int kMaxFirstOctave = 4;

Rect R(int x1, int y1, int x2, int y2) {
    return {static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2), static_cast<int16_t>(y2)};
}

gui::Text* Label(int x, int y, const char* text) {
    return new gui::Text(x, y + 2, text, gui::Font8x8, gui::TextProportional, 0, 12);
}

uint32_t HashBytes(const void* data, size_t size, uint32_t hash = 2166136261u) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

}  // namespace

InstrumentEditor::InstrumentEditor(Rect rect, Rect* savedRect)
    : gui::SavedRealWindow(rect, "Instrument editor", savedRect) {
    layoutNumber = kInstrumentEditorLayout;
    Build();
    instrumentEditor = this;
}

InstrumentEditor::~InstrumentEditor() {
    if (instrumentEditor == this) instrumentEditor = nullptr;
}

template <typename Zone>
Zone* InstrumentEditor::AddInstrumentWidget(Zone* zone) {
    Add(zone);
    instrumentWidgets.push_back(zone);
    return zone;
}

template <typename Zone>
Zone* InstrumentEditor::AddSampleWidget(Zone* zone) {
    Add(zone);
    sampleWidgets.push_back(zone);
    return zone;
}

void InstrumentEditor::Build() {
    Values& v = values;
    auto counter = [&](bool sampleField, int x1, int y, int width, InstrumentField field, int* value, int minimum,
                       int maximum, const char* format) {
        auto* c = new InstrumentFieldCounter(R(x1, y, x1 + width - 1, y + 9), this, field, value, minimum, maximum, format);
        AddCompactCounter(*this, c);
        // The buttons went in just before the field.
        auto& list = sampleField ? sampleWidgets : instrumentWidgets;
        list.push_back(c);
        list.push_back(head->next);
        list.push_back(head->next->next);
        return c;
    };
    auto slider = [&](bool sampleField, int x1, int y, int x2, InstrumentField field, int* value, int minimum, int maximum,
                      int page) {
        auto* s = new InstrumentSlider(R(x1, y, x2, y + 9), this, field, value, minimum, maximum, page);
        if (sampleField) AddSampleWidget(s);
        else AddInstrumentWidget(s);
    };

    // Samples.
    sampleList = AddInstrumentWidget(new SampleList(R(0, 0, 109, 69), this));
    auto* listLift = AddInstrumentWidget(new gui::ListVerticalLift(R(110, 0, 121, 69), sampleList));
    sampleList->lift = listLift;
    nameField = AddSampleWidget(new SampleNameField(R(20, 2, 108, 11), this));
    AddInstrumentWidget(new InstrumentButton(R(0, 73, 39, 84), "Add", this, &InstrumentEditor::AddSample));
    AddInstrumentWidget(new InstrumentButton(R(42, 73, 81, 84), "Sub", this, &InstrumentEditor::SubSample));
    AddSampleWidget(new InstrumentButton(R(0, 87, 99, 98), "Edit sample", this, &InstrumentEditor::EditSample));

    // The selected sample, then the misc group: two halves of labels with
    // their controls ending at each half's right edge.
    constexpr int kHalves[2] = {kRightColumn, kSecondHalf};
    constexpr int kRights[2] = {kSecondHalf - 4, 453};
    auto rightCounter = [&](bool sampleField, int half, int row, int width, InstrumentField field, int* value,
                            int minimum, int maximum, const char* format) {
        counter(sampleField, kRights[half] - width + 1, row * kRow, width, field, value, minimum, maximum, format);
    };
    auto label = [&](int half, int row, const char* text) { Add(Label(kHalves[half], row * kRow, text)); };
    label(0, 0, "Default volume");
    rightCounter(true, 0, 0, 19, InstrumentField::DefaultVolume, &v.defaultVolume, 0, 64, "%2i");
    label(1, 0, "Base volume");
    rightCounter(true, 1, 0, 19, InstrumentField::BaseVolume, &v.baseVolume, 0, 64, "%2i");
    label(0, 1, "Base note");
    int noteRight = kRights[0];
    noteField = AddSampleWidget(new NoteField(R(noteRight - 57, kRow, noteRight - 30, kRow + 9), this, &v.baseNote));
    AddSampleWidget(new InstrumentButton(R(noteRight - 27, kRow, noteRight - 15, kRow + 9), "-", this,
                                         &InstrumentEditor::BaseNoteOctaveDown));
    AddSampleWidget(new InstrumentButton(R(noteRight - 12, kRow, noteRight, kRow + 9), "+", this,
                                         &InstrumentEditor::BaseNoteOctaveUp));
    label(1, 1, "Base freq");
    rightCounter(true, 1, 1, 51, InstrumentField::Frequency, &v.frequency, 1, 999999, "%6i");
    label(0, 2, "Length");
    AddSampleWidget(new gui::Counter(R(kRights[0] - 75, 2 * kRow, kRights[0], 2 * kRow + 9), &v.length, "%9i", gui::Font8x8));
    label(1, 2, "Panning");
    slider(true, 352, 2 * kRow, 453, InstrumentField::Panning, &v.panning, -64, 64, 32);
    label(0, 3, "Loop");
    const char* loopLabels[3] = {"Off", "->", "<->"};
    for (int i = 0; i < 3; ++i)
        AddSampleWidget(new ChoiceButton(R(kRights[0] - 95 + 32 * i, 3 * kRow, kRights[0] - 66 + 32 * i, 3 * kRow + 10),
                                         loopLabels[i], this, InstrumentField::LoopType, &v.loopType, i));
    label(1, 3, "Quality");
    AddSampleWidget(new ChoiceButton(R(347, 3 * kRow, 394, 3 * kRow + 10), "8 bits", this, InstrumentField::Quality, &v.quality, 0));
    AddSampleWidget(new ChoiceButton(R(397, 3 * kRow, 453, 3 * kRow + 10), "16 bits", this, InstrumentField::Quality, &v.quality, 1));
    label(0, 4, "Begin");
    rightCounter(true, 0, 4, 75, InstrumentField::LoopBegin, &v.loopBegin, 0, 0x7FFFFFFF, "%9i");
    label(1, 4, "End");
    rightCounter(true, 1, 4, 75, InstrumentField::LoopEnd, &v.loopEnd, 0, 0x7FFFFFFF, "%9i");

    // Misc.
    label(0, 5, "Fadeout");
    slider(false, 190, 5 * kRow, kRights[0], InstrumentField::Fadeout, &v.fadeoutPosition, 0, 100, 10);
    AddInstrumentWidget(new FlagTickBox(kSecondHalf, 5 * kRow, "Default panning", this, InstrumentField::DefaultPanning,
                                        &v.defaultPanning));
    label(0, 6, "Vibrato speed");
    slider(false, 232, 6 * kRow, kRights[0], InstrumentField::VibratoRate, &v.vibratoRate, 0, 63, 16);
    label(1, 6, "Vibrato depth");
    slider(false, 400, 6 * kRow, 453, InstrumentField::VibratoDepth, &v.vibratoDepth, 0, 15, 4);
    label(0, 7, "Vibrato sweep");
    slider(false, 232, 7 * kRow, kRights[0], InstrumentField::VibratoSweep, &v.vibratoSweep, 0, 255, 128);
    for (int i = 0; i < 4; ++i)
        AddInstrumentWidget(new VibratoWave(R(kSecondHalf + 26 * i, 7 * kRow, kSecondHalf + 26 * i + 23, 7 * kRow + 10), "",
                                            this, InstrumentField::VibratoType, &v.vibratoType, i));

    // The piano and its octave buttons.
    piano = AddInstrumentWidget(new Piano(0, kPianoTop, this));
    AddInstrumentWidget(new InstrumentButton(R(424, kPianoTop, 435, kPianoTop + 11), "-", this, &InstrumentEditor::PianoOctaveDown));
    AddInstrumentWidget(new InstrumentButton(R(438, kPianoTop, 449, kPianoTop + 11), "+", this, &InstrumentEditor::PianoOctaveUp));

    // The envelopes. Their tick boxes' labels end inside the client area
    // (x 453), which is why they are short.
    struct Group {
        int top;
        bool panning;
        const char* label;
        uint8_t *on, *sustain, *loop;
        int *sustainPoint, *loopStart, *loopEnd;
        InstrumentField flagsField, sustainField, startField, endField;
    };
    const Group groups[2] = {
        {kVolumeTop, false, "Volume env.", &v.volumeOn, &v.volumeSustain, &v.volumeLoop, &v.volumeSustainPoint,
         &v.volumeLoopStart, &v.volumeLoopEnd, InstrumentField::VolumeEnvelopeFlags, InstrumentField::VolumeSustain,
         InstrumentField::VolumeLoopStart, InstrumentField::VolumeLoopEnd},
        {kPanningTop, true, "Panning env.", &v.panningOn, &v.panningSustain, &v.panningLoop, &v.panningSustainPoint,
         &v.panningLoopStart, &v.panningLoopEnd, InstrumentField::PanningEnvelopeFlags, InstrumentField::PanningSustain,
         InstrumentField::PanningLoopStart, InstrumentField::PanningLoopEnd},
    };
    for (const Group& g : groups) {
        auto* view = AddInstrumentWidget(new EnvelopeEditor(0, g.top, this, g.panning));
        (g.panning ? panningEditor : volumeEditor) = view;
        AddInstrumentWidget(new FlagTickBox(338, g.top, g.label, this, g.flagsField, g.on));
        AddInstrumentWidget(new FlagTickBox(338, g.top + 14, "Sustain", this, g.flagsField, g.sustain));
        counter(false, 434, g.top + 15, 19, g.sustainField, g.sustainPoint, 0, kMaxEnvelopePoints - 1, "%02i");
        AddInstrumentWidget(new FlagTickBox(338, g.top + 28, "Loop", this, g.flagsField, g.loop));
        Add(Label(338, g.top + 42, "Beg"));
        counter(false, 384, g.top + 43, 19, g.startField, g.loopStart, 0, kMaxEnvelopePoints - 1, "%02i");
        Add(Label(338, g.top + 56, "End"));
        counter(false, 384, g.top + 57, 19, g.endField, g.loopEnd, 0, kMaxEnvelopePoints - 1, "%02i");
    }

    // MIDI out: three columns of labelled counters.
    AddInstrumentWidget(new FlagTickBox(0, kMidiTop, "Enable instrument MIDI", this, InstrumentField::MidiEnabled, &v.midiEnabled));
    AddInstrumentWidget(new FlagTickBox(182, kMidiTop, "Mute sample", this, InstrumentField::MuteSample, &v.muteSample));
    AddInstrumentWidget(new FlagTickBox(288, kMidiTop, "Volume as velocity", this, InstrumentField::VolumeAsVelocity,
                                        &v.volumeAsVelocity));
    struct MidiCounter {
        const char* label;
        InstrumentField field;
        int* value;
        int minimum;
        int maximum;
    };
    const MidiCounter midi[6] = {
        {"MIDI channel", InstrumentField::MidiChannel, &v.midiChannel, 1, 16},
        {"MIDI program", InstrumentField::MidiProgram, &v.midiProgram, 0, 127},
        {"Transpose", InstrumentField::MidiTranspose, &v.midiTranspose, -48, 48},
        {"Bender range", InstrumentField::BenderRange, &v.benderRange, 1, 48},
        {"Base volume", InstrumentField::MidiVolume, &v.midiVolume, 1, 127},
        {nullptr, InstrumentField::MidiReserved, &v.midiReserved, 0, 9},
    };
    for (int i = 0; i < 6; ++i) {
        int column = 151 * (i % 3), y = kMidiTop + 16 + 14 * (i / 3);
        if (midi[i].label) Add(Label(column, y, midi[i].label));
        counter(false, column + 145 - 26, y, 27, midi[i].field, midi[i].value, midi[i].minimum, midi[i].maximum, "%3i");
    }

    // Files: the current instrument and the chosen sample.
    AddInstrumentFileButtons(R(0, kFilesTop, 453, kFilesTop + 11), [this](gui::EventZone* zone) { AddInstrumentWidget(zone); },
                             [] { return currentInstrument; }, [this] { return std::max(0, selectedSample); });
}

Instrument* InstrumentEditor::CurrentInstrumentRecord() const {
    const Song* song = door::SongForReading();
    if (!song || !song->instruments) return nullptr;
    if (currentInstrument < 1 || currentInstrument > song->instrumentCount) return nullptr;
    return &door::LiveSong().instruments[currentInstrument - 1];
}

Sample* InstrumentEditor::SelectedSampleRecord() const {
    Instrument* instrument = CurrentInstrumentRecord();
    if (!instrument || !instrument->samples || selectedSample < 0 || selectedSample >= instrument->sampleCount) return nullptr;
    return &instrument->samples[selectedSample];
}

InstrumentEditor::Values InstrumentEditor::ReadValues() const {
    Values v;
    Instrument* instrument = CurrentInstrumentRecord();
    if (!instrument) return v;
    v.fadeoutPosition = instrument->fadeout / kFadeoutStep;
    v.vibratoRate = instrument->vibratoRate;
    v.vibratoDepth = instrument->vibratoDepth;
    v.vibratoSweep = instrument->vibratoSweep;
    v.vibratoType = instrument->vibratoType;
    v.defaultPanning = (instrument->flags & UseSamplePanning) ? 1 : 0;
    v.midiEnabled = instrument->midiEnabled;
    v.muteSample = instrument->muteSample;
    v.volumeAsVelocity = instrument->volumeAsVelocity;
    v.midiChannel = instrument->midiChannel;
    v.midiProgram = instrument->midiProgram;
    v.midiTranspose = instrument->midiTranspose;
    v.benderRange = instrument->benderRange;
    v.midiVolume = instrument->midiVolume;
    v.midiReserved = instrument->midiReserved;
    const Envelope& volume = instrument->volumeEnvelope;
    const Envelope& pan = instrument->panningEnvelope;
    v.volumeOn = (volume.flags & EnvelopeOn) ? 1 : 0;
    v.volumeSustain = (volume.flags & EnvelopeSustain) ? 1 : 0;
    v.volumeLoop = (volume.flags & EnvelopeLoop) ? 1 : 0;
    v.volumeSustainPoint = volume.sustainPoint;
    v.volumeLoopStart = volume.loopStart;
    v.volumeLoopEnd = volume.loopEnd;
    v.panningOn = (pan.flags & EnvelopeOn) ? 1 : 0;
    v.panningSustain = (pan.flags & EnvelopeSustain) ? 1 : 0;
    v.panningLoop = (pan.flags & EnvelopeLoop) ? 1 : 0;
    v.panningSustainPoint = pan.sustainPoint;
    v.panningLoopStart = pan.loopStart;
    v.panningLoopEnd = pan.loopEnd;
    v.sampleCount = instrument->sampleCount;
    // Changes to what the piano, the envelopes and the list show.
    uint32_t hash = HashBytes(instrument->sampleMap, sizeof instrument->sampleMap);
    hash = HashBytes(volume.points, sizeof volume.points, hash);
    hash = HashBytes(pan.points, sizeof pan.points, hash);
    hash = HashBytes(&volume.pointCount, sizeof volume.pointCount, hash);
    hash = HashBytes(&pan.pointCount, sizeof pan.pointCount, hash);
    for (int i = 0; i < instrument->sampleCount && instrument->samples; ++i)
        hash = HashBytes(instrument->samples[i].name, kNameSize, hash);
    v.nameHash = hash;
    if (Sample* sample = SelectedSampleRecord()) {
        v.defaultVolume = sample->defaultVolume;
        v.baseVolume = sample->baseVolume;
        v.baseNote = sample->baseNote;
        v.frequency = static_cast<int>(std::min<uint32_t>(sample->frequency, 0x7FFFFFFF));
        v.length = static_cast<int>(SampleFrames(*sample, sample->length));
        v.loopType = sample->loopType;
        v.loopBegin = static_cast<int>(SampleFrames(*sample, sample->loopStart));
        v.loopEnd = static_cast<int>(SampleFrames(*sample, sample->loopEnd));
        v.quality = (sample->flags & Sample16Bit) ? 1 : 0;
        v.panning = sample->panning;
    }
    return v;
}

void InstrumentEditor::Rebind() {
    Instrument* instrument = CurrentInstrumentRecord();
    bool newInstrument = shownInstrument != currentInstrument || !generationKnown || shownGeneration != songGeneration;
    shownInstrument = currentInstrument;
    shownGeneration = songGeneration;
    generationKnown = true;
    bound_ = instrument != nullptr;
    int count = instrument ? instrument->sampleCount : 0;
    if (newInstrument) {
        selectedSample = count > 0 ? 0 : -1;
        sampleList->firstVisible = 0;
    }
    selectedSample = count > 0 ? std::clamp(selectedSample, 0, count - 1) : -1;
    sampleList->itemCount = count;
    sampleList->selected = selectedSample;
    sampleList->firstVisible = std::clamp(sampleList->firstVisible, 0, std::max(0, count - sampleList->visibleRows));
    if (selectedSample >= 0 && selectedSample < sampleList->firstVisible) sampleList->firstVisible = selectedSample;
    if (selectedSample >= sampleList->firstVisible + sampleList->visibleRows)
        sampleList->firstVisible = selectedSample - sampleList->visibleRows + 1;
    if (sampleList->lift) {
        sampleList->lift->maximum = std::max(0, count - sampleList->visibleRows);
        sampleList->lift->page = sampleList->visibleRows;
        sampleList->lift->ownValue = sampleList->firstVisible;
    }
    values = ReadValues();
    if (Sample* sample = SelectedSampleRecord()) nameField->text = sample->name;
    else nameField->text.clear();
    EnableWidgets();
    PlaceNameField();
    RepaintClient();
}

void InstrumentEditor::EnableWidgets() {
    bool sampleBound = bound_ && SelectedSampleRecord();
    auto enable = [](gui::EventZone* zone, bool on) {
        if (on) zone->flags &= ~gui::ZoneIgnoresMouse;
        else zone->flags |= gui::ZoneIgnoresMouse;
        if (auto* button = dynamic_cast<gui::Button*>(zone)) {
            if (on) button->state &= ~gui::ButtonDisabled;
            else button->state |= gui::ButtonDisabled;
        }
    };
    for (gui::EventZone* zone : instrumentWidgets) enable(zone, bound_);
    for (gui::EventZone* zone : sampleWidgets) enable(zone, sampleBound);
}

void InstrumentEditor::PlaceNameField() {
    int row = selectedSample - sampleList->firstVisible;
    if (row < 0 || row >= sampleList->visibleRows) row = 0;
    int y = sampleList->rect.y1 + row * sampleList->rowHeight + 2;
    nameField->rect = R(20, y, 108, y + 9);
}

void InstrumentEditor::RepaintClient() {
    repaint_ = false;
    if (!gui::windowManager || !gui::windowManager->IsOpen(this)) return;
    gui::Point saved = gui::drawingOrigin;
    gui::windowManager->BeginWindowDraw(this);
    PaintAll();
    gui::windowManager->EndWindowDraw();
    gui::drawingOrigin = saved;
}

void InstrumentEditor::SelectSample(int index) {
    selectedSample = index;
    Rebind();
}

bool InstrumentEditor::IsDirty() {
    if (!generationKnown || shownInstrument != currentInstrument || shownGeneration != songGeneration || repaint_) return true;
    if (nameField->Editing()) return false;
    return !(ReadValues() == values);
}

void InstrumentEditor::Update() {
    if (!generationKnown || shownInstrument != currentInstrument || shownGeneration != songGeneration) {
        Rebind();
        return;
    }
    Instrument* instrument = CurrentInstrumentRecord();
    if ((instrument ? instrument->sampleCount : 0) != sampleList->itemCount || !(ReadValues() == values)) {
        Rebind();
        return;
    }
    if (repaint_) RepaintClient();
}

bool InstrumentEditor::Key(uint32_t key) {
    if (!nameField->Editing() && HandleUndoKey(key, static_cast<int>(layoutNumber))) {
        Rebind();
        return true;
    }
    return gui::SavedRealWindow::Key(key);
}

bool InstrumentEditor::AskConvert() { return gui::MessageBox("Sample", "Convert sampledata ?", "Yes,No") == 1; }

void InstrumentEditor::Store(InstrumentField field) {
    Instrument* instrument = CurrentInstrumentRecord();
    if (!instrument) return;
    Sample* sample = SelectedSampleRecord();
    const Values& v = values;
    switch (field) {
        // What instrument_edits.h changes keeps its own undo step.
        case InstrumentField::LoopType:
        case InstrumentField::LoopBegin:
        case InstrumentField::LoopEnd:
        case InstrumentField::Quality:
            if (sample) StoreSampleLoopOrQuality(field, *sample);
            break;
        case InstrumentField::VolumeSustain: SetEnvelopeIndex(instrument->volumeEnvelope, EnvelopeIndex::Sustain, v.volumeSustainPoint); break;
        case InstrumentField::VolumeLoopStart: SetEnvelopeIndex(instrument->volumeEnvelope, EnvelopeIndex::LoopStart, v.volumeLoopStart); break;
        case InstrumentField::VolumeLoopEnd: SetEnvelopeIndex(instrument->volumeEnvelope, EnvelopeIndex::LoopEnd, v.volumeLoopEnd); break;
        case InstrumentField::PanningSustain: SetEnvelopeIndex(instrument->panningEnvelope, EnvelopeIndex::Sustain, v.panningSustainPoint); break;
        case InstrumentField::PanningLoopStart: SetEnvelopeIndex(instrument->panningEnvelope, EnvelopeIndex::LoopStart, v.panningLoopStart); break;
        case InstrumentField::PanningLoopEnd: SetEnvelopeIndex(instrument->panningEnvelope, EnvelopeIndex::LoopEnd, v.panningLoopEnd); break;
        case InstrumentField::FirstOctave: break;
        case InstrumentField::DefaultVolume:
        case InstrumentField::BaseVolume:
        case InstrumentField::BaseNote:
        case InstrumentField::Frequency:
        case InstrumentField::Panning:
            if (sample) {
                // The properties as they were come back with the undo key.
                PropertyUndo undo(*sample, static_cast<int>(field));
                ChangeInPlace([&] { StoreSampleValue(field, *sample); });
            }
            break;
        default: {
            PropertyUndo undo(*instrument, static_cast<int>(field));
            ChangeInPlace([&] { StoreInstrumentValue(field, *instrument); });
            break;
        }
    }
    Rebind();
}

void InstrumentEditor::StoreInstrumentValue(InstrumentField field, Instrument& instrument) const {
    const Values& v = values;
    auto setFlag = [](uint16_t& flags, uint16_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); };
    auto envelopeFlags = [&](Envelope& envelope, uint8_t on, uint8_t sustain, uint8_t loop) {
        uint16_t flags = envelope.flags;
        setFlag(flags, EnvelopeOn, on);
        setFlag(flags, EnvelopeSustain, sustain);
        setFlag(flags, EnvelopeLoop, loop);
        envelope.flags = flags;
    };
    switch (field) {
        case InstrumentField::Fadeout: instrument.fadeout = std::clamp(v.fadeoutPosition, 0, 100) * kFadeoutStep; break;
        case InstrumentField::VibratoRate: instrument.vibratoRate = std::clamp(v.vibratoRate, 0, 63); break;
        case InstrumentField::VibratoDepth: instrument.vibratoDepth = std::clamp(v.vibratoDepth, 0, 15); break;
        case InstrumentField::VibratoSweep: instrument.vibratoSweep = std::clamp(v.vibratoSweep, 0, 255); break;
        case InstrumentField::VibratoType: instrument.vibratoType = std::clamp(v.vibratoType, 0, 3); break;
        case InstrumentField::DefaultPanning: setFlag(instrument.flags, UseSamplePanning, v.defaultPanning); break;
        case InstrumentField::MidiEnabled: instrument.midiEnabled = v.midiEnabled ? 1 : 0; break;
        case InstrumentField::MuteSample: instrument.muteSample = v.muteSample ? 1 : 0; break;
        case InstrumentField::VolumeAsVelocity: instrument.volumeAsVelocity = v.volumeAsVelocity ? 1 : 0; break;
        case InstrumentField::MidiChannel: instrument.midiChannel = std::clamp(v.midiChannel, 1, 16); break;
        case InstrumentField::MidiProgram: instrument.midiProgram = std::clamp(v.midiProgram, 0, 127); break;
        case InstrumentField::MidiTranspose: instrument.midiTranspose = std::clamp(v.midiTranspose, -48, 48); break;
        case InstrumentField::BenderRange: instrument.benderRange = std::clamp(v.benderRange, 1, 48); break;
        case InstrumentField::MidiVolume: instrument.midiVolume = std::clamp(v.midiVolume, 1, 127); break;
        case InstrumentField::MidiReserved: instrument.midiReserved = std::clamp(v.midiReserved, 0, 9); break;
        case InstrumentField::VolumeEnvelopeFlags:
            envelopeFlags(instrument.volumeEnvelope, v.volumeOn, v.volumeSustain, v.volumeLoop);
            break;
        case InstrumentField::PanningEnvelopeFlags:
            envelopeFlags(instrument.panningEnvelope, v.panningOn, v.panningSustain, v.panningLoop);
            break;
        default: break;
    }
}

void InstrumentEditor::StoreSampleValue(InstrumentField field, Sample& sample) const {
    const Values& v = values;
    switch (field) {
        case InstrumentField::DefaultVolume: sample.defaultVolume = std::clamp(v.defaultVolume, 0, 64); break;
        case InstrumentField::BaseVolume: sample.baseVolume = std::clamp(v.baseVolume, 0, 64); break;
        case InstrumentField::BaseNote:
            sample.baseNote = std::clamp(v.baseNote, 0, kNoteCount - 1);
            ComputeSampleTuning(sample);
            break;
        case InstrumentField::Frequency:
            sample.frequency = static_cast<uint32_t>(std::clamp(v.frequency, 1, 999999));
            ComputeSampleTuning(sample);
            break;
        case InstrumentField::Panning: sample.panning = std::clamp(v.panning, -64, 64); break;
        default: break;
    }
}

void InstrumentEditor::StoreSampleLoopOrQuality(InstrumentField field, Sample& sample) {
    const Values& v = values;
    switch (field) {
        case InstrumentField::LoopType: SetLoopType(sample, v.loopType); break;
        case InstrumentField::LoopBegin: SetLoopStartFrames(sample, v.loopBegin); break;
        case InstrumentField::LoopEnd: SetLoopEndFrames(sample, v.loopEnd); break;
        case InstrumentField::Quality: {
            bool sixteenBit = v.quality == 1;
            bool convert = sample.length != 0 && sample.data && AskConvert();
            if (SetSampleQuality(sample, sixteenBit, convert) != 0) gui::MessageBox("Error", "Not enough memory.", "OK");
            break;
        }
        default: break;
    }
}

void InstrumentEditor::StoreSampleName(const std::string& name) {
    Sample* sample = SelectedSampleRecord();
    if (!sample || name == sample->name) return;
    PropertyUndo undo(*sample, kEveryChangeApart);
    std::memset(sample->name, 0, kNameSize);
    std::memcpy(sample->name, name.data(), std::min<size_t>(name.size(), kNameSize - 1));
    door::NoteSongChanged();
    repaint_ = true;
    values = ReadValues();
}

void InstrumentEditor::EnvelopeChanged() {
    values = ReadValues();
    repaint_ = true;
}

void InstrumentEditor::AddSample() {
    Instrument* instrument = CurrentInstrumentRecord();
    if (!instrument) return;
    int result = AddInstrumentSample(*instrument);
    if (result < 0) gui::MessageBox("Error", "Not enough memory.", "OK");
    if (result != 0) return;
    selectedSample = instrument->sampleCount - 1;
    Rebind();
}

void InstrumentEditor::SubSample() {
    Instrument* instrument = CurrentInstrumentRecord();
    if (!instrument || RemoveLastInstrumentSample(*instrument) != 0) return;
    selectedSample = instrument->sampleCount - 1;
    Rebind();
}

void InstrumentEditor::EditSample() {
    if (!SelectedSampleRecord()) return;
    OpenSampleEditor(currentInstrument, selectedSample);
}

void InstrumentEditor::BaseNoteOctaveDown() {
    if (!SelectedSampleRecord() || values.baseNote < 12) return;
    values.baseNote -= 12;
    Store(InstrumentField::BaseNote);
}

void InstrumentEditor::BaseNoteOctaveUp() {
    if (!SelectedSampleRecord() || values.baseNote > 107) return;
    values.baseNote += 12;
    Store(InstrumentField::BaseNote);
}

void InstrumentEditor::PianoOctaveDown() {
    if (firstOctave <= 0) return;
    --firstOctave;
    repaint_ = true;
}

void InstrumentEditor::PianoOctaveUp() {
    if (firstOctave >= kMaxFirstOctave) return;
    ++firstOctave;
    repaint_ = true;
}
