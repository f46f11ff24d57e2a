// Starting, releasing and stopping notes on channels, and the channel
// operations the editors call for previews and track switches.
#include "platform/interrupt_lock.h"
#include "player/frequency_tables.h"
#include "player/instrument_playback.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sound_device.h"

namespace {

bool ValidChannel(int channel) { return channel >= 0 && channel < kPlayerChannels; }

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

void SilenceVoice(int index) {
    VoiceState& voice = voices[index];
    VXA.SetVoiceActive(index, 0);
    voice.instrument = nullptr;
    voice.sample = nullptr;
    voice.volumeEnvelopeFlags = 0;
    voice.panEnvelopeFlags = 0;
}

// The channel's voice; channel k always drives voice k, whatever the field says.
VoiceState& VoiceOfChannel(int channel) { return voices[channels[channel].voice & 31]; }

}  // namespace

void StopChannel(int channel) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    SilenceVoice(channels[channel].voice & 31);
    StopMidiNote(channel);
}

void KeyOffChannel(int channel) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    VoiceState& voice = VoiceOfChannel(channel);
    KeyOffMidiNote(channel);
    if (voice.volumeEnvelopeFlags & VoiceEnvelopeActive) {
        voice.released = 1;
    } else {
        StopChannel(channel);
    }
}

void SelectInstrument(int channel, Instrument* instrument, int note) {
    if (!ValidChannel(channel) || !instrument) return;
    platform::InterruptGuard guard;
    ChannelState& state = channels[channel];
    VoiceState& voice = VoiceOfChannel(channel);
    if (!instrument->samples || instrument->sampleCount == 0) {
        StopChannel(channel);
        if (instrument->midiEnabled) {
            voice.instrument = instrument;
            state.volume = 64;
            state.note = static_cast<uint8_t>(note);
        }
        return;
    }
    // Only real notes index the sample map.
    if (note < 0 || note >= kNoteCount) {
        StopChannel(channel);
        return;
    }
    int index = instrument->sampleMap[note];
    if (index >= instrument->sampleCount) {
        StopChannel(channel);
        return;
    }
    Sample& sample = instrument->samples[index];
    state.note = static_cast<uint8_t>(note);
    state.volume = static_cast<uint8_t>(sample.defaultVolume);
    if (sample.data || instrument->midiEnabled) {
        voice.instrument = instrument;
        voice.sample = &sample;
    } else {
        StopChannel(channel);
    }
}

void TriggerNote(int channel) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    ChannelState& state = channels[channel];
    int index = state.voice & 31;
    VoiceState& voice = voices[index];
    Instrument* instrument = voice.instrument;
    if (!state.enabled || !instrument) return;

    StartMidiNote(channel);
    Sample* sample = voice.sample;
    // The mute switch belongs to the MIDI settings: it silences the sample
    // only of an instrument that sends MIDI.
    if (!sample || (instrument->muteSample && instrument->midiEnabled)) return;

    SetChannelPeriod(channel, PeriodOfNote(sample, state.note));
    voice.volume = Clamp(state.volume, 0, 64);
    SendMidiVolume(channel);
    voice.baseVolume = Clamp(sample->baseVolume, 0, 64);
    voice.trackVolume = Clamp(state.trackVolume, 0, 64);
    if (instrument->flags & UseSamplePanning) SetChannelVoicePanning(channel, 2 * sample->panning);
    StartInstrumentState(channel);
    VXA.StartVoice(index, sample);
}

void SetChannelPeriod(int channel, int32_t period) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    channels[channel].period = period;
    ApplyVoicePeriod(channel, period);
}

void ApplyVoicePeriod(int channel, int32_t period) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    int index = channels[channel].voice & 31;
    voices[index].period = period;
    SetVoicePeriodFunction function =
        playState.setVoicePeriod ? playState.setVoicePeriod : LinearSetFrequencyFromPeriod;
    function(index, period);
    FollowMidiPitch(channel, period);
}

void PlayNote(int channel, Instrument* instrument, int note) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    SelectInstrument(channel, instrument, note);
    TriggerNote(channel);
    channels[channel].basePeriod = channels[channel].period;
}

void PlayNoteWithVolume(int channel, Instrument* instrument, int note, uint8_t volume) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    SelectInstrument(channel, instrument, note);
    channels[channel].volume = volume;
    TriggerNote(channel);
}

void SetChannelEnabled(int channel, uint8_t on) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    channels[channel].enabled = on;
    if (!on) StopChannel(channel);
}

uint8_t IsChannelEnabled(int channel) {
    return ValidChannel(channel) ? channels[channel].enabled : 0;
}

void SetVoicePan(int voice, int32_t pan) {
    if (voice < 0 || voice >= kPlayerVoices) return;
    platform::InterruptGuard guard;
    pan = Clamp(pan, -64, 64);
    voices[voice].panning = pan * 2;
    VXA.SetVoicePanning(voice, pan);
}

void StopInstrument(Instrument* instrument) {
    if (!instrument) return;
    platform::InterruptGuard guard;
    for (int voice = 0; voice < kPlayerVoices; ++voice) {
        if (voices[voice].instrument == instrument) StopChannel(voice);
    }
}

void StopAllVoices() {
    platform::InterruptGuard guard;
    for (int voice = 0; voice < kPlayerVoices; ++voice) SilenceVoice(voice);
}
