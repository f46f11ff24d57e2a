// The sequencer: walks orders, rows and ticks of the attached song from the
// device's tick callback and drives channels and voices through VXA.
//
// Every operation here that writes the player's records may be called from
// the foreground while ticks run: each holds the interrupt lock for its
// whole duration.
#pragma once

#include <cstdint>

struct Song;
struct Instrument;
struct Sample;

// The device's tick callback.
void PlayerTick();
// A tick callback that does nothing (installed when the attached song dies).
void PlayerIdleTick();

// A watcher of the player's ticks, for the command line's real-time player,
// which watches for the song's end: while one is set, every PlayerTick
// calls it with the tick's work, which it runs or (once the song has ended)
// leaves undone. Set and cleared in the foreground under the interrupt lock.
using PlayerTickWork = void (*)();
using PlayerTickWatcher = void (*)(PlayerTickWork tick);
void SetPlayerTickWatcher(PlayerTickWatcher watcher);

// Engine start: every voice idle with the sine auto-vibrato waveform, every
// channel enabled at full track volume, the play state at its defaults.
// The records are in that state when the program starts; whoever wants a
// fresh start later (a rendering, a test) calls this.
void ResetPlayerTables();

// Attaches the song (and installs PlayerForgetSong as the songs' end hook).
void PrepareSong(Song* song);
// The player forgets the song if attached: called as a song is destroyed.
void PlayerForgetSong(Song* song);
Song* GetAttachedSong();

void SetPosition(uint16_t position);
void PlayFromRow(uint16_t row);
void SetPlayTempo(uint8_t bpm);
uint8_t GetPlayTempo();
void SetRepeatPattern(uint8_t on);
// The global volume (0..64) the tick plays at, as the song's command sets
// it; taken under the lock, for the windows and a MIDI volume controller.
void SetGlobalVolume(int volume);
uint8_t GetRepeatPattern();

uint16_t GetRow();
uint16_t GetPosition();
uint16_t GetPattern();
// Elapsed play time in units of 1/1,193,181 s. The 32-bit form wraps after
// about an hour; displays that count hours use the 64-bit form.
uint32_t GetElapsedTime();
uint64_t GetElapsedTime64();
int GetMaxVoices();
// Voices sounding now: the tracks' and the spare ones holding notes that
// outlived their track's next note.
int GetSoundingVoices();
// Times a spare voice still sounding was taken for another note since the
// player's records were reset.
uint32_t GetVoiceSteals();
uint8_t GetChannelNote(int channel);
uint8_t GetChannelInstrument(int channel);
int32_t GetChannelBasePeriod(int channel);
int GetChannelVoice(int channel);
Instrument* GetVoiceInstrument(int voice);
Sample* GetVoiceSample(int voice);
uint8_t GetVoiceVolume(int voice);

void SetChannelEnabled(int channel, uint8_t on);
uint8_t IsChannelEnabled(int channel);
void StopChannel(int channel);
void KeyOffChannel(int channel);
// The player keeps the instrument (and its sample) for the voice; it never
// writes them.
void SelectInstrument(int channel, const Instrument* instrument, int note);
void TriggerNote(int channel);
void StopAllVoices();
// Switches the device's voices 0..count-1 off as an ordinary stop does (a
// fade where the device makes one), whatever played them.
void SwitchOffDeviceVoices(int count);
// Before anything the tick reads is freed or moved. Each ends the voices
// concerned at once (no fade, MIDI notes ended) holding the interrupt lock,
// so that when it returns no voice refers to the old memory. Ordinary note
// stops (StopChannel, KeyOffChannel) keep their fade.
void EndChannelAtOnce(int channel);
void EndEveryChannelAtOnce();
void StopInstrument(Instrument* instrument);
// Every voice playing this sample (it is about to be resized or freed).
void StopSample(const Sample* sample);
// Puts `replacement` (a whole sample record, usually a copy of `live` with
// new data made beforehand) in place of `live` at once: the voices that
// may read `live` are ended and the two records exchanged under the lock.
// Afterwards `replacement` holds the old record, whose data the caller
// frees after the call.
void ExchangeSample(Sample& live, Sample& replacement);
void PlayNote(int channel, const Instrument* instrument, int note);
void PlayNoteWithVolume(int channel, const Instrument* instrument, int note, uint8_t volume);
// Channel period = period, then the period is applied to the voice.
void SetChannelPeriod(int channel, int32_t period);
// Applies a period to the channel's voice (device frequency, MIDI pitch
// bend) without changing the channel's own period.
void ApplyVoicePeriod(int channel, int32_t period);
// pan -64..64: the voice panning becomes 2 x pan.
void SetVoicePan(int voice, int32_t pan);
// The voice plays in surround until its panning is set again.
void SetVoiceSurround(int voice);
