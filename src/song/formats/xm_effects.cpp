#include "song/formats/xm_effects.h"

#include <algorithm>

#include "song/effect_command.h"

// XM effects 0..35 are the commands of the same numbers; only the
// scaled-module commands and the fine pan's range need converting.
namespace {

constexpr uint8_t kMaxVolume = 64;
// Above this the format's speed-or-tempo effect sets the tempo.
constexpr uint8_t kHighestXmSpeed = 32;
constexpr uint8_t kHighestFinePan = 127;

uint8_t High(uint8_t value) { return static_cast<uint8_t>(value >> 4); }
uint8_t Low(uint8_t value) { return static_cast<uint8_t>(value & 15); }
uint8_t Byte(int value) { return static_cast<uint8_t>(value); }

}  // namespace

CommandPair VolumeByteToCommand(uint8_t volume) {
    uint8_t y = Low(volume);
    if (volume >= 0x10 && volume <= 0x50) return {CommandSetVolume, Byte(volume - 0x10)};
    // The first byte of each group below is a slide or setting of nothing.
    if (y == 0 && volume >= 0x60 && volume <= 0x90) return {};
    switch (High(volume)) {
    case 0x6: return {CommandVolumeSlide, y};
    case 0x7: return {CommandVolumeSlide, Byte(y * 16)};
    case 0x8: return {CommandExtended, ExtendedParameter(ExtendedFineVolumeDownCommand, y)};
    case 0x9: return {CommandExtended, ExtendedParameter(ExtendedFineVolumeUpCommand, y)};
    case 0xA: return {CommandVibrato, Byte(y * 16)};
    case 0xB: return {CommandVibrato, y};
    case 0xC: return {CommandExtended, ExtendedParameter(ExtendedPanningCommand, y)};
    case 0xD: return {CommandPanSlide, y};
    case 0xE: return {CommandPanSlide, Byte(y * 16)};
    case 0xF: return {CommandTonePortamento, Byte(y * 16)};
    default: return {};
    }
}

// Only commands that read back as themselves are converted: a parameter the
// volume column would change or drop (both nibbles of a slide, a fine slide
// or slide of 0 that recalls the column's memory, a volume above 64) means the
// command has to travel in the effect column instead.
bool CommandToVolumeByte(CommandPair command, uint8_t& volume) {
    uint8_t p = command.parameter;
    uint8_t x = High(p);
    uint8_t y = Low(p);
    volume = 0;
    switch (command.command) {
    case 0:
        return p == 0;
    case CommandSetVolume:
        if (p > kMaxVolume) return false;
        volume = Byte(0x10 + p);
        return true;
    case CommandVolumeSlide:
        if (x != 0 && y != 0) return false;
        if (p == 0) return false;
        volume = y != 0 ? Byte(0x60 + y) : Byte(0x70 + x);
        return true;
    case CommandExtended:
        if (x == ExtendedPanningCommand) volume = Byte(0xC0 + y);
        else if (x == ExtendedFineVolumeUpCommand && y != 0) volume = Byte(0x90 + y);
        else if (x == ExtendedFineVolumeDownCommand && y != 0) volume = Byte(0x80 + y);
        else return false;
        return true;
    case CommandPanSlide:
        if (x != 0 && y != 0) return false;
        volume = y != 0 ? Byte(0xD0 + y) : Byte(0xE0 + x);
        return true;
    case CommandTonePortamento:
        if (y != 0) return false;
        volume = Byte(0xF0 + x);
        return true;
    case CommandVibrato:
        if (x != 0 && y != 0) return false;
        volume = y != 0 ? Byte(0xB0 + y) : Byte(0xA0 + x);
        return true;
    default:
        return false;
    }
}

CommandPair XmEffectToCommand(uint8_t effect, uint8_t parameter) {
    if (effect == CommandFinePan) return {effect, Byte(parameter / 2)};
    return {effect, parameter};
}

CommandPair CommandToXmEffect(CommandPair command) {
    switch (command.command) {
    case CommandScaledPortaUp: return {CommandPortaUp, command.parameter};
    case CommandScaledPortaDown: return {CommandPortaDown, command.parameter};
    case CommandScaledVibratoVolumeSlide: return {CommandVibratoVolumeSlide, command.parameter};
    // The nearest speed the effect can set; a greater one would be a tempo.
    case CommandScaledSetSpeed: return {CommandSpeedTempo, std::min(command.parameter, kHighestXmSpeed)};
    case CommandScaledVolumeSlide: return {CommandVolumeSlide, command.parameter};
    case CommandFinePan: {
        int doubled = command.parameter * 2;
        return {CommandFinePan, Byte(doubled > 255 ? 255 : doubled)};
    }
    default: return command;
    }
}

// The scaled-module commands' fine forms (a nibble of F or E with a value
// in the other) have no XM equivalent in the effects they become; the
// commands of voices that outlive their note keep their numbers, which
// this tracker reads back, but no other player knows them.
bool XmEffectChangesCommand(CommandPair command) {
    uint8_t x = High(command.parameter);
    uint8_t y = Low(command.parameter);
    switch (command.command) {
    case CommandScaledSetSpeed: return command.parameter > kHighestXmSpeed;
    case CommandFinePan: return command.parameter > kHighestFinePan;
    case CommandScaledVolumeSlide:
    case CommandScaledVibratoVolumeSlide: return (x == 0xF && y != 0) || (y == 0xF && x != 0);
    case CommandScaledPortaUp:
    case CommandScaledPortaDown: return x >= 0xE;
    case CommandNoteAction:
    case CommandTempoSlide:
    case CommandSurround:
    case CommandFilter: return true;
    default: return false;
    }
}
