// Notes that outlive their track's next note. When a note starts on a track
// whose voice still sounds, the sounding note's new-note action decides
// whether it is cut (the device replaces it, fading it out as its
// interpolation mode does) or goes on, held, released or fading out, on one
// of the device's spare voices, which remembers the track it belongs to.
// Duplicate checks first end, release or fade the track's notes (on its own
// voice and its spare ones) of the new note's note, sample or instrument.
// The tick updates the spare voices in use (envelopes, fadeout, auto-
// vibrato) and frees those that fell silent. Commands on a track act on its
// own voice only, but for the past-note commands.
//
// Everything here runs holding the interrupt lock (the tick, or a
// foreground caller's guard).
#pragma once

#include <cstdint>

#include "sound/sound_device.h"

struct Instrument;

// The device's spare voices the player may use (within its records).
VoiceRange SpareVoiceRange();
// Before `note` of `instrument` starts on the track, replacing what sounds.
void PrepareNewNote(int channel, const Instrument* instrument, int note);
// The per-tick update of the spare voices in use.
void UpdateBackgroundVoices();
// The past-note commands: the track's spare voices are cut, released or
// fade out (NoteActionPastCut, NoteActionPastOff, NoteActionPastFade).
void ActOnPastNotes(int channel, int action);
// Switches off the spare voices of a track (all tracks: -1), with the
// device's fade.
void SilenceBackgroundVoices(int channel);
// Ends every spare voice in use at once (for freeing what they read).
void EndBackgroundVoicesAtOnce();
// Spare voices in use whose device voice sounds.
int CountBackgroundVoices();
