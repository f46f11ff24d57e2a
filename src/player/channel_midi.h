// The MIDI side of the player's channels as the player calls it. midi/
// carries it out (midi/midi_notes.cpp) and fills the table once a MIDI
// output exists; while the table is empty the channels send no MIDI, as
// without an output they would not.
#pragma once

#include <cstdint>

struct ChannelMidiTable {
    void (*startNote)(int channel) = nullptr;
    void (*stopNote)(int channel) = nullptr;
    void (*keyOffNote)(int channel) = nullptr;
    void (*sendVolume)(int channel) = nullptr;
    void (*sendPan)(int channel) = nullptr;
    void (*followPitch)(int channel, int32_t period) = nullptr;
    void (*sendController)(int channel, int controller, int value) = nullptr;
};
extern ChannelMidiTable channelMidi;
