// The voice operations, plain and ramping, and those of voices that outlive
// their note: moves to spare voices, sustain loops and filters. Each leaves
// the voice record consistent after every single store: a starting voice
// gets its position and loop fields before it is switched on.
#include <algorithm>
#include <cstdlib>

#include "sound/mixer.h"
#include "sound/mixer_routines.h"
#include "sound/volume_ramps.h"
#include "song/song.h"

namespace {

bool InRange(int voice) { return voice >= 0 && voice < kMixerVoices; }

void SetSideVolumes(Voice& voice, int32_t panning, int32_t volume) {
    voice.leftVolume = ((64 - panning) * volume) >> 7;
    voice.rightVolume = ((64 + panning) * volume) >> 7;
}

// The voice is at the first frame of the sample last started on it.
bool AtFirstFrame(const Voice& voice) { return voice.position == 0; }

// What a loop makes of a voice's end and loop fields, in frames. A loop end
// beyond the data would make the mixer read past the buffer; a one-byte
// loop of 16-bit data is no loop at all; a ping-pong loop turns on its first
// and last frames, and one of a single frame sounds the same played forward.
struct LoopShape {
    uint32_t end;
    uint32_t loopLength;
    int32_t looped;
    int32_t pingPong;
};

LoopShape ShapeOf(int32_t type, uint32_t start, uint32_t endByte, uint32_t length, bool sixteen) {
    const uint32_t loopEnd = std::min(endByte, length);
    LoopShape shape{length, 0, 0, 0};
    if (type != LoopOff && loopEnd > start) {
        shape.loopLength = loopEnd - start;
        shape.end = loopEnd;
        shape.looped = 1;
    }
    const uint32_t frameShift = sixteen ? 1 : 0;
    if (sixteen) {
        shape.loopLength >>= 1;
        shape.end >>= 1;
        if (shape.loopLength == 0) shape.looped = 0;
    }
    const uint32_t loopStartFrame = start >> frameShift;
    const uint32_t loopEndFrame = loopEnd >> frameShift;
    if (shape.looped && type == LoopPingPong && loopEndFrame >= loopStartFrame + 2) {
        shape.end = loopEndFrame - 1;
        shape.loopLength = shape.end - loopStartFrame;
        shape.pingPong = 1;
    }
    return shape;
}

void ApplyShape(Voice& v, const LoopShape& shape) {
    v.end = shape.end;
    v.loopLength = shape.loopLength;
    v.looped = shape.looped;
    v.pingPong = shape.pingPong;
}

// Quick ramps take this fraction of a second: 69 frames at 44.1 kHz. The
// fade of a note the next one replaces, which that note waits for, is
// quicker still: 13 frames.
constexpr uint32_t kQuickRampsPerSecond = 640;
constexpr uint32_t kQuickFadesPerSecond = 3200;
bool quickRamps = false;

// The step a frame that covers `distance` in 1/perSecond of a second, at
// least `least`.
int32_t QuickStep(int32_t distance, int32_t least, uint32_t perSecond = kQuickRampsPerSecond) {
    const int32_t frames = static_cast<int32_t>(std::max<uint32_t>(1, mixer.mixingFrequency / perSecond));
    const int32_t step = (std::abs(distance) + frames - 1) / frames;
    return std::max(step, least);
}

// The increment from current to target: `least` a frame, or a quick ramp's.
int32_t RampIncrement(int32_t current, int32_t target, int32_t least, uint32_t perSecond = kQuickRampsPerSecond) {
    const int32_t size = quickRamps ? QuickStep(target - current, least, perSecond) : least;
    return current >= target ? -size : size;
}

}  // namespace

void SetQuickVolumeRamps(bool on) { quickRamps = on; }
bool QuickVolumeRamps() { return quickRamps; }

void PlainSetVoiceVolume(int voice, int32_t volume) {
    if (!InRange(voice)) return;
    Voice& v = mixerVoices[voice];
    const int32_t level = std::clamp((volume + 128) >> 8, 0, 64);
    v.volume = level;
    v.volume64 = level;
    SetSideVolumes(v, voiceSettings[voice].panning, level);
}

void PlainSetVoicePanning(int voice, int32_t panning) {
    if (!InRange(voice)) return;
    panning = std::clamp(panning, -64, 64);
    voiceSettings[voice].panning = static_cast<int8_t>(panning);
    voiceSettings[voice].surround = 0;
    SetSideVolumes(mixerVoices[voice], panning, mixerVoices[voice].volume64);
    SelectMixRoutine(voice);
}

void PlainSetVoicePosition(int voice, uint32_t offset) {
    if (!InRange(voice)) return;
    mixerVoices[voice].position = offset;
    mixerVoices[voice].fraction = 0;
    mixerVoices[voice].backward = 0;
}

void PlainSetVoiceActive(int voice, int on) {
    if (!InRange(voice)) return;
    mixerVoices[voice].active = on ? 1 : 0;
    if (on) NoteVoiceSwitchedOn(voice);
}

void PlainStartVoice(int voice, Sample* sample) {
    if (!InRange(voice)) return;
    Voice& v = mixerVoices[voice];
    v.pendingSample = nullptr;
    // A sample without data (its buffer could not be had) is treated like an
    // empty one: there is nothing to read.
    if (!sample || sample->length == 0 || !sample->data) {
        VXA.SetVoiceActive(voice, 0);
        return;
    }
    voiceSettings[voice].sampleStart = sample->data;
    v.data = sample->data;
    v.position = 0;
    v.fraction = 0;
    const bool sixteen = (sample->flags & Sample16Bit) != 0;
    if (sixteen != (v.is16Bit != 0)) {
        v.is16Bit = sixteen ? 1 : 0;
        SelectMixRoutine(voice);
    }
    v.backward = 0;
    const LoopShape loop = ShapeOf(sample->loopType, sample->loopStart, sample->loopEnd, sample->length, sixteen);
    const LoopShape sustain = ShapeOf(sample->sustainLoopType, sample->sustainLoopStart, sample->sustainLoopEnd,
                                      sample->length, sixteen);
    // A held note plays the sustain loop; the release moves on to the loop.
    v.sustained = sustain.looped;
    ApplyShape(v, v.sustained ? sustain : loop);
    v.releaseEnd = loop.end;
    v.releaseLoopLength = loop.loopLength;
    v.releaseLooped = loop.looped;
    v.releasePingPong = loop.pingPong;
    // The filter starts afresh with each note.
    v.filterY1 = v.filterY2 = 0;
    v.leftCurrent = 0;
    v.rightCurrent = 0;
    v.rampCarry = 0;
    VXA.SetVoiceActive(voice, 1);
}

void RampSetVoiceVolume(int voice, int32_t volume) {
    if (!InRange(voice)) return;
    Voice& v = mixerVoices[voice];
    volume = std::clamp(volume, 0, 16384);
    v.volume = volume;
    v.volume64 = volume >> 8;
    if (v.active && !v.on) {
        if (v.leftCurrent == 0 && v.rightCurrent == 0) v.active = 0;
        return;
    }
    const int32_t panning = voiceSettings[voice].panning;
    const int32_t x = (volume * mixer.unit) >> 8;
    v.leftTarget = ((64 - panning) * x) / 128;
    v.rightTarget = ((64 + panning) * x) / 128;
    if (AtFirstFrame(v)) {
        v.leftIncrement = quickRamps ? QuickStep(v.leftTarget - v.leftCurrent, 16) : 16;
        v.rightIncrement = quickRamps ? QuickStep(v.rightTarget - v.rightCurrent, 16) : 16;
    } else {
        v.leftIncrement = RampIncrement(v.leftCurrent, v.leftTarget, 1);
        v.rightIncrement = RampIncrement(v.rightCurrent, v.rightTarget, 1);
    }
}

void RampSetVoicePanning(int voice, int32_t panning) {
    if (!InRange(voice)) return;
    voiceSettings[voice].panning = static_cast<int8_t>(std::clamp(panning, -64, 64));
    voiceSettings[voice].surround = 0;
    RampSetVoiceVolume(voice, mixerVoices[voice].volume);
}

void RampSetVoicePosition(int voice, uint32_t offset) {
    if (!InRange(voice)) return;
    Voice& v = mixerVoices[voice];
    // Positions count from the sample's own start, so the pending start is
    // the offset itself whatever the pending sample's width.
    if (v.pendingSample)
        v.pendingStart = offset;
    else
        PlainSetVoicePosition(voice, offset);
}

void RampSetVoiceActive(int voice, int on) {
    if (!InRange(voice)) return;
    Voice& v = mixerVoices[voice];
    if (v.pendingSample) {
        if (!on) v.pendingSample = nullptr;
        return;
    }
    v.on = on ? 1 : 0;
    if (on) {
        v.active = 1;
        NoteVoiceSwitchedOn(voice);
        return;
    }
    v.leftTarget = 0;
    v.rightTarget = 0;
    v.leftIncrement = RampIncrement(v.leftCurrent, 0, 1);
    v.rightIncrement = RampIncrement(v.rightCurrent, 0, 1);
}

void RampStartVoice(int voice, Sample* sample) {
    if (!InRange(voice)) return;
    Voice& v = mixerVoices[voice];
    if (!v.active || (v.leftCurrent == 0 && v.rightCurrent == 0)) {
        PlainStartVoice(voice, sample);
        return;
    }
    // The sounding note fades out first; the mixer starts the new one when
    // both sides have reached 0.
    v.on = 0;
    v.leftTarget = 0;
    v.rightTarget = 0;
    v.leftIncrement = RampIncrement(v.leftCurrent, 0, 8, kQuickFadesPerSecond);
    v.rightIncrement = RampIncrement(v.rightCurrent, 0, 8, kQuickFadesPerSecond);
    v.pendingVoice = voice;
    v.pendingStart = 0;
    v.pendingSample = sample;
}

void StartPendingSample(int voice) {
    if (!InRange(voice)) return;
    Voice& v = mixerVoices[voice];
    Sample* sample = v.pendingSample;
    const uint32_t start = v.pendingStart;
    const int target = InRange(v.pendingVoice) ? v.pendingVoice : voice;
    PlainStartVoice(target, sample);
    Voice& started = mixerVoices[target];
    if (sample && sample->length != 0 && sample->data) {
        started.position = start;
        started.fraction = 0;
    }
    RampSetVoiceVolume(target, started.volume);
}

void MixerEndVoice(int voice) {
    if (!InRange(voice)) return;
    Voice& v = mixerVoices[voice];
    v.active = 0;
    v.on = 0;
    v.pendingSample = nullptr;
    // An empty range: a voice switched on again without a new start ends at
    // once instead of reading where the old sample was.
    v.position = 0;
    v.fraction = 0;
    v.end = 0;
    v.looped = 0;
    v.pingPong = 0;
    v.backward = 0;
    v.loopLength = 0;
    v.leftCurrent = v.rightCurrent = 0;
    v.leftTarget = v.rightTarget = 0;
    v.leftIncrement = v.rightIncrement = 0;
    v.rampCarry = 0;
    v.carriedLeft = v.carriedRight = 0;
    v.rampFrames = 0;
    v.sustained = 0;
    if (v.filtered) {
        v.filtered = 0;
        SelectMixRoutine(voice);
    }
}

VoiceRange MixerGetSpareVoices() { return {kTrackVoices, kFirstFadeVoice}; }

// The voice record goes over whole, ramp, loops, filter and a pending
// sample included; `from` is ended as EndVoice ends it.
void MixerMoveVoice(int from, int to) {
    if (!InRange(from) || !InRange(to) || from == to) return;
    mixerVoices[to] = mixerVoices[from];
    voiceSettings[to] = voiceSettings[from];
    if (mixerVoices[to].pendingVoice == from) mixerVoices[to].pendingVoice = to;
    if (mixerVoices[to].active) NoteVoiceSwitchedOn(to);
    MixerEndVoice(from);
}

// Where the position already lies beyond the new end, the mixing wraps it
// into the loop (or ends the voice) before it reads anything there.
void MixerReleaseVoiceLoop(int voice) {
    if (!InRange(voice)) return;
    Voice& v = mixerVoices[voice];
    if (!v.sustained) return;
    v.sustained = 0;
    v.end = v.releaseEnd;
    v.loopLength = v.releaseLoopLength;
    v.looped = v.releaseLooped;
    v.pingPong = v.releasePingPong;
    if (!v.pingPong) v.backward = 0;
}

void MixerSetVoiceFilter(int voice, int32_t cutoff, int32_t resonance) {
    if (!InRange(voice)) return;
    Voice& v = mixerVoices[voice];
    int32_t a0 = 0, b0 = 0, b1 = 0;
    const bool on = FilterCoefficients(cutoff, resonance, mixer.mixingFrequency, a0, b0, b1);
    v.filterCutoff = cutoff;
    v.filterResonance = resonance;
    if (!on) {
        if (v.filtered) {
            v.filtered = 0;
            SelectMixRoutine(voice);
        }
        return;
    }
    v.filterA0 = a0;
    v.filterB0 = b0;
    v.filterB1 = b1;
    if (!v.filtered) {
        // A filter switched on starts from rest.
        v.filterY1 = v.filterY2 = 0;
        v.filtered = 1;
        SelectMixRoutine(voice);
    }
}

// Judged by what the mixing reads, not by which note started the voice: the
// data it plays (a fade of an older note included), and the record and
// data of the sample it starts once that fade ends.
void MixerEndVoicesReading(const void* begin, const void* end) {
    for (int voice = 0; voice < kMixerVoices; ++voice) {
        const Voice& v = mixerVoices[voice];
        const Sample* pending = v.pendingSample;
        const bool reads = (v.active && AddressWithin(v.data, begin, end)) || AddressWithin(pending, begin, end) ||
                           (pending && AddressWithin(pending->data, begin, end));
        if (reads) MixerEndVoice(voice);
    }
}
