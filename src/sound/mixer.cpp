// Mixer settings, volume tables, routine selection, the device-table slots
// and MixBuffer, which mixes in chunks that never cross a tick.
#include "sound/mixer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/interrupt_lock.h"
#include "sound/mixer_routines.h"
#include "sound/output_conversion.h"

MixerSettings mixer;
Voice mixerVoices[kMixerVoices];
VoiceSettings voiceSettings[kMixerVoices];
MixerRing mixerRing;

namespace {

int32_t accumulation[kAccumulationValues];
int32_t outputOverride = -1;

int32_t VoiceRangeOk(int voice) { return voice >= 0 && voice < kMixerVoices; }

bool Stereo() { return (MixerOutputOptions() & OutputStereo) != 0; }
bool Output16() { return (MixerOutputOptions() & Output16Bit) != 0; }

// At least one frame per tick: a zero would make MixBuffer call the tick
// forever without producing output.
uint32_t AtLeastOne(uint32_t frames) { return frames == 0 ? 1 : frames; }

void RecomputeSamplesPerTick() {
    if (mixer.tempo == 0) return;
    const uint32_t frames =
        static_cast<uint32_t>(mixer.mixingFrequency) * 60u / static_cast<uint32_t>(mixer.tempo) / 24u;
    mixer.samplesPerTick = AtLeastOne(frames);
}

// Frames the voice can mix before its position reaches a frame at or after
// it: frame k reads position + ((fraction + k x step) >> 16).
uint32_t FramesBefore(const Voice& voice, uint32_t frame, uint32_t limit) {
    if (voice.step == 0) return limit;
    const uint64_t distance = (static_cast<uint64_t>(frame - voice.position) << 16) - voice.fraction;
    // Mostly the frame lies beyond the chunk: no division is needed to know.
    if (distance > uint64_t{limit} * voice.step) return limit;
    const uint64_t frames = (distance + voice.step - 1) / voice.step;
    return static_cast<uint32_t>(std::min<uint64_t>(frames, limit));
}

uint32_t FramesBeforeEnd(const Voice& voice, uint32_t limit) { return FramesBefore(voice, voice.end, limit); }

// Brings a looped voice's position back by whole loop lengths.
void WrapIntoLoop(Voice& voice) {
    const uint32_t loops = (voice.position - voice.end) / voice.loopLength + 1;
    voice.position -= loops * voice.loopLength;
}

bool LoopsForward(const Voice& voice) { return voice.looped && voice.loopLength != 0 && !voice.pingPong; }
bool LoopsPingPong(const Voice& voice) { return voice.looped && voice.loopLength != 0 && voice.pingPong; }

inline uint64_t Position48(const Voice& voice) {
    return (static_cast<uint64_t>(voice.position) << 16) | (voice.fraction & 0xFFFF);
}

uint64_t LoopStart48(const Voice& voice) { return static_cast<uint64_t>(voice.end - voice.loopLength) << 16; }

// How far a voice running back lies beyond the loop start. It may have
// passed the start by up to a step, below frame 0 even: positions are kept
// modulo 2^48, so the distance is read as a signed 48-bit value.
int64_t DistanceBeyondStart(const Voice& voice) {
    constexpr uint64_t kPositionRange = uint64_t{1} << 48;
    const uint64_t distance = (Position48(voice) - LoopStart48(voice)) & (kPositionRange - 1);
    return distance >= kPositionRange / 2 ? static_cast<int64_t>(distance - kPositionRange)
                                          : static_cast<int64_t>(distance);
}

// A ping-pong voice mixes forward while its position lies before the loop's
// last frame and back while it lies after the loop's first one.
bool WithinPingPong(const Voice& voice) {
    return voice.backward ? DistanceBeyondStart(voice) > 0 : voice.position < voice.end;
}

// Turns a ping-pong voice that has passed a turning frame, as often as its
// overshoot needs. The path is measured as the distance travelled from the
// loop start, forward then back, so the turn is exact to the fraction: a
// position beyond a turning frame by d lies short of it by d after.
void TurnPingPong(Voice& voice) {
    const uint64_t start = LoopStart48(voice);
    const uint64_t half = static_cast<uint64_t>(voice.loopLength) << 16;
    const uint64_t period = 2 * half;
    uint64_t travelled = voice.backward ? static_cast<uint64_t>(static_cast<int64_t>(period) - DistanceBeyondStart(voice))
                                        : Position48(voice) - start;
    travelled %= period;
    const uint64_t turned = travelled < half ? start + travelled : start + period - travelled;
    voice.backward = travelled < half ? 0 : 1;
    voice.position = static_cast<uint32_t>(turned >> 16);
    voice.fraction = static_cast<uint32_t>(turned & 0xFFFF);
}

// Frames a ping-pong voice mixes before it passes a turning frame.
uint32_t FramesBeforeTurn(const Voice& voice, uint32_t limit) {
    if (!voice.backward) return FramesBeforeEnd(voice, limit);
    if (voice.step == 0) return limit;
    const uint64_t distance = static_cast<uint64_t>(DistanceBeyondStart(voice));
    const uint64_t frames = (distance + voice.step - 1) / voice.step;
    return static_cast<uint32_t>(std::min<uint64_t>(frames, limit));
}

// A voice whose every volume is 0 is moved on without mixing: the output
// is the same, and in busy songs many voices sound at volume 0.
uint32_t MixOrSkip(Voice& voice, int32_t* out, uint32_t frames) {
    if (MixesSilence(voice)) {
        SkipSilentFrames(voice, frames);
        return frames;
    }
    return voice.routine(voice, out, frames);
}

// A forward sustain loop has no loop tail after its last frame: the frames
// between its last frame and its end, whose interpolation reads the value
// after the last one, read a copy of the wrap instead: the last frame and
// the loop from its start, enough values for the widest read a routine
// makes. Only the loop's own data is read to make it.
constexpr uint32_t kWrapBytes = 64;
int8_t wrapCopy[kWrapBytes];

bool WrapsThroughCopy(const Voice& voice) {
    return voice.sustained && voice.looped && !voice.pingPong && voice.loopLength != 0;
}

void CopyWrap(const Voice& voice) {
    const uint32_t frameBytes = voice.is16Bit ? 2 : 1;
    const uint32_t loopStart = voice.end - voice.loopLength;
    const int8_t* data = voice.data;
    for (uint32_t k = 0; k < kWrapBytes; ++k) {
        const uint32_t frame = k / frameBytes;
        const uint32_t source = frame == 0 ? voice.end - 1 : loopStart + (frame - 1) % voice.loopLength;
        wrapCopy[k] = data[source * frameBytes + k % frameBytes];
    }
}

// Mixes the frames of a sustain-looped voice that lie on its last frame,
// from the copy. A ramping voice may start its pending sample meanwhile:
// the voice then plays that sample and is left as it is.
uint32_t MixWrapFrames(Voice& voice, int32_t* out, uint32_t frames) {
    CopyWrap(voice);
    const int8_t* data = voice.data;
    const uint32_t last = voice.end - 1;
    voice.data = wrapCopy;
    voice.position -= last;
    voice.end = 1;
    const uint32_t used = MixOrSkip(voice, out, FramesBeforeEnd(voice, frames));
    if (voice.data != wrapCopy) return used;
    voice.data = data;
    voice.position += last;
    voice.end = last + 1;
    return used;
}

// A short forward loop would split the chunk at every turn, and each piece
// costs a routine's set-up and a tail of frames too few for the vector
// loops. A sounding voice in such a loop reads instead from a copy of the
// loop repeated, as one run over many turns: the copy holds exactly the
// values the loop and its tail hold, so the output is the same. The copy
// also serves a sustain loop, which has no tail of its own. Ramping voices
// (which may start a pending sample inside the run) keep to the loop.
constexpr uint32_t kUnrolledBytes = 4096;
// Room after the last whole turn for the value after it and the widest read
// the vector routines make beyond it.
constexpr uint32_t kUnrolledSlack = 64;
int8_t unrolledLoop[kUnrolledBytes + kUnrolledSlack];

uint32_t FrameBytes(const Voice& voice) { return voice.is16Bit ? 2 : 1; }

// Whether the voice lies in a forward loop short enough for the copy to
// hold four turns, which the chunk passes through at least twice.
bool UnrollsLoop(const Voice& voice, uint32_t frames) {
    if (!LoopsForward(voice) || IsRampingRoutine(voice.routine)) return false;
    if (voice.loopLength > kUnrolledBytes / 4 / FrameBytes(voice)) return false;
    if (voice.position < voice.end - voice.loopLength || voice.position >= voice.end) return false;
    return uint64_t{frames} * voice.step > (uint64_t{voice.loopLength} << 17);
}

// Mixes the frames the chunk spends in the voice's loop, up to as many
// turns as the copy holds, from the copy; the voice is left at the position
// it reached, beyond its end when it passed it.
uint32_t MixUnrolledLoop(Voice& voice, int32_t* out, uint32_t frames) {
    const uint32_t frameBytes = FrameBytes(voice);
    const uint32_t loopBytes = voice.loopLength * frameBytes;
    const uint32_t loopStart = voice.end - voice.loopLength;
    const uint64_t reach = ((static_cast<uint64_t>(voice.position - loopStart) << 16) + voice.fraction +
                            uint64_t{frames} * voice.step) >> 16;
    const uint32_t turns =
        static_cast<uint32_t>(std::min<uint64_t>(kUnrolledBytes / loopBytes, reach / voice.loopLength + 1));
    const uint32_t bytes = turns * loopBytes + kUnrolledSlack;
    std::memcpy(unrolledLoop, voice.data + uint64_t{loopStart} * frameBytes, loopBytes);
    for (uint32_t filled = loopBytes; filled < bytes;) {
        const uint32_t more = std::min(filled, bytes - filled);
        std::memcpy(unrolledLoop + filled, unrolledLoop, more);
        filled += more;
    }
    const int8_t* data = voice.data;
    const uint32_t end = voice.end;
    voice.data = unrolledLoop;
    voice.position -= loopStart;
    voice.end = turns * voice.loopLength;
    const uint32_t used = MixOrSkip(voice, out, FramesBeforeEnd(voice, frames));
    voice.data = data;
    voice.position += loopStart;
    voice.end = end;
    return used;
}

// A looped voice that mixes silence is moved over the whole chunk at once:
// the loop brings it back afterwards, by as many turns as it passed (a
// ping-pong voice as often as it turned), exactly where piece by piece
// would have. Ramping voices keep to the pieces.
bool SkipsWholeChunk(const Voice& voice) {
    return voice.looped && voice.loopLength != 0 && !IsRampingRoutine(voice.routine) && MixesSilence(voice);
}

// Mixes one voice over one chunk. The chunk is split wherever the voice
// reaches its end, so no frame ever reads past the end (or loop end) of its
// sample whatever the step, the chunk length or an offset set beyond the
// end. A looped voice continues in its loop at once, reading the same values
// the loop tail would have supplied; a ping-pong voice turns at either end
// of its loop; a voice that has ended reads silence for the rest of the
// chunk (a ramping one keeps ramping through it, as its pending sample may
// start there) and stops at the end of the chunk.
void MixVoiceChunk(int index, int32_t* out, uint32_t frames, int valuesPerFrame) {
    Voice& voice = mixerVoices[index];
    if (!voice.routine) SelectMixRoutine(index);
    voice.rampCarry = 0;
    if (SkipsWholeChunk(voice)) {
        SkipSilentFrames(voice, frames);
        frames = 0;
    }
    while (frames > 0 && voice.active) {
        if (LoopsPingPong(voice)) {
            if (!WithinPingPong(voice)) {
                TurnPingPong(voice);
                continue;
            }
            const uint32_t used = MixOrSkip(voice, out, FramesBeforeTurn(voice, frames));
            out += used * valuesPerFrame;
            frames -= used;
            continue;
        }
        if (voice.position >= voice.end) {
            if (LoopsForward(voice)) {
                WrapIntoLoop(voice);
                continue;
            }
            if (!IsRampingRoutine(voice.routine)) {
                AdvancePosition(voice, frames);
                break;
            }
            const uint32_t used = RampThroughSilence(voice, frames);
            out += used * valuesPerFrame;
            frames -= used;
            continue;
        }
        if (UnrollsLoop(voice, frames)) {
            const uint32_t used = MixUnrolledLoop(voice, out, frames);
            out += used * valuesPerFrame;
            frames -= used;
            continue;
        }
        if (voice.sustained && WrapsThroughCopy(voice)) {
            const uint32_t last = voice.end - 1;
            const uint32_t used = voice.position >= last ? MixWrapFrames(voice, out, frames)
                                                         : MixOrSkip(voice, out, FramesBefore(voice, last, frames));
            out += used * valuesPerFrame;
            frames -= used;
            continue;
        }
        const uint32_t used = MixOrSkip(voice, out, FramesBeforeEnd(voice, frames));
        out += used * valuesPerFrame;
        frames -= used;
    }
    voice.rampCarry = 0;
    if (LoopsPingPong(voice)) {
        if (!WithinPingPong(voice)) TurnPingPong(voice);
    } else if (voice.position >= voice.end) {
        if (LoopsForward(voice)) {
            WrapIntoLoop(voice);
        } else {
            voice.active = 0;
            if (voice.pendingSample) StartPendingSample(index);
        }
    }
    // A fade-out that completes on the chunk's last frame starts the pending
    // sample now, before a tick between chunks can find both currents at 0
    // and switch the voice off with its new note never started.
    if (voice.active && IsRampingRoutine(voice.routine) && RampPendingCanStart(voice))
        StartPendingSample(index);
}

// The voices to mix: the tracks' (as many as the voice count) and every
// voice beyond the tracks' that is switched on. Voices between the count and
// the first spare voice belong to no track of the song and stay silent.
template <class MixOne>
void ForEachMixedVoice(MixOne mixOne) {
    const int count = std::min(mixer.voiceCount, kMixerVoices);
    for (int voice = 0; voice < count; ++voice)
        if (mixerVoices[voice].active) mixOne(voice);
    int end = kTrackVoices;
    for (int voice = std::max(count, kTrackVoices); voice < mixedVoicesEnd; ++voice) {
        if (!mixerVoices[voice].active) continue;
        mixOne(voice);
        if (mixerVoices[voice].active) end = voice + 1;
    }
    mixedVoicesEnd = std::min(mixedVoicesEnd, end);
}

// Calls the tick when it is due and returns how many frames may be mixed
// before the next one.
uint32_t NextChunk(uint32_t frames) {
    const uint32_t chunk = std::min(frames, RunTickIfDue());
    mixer.samplesUntilTick -= chunk;
    return chunk;
}

// One request that fits the accumulation buffer.
void MixPiece(uint8_t* destination, uint32_t frames, bool stereo, bool sixteen) {
    const int valuesPerFrame = stereo ? 2 : 1;
    const uint32_t values = frames * valuesPerFrame;
    // The accumulation values start at 0 (left so by the converters); 8-bit
    // output adds its 128 after the shift (see ConvertSumsTo8Bit).
    int32_t* out = accumulation;
    while (frames > 0) {
        const uint32_t chunk = NextChunk(frames);
        frames -= chunk;
        if (volumeTableA) ForEachMixedVoice([&](int voice) { MixVoiceChunk(voice, out, chunk, valuesPerFrame); });
        out += chunk * valuesPerFrame;
    }
    if (sixteen)
        ConvertSumsTo16Bit(accumulation, destination, values, mixer.shift - 8);
    else
        ConvertSumsTo8Bit(accumulation, destination, values, mixer.shift);
}

}  // namespace

void OverrideMixerOutputOptions(int32_t options) { outputOverride = options; }

uint32_t MixerOutputOptions() {
    return outputOverride >= 0 ? static_cast<uint32_t>(outputOverride) : GetOutputOptions();
}

void BuildVolumeTables() {
    if (!volumeTableA) return;
    int64_t n = int64_t{mixer.voiceCount} * mixer.amplification;
    int64_t c = int64_t{mixer.amplification} * 1024;
    int shift = 24;
    while (n > 16) {
        n /= 2;
        c /= 2;
        --shift;
    }
    mixer.shift = static_cast<uint8_t>(shift);
    for (int v = 0; v < kVolumeLevels; ++v) {
        for (int b = 0; b < 256; ++b) {
            const int64_t signedValue = static_cast<int8_t>(b);
            volumeTableA[v][b] = static_cast<int32_t>(signedValue * v * c);
            volumeTableB[v][b] = static_cast<int32_t>(int64_t{b} * v * c / 256);
        }
    }
    const int64_t unit = c / 256;
    mixer.unit = unit == 0 ? 1 : static_cast<int32_t>(unit);
}

int MixerInit() {
    for (int voice = 0; voice < kMixerVoices; ++voice) {
        mixerVoices[voice] = Voice{};
        mixerVoices[voice].origin = voice;
    }
    if (!volumeTableA) {
        // One block for both tables, kept for the program's lifetime.
        auto* tables = new (std::nothrow) int32_t[2 * kVolumeLevels][256];
        if (!tables) return -1;
        volumeTableA = tables;
        volumeTableB = tables + kVolumeLevels;
        BuildVolumeTables();
    }
    for (int voice = 0; voice < kMixerVoices; ++voice) PlainSetVoiceVolume(voice, 0);
    // Clearing the records cleared their routines too; every device needs
    // them back before its first output, mono output included.
    for (int voice = 0; voice < kMixerVoices; ++voice) SelectMixRoutine(voice);
    mixedVoicesEnd = kTrackVoices;
    return 0;
}

namespace {

// Filtered voices without ramps take the filtered routines; the ramping and
// crossfading routines filter such voices themselves.
MixRoutine FilteredRoutine(int index, bool sixteen) {
    if (!Stereo()) return sixteen ? MixFilteredMono16 : MixFilteredMono8;
    if (mixer.interpolationMode == InterpolationLinear) return sixteen ? MixFilteredInterpolated16 : MixFilteredInterpolated8;
    if (voiceSettings[index].surround) return sixteen ? MixFilteredSurround16 : MixFilteredSurround8;
    return sixteen ? MixFilteredStereo16 : MixFilteredStereo8;
}

// The routine of the voice's data width, the output's layout, the mode and
// its filter.
MixRoutine RoutineFor(int index) {
    const Voice& voice = mixerVoices[index];
    const bool sixteen = voice.is16Bit != 0;
    const bool ramps = mixer.interpolationMode == InterpolationRamping || mixer.interpolationMode == InterpolationCrossfade;
    if (voice.filtered && !(ramps && Stereo())) return FilteredRoutine(index, sixteen);
    if (!Stereo()) return sixteen ? MixMono16 : MixMono8;
    switch (mixer.interpolationMode) {
    case InterpolationLinear:
        return sixteen ? MixInterpolated16 : MixInterpolated8;
    case InterpolationRamping:
        return sixteen ? MixRamping16 : MixRamping8;
    case InterpolationCrossfade:
        return sixteen ? MixCrossfade16 : MixCrossfade8;
    default:
        if (voiceSettings[index].surround) return sixteen ? MixSurround16 : MixSurround8;
        return sixteen ? MixStereo16 : MixStereo8;
    }
}

}  // namespace

void SelectMixRoutine(int index) {
    if (!VoiceRangeOk(index)) return;
    Voice& voice = mixerVoices[index];
    voice.routine = RoutineFor(index);
    voice.silenceTest = SilenceTestOf(voice.routine);
}

void InstallMixer() {
    VXA.SetVoiceCount = MixerSetVoiceCount;
    VXA.GetMixingFrequency = MixerGetMixingFrequency;
    VXA.SetAmplification = MixerSetAmplification;
    VXA.IsVoiceActive = MixerIsVoiceActive;
    VXA.GetVoicePosition = MixerGetVoicePosition;
    VXA.IsVoice16Bit = MixerIsVoice16Bit;
    VXA.GetVoicePanning = MixerGetVoicePanning;
    VXA.GetVoiceFrequency = MixerGetVoiceFrequency;
    VXA.SetTickCallback = MixerSetTickCallback;
    VXA.SetTempo = MixerSetTempo;
    VXA.SetVoiceFrequency = MixerSetVoiceFrequency;
    VXA.SetVoiceSurround = MixerSetVoiceSurround;
    VXA.SetVoicePosition = RampSetVoicePosition;
    VXA.GetVoiceVolume = MixerGetVoiceVolume;
    VXA.EndVoice = MixerEndVoice;
    VXA.EndVoicesReading = MixerEndVoicesReading;
    VXA.GetSpareVoices = MixerGetSpareVoices;
    VXA.MoveVoice = MixerMoveVoice;
    VXA.ReleaseVoiceLoop = MixerReleaseVoiceLoop;
    VXA.SetVoiceFilter = MixerSetVoiceFilter;
    SetInterpolationMode(mixer.interpolationMode);
}

void SetMixingFrequency(int32_t hz) {
    mixer.mixingFrequency = static_cast<uint32_t>(hz < 0 ? 0 : hz);
    RecomputeSamplesPerTick();
    // Filter coefficients depend on the rate.
    for (int voice = 0; voice < kMixerVoices; ++voice) {
        const Voice& v = mixerVoices[voice];
        if (v.filtered) MixerSetVoiceFilter(voice, v.filterCutoff, v.filterResonance);
    }
}

void ResetMixerTickRate() { mixer.samplesPerTick = AtLeastOne(mixer.mixingFrequency / 50u); }

void SetInterpolationMode(int32_t mode) {
    mode = std::clamp<int32_t>(mode, InterpolationNone, InterpolationCrossfade);
    // The fading voices belong to crossfading: leaving it ends them.
    if (mixer.interpolationMode == InterpolationCrossfade && mode != InterpolationCrossfade)
        for (int voice = kFirstFadeVoice; voice < kMixerVoices; ++voice) MixerEndVoice(voice);
    mixer.interpolationMode = mode;
    for (int voice = 0; voice < kMixerVoices; ++voice) SelectMixRoutine(voice);
    if (VXA.SetVoiceCount != MixerSetVoiceCount) return;
    // One position operation serves the plain and ramping variants: it only
    // differs while a ramping voice has a pending sample.
    VXA.SetVoicePosition = RampSetVoicePosition;
    if (mixer.interpolationMode == InterpolationRamping && Stereo()) {
        VXA.SetVoiceVolume = RampSetVoiceVolume;
        VXA.SetVoicePanning = RampSetVoicePanning;
        VXA.SetVoiceActive = RampSetVoiceActive;
        VXA.StartVoice = RampStartVoice;
    } else if (mixer.interpolationMode == InterpolationCrossfade && Stereo()) {
        VXA.SetVoiceVolume = CrossfadeSetVoiceVolume;
        VXA.SetVoicePanning = CrossfadeSetVoicePanning;
        VXA.SetVoicePosition = CrossfadeSetVoicePosition;
        VXA.SetVoiceActive = CrossfadeSetVoiceActive;
        VXA.StartVoice = CrossfadeStartVoice;
    } else {
        VXA.SetVoiceVolume = PlainSetVoiceVolume;
        VXA.SetVoicePanning = PlainSetVoicePanning;
        VXA.SetVoiceActive = PlainSetVoiceActive;
        VXA.StartVoice = PlainStartVoice;
    }
}

// Setting the mode again reselects every voice's routine and the voice
// operations of the device table.
void ReselectAllRoutines() { SetInterpolationMode(mixer.interpolationMode); }

void MixBuffer(void* destination, uint32_t bytes) {
    const bool stereo = Stereo();
    const bool sixteen = Output16();
    const uint32_t bytesPerFrame = (stereo ? 2u : 1u) * (sixteen ? 2u : 1u);
    const uint32_t framesPerPiece = kAccumulationValues / (stereo ? 2u : 1u);
    uint32_t frames = bytes / bytesPerFrame;
    auto* out = static_cast<uint8_t*>(destination);
    // Requests longer than the accumulation buffer are served in pieces;
    // frames are independent, so the output is the same as in one go.
    while (frames > 0) {
        const uint32_t piece = std::min(frames, framesPerPiece);
        MixPiece(out, piece, stereo, sixteen);
        out += piece * bytesPerFrame;
        frames -= piece;
    }
}

void MixVoicesInto(int32_t* const* voiceOuts, uint32_t frames) {
    const uint32_t valuesPerFrame = Stereo() ? 2u : 1u;
    uint32_t done = 0;
    while (frames > 0) {
        const uint32_t chunk = NextChunk(frames);
        frames -= chunk;
        if (volumeTableA) {
            ForEachMixedVoice([&](int voice) {
                const int origin = std::clamp(mixerVoices[voice].origin, 0, kMixerVoices - 1);
                MixVoiceChunk(voice, voiceOuts[origin] + done * valuesPerFrame, chunk,
                              static_cast<int>(valuesPerFrame));
            });
        }
        done += chunk;
    }
}

// 16-bit output is the sum shifted right by shift - 8; its 32768 is the
// sum 1 << (shift + 7).
int MixerFullScaleShift() { return mixer.shift + 7; }

void AdvanceWithoutMixing(uint32_t frames) {
    while (frames > 0) frames -= NextChunk(frames);
}

uint32_t RunTickIfDue() {
    if (mixer.samplesUntilTick == 0) {
        if (mixer.tickCallback) mixer.tickCallback();
        mixer.samplesUntilTick = AtLeastOne(mixer.samplesPerTick);
    }
    return mixer.samplesUntilTick;
}

void RefillRing() {
    platform::InterruptGuard guard;
    MixerRing& ring = mixerRing;
    if (ring.busy || !ring.start || ring.end <= ring.start) return;
    ring.busy = 1;
    const uint32_t remaining = ring.dmaRemaining ? ring.dmaRemaining() : 0;
    const uintptr_t ringEnd = reinterpret_cast<uintptr_t>(ring.end);
    uintptr_t readAddress = ringEnd >= remaining ? ringEnd - remaining : 0;
    readAddress &= ~uintptr_t{3};
    uint8_t* read = reinterpret_cast<uint8_t*>(readAddress);
    if (readAddress < reinterpret_cast<uintptr_t>(ring.start) || readAddress >= ringEnd) read = ring.start;
    if (ring.write < ring.start || ring.write >= ring.end) ring.write = ring.start;
    if (read == ring.write) {
        ring.busy = 0;
        return;
    }
    if (read > ring.write) {
        if (read - ring.write < 64) {
            ring.busy = 0;
            return;
        }
        MixBuffer(ring.write, static_cast<uint32_t>(read - ring.write));
    } else {
        if (ring.end != ring.write) MixBuffer(ring.write, static_cast<uint32_t>(ring.end - ring.write));
        if (read != ring.start) MixBuffer(ring.start, static_cast<uint32_t>(read - ring.start));
    }
    ring.write = read;
    ring.busy = 0;
}

// ---- Slots of the device table ----

void MixerSetVoiceCount(int count) {
    count = std::clamp(count, 0, kMixerVoices);
    for (int voice = mixer.voiceCount; voice < count; ++voice) SelectMixRoutine(voice);
    if (count != mixer.voiceCount) {
        mixer.voiceCount = count;
        BuildVolumeTables();
    }
}

int32_t MixerGetMixingFrequency() { return mixer.mixingFrequency; }

void MixerSetAmplification(int32_t amplification) {
    mixer.amplification = static_cast<uint16_t>(amplification);
    if (mixer.voiceCount != 0) BuildVolumeTables();
}

int MixerIsVoiceActive(int voice) { return VoiceRangeOk(voice) ? mixerVoices[voice].active != 0 : 0; }

const int8_t* MixerGetVoicePosition(int voice) {
    if (!VoiceRangeOk(voice) || !mixerVoices[voice].data) return nullptr;
    const Voice& v = mixerVoices[voice];
    return v.data + static_cast<uint64_t>(v.position) * (v.is16Bit ? 2 : 1);
}

int MixerIsVoice16Bit(int voice) { return VoiceRangeOk(voice) ? mixerVoices[voice].is16Bit != 0 : 0; }

int32_t MixerGetVoicePanning(int voice) {
    if (!VoiceRangeOk(voice)) return 0;
    return voiceSettings[voice].surround ? -128 : voiceSettings[voice].panning;
}

int32_t MixerGetVoiceFrequency(int voice) { return VoiceRangeOk(voice) ? voiceSettings[voice].frequency : 0; }

void MixerSetTickCallback(TickCallback callback) { mixer.tickCallback = callback; }

void MixerSetTempo(int32_t bpm) {
    mixer.tempo = bpm;
    RecomputeSamplesPerTick();
}

void MixerSetVoiceFrequency(int voice, int32_t hz) {
    if (!VoiceRangeOk(voice)) return;
    // Clamped so that hz x 4096 stays within 32 bits.
    hz = std::clamp<int32_t>(hz, 0, kMaxVoiceFrequency);
    voiceSettings[voice].frequency = hz;
    const uint32_t rate = mixer.mixingFrequency;
    Voice& v = mixerVoices[voice];
    if (v.stepHz == hz && v.stepRate == rate && rate != 0) return;
    const uint32_t step = rate == 0 ? 0 : (static_cast<uint32_t>(hz) * 4096u / rate) * 16u;
    v.step = step;
    v.stepInteger = step >> 16;
    v.stepHz = hz;
    v.stepRate = rate;
}

void MixerSetVoiceSurround(int voice, int on) {
    if (!VoiceRangeOk(voice)) return;
    voiceSettings[voice].panning = 0;
    voiceSettings[voice].surround = on ? 1 : 0;
    // volume64: the volume field may hold the ramping scale here.
    const int32_t half = (mixerVoices[voice].volume64 * 64) >> 7;
    mixerVoices[voice].leftVolume = half;
    mixerVoices[voice].rightVolume = half;
    SelectMixRoutine(voice);
    if (VXA.SetVoiceVolume == CrossfadeSetVoiceVolume) CrossfadeRetarget(voice);
}

int32_t MixerGetVoiceVolume(int voice) { return VoiceRangeOk(voice) ? mixerVoices[voice].volume64 : 0; }
