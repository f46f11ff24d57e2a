// Undo for edits of an instrument's or a sample's properties in place
// (volumes, tuning, loop, envelopes, note map, MIDI output, names): the
// properties before a change become one undo entry of the window's scope.
// A run of changes to one field with nothing else changing the song in
// between (a drag, a counter clicked again and again) stays that one
// entry.
#pragma once

#include <cstdint>
#include <string>

#include "edit/edit_history.h"

struct Instrument;
struct Sample;

// The instrument editor's layout number.
constexpr int kInstrumentEditorScope = 12;
// A field whose every change is a step of its own.
constexpr int kEveryChangeApart = -1;

// The place of a record in the current song: the instrument's number
// (1-based), or 0 when it is not one of the song's.
int InstrumentNumberOf(const Instrument& instrument);
// The instrument number and index of a sample; false when it is not one of
// the song's.
bool FindSongSample(const Sample& sample, int& number, int& index);
// The instrument editor's scope for a record of the current song: the
// instrument it belongs to.
UndoScope InstrumentEditorScope(const Instrument& instrument);
UndoScope InstrumentEditorScope(const Sample& sample);

// Made before a change: keeps the properties as they are for the history
// (records outside the song keep nothing) and opens the change's undo
// action (edit_history.h), in the instrument editor's scope unless another
// is given. When it goes, the change is done and the next one to the same
// field may join its entry.
class PropertyUndo {
public:
    PropertyUndo(const Instrument& instrument, int field, std::string what);
    PropertyUndo(const Instrument& instrument, int field, std::string what, const UndoScope& scope);
    PropertyUndo(const Sample& sample, int field, std::string what);
    PropertyUndo(const Sample& sample, int field, std::string what, const UndoScope& scope);
    ~PropertyUndo();
    PropertyUndo(const PropertyUndo&) = delete;
    PropertyUndo& operator=(const PropertyUndo&) = delete;

    // Which run of changes the step belongs to.
    struct Run {
        bool sample = false;
        int window = 0;
        ObjectKey object;
        int number = 0, index = 0, field = kEveryChangeApart;
        bool operator==(const Run&) const = default;
    };

private:
    void Open(int field, const UndoScope& scope, std::string what, std::unique_ptr<EditStep> step);
    bool JoinsLastRun() const;
    Run run_;
    bool open_ = false;
};
