// The mixing routines. Each one reads the value at the integer position (no
// rounding), adds its contribution to the frame's accumulation values, then
// advances the position by the 16.16 step (moves it back, for a ping-pong
// voice running back; the interpolation is the same either way). The
// position and fraction are kept as one 48-bit fixed-point value while a
// routine runs; adding the step to it is the 16-bit fractional add with
// carry into the integer part.
//
// The caller never asks for a frame whose position lies at or past the
// voice's end, so no routine tests for it; the interpolating routines read
// the value after the last one from the loop tail (or, at the end of a
// sustain loop, which has no tail, from a copy the caller makes of the
// wrap).
#include "sound/mixer_routines.h"

#include <algorithm>
#include <cstring>

#include "sound/mixer.h"
#include "sound/volume_ramps.h"

int32_t (*volumeTableA)[256] = nullptr;
int32_t (*volumeTableB)[256] = nullptr;
int32_t mixedVoicesEnd = kMixerVoices;

namespace {

inline uint64_t LoadPosition(const Voice& voice) {
    return (static_cast<uint64_t>(voice.position) << 16) | (voice.fraction & 0xFFFF);
}

inline void StorePosition(Voice& voice, uint64_t position) {
    voice.position = static_cast<uint32_t>(position >> 16);
    voice.fraction = static_cast<uint32_t>(position & 0xFFFF);
}

inline int32_t Sample16(const int8_t* data, uint64_t frame) {
    int16_t value;
    std::memcpy(&value, data + 2 * frame, sizeof value);
    return value;
}

// Interpolated value of 8-bit data, on the scale of 128 x the sample value.
inline int32_t Interpolate8(const int8_t* data, uint64_t position) {
    const uint64_t index = position >> 16;
    const int32_t fraction = static_cast<int32_t>(position & 0xFFFF);
    const int32_t a = data[index] * 128;
    const int32_t b = data[index + 1] * 128;
    return a + (((b - a) * fraction) >> 16);
}

// Interpolated value of 16-bit data. The difference is halved first so the
// product with the fraction stays within 32 bits.
inline int32_t Interpolate16(const int8_t* data, uint64_t position) {
    const uint64_t index = position >> 16;
    const int32_t fraction = static_cast<int32_t>(position & 0xFFFF);
    const int32_t s = Sample16(data, index);
    const int32_t s1 = Sample16(data, index + 1);
    return s + ((((s1 - s) >> 1) * fraction) >> 15);
}

// Sample widths: how a frame's value is read through the volume tables and
// how it is interpolated.
//
// 8-bit data: table A indexed by the signed byte.
struct EightBit {
    static constexpr bool kSixteen = false;
    // 8-bit values interpolate on the 128 x s scale: twice the volume.
    static constexpr int32_t kScale = 2;

    // A frame's bytes, read once for both sides (a store to the output
    // could otherwise alias them and force a second read).
    struct Frame {
        uint8_t value;
        Frame(const uint8_t* data, uint64_t frame) : value(data[frame]) {}
    };
    struct Rows {
        const int32_t* a;
        explicit Rows(uint32_t volume) : a(volumeTableA[volume]) {}
        int32_t Value(Frame frame) const { return a[frame.value]; }
    };
    static int32_t Interpolate(const int8_t* data, uint64_t position) { return Interpolate8(data, position); }
    // The value at the position's frame, on the interpolation's scale.
    static int32_t Value(const int8_t* data, uint64_t position) { return data[position >> 16] * 128; }
};

// 16-bit data: the low byte through table B, the high (signed) byte through
// table A.
struct SixteenBit {
    static constexpr bool kSixteen = true;
    static constexpr int32_t kScale = 1;

    struct Frame {
        uint8_t low, high;
        Frame(const uint8_t* data, uint64_t frame) : low(data[2 * frame]), high(data[2 * frame + 1]) {}
    };
    struct Rows {
        const int32_t* a;
        const int32_t* b;
        explicit Rows(uint32_t volume) : a(volumeTableA[volume]), b(volumeTableB[volume]) {}
        int32_t Value(Frame frame) const { return b[frame.low] + a[frame.high]; }
    };
    static int32_t Interpolate(const int8_t* data, uint64_t position) { return Interpolate16(data, position); }
    static int32_t Value(const int8_t* data, uint64_t position) { return Sample16(data, position >> 16); }
};

// Output layouts: which volumes a voice mixes with and where a frame's
// contribution goes. The plain routines index the tables with volume64,
// which equals the volume in the plain variant and stays within 0..64 after
// a switch from the ramping variant (whose volume field is on the 0..16384
// scale).
//
// Mono: one value per frame.
struct Mono {
    template <class Width>
    struct Gains {
        using Rows = typename Width::Rows;
        Rows rows;
        explicit Gains(const Voice& voice) : rows(voice.volume64) {}
        void Add(int32_t* out, uint32_t i, typename Width::Frame frame) const {
            out[i] += rows.Value(frame);
        }
    };
};

// Stereo: the left and right volumes each through their own rows.
struct Stereo {
    template <class Width>
    struct Gains {
        using Rows = typename Width::Rows;
        Rows left, right;
        explicit Gains(const Voice& voice) : left(voice.leftVolume), right(voice.rightVolume) {}
        void Add(int32_t* out, uint32_t i, typename Width::Frame frame) const {
            out[2 * i] += left.Value(frame);
            out[2 * i + 1] += right.Value(frame);
        }
    };
};

// Surround: one value, added on the left and subtracted on the right.
struct Surround {
    template <class Width>
    struct Gains {
        using Rows = typename Width::Rows;
        Rows rows;
        explicit Gains(const Voice& voice) : rows(voice.volume64) {}
        void Add(int32_t* out, uint32_t i, typename Width::Frame frame) const {
            const int32_t x = rows.Value(frame);
            out[2 * i] += x;
            out[2 * i + 1] -= x;
        }
    };
};

// The table-driven loop every plain routine is made of.
template <class Width, class Layout>
inline uint32_t MixThroughTables(Voice& voice, int32_t* out, uint32_t frames) {
    const typename Layout::template Gains<Width> gains(voice);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(voice.data);
    const uint64_t step = SignedStep(voice);
    uint64_t position = LoadPosition(voice);
    for (uint32_t i = 0; i < frames; ++i) {
        gains.Add(out, i, typename Width::Frame(data, position >> 16));
        position += step;
    }
    StorePosition(voice, position);
    return frames;
}

// The plain interpolating loop of one sample width.
template <class Width>
inline void MixRun(InterpolatedRun& run, int32_t* out, uint32_t frames) {
    int32_t left = run.left, right = run.right;
    uint64_t position = run.position;
    for (uint32_t i = 0; i < frames; ++i) {
        const int32_t x = Width::Interpolate(run.data, position);
        out[2 * i] += x * left;
        out[2 * i + 1] += x * right;
        position += run.step;
        left += run.leftStep;
        right += run.rightStep;
    }
    run.left = left;
    run.right = right;
    run.position = position;
}

// The filtered loop: each value (interpolated or not) passes through the
// voice's filter before the multipliers; mono output takes one value per
// frame, with the left multiplier.
template <class Width, bool Interpolating, bool MonoOutput>
inline void MixFilteredFrames(InterpolatedRun& run, int32_t* out, uint32_t frames) {
    Voice& voice = *run.filtered;
    int32_t left = run.left, right = run.right;
    uint64_t position = run.position;
    for (uint32_t i = 0; i < frames; ++i) {
        const int32_t x =
            Interpolating ? Width::Interpolate(run.data, position) : Width::Value(run.data, position);
        const int32_t y = FilterStep(voice, x);
        if (MonoOutput) {
            out[i] += y * left;
        } else {
            out[2 * i] += y * left;
            out[2 * i + 1] += y * right;
        }
        position += run.step;
        left += run.leftStep;
        right += run.rightStep;
    }
    run.left = left;
    run.right = right;
    run.position = position;
}

}  // namespace

uint32_t MixMono8(Voice& voice, int32_t* out, uint32_t frames) {
    return MixThroughTables<EightBit, Mono>(voice, out, frames);
}

uint32_t MixMono16(Voice& voice, int32_t* out, uint32_t frames) {
    return MixThroughTables<SixteenBit, Mono>(voice, out, frames);
}

uint32_t MixStereo8(Voice& voice, int32_t* out, uint32_t frames) {
    return MixThroughTables<EightBit, Stereo>(voice, out, frames);
}

uint32_t MixStereo16(Voice& voice, int32_t* out, uint32_t frames) {
    return MixThroughTables<SixteenBit, Stereo>(voice, out, frames);
}

uint32_t MixSurround8(Voice& voice, int32_t* out, uint32_t frames) {
    return MixThroughTables<EightBit, Surround>(voice, out, frames);
}

uint32_t MixSurround16(Voice& voice, int32_t* out, uint32_t frames) {
    return MixThroughTables<SixteenBit, Surround>(voice, out, frames);
}

void MixInterpolatedRun8(InterpolatedRun& run, int32_t* out, uint32_t frames) { MixRun<EightBit>(run, out, frames); }

void MixInterpolatedRun16(InterpolatedRun& run, int32_t* out, uint32_t frames) {
    MixRun<SixteenBit>(run, out, frames);
}

void MixFilteredRun8(InterpolatedRun& run, int32_t* out, uint32_t frames) {
    MixFilteredFrames<EightBit, true, false>(run, out, frames);
}

void MixFilteredRun16(InterpolatedRun& run, int32_t* out, uint32_t frames) {
    MixFilteredFrames<SixteenBit, true, false>(run, out, frames);
}

namespace {

// The run mixers in use: the vector ones where the processor has them.
struct RunMixers {
    InterpolatedRunMixer eight;
    InterpolatedRunMixer sixteen;
};

RunMixers FastestRunMixers() {
    return {VectorInterpolatedRun8() ? VectorInterpolatedRun8() : MixInterpolatedRun8,
            VectorInterpolatedRun16() ? VectorInterpolatedRun16() : MixInterpolatedRun16};
}

// The plain loops until static initialisation has asked the processor, so a
// mixing call from another file's static initialiser still works.
RunMixers runMixers{MixInterpolatedRun8, MixInterpolatedRun16};
const bool runMixersChosen = (runMixers = FastestRunMixers(), true);

template <class Width>
inline InterpolatedRunMixer RunMixer() {
    return Width::kSixteen ? runMixers.sixteen : runMixers.eight;
}

// The run mixer of a ramping or crossfading voice: through its filter when
// it has one.
template <class Width>
inline InterpolatedRunMixer RunMixerOf(const Voice& voice) {
    if (voice.filtered) return Width::kSixteen ? MixFilteredRun16 : MixFilteredRun8;
    return RunMixer<Width>();
}

// A filtered voice at a steady volume: the multipliers of its output layout
// (mono and surround take the voice's whole volume, surround subtracting
// it on the right), through the filtered loop.
enum class FilteredLayout { Mono, Stereo, Surround };

template <class Width, bool Interpolating, FilteredLayout Layout>
uint32_t MixFilteredSteady(Voice& voice, int32_t* out, uint32_t frames) {
    const int32_t unit = mixer.unit * Width::kScale;
    const bool whole = Layout != FilteredLayout::Stereo;
    const int32_t left = (whole ? voice.volume64 : voice.leftVolume) * unit;
    const int32_t right = Layout == FilteredLayout::Surround ? -left : (whole ? left : voice.rightVolume * unit);
    InterpolatedRun run{voice.data, LoadPosition(voice), SignedStep(voice), left, right, 0, 0, &voice};
    MixFilteredFrames<Width, Interpolating, Layout == FilteredLayout::Mono>(run, out, frames);
    StorePosition(voice, run.position);
    return frames;
}

template <class Width>
uint32_t MixInterpolated(Voice& voice, int32_t* out, uint32_t frames) {
    InterpolatedRun run{voice.data,
                        LoadPosition(voice),
                        SignedStep(voice),
                        voice.leftVolume * mixer.unit * Width::kScale,
                        voice.rightVolume * mixer.unit * Width::kScale,
                        0,
                        0};
    RunMixer<Width>()(run, out, frames);
    StorePosition(voice, run.position);
    return frames;
}

}  // namespace

uint32_t MixInterpolated8(Voice& voice, int32_t* out, uint32_t frames) {
    return MixInterpolated<EightBit>(voice, out, frames);
}

uint32_t MixInterpolated16(Voice& voice, int32_t* out, uint32_t frames) {
    return MixInterpolated<SixteenBit>(voice, out, frames);
}

namespace {

// A side's ramp has reached its target when the current is at or beyond it
// in the increment's direction.
inline bool RampReached(int32_t current, int32_t target, int32_t increment) {
    return increment >= 0 ? current >= target : current <= target;
}

// Frames after which a ramp that has not reached its target will have.
inline uint64_t FramesToReach(int32_t current, int32_t target, int32_t increment) {
    if (increment == 0) return UINT64_MAX;
    const int64_t distance = increment > 0 ? int64_t{target} - current : int64_t{current} - target;
    const int64_t speed = increment > 0 ? increment : -int64_t{increment};
    return static_cast<uint64_t>((distance + speed - 1) / speed);
}

// The ramp state of one call. For 8-bit data the routine works on doubled
// currents and targets with the increments as they are, so 8-bit voices
// ramp at half the speed in output terms; the doubled currents are halved
// (arithmetic shift) when stored back.
struct Ramp {
    int32_t scale;
    int32_t left, right;              // currents
    int32_t leftTarget, rightTarget;  // targets
    int32_t leftStep, rightStep;      // increments

    Ramp(const Voice& voice, int32_t scaleFactor)
        : scale(scaleFactor),
          left(voice.rampCarry ? voice.carriedLeft : voice.leftCurrent * scaleFactor),
          right(voice.rampCarry ? voice.carriedRight : voice.rightCurrent * scaleFactor),
          leftTarget(voice.leftTarget * scaleFactor),
          rightTarget(voice.rightTarget * scaleFactor),
          leftStep(voice.leftIncrement),
          rightStep(voice.rightIncrement) {}

    void Store(Voice& voice) const {
        voice.leftCurrent = scale == 2 ? (left >> 1) : left;
        voice.rightCurrent = scale == 2 ? (right >> 1) : right;
        voice.carriedLeft = left;
        voice.carriedRight = right;
        voice.rampCarry = 1;
    }
    bool LeftReached() const { return RampReached(left, leftTarget, leftStep); }
    bool RightReached() const { return RampReached(right, rightTarget, rightStep); }
    // Quick ramps take steps that need not divide the way to the target:
    // a side that has gone past it is put on it, where the mixer's own
    // steps (which seldom go past) leave it.
    void Settle() {
        if (!QuickVolumeRamps()) return;
        if (LeftReached()) left = leftTarget;
        if (RightReached()) right = rightTarget;
    }
    bool PendingCanStart() const {
        return (LeftReached() && right <= 0) || (RightReached() && left <= 0);
    }
    // Frames that can be mixed before any ramp reaches its target.
    uint64_t FramesOfSameShape(uint64_t limit) const {
        if (!LeftReached()) limit = std::min(limit, FramesToReach(left, leftTarget, leftStep));
        if (!RightReached()) limit = std::min(limit, FramesToReach(right, rightTarget, rightStep));
        return limit;
    }
    // With a pending sample: frames that can be mixed before the fade-out
    // completes, so that the switch is found at the very frame the
    // frame-by-frame test would find it. Within a run of the same shape
    // each side's "reached" state is fixed, so the switch comes when the
    // other side's current first drops to 0 or below.
    uint64_t FramesBeforePendingStart(uint64_t limit) const {
        limit = FramesOfSameShape(limit);
        if (LeftReached()) limit = std::min(limit, FramesToNonPositive(right, RightReached() ? 0 : rightStep));
        if (RightReached()) limit = std::min(limit, FramesToNonPositive(left, LeftReached() ? 0 : leftStep));
        return limit;
    }
    static uint64_t FramesToNonPositive(int32_t current, int32_t increment) {
        if (current <= 0) return 0;
        if (increment >= 0) return UINT64_MAX;
        return static_cast<uint64_t>((int64_t{current} - increment - 1) / -int64_t{increment});
    }
};

// The scale a ramping voice's currents are kept on while a routine runs.
inline int32_t RampScale(const Voice& voice) {
    return voice.routine == MixRamping8 ? EightBit::kScale : SixteenBit::kScale;
}

// Ramps through `frames` frames. Without a pending sample the frames are
// mixed in runs within which each side either ramps or stays put, so the
// inner loops carry no tests; with one, every frame is checked for the
// moment the fade-out completes.
template <class Width>
uint32_t RunRamp(Voice& voice, int32_t* out, uint32_t frames) {
    Ramp ramp(voice, Width::kScale);
    const InterpolatedRunMixer mixRun = RunMixerOf<Width>(voice);
    InterpolatedRun run{voice.data, LoadPosition(voice), SignedStep(voice), 0, 0, 0, 0, &voice};
    uint32_t done = 0;
    while (done < frames) {
        if (voice.pendingSample && ramp.PendingCanStart()) {
            ramp.Store(voice);
            voice.rampCarry = 0;
            StorePosition(voice, run.position);
            StartPendingSample(voice.pendingVoice);
            return done;
        }
        const uint64_t length = voice.pendingSample ? ramp.FramesBeforePendingStart(frames - done)
                                                    : ramp.FramesOfSameShape(frames - done);
        run.left = ramp.left;
        run.right = ramp.right;
        run.leftStep = ramp.LeftReached() ? 0 : ramp.leftStep;
        run.rightStep = ramp.RightReached() ? 0 : ramp.rightStep;
        mixRun(run, out + 2 * done, static_cast<uint32_t>(length));
        ramp.left = run.left;
        ramp.right = run.right;
        ramp.Settle();
        done += static_cast<uint32_t>(length);
    }
    ramp.Store(voice);
    StorePosition(voice, run.position);
    return done;
}

}  // namespace

uint32_t MixRamping8(Voice& voice, int32_t* out, uint32_t frames) { return RunRamp<EightBit>(voice, out, frames); }

uint32_t MixRamping16(Voice& voice, int32_t* out, uint32_t frames) {
    return RunRamp<SixteenBit>(voice, out, frames);
}

namespace {

// A side's step in the crossfading ramp: its increment, and one more
// toward the target over the ramp's last `extra` frames.
inline int32_t CrossfadeStep(int32_t increment, int32_t extra, int32_t framesLeft, int32_t current, int32_t target) {
    if (framesLeft > extra) return increment;
    return increment + (target > current ? 1 : -1);
}

// Frames before a side's step changes.
inline int32_t FramesOfSameStep(int32_t extra, int32_t framesLeft) {
    return framesLeft > extra ? framesLeft - extra : framesLeft;
}

// Ramps in runs within which both sides keep their steps, each frame's
// multipliers stepped before the frame (so a note started on a frame
// already sounds on it); at rest, one run. A voice switched off stops when
// its fade-out has reached 0.
template <class Width>
uint32_t RunCrossfade(Voice& voice, int32_t* out, uint32_t frames) {
    const InterpolatedRunMixer mixRun = RunMixerOf<Width>(voice);
    const int32_t scale = Width::kScale;
    InterpolatedRun run{voice.data, LoadPosition(voice), SignedStep(voice), 0, 0, 0, 0, &voice};
    uint32_t done = 0;
    while (done < frames) {
        if (voice.rampFrames <= 0) {
            voice.rampFrames = 0;
            if (!voice.on) {
                voice.active = 0;
                break;
            }
            run.left = voice.leftCurrent * scale;
            run.right = voice.rightCurrent * scale;
            run.leftStep = run.rightStep = 0;
            mixRun(run, out + 2 * done, frames - done);
            break;
        }
        const int32_t framesLeft = voice.rampFrames;
        const int32_t leftStep =
            CrossfadeStep(voice.leftIncrement, voice.leftExtra, framesLeft, voice.leftCurrent, voice.leftTarget);
        const int32_t rightStep =
            CrossfadeStep(voice.rightIncrement, voice.rightExtra, framesLeft, voice.rightCurrent, voice.rightTarget);
        int32_t length = std::min(FramesOfSameStep(voice.leftExtra, framesLeft),
                                  FramesOfSameStep(voice.rightExtra, framesLeft));
        length = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(length), frames - done));
        run.left = (voice.leftCurrent + leftStep) * scale;
        run.right = (voice.rightCurrent + rightStep) * scale;
        run.leftStep = leftStep * scale;
        run.rightStep = rightStep * scale;
        mixRun(run, out + 2 * done, static_cast<uint32_t>(length));
        voice.leftCurrent += leftStep * length;
        voice.rightCurrent += rightStep * length;
        voice.rampFrames -= length;
        done += static_cast<uint32_t>(length);
        // Faded out: the voice ends on its fade's last frame.
        if (voice.rampFrames == 0 && !voice.on) {
            voice.active = 0;
            break;
        }
    }
    StorePosition(voice, run.position);
    return frames;
}

}  // namespace

uint32_t MixCrossfade8(Voice& voice, int32_t* out, uint32_t frames) {
    return RunCrossfade<EightBit>(voice, out, frames);
}

uint32_t MixCrossfade16(Voice& voice, int32_t* out, uint32_t frames) {
    return RunCrossfade<SixteenBit>(voice, out, frames);
}

uint32_t MixFilteredMono8(Voice& voice, int32_t* out, uint32_t frames) {
    return MixFilteredSteady<EightBit, false, FilteredLayout::Mono>(voice, out, frames);
}

uint32_t MixFilteredMono16(Voice& voice, int32_t* out, uint32_t frames) {
    return MixFilteredSteady<SixteenBit, false, FilteredLayout::Mono>(voice, out, frames);
}

uint32_t MixFilteredStereo8(Voice& voice, int32_t* out, uint32_t frames) {
    return MixFilteredSteady<EightBit, false, FilteredLayout::Stereo>(voice, out, frames);
}

uint32_t MixFilteredStereo16(Voice& voice, int32_t* out, uint32_t frames) {
    return MixFilteredSteady<SixteenBit, false, FilteredLayout::Stereo>(voice, out, frames);
}

uint32_t MixFilteredSurround8(Voice& voice, int32_t* out, uint32_t frames) {
    return MixFilteredSteady<EightBit, false, FilteredLayout::Surround>(voice, out, frames);
}

uint32_t MixFilteredSurround16(Voice& voice, int32_t* out, uint32_t frames) {
    return MixFilteredSteady<SixteenBit, false, FilteredLayout::Surround>(voice, out, frames);
}

uint32_t MixFilteredInterpolated8(Voice& voice, int32_t* out, uint32_t frames) {
    return MixFilteredSteady<EightBit, true, FilteredLayout::Stereo>(voice, out, frames);
}

uint32_t MixFilteredInterpolated16(Voice& voice, int32_t* out, uint32_t frames) {
    return MixFilteredSteady<SixteenBit, true, FilteredLayout::Stereo>(voice, out, frames);
}

uint32_t RampThroughSilence(Voice& voice, uint32_t frames) {
    Ramp ramp(voice, RampScale(voice));
    uint32_t done = 0;
    while (done < frames) {
        if (voice.pendingSample && ramp.PendingCanStart()) {
            ramp.Store(voice);
            voice.rampCarry = 0;
            StartPendingSample(voice.pendingVoice);
            return done;
        }
        const uint64_t run = voice.pendingSample ? ramp.FramesBeforePendingStart(frames - done)
                                                 : ramp.FramesOfSameShape(frames - done);
        const int64_t leftStep = ramp.LeftReached() ? 0 : ramp.leftStep;
        const int64_t rightStep = ramp.RightReached() ? 0 : ramp.rightStep;
        ramp.left = static_cast<int32_t>(ramp.left + leftStep * static_cast<int64_t>(run));
        ramp.right = static_cast<int32_t>(ramp.right + rightStep * static_cast<int64_t>(run));
        ramp.Settle();
        AdvancePosition(voice, static_cast<uint32_t>(run));
        done += static_cast<uint32_t>(run);
    }
    ramp.Store(voice);
    return done;
}

void AdvancePosition(Voice& voice, uint32_t frames) {
    const uint64_t position = LoadPosition(voice) + static_cast<uint64_t>(voice.step) * frames;
    voice.position = static_cast<uint32_t>(std::min<uint64_t>(position >> 16, UINT32_MAX));
    voice.fraction = static_cast<uint32_t>(position & 0xFFFF);
}

SilenceTest SilenceTestOf(MixRoutine routine) {
    if (routine == MixMono8 || routine == MixMono16 || routine == MixSurround8 || routine == MixSurround16 ||
        routine == MixFilteredMono8 || routine == MixFilteredMono16 || routine == MixFilteredSurround8 ||
        routine == MixFilteredSurround16)
        return SilentAtVolume;
    if (IsRampingRoutine(routine)) return SilentAtRest;
    if (IsCrossfadeRoutine(routine)) return SilentAfterFade;
    return SilentAtSideVolumes;
}

bool RampMixesSilence(const Voice& voice) {
    if (voice.pendingSample) return false;
    // The ramp at rest on 0 both sides multiplies every value by 0.
    const Ramp ramp(voice, RampScale(voice));
    return ramp.left == 0 && ramp.right == 0 && ramp.leftTarget == 0 && ramp.rightTarget == 0;
}

void SkipSilentFrames(Voice& voice, uint32_t frames) {
    if (voice.silenceTest == SilentAtRest) Ramp(voice, RampScale(voice)).Store(voice);
    // A crossfading voice switched off and silent has ended.
    if (voice.silenceTest == SilentAfterFade && !voice.on) voice.active = 0;
    StorePosition(voice, LoadPosition(voice) + SignedStep(voice) * frames);
}

bool VectorMixingAvailable() { return VectorInterpolatedRun8() && VectorInterpolatedRun16(); }

void UseVectorMixing(bool on) {
    runMixers = on ? FastestRunMixers() : RunMixers{MixInterpolatedRun8, MixInterpolatedRun16};
}

bool RampPendingCanStart(const Voice& voice) {
    return voice.pendingSample && Ramp(voice, RampScale(voice)).PendingCanStart();
}
