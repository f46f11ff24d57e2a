// How a command is shown: its one-character symbol in the pattern, and the
// name and colour group the channels window draws while the song plays.
#pragma once

#include <cstdint>

#include "song/effect_command.h"

// One character per command number 0..40.
extern const char kEffectCharacters[kEffectCommandCount + 1];

enum EffectGroup : uint8_t {
    EffectGroupNone = 0,  // no text: the command has no name or does nothing
    EffectGroupVolume = 1,
    EffectGroupPitch = 2,
    EffectGroupSongFlow = 3,
    EffectGroupNoteSample = 4,
    EffectGroupPanning = 5,
    EffectGroupSpeedTempo = 6,
};

struct EffectNameInfo {
    const char* text;  // never null; empty when nothing is shown
    EffectGroup group;
};

EffectNameInfo EffectName(uint8_t command, uint8_t parameter);

// The pattern symbol of a command; '?' for numbers beyond the set.
char EffectCharacter(uint8_t command);
