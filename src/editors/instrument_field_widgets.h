// The instrument editor's bound widgets. Each shows one value the editor
// keeps for the instrument or its selected sample and hands every user
// change to InstrumentEditor::Store, which writes the song's records with
// their ranges and side effects and reads the values back.
#pragma once

#include <cstdint>
#include <string>

#include "gui/button.h"
#include "gui/slider.h"
#include "gui/switch_button.h"
#include "gui/text_field.h"
#include "gui/tick_box.h"

class InstrumentEditor;

enum class InstrumentField : int {
    DefaultVolume,
    BaseVolume,
    BaseNote,
    Frequency,
    LoopType,
    LoopBegin,
    LoopEnd,
    Quality,
    Panning,
    FirstOctave,
    Fadeout,
    VibratoRate,
    VibratoDepth,
    VibratoSweep,
    VibratoType,
    DefaultPanning,
    MidiEnabled,
    MuteSample,
    VolumeAsVelocity,
    MidiChannel,
    MidiProgram,
    MidiTranspose,
    BenderRange,
    MidiVolume,
    MidiReserved,
    VolumeEnvelopeFlags,
    VolumeSustain,
    VolumeLoopStart,
    VolumeLoopEnd,
    PanningEnvelopeFlags,
    PanningSustain,
    PanningLoopStart,
    PanningLoopEnd,
    SampleName,
    Length,  // shown only
    NewNoteAction,
    DuplicateCheckType,
    DuplicateCheckAction,
    FilterCutoffOn,
    FilterCutoff,
    FilterResonanceOn,
    FilterResonance,
    RandomVolume,
    RandomPanning,
    PitchEnvelopeFlags,
    PitchSustain,
    PitchLoopStart,
    PitchLoopEnd,
};

// A small typed counter (8 x 8 font) with minus and plus buttons added by
// AddCompactCounter.
class InstrumentFieldCounter : public gui::QuietTextFieldCounter {
public:
    InstrumentFieldCounter(gui::Rect rect, InstrumentEditor* editor, InstrumentField field, int* value, int minimum,
                      int maximum, const char* format);
    void Changed() override;
    InstrumentEditor* editor;
    InstrumentField field;
};

class InstrumentSlider : public gui::Slider {
public:
    InstrumentSlider(gui::Rect rect, InstrumentEditor* editor, InstrumentField field, int* value, int minimum,
                     int maximum, int page)
        : gui::Slider(rect, value, minimum, maximum, page), editor(editor), field(field) {}
    void Changed() override;
    InstrumentEditor* editor;
    InstrumentField field;
};

// A tick box labelled in the small font; FlagTickBox of the envelopes and
// the plain tick boxes of the misc and MIDI groups alike.
class FlagTickBox : public gui::TickBox {
public:
    FlagTickBox(int x, int y, std::string label, InstrumentEditor* editor, InstrumentField field, uint8_t* value);
    bool Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;
    void Paint(gui::Point origin, gui::Rect localRect) override;
    std::string label;
    InstrumentEditor* editor;
    InstrumentField field;
};

// One of a set of buttons that choose a value ("Off", "->", "<->"; "8
// bits", "16 bits"; the vibrato waveforms): on while the value is its own.
class ChoiceButton : public gui::SwitchButton {
public:
    ChoiceButton(gui::Rect rect, std::string label, InstrumentEditor* editor, InstrumentField field, int* value,
                 int choice)
        : gui::SwitchButton(rect), label(std::move(label)), editor(editor), field(field), value(value), choice(choice) {}
    bool CanSwitch(bool newState) override;
    void PaintLabel(gui::Point origin) override;
    void Paint(gui::Point origin, gui::Rect localRect) override;
    std::string label;
    InstrumentEditor* editor;
    InstrumentField field;
    int* value;
    int choice;
};

// The vibrato waveform buttons show a picture of their wave.
class VibratoWave : public ChoiceButton {
public:
    using ChoiceButton::ChoiceButton;
    void PaintLabel(gui::Point origin) override;
};

// A text button of the instrument editor running one of its operations.
class InstrumentButton : public gui::TextButton {
public:
    using Operation = void (InstrumentEditor::*)();
    InstrumentButton(gui::Rect rect, std::string label, InstrumentEditor* editor, Operation operation)
        : gui::TextButton(rect, std::move(label)), editor(editor), operation(operation) {}
    void Action() override;
    void PaintContents(gui::Point origin, bool pressed) override;
    InstrumentEditor* editor;
    Operation operation;
};

// Adds a counter with 10 x 10 minus and plus buttons left of it.
void AddCompactCounter(gui::EventZoneManager& manager, InstrumentFieldCounter* counter);
