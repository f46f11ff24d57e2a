// The MIDI side of the player's channels: notes, programs, volume, pan and
// pitch bend sent through the MIDI output while an instrument plays MIDI.
#pragma once

// Fills the player's channel MIDI table. A MIDI output installs it as it is
// made: without one the channels send nothing, and the table may stay empty.
void InstallChannelMidi();
