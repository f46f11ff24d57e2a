// Undo for edits of an instrument's or a sample's properties in place
// (volumes, tuning, loop, envelopes, note map, MIDI output): the properties
// before a change become one step of the window's history. A run of
// changes to one field with nothing else changing the song in between (a
// drag, a counter clicked again and again) stays that one step.
#pragma once

#include <cstdint>

struct Instrument;
struct Sample;

// The instrument editor's layout number, the scope of its steps.
constexpr int kInstrumentEditorScope = 12;
// A field whose every change is a step of its own.
constexpr int kEveryChangeApart = -1;

// The place of a record in the current song: the instrument's number
// (1-based), or 0 when it is not one of the song's.
int InstrumentNumberOf(const Instrument& instrument);
// The instrument number and index of a sample; false when it is not one of
// the song's.
bool FindSongSample(const Sample& sample, int& number, int& index);

// Made before a change: keeps the properties as they are for the history
// (records outside the song keep nothing). When it goes, the change is
// done and the next one to the same field may join its step.
class PropertyUndo {
public:
    PropertyUndo(const Instrument& instrument, int field, int scope = kInstrumentEditorScope);
    PropertyUndo(const Sample& sample, int field, int scope = kInstrumentEditorScope);
    ~PropertyUndo();
    PropertyUndo(const PropertyUndo&) = delete;
    PropertyUndo& operator=(const PropertyUndo&) = delete;

    // Which run of changes the step belongs to.
    struct Run {
        bool sample = false;
        int scope = 0, number = 0, index = 0, field = kEveryChangeApart;
        bool operator==(const Run&) const = default;
    };

private:
    void Begin(int field);
    bool JoinsLastRun() const;
    Run run_;
    bool kept_ = false;
};

