/*
 * Builds and runs the instrument editor window. Build lays out widgets from the field table plus
 * some made by hand, and files each in the instrument list or the sample list so EnableWidgets can
 * switch them with the binding. The widgets show the Values copy: Rebind reads the song's records
 * into it, while Update and IsDirty compare a fresh ReadValues, including a hash of the note map,
 * envelopes and sample names, to notice changes made elsewhere. User edits call Store, which
 * writes through the song's door with an undo step and then rebinds.
 */
#include "editors/instrument_editor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "edit/instrument_edits.h"
#include "edit/property_undo.h"
#include "edit/song_door.h"
#include "editors/envelope_editor.h"
#include "editors/instrument_fields.h"
#include "editors/note_field.h"
#include "editors/piano.h"
#include "editors/sample_editor.h"
#include "editors/sample_list.h"
#include "editors/sound_file_buttons.h"
#include "editors/undo_keys.h"
#include "gui/counter.h"
#include "gui/dialog_box.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/frame.h"
#include "gui/window_manager.h"
#include "song/song.h"

// Set by each constructor. The destructor clears it only while it still points at that window.
InstrumentEditor* instrumentEditor = nullptr;

namespace {

using gui::Rect;

using namespace instrument_layout;

// The window's layout number is the same value as the undo scope that Key passes.
constexpr uint32_t kInstrumentEditorLayout = kInstrumentEditorScope;
// PianoOctaveDown and PianoOctaveUp keep firstOctave within 0..4.
constexpr int kMaxFirstOctave = 4;

// Labels are drawn 2 pixels below the y they are given, and they go in neither widget list, so
// they are never disabled.
gui::Text* Label(int x, int y, const char* text) {
    return new gui::Text(x, y + 2, text, gui::Font8x8, gui::TextProportional, 0, 12);
}

// 32-bit FNV-1a. Passing an earlier result as hash chains calls over several memory ranges.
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
    // A newer editor that registered itself is left registered when an older one is destroyed.
    if (instrumentEditor == this) instrumentEditor = nullptr;
}

template <typename Zone>
Zone* InstrumentEditor::AddInstrumentWidget(Zone* zone) {
    // Returning the zone with its own type lets Build keep typed pointers, such as sampleList and
    // piano.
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
    // Samples.
    sampleList = AddInstrumentWidget(new SampleList(Rect(0, 0, 109, 69), this));
    auto* listLift = AddInstrumentWidget(new gui::ListVerticalLift(Rect(110, 0, 121, 69), sampleList));
    sampleList->lift = listLift;
    // PlaceNameField moves this rectangle onto the selected sample's row on every rebind.
    nameField = AddSampleWidget(new SampleNameField(Rect(20, 2, 108, 11), this));
    AddInstrumentWidget(new InstrumentButton(Rect(0, 73, 39, 84), "Add", this, &InstrumentEditor::AddSample));
    AddInstrumentWidget(new InstrumentButton(Rect(42, 73, 81, 84), "Sub", this, &InstrumentEditor::SubSample));
    AddSampleWidget(new InstrumentButton(Rect(0, 87, 99, 98), "Edit sample", this, &InstrumentEditor::EditSample));

    // The selected sample, then the misc group: two halves of labels with
    // their controls ending at each half's right edge.
    AddFields(FieldGroup::Sample);
    AddFields(FieldGroup::Misc);

    // The piano and its octave buttons.
    piano = AddInstrumentWidget(new Piano(0, kPianoTop, this));
    AddInstrumentWidget(new InstrumentButton(Rect(424, kPianoTop, 435, kPianoTop + 11), "-", this, &InstrumentEditor::PianoOctaveDown));
    AddInstrumentWidget(new InstrumentButton(Rect(438, kPianoTop, 449, kPianoTop + 11), "+", this, &InstrumentEditor::PianoOctaveUp));

    // The envelopes. Their tick boxes' labels end inside the client area
    // (x 453), which is why they are short.
    volumeEditor = AddInstrumentWidget(new EnvelopeEditor(0, kVolumeTop, this, false));
    AddFields(FieldGroup::VolumeEnvelope);
    panningEditor = AddInstrumentWidget(new EnvelopeEditor(0, kPanningTop, this, true));
    AddFields(FieldGroup::PanningEnvelope);
    pitchEditor = AddInstrumentWidget(new EnvelopeEditor(0, kPitchTop, this, EnvelopeKind::Pitch));
    AddFields(FieldGroup::PitchEnvelope);

    // MIDI out: three tick boxes over three columns of labelled counters.
    AddFields(FieldGroup::Midi);

    // What becomes of a note the next one replaces, the filter, random
    // variation: a column of their own at the right.
    AddFields(FieldGroup::Voices);

    // Files: the current instrument and the chosen sample.
    AddInstrumentFileButtons(Rect(0, kFilesTop, 453, kFilesTop + 11), [this](gui::EventZone* zone) { AddInstrumentWidget(zone); },
                             [] { return currentInstrument; }, [this] { return std::max(0, selectedSample); });
}

void InstrumentEditor::AddFields(FieldGroup group) {
    for (const InstrumentFieldEntry& entry : InstrumentFieldTable()) {
        if (entry.group != group) continue;
        // Entries of a sample go in the sample list, so they are disabled while no sample is
        // selected.
        auto& list = entry.OfSample() ? sampleWidgets : instrumentWidgets;
        auto addWidget = [&](gui::EventZone* zone) {
            Add(zone);
            list.push_back(zone);
        };
        // Tick boxes carry their own label text, so they get no separate label.
        if (entry.label && entry.widget != FieldWidget::TickBox) Add(Label(entry.labelAt.x, entry.labelAt.y, entry.label));
        switch (entry.widget) {
            case FieldWidget::Counter: {
                // The member pointer picks the Values field that the widget shows and changes.
                auto* c = new InstrumentFieldCounter(entry.place, this, entry.field, &(values.*entry.number), entry.minimum,
                                                     entry.maximum, entry.format);
                AddCompactCounter(*this, c);
                // The buttons went in just before the field.
                list.push_back(c);
                // Both zones after the head go into the same list as the counter, so its buttons
                // are enabled and disabled with it.
                list.push_back(head->next);
                list.push_back(head->next->next);
                break;
            }
            case FieldWidget::Slider:
                addWidget(new InstrumentSlider(entry.place, this, entry.field, &(values.*entry.number), entry.minimum,
                                               entry.maximum, entry.page));
                break;
            case FieldWidget::TickBox:
                addWidget(new FlagTickBox(entry.place.x1, entry.place.y1, entry.label, this, entry.field, &(values.*entry.flag)));
                break;
            case FieldWidget::Shown:
                // A Shown entry only displays its value and never calls Store.
                addWidget(new gui::Counter(entry.place, &(values.*entry.number), entry.format, gui::Font8x8));
                break;
            // Own widgets go through the same lambda, so they land in the entry's list.
            case FieldWidget::Own: AddOwnWidgets(entry.field, addWidget); break;
        }
    }
}

template <typename AddWidget>
void InstrumentEditor::AddOwnWidgets(InstrumentField field, AddWidget addWidget) {
    Values& v = values;
    switch (field) {
        case InstrumentField::BaseNote: {
            // From kLeftRight leftward: a 28-pixel note field, then "-" and "+" buttons 13 pixels
            // wide with 2-pixel gaps.
            constexpr int noteRight = kLeftRight;
            noteField = new NoteField(Rect(noteRight - 57, kRow, noteRight - 30, kRow + 9), this, &v.baseNote);
            addWidget(noteField);
            addWidget(new InstrumentButton(Rect(noteRight - 27, kRow, noteRight - 15, kRow + 9), "-", this,
                                           &InstrumentEditor::BaseNoteOctaveDown));
            addWidget(new InstrumentButton(Rect(noteRight - 12, kRow, noteRight, kRow + 9), "+", this,
                                           &InstrumentEditor::BaseNoteOctaveUp));
            break;
        }
        case InstrumentField::LoopType: {
            // Three 30-pixel buttons placed every 32 pixels in row 3. Each one sets loopType to
            // its index, 0..2.
            const char* loopLabels[3] = {"Off", "->", "<->"};
            for (int i = 0; i < 3; ++i)
                addWidget(new ChoiceButton(Rect(kLeftRight - 95 + 32 * i, 3 * kRow, kLeftRight - 66 + 32 * i, 3 * kRow + 10),
                                           loopLabels[i], this, InstrumentField::LoopType, &v.loopType, i));
            break;
        }
        case InstrumentField::Quality:
            // Quality 0 is 8 bits and 1 is 16 bits, matching StoreSampleQuality's test
            // values.quality == 1.
            addWidget(new ChoiceButton(Rect(347, 3 * kRow, 394, 3 * kRow + 10), "8 bits", this, InstrumentField::Quality, &v.quality, 0));
            addWidget(new ChoiceButton(Rect(397, 3 * kRow, 453, 3 * kRow + 10), "16 bits", this, InstrumentField::Quality, &v.quality, 1));
            break;
        case InstrumentField::NewNoteAction:
            // The numbers 1, 3 and 5 are the rows of the voices' column that these rows of buttons
            // take.
            AddChoices(field, {"Cut", "Cont", "Off", "Fade"}, 1, &v.newNoteAction, addWidget);
            break;
        case InstrumentField::DuplicateCheckType:
            AddChoices(field, {"Off", "Note", "Smp", "Ins"}, 3, &v.duplicateCheckType, addWidget);
            break;
        case InstrumentField::DuplicateCheckAction:
            AddChoices(field, {"Cut", "Off", "Fade"}, 5, &v.duplicateCheckAction, addWidget);
            break;
        case InstrumentField::VibratoType:
            // Four 24-pixel buttons placed every 26 pixels in row 7, setting vibratoType to 0..3.
            for (int i = 0; i < 4; ++i)
                addWidget(new VibratoWave(Rect(kSecondHalf + 26 * i, 7 * kRow, kSecondHalf + 26 * i + 23, 7 * kRow + 10), "",
                                          this, InstrumentField::VibratoType, &v.vibratoType, i));
            break;
        default: break;
    }
}

template <typename AddWidget>
void InstrumentEditor::AddChoices(InstrumentField field, std::initializer_list<const char*> labels, int row, int* value,
                                  AddWidget addWidget) {
    constexpr int kGap = 3;
    const int count = static_cast<int>(labels.size());
    // For a column 100 pixels wide and four labels, width is (100 - 9) / 4 = 22 and buttons start
    // every 25 pixels. The last one then ends at the column's edge and takes the 3 pixels the
    // division left over.
    const int width = (kVoicesRight - kVoicesLeft + 1 - kGap * (count - 1)) / count;
    int choice = 0;
    for (const char* label : labels) {
        const int x1 = kVoicesLeft + choice * (width + kGap);
        // The last button ends at the column's edge.
        const int x2 = choice == count - 1 ? kVoicesRight : x1 + width - 1;
        addWidget(new ChoiceButton(Rect(x1, row * kRow, x2, row * kRow + 10), label, this, field, value, choice));
        ++choice;
    }
}

const Instrument* InstrumentEditor::CurrentInstrumentRecord() const {
    const Song* song = door::SongForReading();
    if (!song || !song->instruments) return nullptr;
    // Instrument numbers are 1-based, so 0, a negative number or one past instrumentCount gives
    // null.
    if (currentInstrument < 1 || currentInstrument > song->instrumentCount) return nullptr;
    return &song->instruments[currentInstrument - 1];
}

const Sample* InstrumentEditor::SelectedSampleRecord() const {
    const Instrument* instrument = CurrentInstrumentRecord();
    // A selectedSample of -1 means no sample is selected.
    if (!instrument || !instrument->samples || selectedSample < 0 || selectedSample >= instrument->sampleCount) return nullptr;
    return &instrument->samples[selectedSample];
}

InstrumentEditor::Values InstrumentEditor::ReadValues() const {
    Values v;
    const Instrument* instrument = CurrentInstrumentRecord();
    // Without an instrument the defaults come back: MIDI channel 1, bender range 2, MIDI volume
    // 127, everything else 0.
    if (!instrument) return v;
    const Sample* sample = SelectedSampleRecord();
    // Each table entry copies its own field, and sample is null while no sample is selected.
    for (const InstrumentFieldEntry& entry : InstrumentFieldTable()) entry.Read(v, *instrument, sample);
    v.sampleCount = instrument->sampleCount;
    // Changes to what the piano, the envelopes and the list show.
    const Envelope& volume = instrument->volumeEnvelope;
    const Envelope& pan = instrument->panningEnvelope;
    const Envelope& pitch = instrument->pitchEnvelope;
    // The hash covers what no Values field holds: the note map, the points and point counts of the
    // three envelopes, and the sample names. A change to any of these elsewhere makes the values
    // differ, and Update rebinds.
    uint32_t hash = HashBytes(instrument->sampleMap, sizeof instrument->sampleMap);
    hash = HashBytes(volume.points, sizeof volume.points, hash);
    hash = HashBytes(pan.points, sizeof pan.points, hash);
    hash = HashBytes(&volume.pointCount, sizeof volume.pointCount, hash);
    hash = HashBytes(&pan.pointCount, sizeof pan.pointCount, hash);
    hash = HashBytes(pitch.points, sizeof pitch.points, hash);
    hash = HashBytes(&pitch.pointCount, sizeof pitch.pointCount, hash);
    for (int i = 0; i < instrument->sampleCount && instrument->samples; ++i)
        hash = HashBytes(instrument->samples[i].name, kNameSize, hash);
    v.nameHash = hash;
    return v;
}

void InstrumentEditor::Rebind() {
    const Instrument* instrument = CurrentInstrumentRecord();
    // Changing the instrument number or the song generation, or binding for the first time, counts
    // as a new instrument.
    bool newInstrument = shownInstrument != currentInstrument || !generationKnown || shownGeneration != songGeneration;
    shownInstrument = currentInstrument;
    shownGeneration = songGeneration;
    generationKnown = true;
    bound_ = instrument != nullptr;
    int count = instrument ? instrument->sampleCount : 0;
    if (newInstrument) {
        // A new instrument selects its first sample and scrolls the list to the top. Otherwise the
        // old selection is kept and only clamped.
        selectedSample = count > 0 ? 0 : -1;
        sampleList->firstVisible = 0;
    }
    // For example, with 3 samples a selection of 5 becomes 2, and with none it becomes -1.
    selectedSample = count > 0 ? std::clamp(selectedSample, 0, count - 1) : -1;
    sampleList->itemCount = count;
    sampleList->selected = selectedSample;
    // The scroll position is clamped first and then moved to show the selection. With 6 visible
    // rows, 10 samples, sample 8 selected and firstVisible 0, firstVisible becomes 3.
    sampleList->firstVisible = std::clamp(sampleList->firstVisible, 0, std::max(0, count - sampleList->visibleRows));
    if (selectedSample >= 0 && selectedSample < sampleList->firstVisible) sampleList->firstVisible = selectedSample;
    if (selectedSample >= sampleList->firstVisible + sampleList->visibleRows)
        sampleList->firstVisible = selectedSample - sampleList->visibleRows + 1;
    if (sampleList->lift) {
        // The lift's maximum is the last valid first visible row.
        sampleList->lift->maximum = std::max(0, count - sampleList->visibleRows);
        sampleList->lift->page = sampleList->visibleRows;
        sampleList->lift->ownValue = sampleList->firstVisible;
    }
    // The values are read only after the selection is settled, because the sample fields depend on
    // it.
    values = ReadValues();
    if (const Sample* sample = SelectedSampleRecord()) nameField->text = sample->name;
    else nameField->text.clear();
    // EnableWidgets needs bound_, and PlaceNameField needs the final firstVisible, so both come
    // after the lines above.
    EnableWidgets();
    PlaceNameField();
    RepaintClient();
}

void InstrumentEditor::EnableWidgets() {
    // Sample widgets need both a bound instrument and a selected sample.
    bool sampleBound = bound_ && SelectedSampleRecord();
    auto enable = [](gui::EventZone* zone, bool on) {
        // Disabled zones ignore the mouse, and buttons among them also get the ButtonDisabled
        // state.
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
    // While the selection is off screen, or there is none, the field sits on the first row.
    if (row < 0 || row >= sampleList->visibleRows) row = 0;
    // With 10-pixel rows, sample 4 selected and row 2 first visible, the field's top is 22 pixels
    // below the list's top.
    int y = sampleList->rect.y1 + row * sampleList->rowHeight + 2;
    nameField->rect = Rect(20, y, 108, y + 9);
}

void InstrumentEditor::RepaintClient() {
    // The pending repaint is cleared even when the window is not open and nothing is drawn.
    repaint_ = false;
    if (!gui::windowManager || !gui::windowManager->IsOpen(this)) return;
    // The global drawing origin is saved and restored around the window's own drawing.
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
    // The window is dirty when its binding is stale or a repaint is pending.
    if (!generationKnown || shownInstrument != currentInstrument || shownGeneration != songGeneration || repaint_) return true;
    // While the name is being edited, changes elsewhere do not make the window dirty.
    if (nameField->Editing()) return false;
    return !(ReadValues() == values);
}

void InstrumentEditor::Update() {
    if (!generationKnown || shownInstrument != currentInstrument || shownGeneration != songGeneration) {
        Rebind();
        return;
    }
    const Instrument* instrument = CurrentInstrumentRecord();
    // A changed sample count, or any differing value including nameHash, rebinds. With nothing
    // changed, only a pending repaint is done.
    if ((instrument ? instrument->sampleCount : 0) != sampleList->itemCount || !(ReadValues() == values)) {
        Rebind();
        return;
    }
    if (repaint_) RepaintClient();
}

bool InstrumentEditor::Key(uint32_t key) {
    // Undo keys are handled only while the name field is not editing, and only for this window's
    // scope and the current instrument. The rebind then shows the restored records.
    if (!nameField->Editing() && HandleUndoKey(key, {kInstrumentEditorScope, InstrumentKey(currentInstrument)})) {
        Rebind();
        return true;
    }
    return gui::SavedRealWindow::Key(key);
}

bool InstrumentEditor::AskConvert() { return gui::MessageBox("Sample", "Convert sampledata ?", "Yes,No") == 1; }

void InstrumentEditor::Store(InstrumentField field) {
    const Instrument* instrument = CurrentInstrumentRecord();
    if (!instrument) return;
    const Sample* sample = SelectedSampleRecord();
    if (field == InstrumentField::Quality) {
        // A quality change with no selected sample writes nothing, but the window still rebinds.
        if (sample) StoreSampleQuality(*sample);
    } else {
        StoreFields(field, *instrument, sample);
    }
    // Rebinding reads back what the records actually hold after their ranges and side effects.
    Rebind();
}

void InstrumentEditor::StoreFields(InstrumentField field, const Instrument& instrument, const Sample* sample) const {
    const InstrumentFieldEntry* first = nullptr;
    // Several entries may share a field. The first stored one decides whether the field belongs to
    // the sample and whether it has its own edit.
    for (const InstrumentFieldEntry& entry : InstrumentFieldTable())
        if (entry.field == field && entry.Stored()) {
            first = &entry;
            break;
        }
    // No stored entry, or a sample field with no sample selected, writes nothing.
    if (!first || (first->OfSample() && !sample)) return;
    // What instrument_edits.h changes keeps its own undo step.
    if (first->OwnEdit()) {
        // Each entry of the field makes its own edit call.
        for (const InstrumentFieldEntry& entry : InstrumentFieldTable())
            if (entry.field == field) entry.Edit(values, instrument, sample);
        return;
    }
    // The plain writes go in one turn of the door's lock, into the records
    // it hands over; the properties as they were come back with the undo
    // key.
    const int number = InstrumentNumberOf(instrument);
    // The instrument number and sample index are taken from the read-only records so the lambda
    // can find the writable copies by position.
    const int index = sample ? static_cast<int>(sample - instrument.samples) : -1;
    auto storeAll = [&](Song& writable) {
        Instrument& record = writable.instruments[number - 1];
        Sample* sampleRecord = index >= 0 ? &record.samples[index] : nullptr;
        for (const InstrumentFieldEntry& entry : InstrumentFieldTable())
            if (entry.field == field) entry.Store(values, record, sampleRecord);
    };
    // A number of 0 means the instrument was not found, and nothing is written.
    if (number == 0) return;
    const std::string what = first->label ? first->label : "instrument field";
    const Song& song = door::ReadSong();
    if (first->OfSample()) {
        // The undo object is made before the change and lives until the end of its branch, so it
        // spans the write.
        PropertyUndo undo(*sample, static_cast<int>(field), what);
        door::ChangeInPlace(song, SampleKey(number, index), storeAll);
    } else {
        PropertyUndo undo(instrument, static_cast<int>(field), what);
        door::ChangeInPlace(song, InstrumentKey(number), storeAll);
    }
}

void InstrumentEditor::StoreSampleQuality(const Sample& sample) {
    bool sixteenBit = values.quality == 1;
    // Only a sample with data is asked about. An empty sample switches without converting.
    bool convert = sample.length != 0 && sample.data && AskConvert();
    // Any nonzero result is reported as a lack of memory.
    if (SetSampleQuality(sample, sixteenBit, convert) != 0) gui::MessageBox("Error", "Not enough memory.", "OK");
}

void InstrumentEditor::StoreSampleName(const std::string& name) {
    const Sample* sample = SelectedSampleRecord();
    // An unchanged name is not written, so it makes no undo step.
    if (!sample || name == sample->name) return;
    PropertyUndo undo(*sample, kEveryChangeApart, "sample name");
    door::WriteName(sample->name, kNameSize, name);
    repaint_ = true;
    // The new name changes nameHash. Reading the values here keeps the next Update from taking it
    // as a change made elsewhere.
    values = ReadValues();
}

void InstrumentEditor::EnvelopeChanged() {
    // Re-reading the values keeps the next Update from rebinding over the envelope change, so only
    // a repaint follows.
    values = ReadValues();
    repaint_ = true;
}

void InstrumentEditor::AddSample() {
    const Instrument* instrument = CurrentInstrumentRecord();
    if (!instrument) return;
    int result = AddInstrumentSample(*instrument);
    if (result < 0) gui::MessageBox("Error", "Not enough memory.", "OK");
    // A negative result has already been reported, and a positive one is refused without a
    // message. Only 0 selects the new last sample.
    if (result != 0) return;
    selectedSample = instrument->sampleCount - 1;
    Rebind();
}

void InstrumentEditor::SubSample() {
    const Instrument* instrument = CurrentInstrumentRecord();
    if (!instrument || RemoveLastInstrumentSample(*instrument) != 0) return;
    // The last sample becomes selected, or -1 once none remain.
    selectedSample = instrument->sampleCount - 1;
    Rebind();
}

void InstrumentEditor::EditSample() {
    if (!SelectedSampleRecord()) return;
    OpenSampleEditor(currentInstrument, selectedSample);
}

void InstrumentEditor::BaseNoteOctaveDown() {
    // The limits 12 and 107 keep the base note within 0..119 after a step of 12.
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
    // Only the piano's view changes, with no record written, so a repaint is enough.
    repaint_ = true;
}

void InstrumentEditor::PianoOctaveUp() {
    if (firstOctave >= kMaxFirstOctave) return;
    ++firstOctave;
    repaint_ = true;
}
