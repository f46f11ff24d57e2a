// The mixing routines and the volume tables they read. Internal to the
// mixer's files.
#pragma once

#include <cstdint>

#include "sound/mixer.h"

// Row v (volume 0..64) of table A, indexed by a byte b: the contribution of
// the signed 8-bit value b at volume v. Row v of table B: the contribution of
// an unsigned low byte b of a 16-bit value. Null until MixerInit.
extern int32_t (*volumeTableA)[256];
extern int32_t (*volumeTableB)[256];

uint32_t MixMono8(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixMono16(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixStereo8(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixStereo16(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixSurround8(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixSurround16(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixInterpolated8(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixInterpolated16(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixRamping8(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixRamping16(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixCrossfade8(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixCrossfade16(Voice& voice, int32_t* out, uint32_t frames);

// Filtered voices without ramps: mono, stereo and surround output without
// interpolation, and stereo output with it. (The ramping and crossfading
// routines filter the voices that are filtered themselves.)
uint32_t MixFilteredMono8(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixFilteredMono16(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixFilteredStereo8(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixFilteredStereo16(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixFilteredSurround8(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixFilteredSurround16(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixFilteredInterpolated8(Voice& voice, int32_t* out, uint32_t frames);
uint32_t MixFilteredInterpolated16(Voice& voice, int32_t* out, uint32_t frames);

// What a ramping voice does over frames that read only silence (a sample
// that has ended inside the chunk): the currents keep ramping and a pending
// sample starts when the fade-out completes. Returns the frames used, fewer
// when the pending sample started.
uint32_t RampThroughSilence(Voice& voice, uint32_t frames);

inline bool IsRampingRoutine(MixRoutine routine) {
    return routine == MixRamping8 || routine == MixRamping16;
}

inline bool IsCrossfadeRoutine(MixRoutine routine) {
    return routine == MixCrossfade8 || routine == MixCrossfade16;
}

// One step of the filter on a value on the routines' interpolation scale
// (128 x s for 8-bit data, s for 16-bit): y = a0 x + b0 y1 + b1 y2, the
// outputs kept within four times the 16-bit range so that no resonance
// runs away and every product fits.
constexpr int32_t kFilterLimit = 1 << 17;
inline int32_t FilterStep(Voice& voice, int32_t x) {
    const int64_t sum = int64_t{x} * voice.filterA0 + int64_t{voice.filterY1} * voice.filterB0 +
                        int64_t{voice.filterY2} * voice.filterB1 + (int64_t{1} << 23);
    int64_t y = sum >> 24;
    y = y < -kFilterLimit ? -kFilterLimit : (y > kFilterLimit ? kFilterLimit : y);
    voice.filterY2 = voice.filterY1;
    voice.filterY1 = static_cast<int32_t>(y);
    return static_cast<int32_t>(y);
}

// The step as added to a 48-bit position: modulo 2^64, negative while a
// ping-pong voice runs back.
inline uint64_t SignedStep(const Voice& voice) {
    return voice.backward ? uint64_t{0} - voice.step : uint64_t{voice.step};
}

// Whether mixing the voice now would add nothing at all: every volume it
// mixes with is 0 and, when ramping, nothing ramps and no sample waits.
// Which volumes count is the voice's silence test, chosen with its routine.
// Asked for every voice and every piece of a chunk, so the plain tests are
// inline.
enum SilenceTest : int32_t {
    SilentAtVolume = 0,       // volume64 (mono, surround)
    SilentAtSideVolumes = 1,  // leftVolume and rightVolume
    SilentAtRest = 2,         // the ramp at rest on 0, no sample waiting
    SilentAfterFade = 3,      // the crossfading ramp at rest on 0
};
SilenceTest SilenceTestOf(MixRoutine routine);
bool RampMixesSilence(const Voice& voice);
inline bool MixesSilence(const Voice& voice) {
    switch (voice.silenceTest) {
    case SilentAtVolume: return voice.volume64 == 0;
    case SilentAtSideVolumes: return voice.leftVolume == 0 && voice.rightVolume == 0;
    case SilentAfterFade: return voice.rampFrames <= 0 && voice.leftCurrent == 0 && voice.rightCurrent == 0;
    default: return RampMixesSilence(voice);
    }
}

// Voices beyond the tracks' are mixed up to the highest one that may be
// switched on: each switch-on of one raises the bound, the mixing lowers
// it again past voices that have stopped.
extern int32_t mixedVoicesEnd;
inline void NoteVoiceSwitchedOn(int voice) {
    if (voice >= kTrackVoices && voice >= mixedVoicesEnd) mixedVoicesEnd = voice + 1;
}
// Moves the voice over frames exactly as its routine would while adding
// nothing (the ramp state stored as the routine stores it).
void SkipSilentFrames(Voice& voice, uint32_t frames);

// Moves a position on by frames steps; saturates instead of wrapping, as the
// only use past the end is to know that the end has been passed.
void AdvancePosition(Voice& voice, uint32_t frames);

// Whether a ramping voice's fade-out has completed so that its pending
// sample would start before the next frame.
bool RampPendingCanStart(const Voice& voice);

// A run of interpolated frames whose left and right multipliers change
// linearly: frame k adds x_k x (left + k x leftStep) to the left value and
// x_k x (right + k x rightStep) to the right one, x_k being the interpolated
// value at position + k x step (on the 128 x s scale for 8-bit data).
// position is a 48-bit fixed-point value and is advanced past the run.
struct InterpolatedRun {
    const int8_t* data;
    uint64_t position;
    uint64_t step;
    int32_t left, right, leftStep, rightStep;
    // The voice whose filter the run goes through (filtered runs only).
    Voice* filtered = nullptr;
};
using InterpolatedRunMixer = void (*)(InterpolatedRun& run, int32_t* out, uint32_t frames);

// The plain loops, and eight frames at a time with AVX2 where the processor
// has it; both give the same values.
void MixInterpolatedRun8(InterpolatedRun& run, int32_t* out, uint32_t frames);
void MixInterpolatedRun16(InterpolatedRun& run, int32_t* out, uint32_t frames);
// The same through the filter of run.filtered.
void MixFilteredRun8(InterpolatedRun& run, int32_t* out, uint32_t frames);
void MixFilteredRun16(InterpolatedRun& run, int32_t* out, uint32_t frames);
// Null when the processor has no AVX2.
InterpolatedRunMixer VectorInterpolatedRun8();
InterpolatedRunMixer VectorInterpolatedRun16();

// The interpolating and ramping routines use the vector run mixers whenever
// the processor has them. Switching them off selects the plain loops, which
// give the same output: the tests compare the two.
bool VectorMixingAvailable();
void UseVectorMixing(bool on);
