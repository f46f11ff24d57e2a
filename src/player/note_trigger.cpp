// Starting, releasing and stopping notes on channels, and the channel
// operations the editors call for previews and track switches.
#include <utility>

#include "platform/interrupt_lock.h"
#include "player/background_voices.h"
#include "player/frequency_tables.h"
#include "player/instrument_playback.h"
#include "player/play_rules.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"

namespace {

bool ValidChannel(int channel) { return channel >= 0 && channel < kPlayerChannels; }

// The song's generator of random variation: -range..range.
int32_t RandomBetween(int32_t range) {
    if (range <= 0) return 0;
    uint32_t x = playState.randomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    playState.randomState = x;
    return static_cast<int32_t>(x % static_cast<uint32_t>(2 * range + 1)) - range;
}

// The instrument's variation of a note's volume (a share of it) and
// panning (up to twice the setting on the -128..128 scale).
int32_t VolumeSwing(const Instrument& instrument, int32_t volume) {
    return RandomBetween(volume * ClampInt(instrument.randomVolume, 0, 100) / 100);
}

int32_t PanningSwing(const Instrument& instrument) { return RandomBetween(2 * ClampInt(instrument.randomPanning, 0, 64)); }

// The note's filter: the instrument's cutoff and resonance where it sets
// them, else what the track's filter was left at.
void StartFilter(ChannelState& state, VoiceState& voice, const Instrument& instrument) {
    if (instrument.filterCutoff & kFilterValueSet) state.filterCutoff = instrument.filterCutoff & 0x7F;
    if (instrument.filterResonance & kFilterValueSet) state.filterResonance = instrument.filterResonance & 0x7F;
    voice.filterCutoff = state.filterCutoff;
    voice.filterResonance = state.filterResonance;
}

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
    KeyOffMidiNote(channel);
    if (ReleaseVoice(VoiceIndexOf(channel))) {
        // Released from its envelope's sustain or its sample's sustain loop.
    } else if (FollowsRule(PlayBehaviourKeyOffReleasesOnly)) {
        // Nothing to release: the note sounds on.
    } else if (FollowsRule(PlayBehaviourKeyOffMutes)) {
        // The note runs on unheard; a later volume brings it back.
        SetChannelVoiceVolume(channel, 0);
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
    voice.surround = state.surround;
    voice.volumeSwing = instrument->randomVolume ? VolumeSwing(*instrument, voice.volume) : 0;
    const int32_t previousSwing = voice.panningSwing;
    voice.panningSwing = instrument->randomPanning ? PanningSwing(*instrument) : 0;
    if (instrument->flags & UseSamplePanning)
        SetChannelVoicePanning(channel, 2 * sample->panning);
    else if (voice.panningSwing != previousSwing)
        SetChannelVoicePanning(channel, voice.panning);
    StartInstrumentState(channel);
    voice.note = state.note;
    voice.newNoteAction = instrument->newNoteAction;
    StartFilter(state, voice, *instrument);
    voice.fadingSample = voice.deviceSample;
    voice.deviceSample = sample;
    VXA.StartVoice(index, sample);
    ApplyVoiceFilter(index, true);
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
    PrepareNewNote(channel, instrument, note);
    SelectInstrument(channel, instrument, note);
    TriggerNote(channel);
    channels[channel].basePeriod = channels[channel].period;
}

void PlayNoteWithVolume(int channel, const Instrument* instrument, int note, uint8_t volume) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    PrepareNewNote(channel, instrument, note);
    SelectInstrument(channel, instrument, note);
    channels[channel].volume = volume;
    TriggerNote(channel);
}

void SetChannelEnabled(int channel, uint8_t on) {
    if (!ValidChannel(channel)) return;
    platform::InterruptGuard guard;
    channels[channel].enabled = on;
    if (on) return;
    StopChannel(channel);
    SilenceBackgroundVoices(channel);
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

// A track's voice ends with its MIDI note; a spare voice has none.
void EndAtOnce(int voice) {
    if (voice < kPlayerVoices)
        EndChannelAtOnce(voice);
    else
        EndVoiceAtOnce(voice);
}

}  // namespace

// The instrument is about to change or go: its voices end without a fade,
// since a fade would keep reading its samples. That includes voices the
// player has already let go of that are still fading one of them out, and
// device voices reading one of its samples whatever started them.
void StopInstrument(Instrument* instrument) {
    if (!instrument) return;
    platform::InterruptGuard guard;
    for (int voice = 0; voice < kVoiceRecords; ++voice) {
        if (MayReadInstrument(voices[voice], instrument)) EndAtOnce(voice);
    }
    if (!instrument->samples) return;
    VXA.EndVoicesReading(instrument->samples, instrument->samples + instrument->sampleCount);
    for (int i = 0; i < instrument->sampleCount; ++i) EndVoicesReadingSample(&instrument->samples[i]);
}

void StopSample(const Sample* sample) {
    if (!sample) return;
    platform::InterruptGuard guard;
    for (int voice = 0; voice < kVoiceRecords; ++voice) {
        if (MayRead(voices[voice], sample)) EndAtOnce(voice);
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
    EndBackgroundVoicesAtOnce();
}

void SwitchOffDeviceVoices(int count) {
    platform::InterruptGuard guard;
    for (int voice = 0; voice < count; ++voice) VXA.SetVoiceActive(voice, 0);
}

void EndEveryChannelAtOnce() {
    platform::InterruptGuard guard;
    for (int channel = 0; channel < kPlayerChannels; ++channel) EndChannelAtOnce(channel);
    EndBackgroundVoicesAtOnce();
}
