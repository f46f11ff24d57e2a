// How a started note sounds over time: note-start set-up of envelopes,
// fadeout and auto-vibrato, the per-tick voice update (volume, panning,
// pitch and filter envelopes), the release of a note, and the voice volume
// and panning setters that keep a MIDI note in step.
#pragma once

#include <cstdint>

struct VoiceState;

// Envelopes, fade and auto-vibrato of the channel's voice for a new note.
void StartInstrumentState(int channel);
// The per-tick update of one voice: auto-vibrato and pitch envelope
// frequency, envelope and fade volume, panning envelope, filter envelope.
void UpdateVoice(int voice);
// Switches the device voice off and forgets what it played. With volume
// ramping the device may still fade it out from its sample.
void SilenceVoice(int voice);
// The same without any fade: afterwards the device reads nothing of what
// the voice played, so that memory may be freed or moved.
void EndVoiceAtOnce(int voice);
// Forgets the note of a voice whose device voice has nothing more to play.
void ForgetVoiceNote(int voice);
// The note's release (key off): it leaves its sample's sustain loop; with
// a volume envelope the envelope leaves its sustain and the fadeout runs,
// and so does the fadeout of a sample with a sustain loop. False when the
// note has neither, which a key off ends.
bool ReleaseVoice(int voice);
// Tells the device the voice's filter when it changed (with the filter
// envelope's modification), and at a note's start whenever it filters.
void ApplyVoiceFilter(int voice, bool noteStart = false);
// The device voice was ended or moved away: it has no filter any more.
void ForgetDeviceFilter(VoiceState& voice);
// Switches one of the voice's envelopes (volume, panning or pitch) on or off
// for the sounding note; on keeps its position.
void SetVoiceEnvelope(int voice, int envelope, bool on);
enum VoiceEnvelope : int {
    VoiceVolumeEnvelope = 0,
    VoicePanningEnvelope = 1,
    VoicePitchEnvelope = 2,
};

// Voice volume (clamped to 0..64) for the channel's voice, with the MIDI
// channel volume when a MIDI note sounds on the channel.
void SetChannelVoiceVolume(int channel, int32_t volume);
// Voice panning (clamped to -128..128); the device follows unless the
// panning envelope is active; the MIDI pan follows when a MIDI note sounds.
void SetChannelVoicePanning(int channel, int32_t panning);

// The MIDI side of a channel (through the channel MIDI table,
// player/channel_midi.h).
void StartMidiNote(int channel);
void StopMidiNote(int channel);
void KeyOffMidiNote(int channel);
// Ends the MIDI note of every channel and makes each forget its output:
// before the MIDI output is destroyed or replaced.
void EndEveryMidiNote();
void SendMidiVolume(int channel);
void SendMidiPan(int channel);
void FollowMidiPitch(int channel, int32_t period);
// A controller on the MIDI channel of the channel's sounding MIDI note;
// nothing when none sounds.
void SendMidiController(int channel, int controller, int value);
