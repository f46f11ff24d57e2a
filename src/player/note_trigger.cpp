// Starting, releasing and stopping notes on channels, and the channel
// operations the editors call for previews and track switches.
#include <utility>

#include "platform/interrupt_lock.h"
#include "player/frequency_tables.h"
#include "player/instrument_playback.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"

namespace {

bool ValidChannel(int channel) { return channel >= 0 && channel < kPlayerChannels; }

}  // namespace

void StopChannel(int channel) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    SilenceVoice(VoiceIndexOf(channel));
    StopMidiNote(channel);
}

void KeyOffChannel(int channel) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    VoiceState& voice = VoiceOf(channel);
    KeyOffMidiNote(channel);
    if (voice.volumeEnvelopeFlags & VoiceEnvelopeActive) {
        voice.released = 1;
    } else {
        StopChannel(channel);
    }
}

void SelectInstrument(int channel, const Instrument* shown, int note) {
    if (!ValidChannel(channel) || !shown) return;
    Instrument* instrument = const_cast<Instrument*>(shown);
    platform::InterruptGuard guard;
    ChannelState& state = channels[channel];
    VoiceState& voice = VoiceOf(channel);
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
    int index = VoiceIndexOf(channel);
    VoiceState& voice = voices[index];
    Instrument* instrument = voice.instrument;
    if (!state.enabled || !instrument) return;

    StartMidiNote(channel);
    Sample* sample = voice.sample;
    // The mute switch belongs to the MIDI settings: it silences the sample
    // only of an instrument that sends MIDI.
    if (!sample || (instrument->muteSample && instrument->midiEnabled)) return;

    SetChannelPeriod(channel, PeriodOfNote(sample, state.note));
    SetChannelVoiceVolume(channel, state.volume);
    voice.baseVolume = ClampInt(sample->baseVolume, 0, 64);
    voice.trackVolume = ClampInt(state.trackVolume, 0, 64);
    if (instrument->flags & UseSamplePanning) SetChannelVoicePanning(channel, 2 * sample->panning);
    StartInstrumentState(channel);
    voice.fadingSample = voice.deviceSample;
    voice.deviceSample = sample;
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
    int index = VoiceIndexOf(channel);
    voices[index].period = period;
    SetVoiceFrequencyFromPeriod(index, period);
    FollowMidiPitch(channel, period);
}

void PlayNote(int channel, const Instrument* instrument, int note) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    SelectInstrument(channel, instrument, note);
    TriggerNote(channel);
    channels[channel].basePeriod = channels[channel].period;
}

void PlayNoteWithVolume(int channel, const Instrument* instrument, int note, uint8_t volume) {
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
    pan = ClampInt(pan, -64, 64);
    voices[voice].panning = pan * 2;
    VXA.SetVoicePanning(voice, pan);
}

void SetVoiceSurround(int voice) {
    if (voice < 0 || voice >= kPlayerVoices) return;
    platform::InterruptGuard guard;
    if (VXA.SetVoiceSurround) VXA.SetVoiceSurround(voice, 1);
}

void EndChannelAtOnce(int channel) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    EndVoiceAtOnce(VoiceIndexOf(channel));
    StopMidiNote(channel);
}

namespace {

bool MayRead(const VoiceState& voice, const Sample* sample) {
    return voice.sample == sample || voice.deviceSample == sample || voice.fadingSample == sample;
}

bool BelongsTo(const Sample* sample, const Instrument* instrument) {
    return sample && instrument->samples && sample >= instrument->samples &&
           sample < instrument->samples + instrument->sampleCount;
}

bool MayReadInstrument(const VoiceState& voice, const Instrument* instrument) {
    return voice.instrument == instrument || BelongsTo(voice.sample, instrument) ||
           BelongsTo(voice.deviceSample, instrument) || BelongsTo(voice.fadingSample, instrument);
}

}  // namespace

// The instrument is about to change or go: its voices end without a fade,
// since a fade would keep reading its samples. That includes voices the
// player has already let go of that are still fading one of them out, and
// device voices reading one of its samples whatever started them.
void StopInstrument(Instrument* instrument) {
    if (!instrument) return;
    platform::InterruptGuard guard;
    for (int voice = 0; voice < kPlayerVoices; ++voice) {
        if (MayReadInstrument(voices[voice], instrument)) EndChannelAtOnce(voice);
    }
    if (!instrument->samples) return;
    VXA.EndVoicesReading(instrument->samples, instrument->samples + instrument->sampleCount);
    for (int i = 0; i < instrument->sampleCount; ++i) EndVoicesReadingSample(&instrument->samples[i]);
}

void StopSample(const Sample* sample) {
    if (!sample) return;
    platform::InterruptGuard guard;
    for (int voice = 0; voice < kPlayerVoices; ++voice) {
        if (MayRead(voices[voice], sample)) EndChannelAtOnce(voice);
    }
    EndVoicesReadingSample(sample);
}

// The resident list knows samples by the address of their records: after
// the exchange each entry is pointed at the record that now holds it.
void ExchangeSample(Sample& live, Sample& replacement) {
    platform::InterruptGuard guard;
    StopSample(&live);
    std::swap(live, replacement);
    UpdateSampleAddress(&live);
    UpdateSampleAddress(&replacement);
}

void StopAllVoices() {
    platform::InterruptGuard guard;
    for (int voice = 0; voice < kPlayerVoices; ++voice) EndVoiceAtOnce(voice);
}

void SwitchOffDeviceVoices(int count) {
    platform::InterruptGuard guard;
    for (int voice = 0; voice < count; ++voice) VXA.SetVoiceActive(voice, 0);
}

void EndEveryChannelAtOnce() {
    platform::InterruptGuard guard;
    for (int channel = 0; channel < kPlayerChannels; ++channel) EndChannelAtOnce(channel);
}
