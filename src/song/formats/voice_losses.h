// What the formats without voices that outlive their note (XM, MOD) make of
// the song's: new-note actions, duplicate checks, random variation,
// filters, pitch envelopes, sample sustain loops, tracks that start in
// surround, and the commands of note actions, tempo slides, surround and
// the filter. The writers store the nearest their format holds and count
// the rest in the conversion losses.
#pragma once

#include <cstdint>

struct Sample;
struct Song;

struct SampleLoop {
    int32_t type = 0;  // LoopType
    uint32_t start = 0, end = 0;
};

// The one loop such a format stores: the sample's loop, or, for a sample
// with only a sustain loop, that one (which then also plays on after the
// release).
SampleLoop SingleLoopOf(const Sample& sample);

// Counts what the first `instruments` instruments, the first `samplesEach`
// samples of each and the first `tracks` tracks hold of voices that
// outlive their note: instrument settings (one for each feature of each
// instrument, one for each sample's sustain loop) and their features.
void CountVoiceLosses(const Song& song, int instruments, int samplesEach, int tracks);

// The LostFeature of a command of voices that outlive their note, 0 for
// every other command.
uint32_t VoiceCommandFeature(uint8_t command);
