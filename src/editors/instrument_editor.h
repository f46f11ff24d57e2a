// The instrument editor: the current instrument's samples and their
// playback properties, the note map on a piano, the volume, panning and
// pitch (or filter) envelopes, fadeout, auto-vibrato, what becomes of a
// note the next one replaces (new-note action, duplicate check), the
// filter, random variation and the MIDI output settings, edited in place
// while the song may play.
//
// The widgets show values the window keeps (the Values record); every user
// change goes through Store, which writes the song's records with their
// ranges and side effects, and the values are read back. When the current
// instrument, the song or the records change elsewhere the values differ
// from the records and the window rebinds on its next update.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "editors/instrument_field_widgets.h"
#include "gui/real_window.h"

struct Instrument;
struct Sample;
class SampleList;
class SampleNameField;
class Piano;
class EnvelopeEditor;
class NoteField;
enum class FieldGroup : uint8_t;

class InstrumentEditor;

// The size of the editor's window, its widgets inside (the window is not
// resized).
constexpr int kInstrumentEditorWidth = 632;
constexpr int kInstrumentEditorHeight = 478;

// The open instrument editor, or null (the instrument library reads its
// selected sample).
extern InstrumentEditor* instrumentEditor;

class InstrumentEditor : public gui::SavedRealWindow {
public:
    explicit InstrumentEditor(gui::Rect rect, gui::Rect* savedRect = nullptr);
    ~InstrumentEditor() override;

    bool IsDirty() override;
    void Update() override;
    // The undo keys take back or make again the window's last edit.
    bool Key(uint32_t key) override;

    // The current instrument's record; null for none. The window only
    // reads it: changes go through the song's door.
    const Instrument* CurrentInstrumentRecord() const;
    const Sample* SelectedSampleRecord() const;

    // Reads the records into the values, binds and enables the widgets and
    // repaints the client area.
    void Rebind();
    void SelectSample(int index);
    // A user changed the value of `field`.
    void Store(InstrumentField field);
    void StoreSampleName(const std::string& name);
    void EnvelopeChanged();

    // "Add", "Sub", "Edit sample", the base note's and the piano's octave
    // buttons.
    void AddSample();
    void SubSample();
    void EditSample();
    void BaseNoteOctaveDown();
    void BaseNoteOctaveUp();
    void PianoOctaveDown();
    void PianoOctaveUp();

    // Asked before a quality change of a sample with data: true converts.
    virtual bool AskConvert();

    // What the widgets show.
    struct Values {
        int defaultVolume = 0, baseVolume = 0, baseNote = 0, frequency = 0, length = 0;
        int loopType = 0, loopBegin = 0, loopEnd = 0, quality = 0, panning = 0;
        int fadeoutPosition = 0, vibratoRate = 0, vibratoDepth = 0, vibratoSweep = 0, vibratoType = 0;
        int midiChannel = 1, midiProgram = 0, midiTranspose = 0, benderRange = 2, midiVolume = 127, midiReserved = 0;
        uint8_t defaultPanning = 0, midiEnabled = 0, muteSample = 0, volumeAsVelocity = 0;
        uint8_t volumeOn = 0, volumeSustain = 0, volumeLoop = 0, panningOn = 0, panningSustain = 0, panningLoop = 0;
        int volumeSustainPoint = 0, volumeLoopStart = 0, volumeLoopEnd = 0;
        int panningSustainPoint = 0, panningLoopStart = 0, panningLoopEnd = 0;
        int newNoteAction = 0, duplicateCheckType = 0, duplicateCheckAction = 0;
        int filterCutoff = 0, filterResonance = 0, randomVolume = 0, randomPanning = 0;
        uint8_t filterCutoffOn = 0, filterResonanceOn = 0;
        uint8_t pitchOn = 0, pitchSustain = 0, pitchLoop = 0, pitchFilter = 0;
        int pitchSustainPoint = 0, pitchLoopStart = 0, pitchLoopEnd = 0;
        int sampleCount = 0;
        uint32_t nameHash = 0;
        bool operator==(const Values&) const = default;
    };
    Values values;

    int shownInstrument = -1;
    uint32_t shownGeneration = 0;
    bool generationKnown = false;
    int selectedSample = -1;
    int firstOctave = 2;
    bool Bound() const { return bound_; }

    SampleList* sampleList = nullptr;
    SampleNameField* nameField = nullptr;
    Piano* piano = nullptr;
    EnvelopeEditor* volumeEditor = nullptr;
    EnvelopeEditor* panningEditor = nullptr;
    EnvelopeEditor* pitchEditor = nullptr;
    NoteField* noteField = nullptr;
    std::vector<gui::EventZone*> instrumentWidgets;
    std::vector<gui::EventZone*> sampleWidgets;

private:
    Values ReadValues() const;
    // The parts of Store: the field's values from the table of fields, and
    // the quality, which may ask first.
    void StoreFields(InstrumentField field, const Instrument& instrument, const Sample* sample) const;
    void StoreSampleQuality(const Sample& sample);
    void Build();
    void AddFields(FieldGroup group);
    template <typename AddWidget>
    void AddOwnWidgets(InstrumentField field, AddWidget addWidget);
    // A row of the voices' column filled by buttons choosing a value.
    template <typename AddWidget>
    void AddChoices(InstrumentField field, std::initializer_list<const char*> labels, int row, int* value,
                    AddWidget addWidget);
    void EnableWidgets();
    void PlaceNameField();
    void RepaintClient();
    template <typename Zone>
    Zone* AddInstrumentWidget(Zone* zone);
    template <typename Zone>
    Zone* AddSampleWidget(Zone* zone);
    bool bound_ = false;
    bool repaint_ = false;
};
