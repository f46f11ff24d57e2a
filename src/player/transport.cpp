// Play, pause, reposition and tempo, and the queries the displays poll.
#include "platform/interrupt_lock.h"
#include "player/background_voices.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"

namespace {

bool ValidChannel(int channel) { return channel >= 0 && channel < kPlayerChannels; }
bool ValidVoice(int voice) { return voice >= 0 && voice < kPlayerVoices; }

}  // namespace

void Song::SetTrackCount(int count) {
    const bool wasPlaying = playing != 0;
    if (wasPlaying) Stop();
    ResizeTracks(count);
    // Only the song the player works on is prepared again: a song that is
    // still being built by a loader must not take the player over.
    if (GetAttachedSong() == this || currentSong == this) {
        uint16_t position = GetPosition();
        PrepareSong(this);
        SetPosition(position);
    }
    if (wasPlaying) Play();
}

void Song::Play() {
    // A device with memory of its own lays the samples out as it starts.
    // That happens here, before the lock, so the audio thread never waits
    // for the uploads; the start below then finds nothing left to do.
    if (!IsOutputRunning()) Relayout();
    platform::InterruptGuard guard;
    if (playState.attachedSong != this) PrepareSong(this);
    playState.deviceWasRunning = IsOutputRunning() ? 1 : 0;
    if (!playState.deviceWasRunning) VXA.Start();
    SetPlayTempo(playState.tempo);
    playing = 1;
    playState.playing = 1;
}

void Song::Stop() {
    platform::InterruptGuard guard;
    if (!playState.deviceWasRunning) {
        VXA.Stop();
        // Stopped once; a second Stop must not stop output someone else
        // has started since.
        playState.deviceWasRunning = 1;
    }
    int width = patternWidth < kPlayerChannels ? patternWidth : kPlayerChannels;
    for (int channel = 0; channel < width; ++channel) {
        StopChannel(channel);
        channels[channel].right.command = 0;
        channels[channel].left.command = 0;
    }
    SilenceBackgroundVoices(-1);
    playing = 0;
    playState.playing = 0;
}

void SetPosition(uint16_t position) {
    platform::InterruptGuard guard;
    const Song* song = playState.attachedSong;
    // A position beyond the order list plays position 0, as a jump there does.
    if (!song || position >= song->orderCount) position = 0;
    playState.newPosition = 1;
    playState.loopJump = 0;
    playState.jumpPending = 1;
    playState.startRow = 0;
    playState.position = position;
    playState.jumpTarget = position;
    playState.row = 0;
    if (song && song->orderCount) {
        playState.pattern = song->orders[position].pattern;
        playState.lastRow = playState.pattern < song->patternCount ? song->patterns[playState.pattern].lastRow
                                                                   : kDefaultPatternRows - 1;
        if (position == 0) {
            playState.elapsedTime = 0;
            playState.elapsedExact = 1;
        } else if (song->orders[position].timeStamp != 0) {
            playState.elapsedTime = static_cast<uint64_t>(song->orders[position].timeStamp);
            playState.elapsedExact = 1;
        }
    } else {
        playState.elapsedTime = 0;
        playState.elapsedExact = 1;
    }
}

void PlayFromRow(uint16_t row) {
    platform::InterruptGuard guard;
    playState.startRow = row;
    playState.row = row;
    playState.newPosition = 1;
    playState.loopJump = 0;
    playState.jumpPending = 1;
    playState.jumpTarget = playState.position;
    playState.elapsedExact = 0;
}

void SetPlayTempo(uint8_t bpm) {
    platform::InterruptGuard guard;
    playState.tempo = bpm;
    if (bpm == 0) return;
    VXA.SetTempo(bpm);
    playState.clocksPerTick = kClocksPerTickAtOneBpm / bpm;
}

uint8_t GetPlayTempo() { return playState.tempo; }

void SetRepeatPattern(uint8_t on) {
    platform::InterruptGuard guard;
    playState.repeatPattern = on;
}

uint8_t GetRepeatPattern() { return playState.repeatPattern; }

void SetGlobalVolume(int volume) {
    platform::InterruptGuard guard;
    playState.globalVolume = volume < 0 ? 0 : (volume > 64 ? 64 : volume);
}

// The tick writes these from the audio thread: read under the lock, so the
// displays never see a value half-way through a tick's update.
uint16_t GetRow() {
    platform::InterruptGuard guard;
    return playState.row;
}
uint16_t GetPosition() {
    platform::InterruptGuard guard;
    return playState.position;
}
uint16_t GetPattern() {
    platform::InterruptGuard guard;
    return playState.pattern;
}
uint32_t GetElapsedTime() { return static_cast<uint32_t>(GetElapsedTime64()); }
uint64_t GetElapsedTime64() {
    platform::InterruptGuard guard;
    return playState.elapsedTime;
}
int GetMaxVoices() { return kPlayerVoices; }

int GetSoundingVoices() {
    platform::InterruptGuard guard;
    const Song* song = playState.attachedSong;
    const int tracks = song ? ClampInt(song->trackCount, 0, kPlayerVoices) : 0;
    int count = 0;
    for (int voice = 0; voice < tracks; ++voice)
        if (VXA.IsVoiceActive(voice)) ++count;
    return count + CountBackgroundVoices();
}

uint32_t GetVoiceSteals() {
    platform::InterruptGuard guard;
    return playState.voiceSteals;
}

uint8_t GetChannelNote(int channel) { return ValidChannel(channel) ? channels[channel].note : 0; }
uint8_t GetChannelInstrument(int channel) {
    return ValidChannel(channel) ? channels[channel].instrument : 0;
}
int32_t GetChannelBasePeriod(int channel) {
    return ValidChannel(channel) ? channels[channel].basePeriod : 0;
}
int GetChannelVoice(int channel) { return ValidChannel(channel) ? channels[channel].voice : 0; }
Instrument* GetVoiceInstrument(int voice) { return ValidVoice(voice) ? voices[voice].instrument : nullptr; }
Sample* GetVoiceSample(int voice) { return ValidVoice(voice) ? voices[voice].sample : nullptr; }
uint8_t GetVoiceVolume(int voice) {
    return ValidVoice(voice) ? static_cast<uint8_t>(voices[voice].volume) : 0;
}
