// What a MIDI keyboard does in the tracker: its notes play and record
// through the note routing, its program changes select the current
// instrument, its pitch bend bends the pattern editor's notes, and its
// volume controller sets the global volume. It runs on the foreground only:
// every port's Poll, called from the main loop, feeds the parser.
#pragma once

#include "midi/midi_output.h"

class MIDIInputHandler : public MIDIEventSink {
public:
    // Only "Record MIDI channel" is heard, when it is not 0 (all).
    bool IsChannelIgnored(int channel) override;
    void NoteOff(int channel, int key, int velocity) override;
    void ReleaseNote(int channel, int key) override;
    // Velocities 1..127 become volumes 1..64.
    void NoteOn(int channel, int key, int velocity) override;
    void ProgramChange(int channel, int program) override;
    void PitchBend(int channel, int value) override;
    void Controller(int channel, int number, int value) override;
};

extern MIDIInputHandler midiInputHandler;
