// Notes to periods and periods to device frequencies, in the two frequency
// modes. Linear: 64 period units a semitone, 768 an octave, frequency from a
// 768-entry table. Periodic: four times the classic Amiga periods, frequency
// = 14,318,182 / period.
#pragma once

#include <cstdint>

struct Sample;

constexpr int kLinearTableSize = 768;
// linearFrequencies[i] = floor(8363 x 2^(-i/768)).
extern const uint16_t linearFrequencies[kLinearTableSize];
// One octave of periodic base periods from C.
extern const uint16_t amigaBasePeriods[12];

// The highest frequency passed to the device: the software mixer computes
// hz x 4096 in 32 bits.
constexpr int32_t kMaxVoiceFrequency = 1048575;

int32_t LinearPeriodOfNote(const Sample* sample, int note);
int32_t PeriodicPeriodOfNote(const Sample* sample, int note);
// Frequency of a period in each mode; 0 for a period of 0 (no change).
int32_t LinearFrequencyOfPeriod(int32_t period);
int32_t PeriodicFrequencyOfPeriod(int32_t period);
void LinearSetFrequencyFromPeriod(int voice, int32_t period);
void PeriodicSetFrequencyFromPeriod(int voice, int32_t period);

// Installs the pair of functions of the mode selected by bit 0 of flags.
void InstallFrequencyMode(int32_t songFlags);
// The period of a note on a sample in the active mode; 0 without a sample
// or for a value that is not a note.
int32_t PeriodOfNote(const Sample* sample, int note);
// Sets a voice's device frequency from a period in the active mode.
void SetVoiceFrequencyFromPeriod(int voice, int32_t period);
