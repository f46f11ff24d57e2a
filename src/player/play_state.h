// The player's records, shared by the sequencer, the effect commands and the
// instrument playback:
//
// - PlayState (one instance, `playState`): where the attached song stands
//   (order position, pattern, row, ticks left in the row), the transport
//   flags, tempo, speed, global volume, the elapsed play time and the two
//   functions of the active frequency mode.
// - ChannelState (32 instances, `channels`, index = track): what the pattern
//   last said on that track: note, instrument, note volume, period, the two
//   command columns' effect memories, its filter and surround, and the MIDI
//   note it sounds, if any. Channel k always drives voice k, its current
//   voice.
// - VoiceState (256 instances, `voices`, index = device voice): what is
//   sounding: instrument and sample, volume parts, panning, period, and the
//   envelope, fadeout and auto-vibrato progress advanced on every tick.
//   Voices 0..31 are the tracks' current voices; the device's spare voices
//   hold notes that outlive their track's next note, each remembering the
//   track it belongs to.
// - The four 64-entry waveforms (-128..128) used by vibrato, tremolo and
//   auto-vibrato.
//
// The tick writes these records from interrupt context; every foreground
// writer holds platform::InterruptGuard while it does.
#pragma once

#include <cstdint>

#include "player/effect_state.h"

struct Song;
struct Instrument;
struct Sample;
class MIDIOutput;

constexpr int kPlayerChannels = 32;
// The tracks' voices, and the records of every device voice the player may
// drive (as many as the largest device, the software mixer, has).
constexpr int kPlayerVoices = 32;
constexpr int kVoiceRecords = 256;
constexpr int kWaveformLength = 64;

// 2.5 s x 1,193,181 Hz: one tick at 1 bpm in timer clocks.
constexpr int32_t kClocksPerTickAtOneBpm = 2982952;
constexpr int32_t kTimerClockHz = 1193181;

using PeriodOfNoteFunction = int32_t (*)(const Sample* sample, int note);
using SetVoicePeriodFunction = void (*)(int voice, int32_t period);

struct PlayState {
    Song* attachedSong = nullptr;
    uint8_t playing = 0;
    // 1 unless Song::Play itself started the device output: only then does
    // Song::Stop stop it again. Starts at 1 so a Stop without a Play leaves
    // the always-running output alone.
    uint8_t deviceWasRunning = 1;
    uint16_t position = 0;
    uint16_t pattern = 0;
    uint16_t lastRow = 0;
    uint16_t row = 0;
    uint16_t startRow = 0;
    // Index of the current row's first event in the pattern's grid. Kept as
    // an index, not a pointer, so a grid that shrinks or vanishes under the
    // play position is caught by a bounds check instead of read past.
    int32_t rowEvents = 0;
    uint8_t newPosition = 0;
    uint8_t jumpPending = 0;
    uint16_t jumpTarget = 0;
    uint8_t repeatPattern = 0;
    // The pending position load goes back for a pattern loop.
    uint8_t loopJump = 0;
    uint16_t patternWidth = 0;
    int32_t speed = 6;
    uint8_t tempo = 125;
    int32_t tickCountdown = 0;
    int32_t patternDelay = 0;
    int32_t globalVolume = 64;
    // Timer clocks of play; 64 bits so an hour of play does not wrap.
    uint64_t elapsedTime = 0;
    int32_t clocksPerTick = kClocksPerTickAtOneBpm / 125;
    uint8_t elapsedExact = 1;
    PeriodOfNoteFunction periodOfNote = nullptr;
    SetVoicePeriodFunction setVoicePeriod = nullptr;
    int32_t quitRequested = 0;
    // The generator of the instruments' random variation, started afresh
    // with each song so that renderings repeat.
    uint32_t randomState = kRandomSeed;
    // Times a spare voice still sounding had to be taken for a new one.
    uint32_t voiceSteals = 0;
    // Every spare voice in use lies below this: the tick looks no further.
    int32_t spareVoicesEnd = 0;
    static constexpr uint32_t kRandomSeed = 0x2545F491u;
};

struct ChannelState {
    int32_t voice = 0;
    uint8_t enabled = 1;
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t volume = 0;
    int32_t trackVolume = 64;
    int32_t period = 0;
    EffectColumnState right;
    EffectColumnState left;
    const int32_t* vibratoWave = nullptr;
    const int32_t* tremoloWave = nullptr;
    uint8_t highOffset = 0;
    int32_t basePeriod = 0;
    MIDIOutput* midiOut = nullptr;
    uint8_t midiChannel = 0;
    uint8_t midiProgram = 0;
    uint8_t midiNote = 0;
    int32_t midiReferencePeriod = 0;
    int32_t bendRange = 0;
    int32_t velocity = 0;
    int32_t midiVolume = 0;
    // The filter the track's notes start with (what the instrument or the
    // filter command last set): cutoff and resonance 0..127.
    uint8_t filterCutoff = 127;
    uint8_t filterResonance = 0;
    // The track's notes sound in surround.
    uint8_t surround = 0;
};

enum VoiceEnvelopeFlags : uint16_t {
    VoiceEnvelopeActive = 1,
    VoiceEnvelopeSustain = 2,
    VoiceEnvelopeLoop = 4,
};

struct VoiceState {
    Instrument* instrument = nullptr;  // null = idle
    Sample* sample = nullptr;
    // What the device voice may still read after the player has moved on:
    // the sample last started on it, and the one before, which a volume
    // ramp keeps fading out for a while. Cleared only when the voice is
    // ended at once.
    const Sample* deviceSample = nullptr;
    const Sample* fadingSample = nullptr;
    int32_t volume = 0;
    int32_t baseVolume = 0;
    int32_t period = 0;
    int32_t panning = 0;
    int32_t trackVolume = 0;
    uint8_t released = 0;
    int32_t fade = 0;
    uint16_t fadeoutSpeed = 0;
    uint16_t volumeEnvelopeFlags = 0;
    int32_t volumeEnvelopePos = 0;
    int32_t volumeEnvelopeEnd = 0;
    int32_t volumeEnvelopeSustain = 0;
    int32_t volumeEnvelopeLoopEnd = 0;
    uint16_t panEnvelopeFlags = 0;
    int32_t panEnvelopePos = 0;
    int32_t panEnvelopeEnd = 0;
    int32_t panEnvelopeSustain = 0;
    int32_t panEnvelopeLoopEnd = 0;
    const int32_t* vibratoWave = nullptr;
    uint8_t vibratoDepth = 0;
    uint8_t vibratoSweep = 0;
    uint8_t vibratoRate = 0;
    int32_t vibratoPos = 0;
    int32_t vibratoSweepCount = 0;
    // A spare voice's track; -1 for a track's own voice and a free one.
    int32_t owner = -1;
    // The note it plays, and what becomes of it when its track's next note
    // starts (NewNoteAction).
    uint8_t note = 0;
    uint8_t newNoteAction = 0;
    // Its fadeout runs whether it is released or not.
    uint8_t fading = 0;
    // It sounds in surround (its panning changes nothing).
    uint8_t surround = 0;
    // Random variation of this note's volume and panning.
    int32_t volumeSwing = 0;
    int32_t panningSwing = 0;
    uint16_t pitchEnvelopeFlags = 0;
    int32_t pitchEnvelopePos = 0;
    int32_t pitchEnvelopeEnd = 0;
    int32_t pitchEnvelopeSustain = 0;
    int32_t pitchEnvelopeLoopEnd = 0;
    // Its filter, cutoff and resonance 0..127, and what the device was last
    // told (cutoff on the device's 0..254 scale; 254 and 0: no filter).
    int32_t filterCutoff = 127;
    int32_t filterResonance = 0;
    int32_t deviceCutoff = 254;
    int32_t deviceResonance = 0;
};

extern PlayState playState;
extern ChannelState channels[kPlayerChannels];
extern VoiceState voices[kVoiceRecords];

// Puts the three records in their engine-start state without the interrupt
// lock: for the program's start, before any interrupt runs, and for
// ResetPlayerTables, which holds the lock.
void ResetPlayerRecords();

extern const int32_t sineWave[kWaveformLength];
extern const int32_t rampDownWave[kWaveformLength];
extern const int32_t rampUpWave[kWaveformLength];
extern const int32_t squareWave[kWaveformLength];

inline int32_t ClampInt(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

// Channel k always drives voice k; the mask keeps a stray value in bounds.
inline int VoiceIndexOf(int channel) { return channels[channel].voice & (kPlayerVoices - 1); }
inline VoiceState& VoiceOf(int channel) { return voices[VoiceIndexOf(channel)]; }
