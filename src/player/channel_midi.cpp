// The player's calls to its channels' MIDI side, through the table midi/
// fills.
#include "player/channel_midi.h"

#include "platform/interrupt_lock.h"
#include "player/instrument_playback.h"
#include "player/play_state.h"

// Empty until midi/ fills it; each wrapper checks its own entry, so only the filled entries send
// anything.
ChannelMidiTable channelMidi;

void StartMidiNote(int channel) {
    if (channelMidi.startNote) channelMidi.startNote(channel);
}

void StopMidiNote(int channel) {
    if (channelMidi.stopNote) channelMidi.stopNote(channel);
}

void KeyOffMidiNote(int channel) {
    if (channelMidi.keyOffNote) channelMidi.keyOffNote(channel);
}

void EndEveryMidiNote() {
    // Holds the interrupt lock, as the tick's own calls do, so no tick starts or changes notes
    // while every channel is stopped.
    platform::InterruptGuard guard;
    for (int channel = 0; channel < kPlayerChannels; ++channel) StopMidiNote(channel);
}

void SendMidiVolume(int channel) {
    if (channelMidi.sendVolume) channelMidi.sendVolume(channel);
}

void SendMidiPan(int channel) {
    if (channelMidi.sendPan) channelMidi.sendPan(channel);
}

// The period goes on unchanged; midi/ decides what pitch it becomes.
void FollowMidiPitch(int channel, int32_t period) {
    if (channelMidi.followPitch) channelMidi.followPitch(channel, period);
}

void SendMidiController(int channel, int controller, int value) {
    if (channelMidi.sendController) channelMidi.sendController(channel, controller, value);
}
