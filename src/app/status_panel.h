// The control bar's status panel: position, pattern, row, speed and tempo,
// free memory, the voices sounding and elapsed time. Each field keeps the text it last showed
// and is drawn again only when its text changes.
#pragma once

#include <cstdint>
#include <string>

#include "gui/geometry.h"

// What the panel shows, read from the player and the song.
struct StatusValues {
    int position = 0;
    int positionCount = 0;
    int pattern = 0;
    int patternCount = 0;
    int row = 0;
    int rowCount = 0;
    int speed = 0;
    int tempo = 0;
    uint64_t freeBytes = 0;
    uint64_t elapsedClocks = 0;  // 1/1,193,181 s
    int octave = 0;
    int instrument = 0;
    // Voices sounding: the tracks' and those of notes that outlive them.
    int voices = 0;
};

enum StatusField : int {
    StatusPosition,
    StatusPattern,
    StatusRow,
    StatusTempo,
    StatusFreeMemory,
    StatusTime,
    StatusVoices,
    StatusOctave,
    StatusInstrument,
    StatusFieldCount,
};

// The text of one field for the values.
std::string FormatStatusField(StatusField field, const StatusValues& values);

// The current values of the player, the song and the editing state.
StatusValues ReadStatusValues();

// Free memory of the machine in bytes.
uint64_t FreeMemoryBytes();

// The panel draws the fields up to the voices; the octave and the
// instrument are shown by the control bar's counters in the same formats.
constexpr int kPanelFieldCount = StatusOctave;

class StatusPanel {
public:

    // The frame, the labels and every field, with `origin` the holder's
    // screen corner.
    void PaintAll(gui::Point origin, const StatusValues& values);
    // Draws the fields whose text changed; returns a mask of them
    // (1 << StatusField).
    uint32_t Update(gui::Point origin, const StatusValues& values);
    // Forgets what was shown: the next Update draws every field.
    void Invalidate();

    // The text a panel field shows (empty for the counters' fields).
    std::string Shown(StatusField field) const { return field < kPanelFieldCount ? shown_[field] : std::string(); }

private:
    void DrawField(gui::Point origin, StatusField field, const std::string& text);

    std::string shown_[kPanelFieldCount];
    bool valid_[kPanelFieldCount] = {};
};
