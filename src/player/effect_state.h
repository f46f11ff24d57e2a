// The state of one command column of a channel. Every effect memory lives
// here, so the left and right columns remember their parameters separately.
#pragma once

#include <cstdint>

enum EffectColumn : int {
    RightColumn = 0,
    LeftColumn = 1,
};

// Per-tick handler of a column; called on every tick of the row.
using EffectTickHandler = void (*)(int channel, int column);

struct EffectColumnState {
    uint8_t command = 0;
    uint8_t parameter = 0;
    EffectTickHandler tickHandler = nullptr;
    int32_t slideStep = 0;
    uint8_t savedVolume = 0;
    int32_t portaSpeed = 0;
    int32_t counter = 0;
    int32_t arpeggioIndex = 0;
    int32_t arpeggioPeriods[3] = {};
    int32_t vibratoSpeed = 0;
    int32_t vibratoDepth = 0;
    int32_t tremoloSpeed = 0;
    int32_t tremoloDepth = 0;
    int32_t retrigVolumeMode = 0;
    uint8_t s3mVolumeSlideMemory = 0;
    uint8_t s3mPortaMemory = 0;
    uint8_t panSlideMemory = 0;
    uint8_t globalVolumeSlideMemory = 0;
    int32_t portaTarget = 0;
    int32_t volumeSlide = 0;
    uint8_t portaUpMemory = 0;
    uint8_t portaDownMemory = 0;
    uint8_t finePortaUpMemory = 0;
    uint8_t finePortaDownMemory = 0;
    uint8_t fineVolumeUpMemory = 0;
    uint8_t fineVolumeDownMemory = 0;
    uint8_t extraFinePortaUpMemory = 0;
    uint8_t extraFinePortaDownMemory = 0;
    uint8_t multiRetrigMemory = 0;
    uint8_t sampleOffsetMemory = 0;
    uint8_t glissando = 0;
    uint8_t tremorMemory = 0;
    int32_t tremorCounter = 0;
    uint8_t tremorOff = 0;
    uint8_t loopCount = 0;
    // Patterns have up to 999 rows, so the loop start needs 16 bits.
    uint16_t loopRow = 0;
    uint8_t midiController = 0;
    uint8_t tempoSlideMemory = 0;
    // What a note delay (EDy) found on its row, for starting the note later:
    // DelayedNote* bits.
    uint8_t delayedNote = 0;
};

enum DelayedNoteBits : uint8_t {
    DelayedNoteOnRow = 1,       // the row has a note to start
    DelayedNoteKeepVolume = 2,  // no instrument number, or a set-volume command
};

// Runs the immediate part of every processed channel's commands at a row
// start (and on each repeat of a pattern delay), installs the per-tick
// handlers, and ends by applying every processed channel's period to its
// voice. channelCount is the number of channels whose notes were processed.
void RunFirstTickEffects(int channelCount);
