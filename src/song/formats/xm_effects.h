// Conversions between the XM pattern columns (volume byte, effect and
// parameter) and this tracker's two command columns.
#pragma once

#include <cstdint>

struct CommandPair {
    uint8_t command = 0;
    uint8_t parameter = 0;
};

// The XM volume byte as a left command; bytes without a meaning give 0, 0.
CommandPair VolumeByteToCommand(uint8_t volume);

// The volume byte that plays a command exactly as the command column would.
// Returns false when there is none: the volume column cannot express the
// command, or only with a changed or lost parameter. 0, 0 converts to 0.
bool CommandToVolumeByte(CommandPair command, uint8_t& volume);

// An XM effect as a right command (8xx has its 0..255 range halved).
CommandPair XmEffectToCommand(uint8_t effect, uint8_t parameter);
// A command as an XM effect; the scaled-module commands take their nearest
// XM equivalents (a speed above 32 becomes speed 32, since the effect would
// read a greater value as a tempo).
CommandPair CommandToXmEffect(CommandPair command);
// Whether CommandToXmEffect gives an effect that plays differently from the
// command: the writers count such commands as lost.
bool XmEffectChangesCommand(CommandPair command);
