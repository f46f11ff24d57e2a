// Note-start set-up and the per-tick update of a sounding voice.
#include "player/instrument_playback.h"

#include "player/envelopes.h"
#include "player/frequency_tables.h"
#include "player/play_rules.h"
#include "player/play_state.h"
#include "song/song.h"
#include "sound/sound_device.h"

namespace {

// Fade runs in 16.16 fixed point: 65536 is full loudness, and the volume is multiplied by fade and
// shifted right by 16.
constexpr int32_t kFullFade = 65536;
// Both volume paths in UpdateVolume reach this at full settings. Without an envelope: 64^4 >> 10 =
// 16384. With one: 128 * 64^4 >> 17 = 16384.
constexpr int32_t kMaxDeviceVolume = 16384;
// Voice panning runs -128..128 and the device takes half of it.
constexpr int32_t kMaxDevicePanning = 64;

// Pitch envelope values -32..32 are half-semitones: 32 linear period units
// each, or in the periodic mode the period divided by 2^(value / 24), whose
// factors these are (16.16).
constexpr int32_t kPitchEnvelopeRange = 32;
// Half a semitone is 32 of the 64 linear period units in a semitone.
constexpr int32_t kLinearUnitsPerStep = 32;
// Indexed by the absolute envelope value 0..32. Entry 24 is 131072 (2.0), so a value of 24 halves
// or doubles the periodic period.
constexpr uint32_t kPitchFactors[kPitchEnvelopeRange + 1] = {
    65536,  67456,  69433,  71468,  73562,  75717,  77936,  80220,  82570,  84990,  87480,
    90043,  92682,  95398,  98193,  101070, 104032, 107080, 110218, 113448, 116772, 120194,
    123715, 127341, 131072, 134913, 138866, 142935, 147123, 151434, 155872, 160439, 165140,
};
// Where the frequency functions take periods.
constexpr int32_t kLinearPeriodMax = 32 * 768 - 1;
// Moved periodic periods are clamped into this range, so a far swing cannot reach 0 or grow
// without bound.
constexpr int64_t kPeriodicPeriodMin = 14;
constexpr int64_t kPeriodicPeriodMax = 1 << 24;

// Filter cutoffs 0..127 are 0..254 on the device's scale.
constexpr int32_t kDeviceCutoffOff = 254;

// Bundles the voice's volume-envelope flags, position, end, sustain and loop end for the shared
// envelope functions.
EnvelopeCursor VolumeCursor(VoiceState& voice) {
    return {voice.volumeEnvelopeFlags, voice.volumeEnvelopePos, voice.volumeEnvelopeEnd,
            voice.volumeEnvelopeSustain, voice.volumeEnvelopeLoopEnd};
}

EnvelopeCursor PanningCursor(VoiceState& voice) {
    return {voice.panEnvelopeFlags, voice.panEnvelopePos, voice.panEnvelopeEnd,
            voice.panEnvelopeSustain, voice.panEnvelopeLoopEnd};
}

EnvelopeCursor PitchCursor(VoiceState& voice) {
    return {voice.pitchEnvelopeFlags, voice.pitchEnvelopePos, voice.pitchEnvelopeEnd,
            voice.pitchEnvelopeSustain, voice.pitchEnvelopeLoopEnd};
}

// The pitch envelope steers the pitch, or as the filter envelope the cutoff.
bool PitchEnvelopeSounds(const VoiceState& voice, bool filter) {
    // True only with an instrument and an active pitch envelope whose filter bit matches the role
    // asked for. The same envelope serves either pitch or filter, never both.
    const Instrument* instrument = voice.instrument;
    return instrument && (voice.pitchEnvelopeFlags & VoiceEnvelopeActive) &&
           ((instrument->pitchEnvelope.flags & EnvelopeFilter) != 0) == filter;
}

int32_t PitchEnvelopeValue(const VoiceState& voice) {
    // Clamping to -32..32 keeps the index into kPitchFactors within its 33 entries.
    const int32_t value = EnvelopePanningAt(voice.instrument->pitchEnvelope, voice.pitchEnvelopePos);
    return ClampInt(value, -kPitchEnvelopeRange, kPitchEnvelopeRange);
}

int32_t PitchEnvelopePeriod(const VoiceState& voice, int32_t period) {
    // The period is returned unchanged when the envelope is off, when it is a filter envelope, or
    // for period 0, which means no change.
    if (!(voice.pitchEnvelopeFlags & VoiceEnvelopeActive) || period == 0 || !PitchEnvelopeSounds(voice, false))
        return period;
    const int32_t value = PitchEnvelopeValue(voice);
    // Linear mode shifts by whole units. A value of 4 moves period 4000 to 3872, two semitones up.
    if (playState.setVoicePeriod != PeriodicSetFrequencyFromPeriod)
        return ClampInt(period - value * kLinearUnitsPerStep, 1, kLinearPeriodMax);
    // Periodic mode divides for positive values and multiplies for negative ones. Period 1000 at
    // value 24 becomes 500; at -24 it becomes 2000.
    const uint32_t factor = kPitchFactors[value < 0 ? -value : value];
    const int64_t moved = value < 0 ? int64_t{period} * factor / 65536 : int64_t{period} * 65536 / factor;
    return static_cast<int32_t>(moved < kPeriodicPeriodMin ? kPeriodicPeriodMin
                                                           : (moved > kPeriodicPeriodMax ? kPeriodicPeriodMax : moved));
}

// The device panning: the voice's panning moved by its random variation.
int32_t EffectivePanning(const VoiceState& voice) { return ClampInt(voice.panning + voice.panningSwing, -128, 128); }

// Types 0..3 pick a wave; any other type keeps the previous wave, which may be null
// (UpdateAutoVibrato then uses the sine).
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
// Four fine steps per wave place. With kWaveTop as the wave's peak, wave * depth / 128 bends by up
// to the depth.
constexpr int32_t kFineVibratoStepsPerPlace = kFineVibratoSteps / kWaveformLength;
constexpr int32_t kWaveTop = 128;

// While the sweep runs, the depth grows linearly from 0. Depth 32 with sweep 4 gives 0, 8, 16, 24,
// then 32 from then on. The division happens only when the count is below the sweep, so the sweep
// is nonzero there.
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
    // The coarse mode scales by depth / 16 and reads the wave before moving it. A wave value of 64
    // at depth 8 bends the period by 32.
    int32_t offset = wave[voice.vibratoPos & (kWaveformLength - 1)] * static_cast<int32_t>(depth) / 16;
    SetVoiceFrequencyFromPeriod(index, PitchEnvelopePeriod(voice, voice.period - offset));
    // Only the position modulo 64 matters; keeping it small keeps it defined.
    voice.vibratoPos = (voice.vibratoPos + voice.vibratoRate) & (kWaveformLength - 1);
}

// The fadeout's step; the voice is silenced when it has faded out.
void AdvanceFade(int index, VoiceState& voice) {
    // Fade starts at 65536; a speed of 1024 fades out in 64 ticks, and the voice is then
    // forgotten.
    voice.fade -= voice.fadeoutSpeed;
    if (voice.fade <= 0) SilenceVoice(index);
}

void UpdateVolume(int index, VoiceState& voice) {
    uint32_t global = static_cast<uint32_t>(ClampInt(playState.globalVolume, 0, 64));
    uint32_t volume = static_cast<uint32_t>(ClampInt(voice.volume + voice.volumeSwing, 0, 64));
    uint32_t base = static_cast<uint32_t>(ClampInt(voice.baseVolume, 0, 64));
    uint32_t track = static_cast<uint32_t>(ClampInt(voice.trackVolume, 0, 64));
    uint32_t fade = static_cast<uint32_t>(ClampInt(voice.fade, 0, kFullFade));
    const Instrument* instrument = voice.instrument;
    // Without a volume envelope the fade is applied only once fading has been set, for example by
    // ReleaseVoice for a sustain-loop sample.
    if (!(voice.volumeEnvelopeFlags & VoiceEnvelopeActive) || !instrument) {
        uint32_t level = global * volume * base * track >> 10;
        if (voice.fading) level = level * fade >> 16;
        VXA.SetVoiceVolume(index, static_cast<int32_t>(level));
        if (voice.fading) AdvanceFade(index, voice);
        return;
    }
    const Envelope& envelope = instrument->volumeEnvelope;
    // Envelope values are 0..128; a hostile table byte must not lift the
    // device volume past its scale.
    uint32_t value = static_cast<uint32_t>(ClampInt(EnvelopeVolumeAt(envelope, voice.volumeEnvelopePos), 0, 128));
    // Shifting the fade product first keeps it within 128. The full product is then at most 2^31,
    // which fits in 32 bits.
    uint32_t level = ((value * fade) >> 16) * global * base * track * volume >> 17;
    VXA.SetVoiceVolume(index, ClampInt(static_cast<int32_t>(level), 0, kMaxDeviceVolume));

    AdvanceEnvelope(envelope, VolumeCursor(voice), voice.released != 0);
    // Passing released lets the envelope leave its sustain. The fadeout starts only after release
    // or when fading is set.
    if (voice.released || voice.fading) AdvanceFade(index, voice);
}

void UpdatePanningEnvelope(int index, VoiceState& voice) {
    const Instrument* instrument = voice.instrument;
    if (!(voice.panEnvelopeFlags & VoiceEnvelopeActive) || !instrument || voice.surround) return;
    const Envelope& envelope = instrument->panningEnvelope;
    int32_t value = ClampInt(EnvelopePanningAt(envelope, voice.panEnvelopePos), -64, 64);
    int32_t panning = EffectivePanning(voice);
    int32_t magnitude = panning < 0 ? -panning : panning;
    // The envelope swings within the room left by the voice's own panning. Panning 64 with value
    // 64 gives 64 * 64 / 128 + 32 = 64; panning 0 with value -32 gives -32.
    int32_t device = value * (128 - magnitude) / 128 + panning / 2;
    VXA.SetVoicePanning(index, ClampInt(device, -kMaxDevicePanning, kMaxDevicePanning));
    AdvanceEnvelope(envelope, PanningCursor(voice), voice.released != 0);
}

// The pitch envelope's value is read by the frequency and the filter first.
void UpdatePitchEnvelope(int index, VoiceState& voice) {
    const Instrument* instrument = voice.instrument;
    if (!(voice.pitchEnvelopeFlags & VoiceEnvelopeActive) || !instrument) return;
    // The filter is applied from the current position before AdvanceEnvelope moves it.
    if (instrument->pitchEnvelope.flags & EnvelopeFilter) ApplyVoiceFilter(index, false);
    AdvanceEnvelope(instrument->pitchEnvelope, PitchCursor(voice), voice.released != 0);
}

}  // namespace

// Every note restarts release, fade at full, fadeout speed, all three envelopes and the vibrato
// sweep from zero. Nothing happens without an instrument.
void StartInstrumentState(int channel) {
    VoiceState& voice = VoiceOf(channel);
    const Instrument* instrument = voice.instrument;
    if (!instrument) return;

    voice.released = 0;
    voice.fading = 0;
    voice.fade = kFullFade;
    voice.fadeoutSpeed = static_cast<uint16_t>(instrument->fadeout);
    StartEnvelope(instrument->volumeEnvelope, VolumeCursor(voice));
    StartEnvelope(instrument->panningEnvelope, PanningCursor(voice));
    StartEnvelope(instrument->pitchEnvelope, PitchCursor(voice));

    voice.vibratoWave = AutoVibratoWave(instrument->vibratoType, voice.vibratoWave);
    if (FollowsRule(PlayBehaviourAutoVibratoFine)) {
        // The instrument's own values: depth in period units, rate in steps.
        voice.vibratoDepth = static_cast<uint8_t>(ClampInt(instrument->vibratoDepth, 0, 255));
        voice.vibratoRate = static_cast<uint8_t>(ClampInt(instrument->vibratoRate, 0, 255));
    } else {
        // The coarse path divides by 16 later, so the depth is quartered here. A depth of 64
        // becomes 16 and bends by up to 64 wave units.
        voice.vibratoDepth = static_cast<uint8_t>(instrument->vibratoDepth / 4);
        voice.vibratoRate = static_cast<uint8_t>(instrument->vibratoRate / 8);
    }
    voice.vibratoSweep = static_cast<uint8_t>(instrument->vibratoSweep);
    voice.vibratoPos = 0;
    voice.vibratoSweepCount = 0;
}

namespace {

// Without an instrument and with the envelope flags cleared, UpdateVoice's envelope paths return
// early, and volume takes the plain path.
void ForgetVoice(VoiceState& voice) {
    voice.instrument = nullptr;
    voice.sample = nullptr;
    voice.volumeEnvelopeFlags = 0;
    voice.panEnvelopeFlags = 0;
    voice.pitchEnvelopeFlags = 0;
    voice.fading = 0;
    voice.owner = -1;
}

}  // namespace

// Unlike EndVoiceAtOnce, this keeps deviceSample, fadingSample and the device filter, so
// StopSample and StopInstrument still find the voice.
void SilenceVoice(int index) {
    VXA.SetVoiceActive(index, 0);
    ForgetVoice(voices[index]);
}

// An ended device voice has no filter either.
void ForgetDeviceFilter(VoiceState& voice) {
    voice.deviceCutoff = kDeviceCutoffOff;
    voice.deviceResonance = 0;
}

// Clearing deviceSample and fadingSample takes the voice out of the read checks. Resetting the
// filter makes the next filtered note send it again.
void EndVoiceAtOnce(int index) {
    VXA.EndVoice(index);
    VoiceState& voice = voices[index];
    ForgetVoice(voice);
    voice.deviceSample = nullptr;
    voice.fadingSample = nullptr;
    ForgetDeviceFilter(voice);
}

void ForgetVoiceNote(int index) { ForgetVoice(voices[index]); }

bool ReleaseVoice(int index) {
    VoiceState& voice = voices[index];
    const Sample* sample = voice.sample;
    // A sustain loop counts only when its type is not off and its end lies past its start.
    const bool sustainLoop = sample && sample->sustainLoopType != LoopOff &&
                             sample->sustainLoopEnd > sample->sustainLoopStart;
    if (sustainLoop) VXA.ReleaseVoiceLoop(index);
    // With an active volume envelope only released is set; UpdateVolume then runs the fade as the
    // envelope leaves its sustain.
    if (voice.volumeEnvelopeFlags & VoiceEnvelopeActive) {
        voice.released = 1;
        return true;
    }
    if (!sustainLoop) return false;
    voice.released = 1;
    voice.fading = 1;
    return true;
}

void ApplyVoiceFilter(int index, bool noteStart) {
    VoiceState& voice = voices[index];
    const int32_t cutoff = ClampInt(voice.filterCutoff, 0, 127);
    // The filter envelope's values -32..32 scale the cutoff by 0 to 2.
    int32_t deviceCutoff = 2 * cutoff;
    // Cutoff 100 at envelope value 16 gives 100 * 384 / 256 = 150. A value of -32 closes it to 0,
    // and 32 doubles it to 200.
    if (PitchEnvelopeSounds(voice, true)) deviceCutoff = cutoff * (PitchEnvelopeValue(voice) * 8 + 256) / 256;
    const int32_t resonance = ClampInt(voice.filterResonance, 0, 127);
    if (deviceCutoff >= kDeviceCutoffOff && resonance == 0) deviceCutoff = kDeviceCutoffOff;
    // A filtered note tells the device whatever it was told before: the
    // device may have ended the voice (and its filter) meanwhile.
    const bool filtered = deviceCutoff != kDeviceCutoffOff || resonance != 0;
    const bool told = deviceCutoff == voice.deviceCutoff && resonance == voice.deviceResonance;
    // Unchanged values are sent again only at a note's start while the filter is on.
    if (told && !(noteStart && filtered)) return;
    voice.deviceCutoff = deviceCutoff;
    voice.deviceResonance = resonance;
    VXA.SetVoiceFilter(index, deviceCutoff, resonance);
}

void SetVoiceEnvelope(int index, int envelope, bool on) {
    VoiceState& voice = voices[index];
    const Instrument* instrument = voice.instrument;
    if (!instrument) return;
    const Envelope* envelopes[] = {&instrument->volumeEnvelope, &instrument->panningEnvelope,
                                   &instrument->pitchEnvelope};
    // Checked before envelopes[] is indexed by the value.
    if (envelope < VoiceVolumeEnvelope || envelope > VoicePitchEnvelope) return;
    EnvelopeCursor cursor = envelope == VoiceVolumeEnvelope    ? VolumeCursor(voice)
                            : envelope == VoicePanningEnvelope ? PanningCursor(voice)
                                                               : PitchCursor(voice);
    if (!on) {
        // Clearing the flag keeps the position, so a later on resumes where it stopped.
        cursor.flags = static_cast<uint16_t>(cursor.flags & ~VoiceEnvelopeActive);
        return;
    }
    if (!(cursor.flags & VoiceEnvelopeActive)) ResumeEnvelope(*envelopes[envelope], cursor);
}

void UpdateVoice(int index) {
    VoiceState& voice = voices[index];
    // The vibrato reads the pitch envelope before UpdatePitchEnvelope advances it. A fade that
    // ends inside UpdateVolume forgets the instrument, so the panning step then returns early.
    UpdateAutoVibrato(index, voice);
    UpdatePitchEnvelope(index, voice);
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
    voice.panning = ClampInt(panning, -128, 128);
    // An active panning envelope sets the device panning every tick, and surround voices are left
    // alone; the halving maps -128..128 to the device's -64..64.
    if (!(voice.panEnvelopeFlags & VoiceEnvelopeActive) && !voice.surround)
        VXA.SetVoicePanning(index, EffectivePanning(voice) / 2);
    SendMidiPan(channel);
}
