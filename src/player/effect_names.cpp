/*
 * Turns a command number and its parameter into the text and colour group the channels window
 * shows, and gives each command its one-character pattern symbol. EffectName first settles, in a
 * switch, the commands whose name depends on the parameter. Every other number falls through to
 * kFixedNames, indexed by the command. Numbers past the set give kNothing. Extended command 14
 * goes through ExtendedName, which picks from a 16-entry table by the parameter's high nibble and
 * chooses the loop name by its low nibble.
 */
#include "player/effect_names.h"

// The extra slot holds the string literal's terminating null; the index is the command number, so
// command 10 shows 'A' and command 40 shows 'a'.
const char kEffectCharacters[kEffectCommandCount + 1] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZdfeka";

namespace {

// Returned for anything that shows nothing; its text is empty rather than null, which keeps the
// header's never-null rule.
constexpr EffectNameInfo kNothing{"", EffectGroupNone};

// Commands whose name does not depend on the parameter; an empty text marks
// the ones the table below resolves by parameter or that show nothing.
constexpr EffectNameInfo kFixedNames[kEffectCommandCount] = {
    {"", EffectGroupNone},               // 0 arpeggio: by parameter
    {"Porta up", EffectGroupPitch},      // 1
    {"Porta down", EffectGroupPitch},    // 2
    {"Porta to", EffectGroupPitch},      // 3
    {"Vibrato", EffectGroupPitch},       // 4
    {"Porta+Vs", EffectGroupVolume},     // 5
    {"Vibrato+Vs", EffectGroupVolume},   // 6
    {"Tremolo", EffectGroupVolume},      // 7
    {"Fine pan", EffectGroupPanning},    // 8
    {"Smp offset", EffectGroupNoteSample},  // 9
    {"", EffectGroupNone},               // 10 volume slide: by parameter
    {"Pos jump", EffectGroupSongFlow},   // 11
    {"Volume", EffectGroupVolume},       // 12
    {"Break patt", EffectGroupSongFlow}, // 13
    {"", EffectGroupNone},               // 14 extended: by x
    {"", EffectGroupNone},               // 15 speed or tempo: by parameter
    {"Global vol", EffectGroupVolume},   // 16
    {"GVol slide", EffectGroupVolume},   // 17
    {"", EffectGroupNone},               // 18
    {"", EffectGroupNone},               // 19
    {"Key off", EffectGroupNoteSample},  // 20
    {"Env pos", EffectGroupNoteSample},  // 21
    {"MIDI contr", EffectGroupNoteSample},  // 22
    {"Track vol", EffectGroupVolume},    // 23
    {"", EffectGroupNone},               // 24
    {"Pan slide", EffectGroupPanning},   // 25
    {"", EffectGroupNone},               // 26
    {"Retrig+Vs", EffectGroupNoteSample},   // 27
    {"", EffectGroupNone},               // 28 S: by x
    {"Tremor", EffectGroupVolume},       // 29
    {"Fine vibr", EffectGroupPitch},     // 30
    {"MIDI value", EffectGroupNoteSample},  // 31
    {"", EffectGroupNone},               // 32
    {"E F porta", EffectGroupPitch},     // 33
    {"", EffectGroupNone},               // 34
    {"", EffectGroupNone},               // 35
    {"Vol slide", EffectGroupVolume},    // 36
    {"Porta up", EffectGroupPitch},      // 37
    {"Porta down", EffectGroupPitch},    // 38
    {"Vibrato+Vs", EffectGroupVolume},   // 39
    {"Set speed", EffectGroupSpeedTempo},   // 40
};

// Extended command 14 by its high nibble; 0 and 15 show nothing.
constexpr EffectNameInfo kExtendedNames[16] = {
    {"", EffectGroupNone},
    {"F porta up", EffectGroupPitch},
    {"F porta dn", EffectGroupPitch},
    {"Set gliss", EffectGroupPitch},
    {"Set vibr", EffectGroupPitch},
    {"Finetune", EffectGroupPitch},
    {"", EffectGroupNone},  // loop: by y
    {"Set trem", EffectGroupVolume},
    {"Panning", EffectGroupPanning},
    {"Retrig", EffectGroupNoteSample},
    {"F vol up", EffectGroupVolume},
    {"F vol down", EffectGroupVolume},
    {"Cut note", EffectGroupNoteSample},
    {"Delay note", EffectGroupNoteSample},
    {"Patt delay", EffectGroupSongFlow},
    {"", EffectGroupNone},
};

// The note action command by its parameter 0..C.
constexpr EffectNameInfo kNoteActionNames[13] = {
    {"Past cut", EffectGroupNoteSample},   {"Past off", EffectGroupNoteSample},
    {"Past fade", EffectGroupNoteSample},  {"NNA cut", EffectGroupNoteSample},
    {"NNA cont", EffectGroupNoteSample},   {"NNA off", EffectGroupNoteSample},
    {"NNA fade", EffectGroupNoteSample},   {"VolEnv off", EffectGroupVolume},
    {"VolEnv on", EffectGroupVolume},      {"PanEnv off", EffectGroupPanning},
    {"PanEnv on", EffectGroupPanning},     {"PitEnv off", EffectGroupPitch},
    {"PitEnv on", EffectGroupPitch},
};

// The high nibble is 0..15, so it always indexes inside kExtendedNames.
EffectNameInfo ExtendedName(uint8_t parameter) {
    int x = parameter >> 4;
    int y = parameter & 15;
    // Loop (x 6) is named by y: 0x60 marks the loop start ("Loop begin"), and 0x63 gives y 3, so
    // "Loop end".
    if (x == 6) return {y != 0 ? "Loop end" : "Loop begin", EffectGroupSongFlow};
    return kExtendedNames[x];
}

}  // namespace

EffectNameInfo EffectName(uint8_t command, uint8_t parameter) {
    // The low nibble is used only by the volume slide case below.
    int y = parameter & 15;
    switch (command) {
    case 0:
        return parameter != 0 ? EffectNameInfo{"Arpeggio", EffectGroupPitch} : kNothing;
    case 10:
        // Any nonzero low nibble reads as a slide down: 0x04 gives "Vol down", while 0x40 and 0x00
        // both give "Vol up".
        return {y != 0 ? "Vol down" : "Vol up", EffectGroupVolume};
    case 14:
        return ExtendedName(parameter);
    case 15:
        // 1..32 is a speed and 33 and above a tempo, the same split FirstTickSpeedTempo uses; 0x21
        // is 33, so "Set tempo", and 0 still shows "Set speed".
        return {parameter <= 32 ? "Set speed" : "Set tempo", EffectGroupSpeedTempo};
    case CommandNoteAction:
        // Parameters 0..12 index kNoteActionNames directly; 13 and above show nothing.
        return parameter < 13 ? kNoteActionNames[parameter] : kNothing;
    case CommandTempoSlide:
        // High nibble 0 slides the tempo down and 1 slides it up; any higher nibble shows nothing,
        // as FirstTickTempoSlide ignores it.
        if ((parameter >> 4) > 1) return kNothing;
        return {(parameter >> 4) == 1 ? "Tempo up" : "Tempo down", EffectGroupSpeedTempo};
    case CommandSurround:
        // Only 0 (off) and 1 (on) are named.
        return parameter <= 1 ? EffectNameInfo{parameter ? "Surround" : "Surr off", EffectGroupPanning} : kNothing;
    case CommandFilter:
        // Below 0x80 is a cutoff, 0x80..0x8F a resonance, and 0x90 and above show nothing.
        if (parameter < 0x80) return {"Cutoff", EffectGroupPitch};
        return parameter < 0x90 ? EffectNameInfo{"Resonance", EffectGroupPitch} : kNothing;
    case 28:
        // Only the high-offset form (x 10) is named; every other S parameter, the quit request
        // included, shows nothing.
        return (parameter >> 4) == 10 ? EffectNameInfo{"High offset", EffectGroupNoteSample}
                                      : kNothing;
    default:
        break;
    }
    // command is a uint8_t that can reach 255, so this guard keeps the table index in range.
    // Commands handled in the switch above never get here, so their empty table rows are never
    // read.
    if (command >= kEffectCommandCount) return kNothing;
    return kFixedNames[command];
}

char EffectCharacter(uint8_t command) {
    // kEffectCommandCount bounds the index, so the terminating null is never returned.
    return command < kEffectCommandCount ? kEffectCharacters[command] : '?';
}
