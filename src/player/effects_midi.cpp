// MIDI commands: choose a controller (22), send a value to it (31).
#include "player/effect_commands.h"
#include "player/instrument_playback.h"

void FirstTickMidiController(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    state.midiController = state.parameter;
}

// Goes out only while a MIDI note sounds on the channel. MIDI data bytes
// are 7 bits: the value is held at 127, and a controller number above 127
// (which would go out as a status byte) sends nothing.
void FirstTickMidiValue(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    if (state.midiController > 127) return;
    SendMidiController(channel, state.midiController, state.parameter > 127 ? 127 : state.parameter);
}
