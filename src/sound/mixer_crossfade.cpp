// The crossfading voice operations (interpolation mode 3, stereo output):
// every change of volume or panning ramps over CrossfadeFrames() frames,
// and a voice that sounds when it is started again, or moved in its sample,
// first hands its sound to one of the mixer's fading voices (224..255),
// which fades it out over the same frames while the voice starts its new
// note at once, on the frame the tick asked for it.
//
// The ramp's currents and targets are on the scale of the interpolating
// routines' multipliers for 16-bit data (volume x unit / 64 per side), as
// the ramping mode's are.
#include <algorithm>

#include "sound/mixer.h"
#include "sound/mixer_routines.h"

namespace {

uint32_t steals = 0;

bool InRange(int voice) { return voice >= 0 && voice < kMixerVoices; }

// Splits a side's way to its target into the frames of the ramp: each
// frame steps by the increment, the last `extra` frames by one more.
void SplitRamp(int32_t current, int32_t target, int32_t frames, int32_t& increment, int32_t& extra) {
    const int32_t distance = target - current;
    increment = distance / frames;
    const int32_t remainder = distance - increment * frames;
    extra = remainder < 0 ? -remainder : remainder;
}

void StartRamp(Voice& v, int32_t leftTarget, int32_t rightTarget) {
    v.leftTarget = leftTarget;
    v.rightTarget = rightTarget;
    if (v.leftCurrent == leftTarget && v.rightCurrent == rightTarget) {
        v.rampFrames = 0;
        return;
    }
    const int32_t frames = CrossfadeFrames();
    SplitRamp(v.leftCurrent, leftTarget, frames, v.leftIncrement, v.leftExtra);
    SplitRamp(v.rightCurrent, rightTarget, frames, v.rightIncrement, v.rightExtra);
    v.rampFrames = frames;
}

// The targets of the voice's volume and panning (surround: the right side
// in opposite phase).
void Targets(int voice, int32_t& left, int32_t& right) {
    const Voice& v = mixerVoices[voice];
    const int32_t x = (v.volume * mixer.unit) >> 8;
    if (voiceSettings[voice].surround) {
        left = x / 2;
        right = -left;
        return;
    }
    const int32_t panning = voiceSettings[voice].panning;
    left = ((64 - panning) * x) / 128;
    right = ((64 + panning) * x) / 128;
}

void RampToVolume(int voice) {
    int32_t left = 0, right = 0;
    Targets(voice, left, right);
    StartRamp(mixerVoices[voice], left, right);
}

bool Audible(const Voice& v) { return v.active && (v.leftCurrent != 0 || v.rightCurrent != 0); }

// A fading voice that has ended, or else the one nearest to silence.
int FadeVoice() {
    int quietest = kFirstFadeVoice;
    int64_t lowest = INT64_MAX;
    for (int voice = kFirstFadeVoice; voice < kMixerVoices; ++voice) {
        const Voice& v = mixerVoices[voice];
        if (!v.active) return voice;
        const int64_t level = std::abs(int64_t{v.leftCurrent}) + std::abs(int64_t{v.rightCurrent});
        if (level < lowest) {
            lowest = level;
            quietest = voice;
        }
    }
    ++steals;
    return quietest;
}

// The voice's sound goes on on a fading voice, fading out from where it
// stands; the voice itself is left silent, ready for a new start.
void FadeAway(int voice) {
    const int fade = FadeVoice();
    mixerVoices[fade] = mixerVoices[voice];
    voiceSettings[fade] = voiceSettings[voice];
    Voice& f = mixerVoices[fade];
    NoteVoiceSwitchedOn(fade);
    f.on = 0;
    f.pendingSample = nullptr;
    StartRamp(f, 0, 0);
    Voice& v = mixerVoices[voice];
    v.active = 0;
    v.leftCurrent = v.rightCurrent = 0;
    v.leftTarget = v.rightTarget = 0;
    v.rampFrames = 0;
}

}  // namespace

int32_t CrossfadeFrames() {
    const int64_t frames = (int64_t{mixer.mixingFrequency} * 32 + 22050) / 44100;
    return static_cast<int32_t>(std::clamp<int64_t>(frames, 1, 1 << 16));
}

uint32_t CrossfadeSteals() { return steals; }

void CrossfadeSetVoiceVolume(int voice, int32_t volume) {
    if (!InRange(voice)) return;
    Voice& v = mixerVoices[voice];
    volume = std::clamp(volume, 0, 16384);
    v.volume = volume;
    v.volume64 = volume >> 8;
    // A voice switched off goes on fading out.
    if (!v.on) return;
    int32_t left = 0, right = 0;
    Targets(voice, left, right);
    // The player sets the volume on every tick: a ramp under way goes on.
    if (left == v.leftTarget && right == v.rightTarget && v.rampFrames > 0) return;
    StartRamp(v, left, right);
}

void CrossfadeSetVoicePanning(int voice, int32_t panning) {
    if (!InRange(voice)) return;
    voiceSettings[voice].panning = static_cast<int8_t>(std::clamp(panning, -64, 64));
    voiceSettings[voice].surround = 0;
    if (mixerVoices[voice].on) RampToVolume(voice);
}

void CrossfadeRetarget(int voice) {
    if (InRange(voice) && mixerVoices[voice].on) RampToVolume(voice);
}

void CrossfadeSetVoicePosition(int voice, uint32_t offset) {
    if (!InRange(voice)) return;
    Voice& v = mixerVoices[voice];
    const bool playing = v.active && v.on;
    if (Audible(v)) FadeAway(voice);
    PlainSetVoicePosition(voice, offset);
    if (!playing) return;
    v.active = 1;
    NoteVoiceSwitchedOn(voice);
    RampToVolume(voice);
}

void CrossfadeSetVoiceActive(int voice, int on) {
    if (!InRange(voice)) return;
    Voice& v = mixerVoices[voice];
    if (on) {
        // A voice that had ended starts again from silence.
        if (!v.active) v.leftCurrent = v.rightCurrent = 0;
        v.on = 1;
        v.active = 1;
        NoteVoiceSwitchedOn(voice);
        RampToVolume(voice);
        return;
    }
    v.on = 0;
    if (v.leftCurrent == 0 && v.rightCurrent == 0) {
        v.active = 0;
        v.rampFrames = 0;
        return;
    }
    StartRamp(v, 0, 0);
}

void CrossfadeStartVoice(int voice, Sample* sample) {
    if (!InRange(voice)) return;
    if (Audible(mixerVoices[voice])) FadeAway(voice);
    // Starts from silence and ramps to the voice's volume at once.
    PlainStartVoice(voice, sample);
}
