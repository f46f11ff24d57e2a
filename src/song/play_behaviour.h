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
    // Vibrato and tremolo waves stand still on a row's first tick: the
    // bend (or the loudness) of their current place is heard again, and
    // they move on from the second tick.
    PlayBehaviourWavesWaitFirstTick = 1u << 2,
    // On a row's first tick vibrato and tremolo leave the note as it is,
    // unbent and at its volume; their waves move from the second tick.
    PlayBehaviourWavesPlainFirstTick = 1u << 3,
    // The vibrato wave's first half lowers the pitch.
    PlayBehaviourVibratoStartsDown = 1u << 4,
    // A note started on a row puts the vibrato and tremolo waves of its
    // track back to their start.
    PlayBehaviourWavesRestartOnNote = 1u << 5,
    // A finished pattern loop moves the loop start to the row after it, so
    // a later loop end without its own start does not replay the first.
    PlayBehaviourLoopStartMovesOn = 1u << 6,
    // Every new pattern puts the loop start back on its first row.
    PlayBehaviourLoopStartPerPattern = 1u << 7,
    // Tremor sounds x + 1 ticks and mutes y + 1 ticks.
    PlayBehaviourTremorPlusOne = 1u << 8,
    // Tremor sounds x ticks and mutes y ticks, 0 counting as 1, and mutes
    // only while it lasts: the row after it hears the volume again.
    PlayBehaviourTremorZeroIsOne = 1u << 9,
    // Tremor counts only the ticks after a row's first.
    PlayBehaviourTremorWaitsFirstTick = 1u << 10,
    // The instrument's auto-vibrato turns by its rate in 256ths of a cycle
    // every tick and bends the pitch by up to its depth in 64ths of a
    // semitone.
    PlayBehaviourAutoVibratoFine = 1u << 11,
    // Periods (of the periodic table) sound at the PAL Amiga's clock,
    // 3,546,895 Hz, instead of 3,579,545 Hz: 16 cents lower.
    PlayBehaviourAmigaClock = 1u << 12,
    // Tremolo swings the volume heard by up to four times its depth (not
    // twice) around the note's volume, which it leaves as it was: the next
    // row starts from the volume it swung around.
    PlayBehaviourTremoloAroundVolume = 1u << 13,
    // A note delay holds the row's whole event: its instrument number and
    // its volume come with the delayed note, not on the row's first tick
    // (and never, when the delay is longer than the row).
    PlayBehaviourDelayHoldsEvent = 1u << 14,
    // A key-off without a volume envelope mutes the note and lets it run
    // on unheard: a later volume brings it back.
    PlayBehaviourKeyOffMutes = 1u << 15,
    // A key-off without a volume envelope leaves the note sounding: it only
    // releases envelopes.
    PlayBehaviourKeyOffReleasesOnly = 1u << 16,
    // Key-off (command K) acts on the tick its parameter names.
    PlayBehaviourKeyOffAtTick = 1u << 17,
    // An instrument number without a note that starts (alone, or with a
    // tone portamento) restarts the sounding note's envelopes, fadeout and
    // auto-vibrato and gives it its sample's volume; the sample plays on.
    PlayBehaviourInstrumentRestartsEnvelopes = 1u << 18,
    // An instrument number alone plays the track's last note again, at its
    // defaults, when the instrument differs or the note has ended.
    PlayBehaviourInstrumentReplaysNote = 1u << 19,
    // The retrigger's tick count goes on across rows; only a note started
    // on the row begins it afresh.
    PlayBehaviourRetriggerCountsOn = 1u << 20,
    // The software mixer's volume ramps (volume changes, a note stopped or
    // replaced) are quick, about a millisecond and a half, as the formats'
    // players sound them; this program's own take one step a frame, up to a
    // tenth of a second.
    PlayBehaviourQuickVolumeRamps = 1u << 21,
};

// How many bits are named (the highest one + 1).
constexpr int kPlayBehaviourBits = 22;

// The name --info gives a bit (0..kPlayBehaviourBits - 1), null for a bit
// without one.
const char* PlayBehaviourName(int bit);
