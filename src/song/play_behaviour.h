// The playing rules of the formats songs are imported from, where they
// differ from this program's own. A reader sets the bits of its format's
// rules in Song::playBehaviour; the player follows each set bit. A song made
// here has none set and plays by the program's own rules.
//
// The bits are stored in native files as they are: a bit keeps its number
// for good, and a new rule takes the next free one.
#pragma once

#include <cstdint>

enum PlayBehaviour : uint32_t {
    PlayBehaviourNone = 0,
    // A sample offset acts only on a row whose note starts; on any other
    // row it only sets the offset's memory.
    PlayBehaviourOffsetNeedsNote = 1u << 0,
    // Arpeggio plays the note itself on the row's first tick, then +x, +y.
    PlayBehaviourArpeggioFromBase = 1u << 1,
    // Arpeggio picks its step from the ticks left in the row: the note on
    // the first tick and wherever speed - tick is a multiple of 3, +x where
    // it leaves 1, +y where it leaves 2 (past 16 ticks a row, +y only).
    PlayBehaviourArpeggioByTicksLeft = 1u << 2,
    // Vibrato leaves the row's first tick alone: its wave moves and bends
    // the pitch from the second tick on.
    PlayBehaviourVibratoFromSecondTick = 1u << 3,
    // A finished pattern loop moves the loop start to the row after it, so
    // a later loop end without its own start does not replay the first.
    PlayBehaviourLoopStartMovesOn = 1u << 4,
    // Every new pattern puts the loop start back on its first row.
    PlayBehaviourLoopStartPerPattern = 1u << 5,
    // Tremor sounds x + 1 ticks and mutes y + 1 ticks.
    PlayBehaviourTremorPlusOne = 1u << 6,
    // Tremor sounds x ticks and mutes y ticks, 0 counting as 1.
    PlayBehaviourTremorZeroIsOne = 1u << 7,
    // The instrument's auto-vibrato turns by its rate in 256ths of a cycle
    // per tick, and its depth is in 64ths of a semitone at full sweep.
    PlayBehaviourAutoVibratoFine = 1u << 8,
    // As the one before, with the depth in 128ths of a semitone and the
    // sweep adding the sweep value to the depth (x256) every tick.
    PlayBehaviourAutoVibratoSweepByRate = 1u << 9,
};

// How many bits are named (the highest one + 1).
constexpr int kPlayBehaviourBits = 10;

// The name --info gives a bit (0..kPlayBehaviourBits - 1), null for a bit
// without one.
const char* PlayBehaviourName(int bit);
