// Interim definitions so the song model links; the sequencer replaces them.
#include "player/sequencer.h"

#include "player/effect_state.h"
#include "song/song.h"

namespace {
Song* attachedSong = nullptr;
}

void PlayerTick() {}
void PlayerIdleTick() {}
void PrepareSong(Song* song) { attachedSong = song; }
void PlayerForgetSong(Song* song) {
    if (attachedSong == song) attachedSong = nullptr;
}
Song* GetAttachedSong() { return attachedSong; }
void SetPosition(uint16_t) {}
void PlayFromRow(uint16_t) {}
void SetPlayTempo(uint8_t) {}
uint8_t GetPlayTempo() { return 125; }
uint16_t GetRow() { return 0; }
uint16_t GetPosition() { return 0; }
uint16_t GetPattern() { return 0; }
uint32_t GetElapsedTime() { return 0; }
uint64_t GetElapsedTime64() { return 0; }
int GetMaxVoices() { return 32; }
void SetChannelEnabled(int, uint8_t) {}
uint8_t IsChannelEnabled(int) { return 1; }
void StopChannel(int) {}
void KeyOffChannel(int) {}
void StopAllVoices() {}
void StopInstrument(Instrument*) {}
void PlayNote(int, Instrument*, int) {}
void PlayNoteWithVolume(int, Instrument*, int, uint8_t) {}
void Song::Play() { playing = 1; }
void Song::Stop() { playing = 0; }
void RunFirstTickEffects(int) {}
int ComputeSampleTuning(Sample& sample) { return sample.frequency == 0 ? 1 : 0; }
void Song::SetFrequencyTable(int32_t newFlags) { flags = newFlags; }
