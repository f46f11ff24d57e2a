// The IT pattern columns (volume column byte, effect letter and parameter)
// as this tracker's two command columns. What has no counterpart becomes no
// command and is counted in the conversion losses.
#pragma once

#include <cstdint>

#include "song/formats/xm_effects.h"

struct ItEffectRules {
    // The module's "old effects" flag: vibrato at the scaled modules' depth.
    bool oldEffects = false;
};

// The volume column byte as a left command; unused bytes give 0, 0.
CommandPair ItVolumeToCommand(uint8_t volume, const ItEffectRules& rules);

// An effect letter (1 = A .. 26 = Z) and its parameter as a command.
CommandPair ItEffectToCommand(uint8_t letter, uint8_t parameter, const ItEffectRules& rules);

// The command that cuts the note at once, which the format writes as a note.
CommandPair ItNoteCutCommand();
