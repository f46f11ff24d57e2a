// The sequencer: walks orders, rows and ticks of the attached song from the
// device's tick callback and drives channels and voices through VXA.
#pragma once

#include <cstdint>

struct Song;
struct Instrument;
struct Sample;

// The device's tick callback.
void PlayerTick();
// A tick callback that does nothing (installed when the attached song dies).
void PlayerIdleTick();

void PrepareSong(Song* song);
// Called by the song's destructor: the player forgets the song if attached.
void PlayerForgetSong(Song* song);
Song* GetAttachedSong();

void SetPosition(uint16_t position);
void PlayFromRow(uint16_t row);
void SetPlayTempo(uint8_t bpm);
uint8_t GetPlayTempo();

uint16_t GetRow();
uint16_t GetPosition();
uint16_t GetPattern();
uint32_t GetElapsedTime();
uint64_t GetElapsedTime64();
int GetMaxVoices();

void SetChannelEnabled(int channel, uint8_t on);
uint8_t IsChannelEnabled(int channel);
void StopChannel(int channel);
void KeyOffChannel(int channel);
void StopAllVoices();
void StopInstrument(Instrument* instrument);
void PlayNote(int channel, Instrument* instrument, int note);
void PlayNoteWithVolume(int channel, Instrument* instrument, int note, uint8_t volume);
