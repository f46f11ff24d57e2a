// The software mixer: resamples up to 256 voices of signed 8- or 16-bit
// sample data into unsigned 8-bit or signed 16-bit output, mono or stereo,
// and calls the player's tick every samples-per-tick output frames while it
// does, so the song advances in step with the sound actually produced.
//
// Voices 0..31 are the tracks' (the voice count set by the player says how
// many are mixed); 32..223 are spare voices, where notes that outlive their
// track's next note go on sounding (the player moves them there); 224..255
// belong to the mixer itself, which fades out a replaced note on one of them
// in the crossfading mode. Every voice that is switched on beyond the
// tracks' is mixed, on the same scale as the tracks' voices.
//
// Positions are 16.16 fixed point. Without interpolation the volume is
// applied through two precomputed tables; with interpolation the linear
// interpolation of neighbouring values is multiplied by the volumes; with
// volume ramping, volume and note changes are faded per output frame:
// either the new note waits until the old one has faded out (ramping), or
// the old one fades out on a voice of its own while the new one starts at
// once (crossfading). Forward loops wrap to the loop start; ping-pong loops
// run back from their last frame to their first and forward again, in every
// routine. A sample's sustain loop is played instead of its loop until the
// voice is released. Voices whose volumes are all 0 are moved on without
// being mixed. A voice may be filtered (a resonant low-pass filter); only
// filtered voices take the filter's path.
//
// Voice operations are called from the tick (inside MixBuffer) and from the
// foreground; foreground callers hold platform::InterruptGuard.
#pragma once

#include <cstdint>

#include "sound/sound_device.h"

struct Sample;
struct Voice;

constexpr int kMixerVoices = 256;
// The tracks' voices, and the mixer's own fading voices at the top.
constexpr int kTrackVoices = 32;
constexpr int kFadeVoices = 32;
constexpr int kFirstFadeVoice = kMixerVoices - kFadeVoices;
constexpr int kAccumulationValues = 16384;
constexpr int kVolumeLevels = 65;
// hz x 4096 must stay within 32 bits for the step arithmetic.
constexpr int32_t kMaxVoiceFrequency = 1048575;

enum InterpolationMode : int32_t {
    InterpolationNone = 0,
    InterpolationLinear = 1,
    // Linear with volume ramping; a new note on a sounding voice waits until
    // the old one has faded out.
    InterpolationRamping = 2,
    // Linear with volume ramping; a new note starts at once while the old
    // one fades out beside it on a voice of its own.
    InterpolationCrossfade = 3,
};

// Frames over which the crossfading mode ramps a change: 32 at 44.1 kHz,
// as many milliseconds (0.73) at any rate.
int32_t CrossfadeFrames();

// Mixes up to `frames` frames of the voice into out (one value per frame in
// mono, two in stereo) and returns how many it mixed: fewer only when a
// ramping voice switched to its pending sample, whose routine then mixes
// the rest. Every frame read lies before the voice's end; the caller splits
// the work there.
using MixRoutine = uint32_t (*)(Voice& voice, int32_t* out, uint32_t frames);

struct Voice {
    MixRoutine routine;
    uint32_t step;         // 16.16
    uint32_t stepInteger;  // step >> 16
    uint32_t fraction;     // 0..65535
    // Positions count from `data`: bytes for 8-bit data, 2-byte frames for
    // 16-bit data.
    uint32_t position;
    uint32_t end;
    int32_t active;
    uint32_t loopLength;
    int32_t looped;
    int32_t leftVolume;   // 0..64
    int32_t rightVolume;  // 0..64
    int32_t volume;       // 0..64, or 0..16384 while ramping
    int32_t volume64;     // 0..64 in both variants
    int32_t is16Bit;
    int32_t leftTarget, rightTarget;
    int32_t leftCurrent, rightCurrent;
    int32_t leftIncrement, rightIncrement;
    int32_t on;
    Sample* pendingSample;
    int32_t pendingVoice;
    uint32_t pendingStart;
    const int8_t* data;  // first byte of the sample last started on the voice
    // 8-bit ramping works on doubled currents and halves them when a call
    // ends. Where the mixer splits one chunk into several calls (at the
    // sample's end or loop end) the doubled values carry over unhalved, so
    // the split leaves no trace in the output.
    int32_t rampCarry;
    int32_t carriedLeft, carriedRight;
    // A ping-pong loop runs forward from the loop start to its last frame
    // (`end`) and back, turning on those two frames; loopLength is then the
    // distance between them. While running back the position decreases by
    // the step.
    int32_t pingPong;
    int32_t backward;
    // The track voice this voice's note was started on: itself, or for a
    // note moved to a spare or fading voice, the voice it came from. A
    // rendering of stems sends the voice's sound to that track.
    int32_t origin;
    // While the note is held in its sample's sustain loop, end, loopLength,
    // looped and pingPong describe that loop and these what follows the
    // release: the sample's loop, or its end.
    int32_t sustained;
    uint32_t releaseEnd;
    uint32_t releaseLoopLength;
    int32_t releaseLooped;
    int32_t releasePingPong;
    // The crossfading ramp: currents move to the targets over rampFrames
    // more frames, by their increments, and by one more for each side's
    // last `extra` frames, so that they arrive exactly.
    int32_t rampFrames;
    int32_t leftExtra, rightExtra;
    // The resonant low-pass filter (filtered voices only): its settings,
    // its coefficients (24 fractional bits) and the last two outputs.
    int32_t filtered;
    int32_t filterCutoff, filterResonance;
    int32_t filterA0, filterB0, filterB1;
    int32_t filterY1, filterY2;
    // How MixesSilence judges the routine's volumes (SilenceTest).
    int32_t silenceTest;
    // The frequency and mixing rate the step was made from: the player sets
    // every voice's frequency on every tick, mostly unchanged, and the step
    // takes a division.
    int32_t stepHz;
    uint32_t stepRate;
};

struct VoiceSettings {
    int8_t panning;     // -64..64
    int32_t frequency;  // Hz
    uint8_t surround;
    const int8_t* sampleStart;
};

struct MixerSettings {
    uint32_t mixingFrequency = 24000;
    uint16_t amplification = 128;
    int32_t voiceCount = 0;
    int32_t interpolationMode = InterpolationNone;
    int32_t tempo = 0;
    uint32_t samplesPerTick = 24000 / 50;
    uint32_t samplesUntilTick = 0;
    TickCallback tickCallback = nullptr;  // null: no tick
    uint8_t shift = 24;
    int32_t unit = 1;
};

extern MixerSettings mixer;
extern Voice mixerVoices[kMixerVoices];
extern VoiceSettings voiceSettings[kMixerVoices];

// 0, or -1 when the volume tables cannot be allocated.
int MixerInit();
void InstallMixer();
void SetMixingFrequency(int32_t hz);
void SetInterpolationMode(int32_t mode);
void ReselectAllRoutines();
void SelectMixRoutine(int voice);
void BuildVolumeTables();
// samples per tick = mixing frequency / 50, as at start-up.
void ResetMixerTickRate();
// Produces `bytes` bytes of output at destination, calling the tick
// callback in step. Any length is accepted; lengths that are not a whole
// number of frames are rounded down to one.
void MixBuffer(void* destination, uint32_t bytes);
// The mixer's own sums, before any conversion or clipping: a value of
// 1 << MixerFullScaleShift() is full scale (what 16-bit output shows as
// 32768). voiceOuts[v] receives the share of track voice v (kMixerVoices
// pointers, any number of them the same buffer), spare and fading voices
// adding theirs to their origin's; each buffer holds `frames` frames
// of the output's channel count, starts at 0 and is added to. The tick
// runs in step, as in MixBuffer, and the frames are those MixBuffer would
// have converted.
void MixVoicesInto(int32_t* const* voiceOuts, uint32_t frames);
int MixerFullScaleShift();
// Runs the tick callback exactly as MixBuffer would for that many output
// frames, without mixing: where a rendering would end, measured quickly.
void AdvanceWithoutMixing(uint32_t frames);
// Runs the tick callback when one is due before the next output frame (as
// the next MixBuffer would first) and returns the frames until the tick
// after it. Mixing at most that many frames runs no tick: a rendering looks
// at the song between a tick and the frames that tick governs, and so ends
// exactly where the song does.
uint32_t RunTickIfDue();

// The output format the mixer produces. Normally the device's output
// options; the disk writer overrides them for a rendering, whatever the
// current device can do. -1 clears the override.
void OverrideMixerOutputOptions(int32_t options);
uint32_t MixerOutputOptions();

// Mixer slots of the device table.
void MixerSetVoiceCount(int count);
void MixerEndVoicesReading(const void* begin, const void* end);
int32_t MixerGetMixingFrequency();
void MixerSetAmplification(int32_t amplification);
int MixerIsVoiceActive(int voice);
const int8_t* MixerGetVoicePosition(int voice);
int MixerIsVoice16Bit(int voice);
int32_t MixerGetVoicePanning(int voice);
int32_t MixerGetVoiceFrequency(int voice);
void MixerSetTickCallback(TickCallback callback);
void MixerSetTempo(int32_t bpm);
void MixerSetVoiceFrequency(int voice, int32_t hz);
void MixerSetVoiceSurround(int voice, int on);
int32_t MixerGetVoiceVolume(int voice);
// Ends the voice at once in every variant: no fade-out, no pending sample,
// no filter, and nothing left that a later switch-on could read.
void MixerEndVoice(int voice);

// Plain voice operations (no ramping).
void PlainSetVoiceVolume(int voice, int32_t volume);
void PlainSetVoicePanning(int voice, int32_t panning);
void PlainSetVoicePosition(int voice, uint32_t offset);
void PlainSetVoiceActive(int voice, int on);
void PlainStartVoice(int voice, Sample* sample);

// Ramping voice operations (mode 2 with stereo output).
void RampSetVoiceVolume(int voice, int32_t volume);
void RampSetVoicePanning(int voice, int32_t panning);
void RampSetVoicePosition(int voice, uint32_t offset);
void RampSetVoiceActive(int voice, int on);
void RampStartVoice(int voice, Sample* sample);
void StartPendingSample(int voice);

// Crossfading voice operations (mode 3 with stereo output): a voice that
// sounds when it is started again or moved in its sample first hands its
// sound to one of the mixer's fading voices.
void CrossfadeSetVoiceVolume(int voice, int32_t volume);
void CrossfadeSetVoicePanning(int voice, int32_t panning);
void CrossfadeSetVoicePosition(int voice, uint32_t offset);
void CrossfadeSetVoiceActive(int voice, int on);
void CrossfadeStartVoice(int voice, Sample* sample);
// Makes the targets of the voice's volume and panning again (after a switch
// to or from surround).
void CrossfadeRetarget(int voice);
// Times a fading voice had to be taken while it still faded, since the
// mixer was initialised.
uint32_t CrossfadeSteals();

// The slots of voices that outlive their note, sustain loops and filters.
VoiceRange MixerGetSpareVoices();
void MixerMoveVoice(int from, int to);
void MixerReleaseVoiceLoop(int voice);
void MixerSetVoiceFilter(int voice, int32_t cutoff, int32_t resonance);
// The filter's coefficients for a cutoff (0..254), resonance (0..127) and
// mixing rate, with 24 fractional bits; false when the filter is off.
bool FilterCoefficients(int32_t cutoff, int32_t resonance, uint32_t rate, int32_t& a0, int32_t& b0, int32_t& b1);

// The output ring the Sound Blaster driver hands to the mixer.
struct MixerRing {
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    uint8_t* write = nullptr;
    uint8_t busy = 0;
    // Bytes the DMA transfer still has to play in the ring.
    uint32_t (*dmaRemaining)() = nullptr;
};
extern MixerRing mixerRing;
void RefillRing();
