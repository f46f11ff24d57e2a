// Note-start set-up and the per-tick update of a sounding voice.
#include "player/instrument_playback.h"

#include "player/envelopes.h"
#include "player/frequency_tables.h"
#include "player/play_rules.h"
#include "player/play_state.h"
#include "song/song.h"
#include "sound/sound_device.h"

namespace {

constexpr int32_t kFullFade = 65536;
constexpr int32_t kMaxDeviceVolume = 16384;
constexpr int32_t kMaxDevicePanning = 64;

EnvelopeCursor VolumeCursor(VoiceState& voice) {
    return {voice.volumeEnvelopeFlags, voice.volumeEnvelopePos, voice.volumeEnvelopeEnd,
            voice.volumeEnvelopeSustain, voice.volumeEnvelopeLoopEnd};
}

EnvelopeCursor PanningCursor(VoiceState& voice) {
    return {voice.panEnvelopeFlags, voice.panEnvelopePos, voice.panEnvelopeEnd,
            voice.panEnvelopeSustain, voice.panEnvelopeLoopEnd};
}

const int32_t* AutoVibratoWave(int32_t type, const int32_t* previous) {
    switch (type) {
        case 0: return sineWave;
        case 1: return squareWave;
        case 2: return rampDownWave;
        case 3: return rampUpWave;
        default: return previous;
    }
}

// The formats' auto-vibrato turns in 256 steps a cycle (four a place of
// the wave) and bends by up to its depth in period units; the wave moves
// before it is heard.
constexpr int32_t kFineVibratoSteps = 256;
constexpr int32_t kFineVibratoStepsPerPlace = kFineVibratoSteps / kWaveformLength;
constexpr int32_t kWaveTop = 128;

void UpdateAutoVibrato(int index, VoiceState& voice) {
    uint32_t depth = voice.vibratoDepth;
    if (voice.vibratoSweepCount < voice.vibratoSweep) {
        depth = depth * static_cast<uint32_t>(voice.vibratoSweepCount) / voice.vibratoSweep;
        ++voice.vibratoSweepCount;
    }
    const int32_t* wave = voice.vibratoWave ? voice.vibratoWave : sineWave;
    if (FollowsRule(PlayBehaviourAutoVibratoFine)) {
        voice.vibratoPos = (voice.vibratoPos + voice.vibratoRate) & (kFineVibratoSteps - 1);
        int32_t place = voice.vibratoPos / kFineVibratoStepsPerPlace;
        int32_t offset = wave[place] * static_cast<int32_t>(depth) / kWaveTop;
        SetVoiceFrequencyFromPeriod(index, voice.period - offset);
        return;
    }
    int32_t offset = wave[voice.vibratoPos & (kWaveformLength - 1)] * static_cast<int32_t>(depth) / 16;
    SetVoiceFrequencyFromPeriod(index, voice.period - offset);
    // Only the position modulo 64 matters; keeping it small keeps it defined.
    voice.vibratoPos = (voice.vibratoPos + voice.vibratoRate) & (kWaveformLength - 1);
}

void UpdateVolume(int index, VoiceState& voice) {
    uint32_t global = static_cast<uint32_t>(ClampInt(playState.globalVolume, 0, 64));
    uint32_t volume = static_cast<uint32_t>(ClampInt(voice.volume, 0, 64));
    uint32_t base = static_cast<uint32_t>(ClampInt(voice.baseVolume, 0, 64));
    uint32_t track = static_cast<uint32_t>(ClampInt(voice.trackVolume, 0, 64));
    const Instrument* instrument = voice.instrument;
    if (!(voice.volumeEnvelopeFlags & VoiceEnvelopeActive) || !instrument) {
        VXA.SetVoiceVolume(index, static_cast<int32_t>(global * volume * base * track >> 10));
        return;
    }
    const Envelope& envelope = instrument->volumeEnvelope;
    // Envelope values are 0..128; a hostile table byte must not lift the
    // device volume past its scale.
    uint32_t value = static_cast<uint32_t>(ClampInt(EnvelopeVolumeAt(envelope, voice.volumeEnvelopePos), 0, 128));
    uint32_t fade = static_cast<uint32_t>(ClampInt(voice.fade, 0, kFullFade));
    uint32_t level = ((value * fade) >> 16) * global * base * track * volume >> 17;
    VXA.SetVoiceVolume(index, ClampInt(static_cast<int32_t>(level), 0, kMaxDeviceVolume));

    AdvanceEnvelope(envelope, VolumeCursor(voice), voice.released != 0);
    if (voice.released) {
        voice.fade -= voice.fadeoutSpeed;
        if (voice.fade <= 0) SilenceVoice(index);
    }
}

void UpdatePanningEnvelope(int index, VoiceState& voice) {
    const Instrument* instrument = voice.instrument;
    if (!(voice.panEnvelopeFlags & VoiceEnvelopeActive) || !instrument) return;
    const Envelope& envelope = instrument->panningEnvelope;
    int32_t value = ClampInt(EnvelopePanningAt(envelope, voice.panEnvelopePos), -64, 64);
    int32_t panning = ClampInt(voice.panning, -128, 128);
    int32_t magnitude = panning < 0 ? -panning : panning;
    int32_t device = value * (128 - magnitude) / 128 + panning / 2;
    VXA.SetVoicePanning(index, ClampInt(device, -kMaxDevicePanning, kMaxDevicePanning));
    AdvanceEnvelope(envelope, PanningCursor(voice), voice.released != 0);
}

}  // namespace

void StartInstrumentState(int channel) {
    VoiceState& voice = VoiceOf(channel);
    const Instrument* instrument = voice.instrument;
    if (!instrument) return;

    if (StartEnvelope(instrument->volumeEnvelope, VolumeCursor(voice))) {
        voice.released = 0;
        voice.fade = kFullFade;
        voice.fadeoutSpeed = static_cast<uint16_t>(instrument->fadeout);
    }
    if (StartEnvelope(instrument->panningEnvelope, PanningCursor(voice))) {
        voice.released = 0;
        voice.fadeoutSpeed = static_cast<uint16_t>(instrument->fadeout);
    }

    voice.vibratoWave = AutoVibratoWave(instrument->vibratoType, voice.vibratoWave);
    if (FollowsRule(PlayBehaviourAutoVibratoFine)) {
        // The instrument's own values: depth in period units, rate in steps.
        voice.vibratoDepth = static_cast<uint8_t>(ClampInt(instrument->vibratoDepth, 0, 255));
        voice.vibratoRate = static_cast<uint8_t>(ClampInt(instrument->vibratoRate, 0, 255));
    } else {
        voice.vibratoDepth = static_cast<uint8_t>(instrument->vibratoDepth / 4);
        voice.vibratoRate = static_cast<uint8_t>(instrument->vibratoRate / 8);
    }
    voice.vibratoSweep = static_cast<uint8_t>(instrument->vibratoSweep);
    voice.vibratoPos = 0;
    voice.vibratoSweepCount = 0;
}

namespace {

void ForgetVoice(VoiceState& voice) {
    voice.instrument = nullptr;
    voice.sample = nullptr;
    voice.volumeEnvelopeFlags = 0;
    voice.panEnvelopeFlags = 0;
}

}  // namespace

void SilenceVoice(int index) {
    VXA.SetVoiceActive(index, 0);
    ForgetVoice(voices[index]);
}

void EndVoiceAtOnce(int index) {
    VXA.EndVoice(index);
    VoiceState& voice = voices[index];
    ForgetVoice(voice);
    voice.deviceSample = nullptr;
    voice.fadingSample = nullptr;
}

void UpdateVoice(int index) {
    VoiceState& voice = voices[index];
    UpdateAutoVibrato(index, voice);
    UpdateVolume(index, voice);
    UpdatePanningEnvelope(index, voice);
}

void SetChannelVoiceVolume(int channel, int32_t volume) {
    VoiceOf(channel).volume = ClampInt(volume, 0, 64);
    SendMidiVolume(channel);
}

void SetChannelVoicePanning(int channel, int32_t panning) {
    int index = VoiceIndexOf(channel);
    VoiceState& voice = voices[index];
    panning = ClampInt(panning, -128, 128);
    if (!(voice.panEnvelopeFlags & VoiceEnvelopeActive)) VXA.SetVoicePanning(index, panning / 2);
    voice.panning = panning;
    SendMidiPan(channel);
}
