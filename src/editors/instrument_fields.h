// The instrument editor's fields in one table: where each stands, its
// label and range, and how its value is read from and stored into the
// instrument or the selected sample. The editor builds its widgets, reads
// its values and stores the user's changes from this table, in its order
// (which is also the order the keyboard focus moves in).
#pragma once

#include <cstdint>
#include <span>

#include "editors/instrument_editor.h"
#include "gui/geometry.h"

struct Instrument;
struct Sample;

namespace instrument_layout {
constexpr int kRow = 12;
constexpr int kRightColumn = 134;
constexpr int kSecondHalf = 296;
// Where the controls of the left and the right half end.
constexpr int kLeftRight = kSecondHalf - 4;
constexpr int kRightRight = 453;
constexpr int kPianoTop = 100;
constexpr int kVolumeTop = 154;
constexpr int kPanningTop = 226;
constexpr int kPitchTop = 298;
constexpr int kMidiTop = 372;
constexpr int kFilesTop = 424;
// The voices' column right of the rest: what becomes of a replaced note,
// the filter and random variation.
constexpr int kVoicesLeft = 464;
constexpr int kVoicesRight = 619;
}  // namespace instrument_layout

// The runs of the table that the editor builds between its other widgets
// (the sample list before them, the piano before the envelopes, each
// envelope's view before its fields).
enum class FieldGroup : uint8_t { Sample, Misc, VolumeEnvelope, PanningEnvelope, Midi, Voices, PitchEnvelope };

enum class FieldWidget : uint8_t {
    Counter,  // InstrumentFieldCounter with its compact buttons
    Slider,
    TickBox,  // labelled with `label`
    Shown,    // a counter that only shows the value
    Own,      // widgets the editor makes itself (note, choice buttons)
};

struct InstrumentFieldEntry {
    using Values = InstrumentEditor::Values;

    InstrumentField field;
    FieldGroup group;
    FieldWidget widget;
    const char* label = nullptr;  // none when null
    gui::Point labelAt = {};      // a counter's or slider's label
    gui::Rect place = {};         // the counter or slider; a tick box's top left
    int minimum = 0;
    int maximum = 0;
    int page = 0;                  // a slider's
    const char* format = nullptr;  // a counter's
    // The value the widget shows: one of the two.
    int Values::*number = nullptr;
    uint8_t Values::*flag = nullptr;
    // An instrument's field has the first pair, a sample's the second. A
    // field with no store function is shown only or stored by the editor.
    // The stores are plain writes, made in place as one through the song's
    // door (which hands them the records to write).
    int (*readInstrument)(const Instrument&) = nullptr;
    void (*storeInstrument)(Instrument&, int) = nullptr;
    int (*readSample)(const Sample&) = nullptr;
    void (*storeSample)(Sample&, int) = nullptr;
    // Or the field is stored by an edit of instrument_edits.h, which goes
    // through the door itself and keeps its own undo step.
    void (*editInstrument)(const Instrument&, int) = nullptr;
    void (*editSample)(const Sample&, int) = nullptr;

    bool OfSample() const { return readSample != nullptr; }
    bool OwnEdit() const { return editInstrument || editSample; }
    bool Stored() const { return storeInstrument || storeSample || OwnEdit(); }
    int Get(const Values& values) const { return number ? values.*number : values.*flag; }
    void Set(Values& values, int value) const {
        if (number) values.*number = value;
        else values.*flag = static_cast<uint8_t>(value);
    }
    // Reads the record into the values; a sample's field needs the sample.
    void Read(Values& values, const Instrument& instrument, const Sample* sample) const;
    // Stores the value, within the range, into the record (under the
    // door's lock), or makes the field's own edit.
    void Store(const Values& values, Instrument& instrument, Sample* sample) const;
    void Edit(const Values& values, const Instrument& instrument, const Sample* sample) const;
};

// Every field, in the order the editor adds them.
std::span<const InstrumentFieldEntry> InstrumentFieldTable();
