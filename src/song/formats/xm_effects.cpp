#include "song/formats/xm_effects.h"

namespace {

// Command numbers shared with the effect vocabulary of the player.
enum : uint8_t {
    kTonePortamentoCommand = 3,
    kVibratoCommand = 4,
    kFinePanCommand = 8,
    kVolumeSlideCommand = 10,
    kSetVolumeCommand = 12,
    kExtendedCommand = 14,
    kPanSlideCommand = 25,
    kScaledVolumeSlideCommand = 36,
    kScaledPortaUpCommand = 37,
    kScaledPortaDownCommand = 38,
    kScaledVibratoSlideCommand = 39,
    kScaledSetSpeedCommand = 40,
};

enum : uint8_t {
    kXmPortaUp = 1,
    kXmPortaDown = 2,
    kXmVibratoSlide = 6,
    kXmVolumeSlide = 10,
    kXmSetSpeed = 15,
};

constexpr uint8_t kMaxVolume = 64;

uint8_t High(uint8_t value) { return static_cast<uint8_t>(value >> 4); }
uint8_t Low(uint8_t value) { return static_cast<uint8_t>(value & 15); }
uint8_t Byte(int value) { return static_cast<uint8_t>(value); }

}  // namespace

CommandPair VolumeByteToCommand(uint8_t volume) {
    uint8_t y = Low(volume);
    if (volume >= 0x10 && volume <= 0x50) return {kSetVolumeCommand, Byte(volume - 0x10)};
    // The first byte of each group below is a slide or setting of nothing.
    if (y == 0 && volume >= 0x60 && volume <= 0x90) return {};
    switch (High(volume)) {
    case 0x6: return {kVolumeSlideCommand, y};
    case 0x7: return {kVolumeSlideCommand, Byte(y * 16)};
    case 0x8: return {kExtendedCommand, Byte(0xB0 + y)};
    case 0x9: return {kExtendedCommand, Byte(0xA0 + y)};
    case 0xA: return {kVibratoCommand, Byte(y * 16)};
    case 0xB: return {kVibratoCommand, y};
    case 0xC: return {kExtendedCommand, Byte(0x80 + y)};
    case 0xD: return {kPanSlideCommand, y};
    case 0xE: return {kPanSlideCommand, Byte(y * 16)};
    case 0xF: return {kTonePortamentoCommand, Byte(y * 16)};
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
    case kSetVolumeCommand:
        if (p > kMaxVolume) return false;
        volume = Byte(0x10 + p);
        return true;
    case kVolumeSlideCommand:
        if (x != 0 && y != 0) return false;
        if (p == 0) return false;
        volume = y != 0 ? Byte(0x60 + y) : Byte(0x70 + x);
        return true;
    case kExtendedCommand:
        if (x == 0x8) volume = Byte(0xC0 + y);
        else if (x == 0xA && y != 0) volume = Byte(0x90 + y);
        else if (x == 0xB && y != 0) volume = Byte(0x80 + y);
        else return false;
        return true;
    case kPanSlideCommand:
        if (x != 0 && y != 0) return false;
        volume = y != 0 ? Byte(0xD0 + y) : Byte(0xE0 + x);
        return true;
    case kTonePortamentoCommand:
        if (y != 0) return false;
        volume = Byte(0xF0 + x);
        return true;
    case kVibratoCommand:
        if (x != 0 && y != 0) return false;
        volume = y != 0 ? Byte(0xB0 + y) : Byte(0xA0 + x);
        return true;
    default:
        return false;
    }
}

CommandPair XmEffectToCommand(uint8_t effect, uint8_t parameter) {
    if (effect == kFinePanCommand) return {effect, Byte(parameter / 2)};
    return {effect, parameter};
}

CommandPair CommandToXmEffect(CommandPair command) {
    switch (command.command) {
    case kScaledPortaUpCommand: return {kXmPortaUp, command.parameter};
    case kScaledPortaDownCommand: return {kXmPortaDown, command.parameter};
    case kScaledVibratoSlideCommand: return {kXmVibratoSlide, command.parameter};
    case kScaledSetSpeedCommand: return {kXmSetSpeed, command.parameter};
    case kScaledVolumeSlideCommand: return {kXmVolumeSlide, command.parameter};
    case kFinePanCommand: {
        int doubled = command.parameter * 2;
        return {kFinePanCommand, Byte(doubled > 255 ? 255 : doubled)};
    }
    default: return command;
    }
}
