#include "song/formats/it_effects.h"

#include <algorithm>

#include "song/effect_command.h"
#include "song/formats/conversion_losses.h"

namespace {

constexpr uint8_t kMaxVolume = 64;
// The volume column's tone portamento speeds, by its digit.
constexpr uint8_t kVolumePortamento[10] = {0, 1, 4, 8, 16, 32, 64, 96, 128, 255};
// The lowest tempo the tempo command sets; below it the command slides.
constexpr uint8_t kLowestTempo = 0x20;
// The speed-or-tempo command reads this and below as a speed.
constexpr uint8_t kHighestSpeed = 32;
// The pattern break's row as two decimal digits reaches this far.
constexpr int kHighestBreakRow = 159;

uint8_t High(uint8_t value) { return static_cast<uint8_t>(value >> 4); }
uint8_t Low(uint8_t value) { return static_cast<uint8_t>(value & 15); }
uint8_t Byte(int value) { return static_cast<uint8_t>(value); }

CommandPair Lost() {
    ++conversionLosses.commands;
    return {};
}

CommandPair LostFeatureCommand(uint32_t feature) {
    conversionLosses.features |= feature;
    return Lost();
}

CommandPair Extended(ExtendedCommand command, int value) {
    return {CommandExtended, ExtendedParameter(command, value)};
}

// The module's vibrato is half as deep as the scaled modules' (the command
// the scaled-module converter uses) unless old effects are on; the fine
// vibrato, a quarter as deep, at twice the depth gives exactly half. Every
// vibrato of such a module takes the fine form, so that a depth of 0
// recalls a remembered depth of the same scale.
CommandPair Vibrato(uint8_t speed, uint8_t depth, bool fine, const ItEffectRules& rules) {
    if (rules.oldEffects) {
        return {fine ? CommandFineVibrato : CommandVibrato, Byte(speed << 4 | depth)};
    }
    // Fine vibrato of the module is an eighth of the scaled modules' depth.
    int scaled = fine ? (depth + 1) / 2 : depth * 2;
    if ((fine && (depth & 1)) || scaled > 15) ++conversionLosses.commands;
    return {CommandFineVibrato, Byte(speed << 4 | std::min(scaled, 15))};
}

// The pattern break's row is hexadecimal here; the command reads it as two
// decimal digits.
CommandPair PatternBreak(uint8_t row) {
    if (row > kHighestBreakRow) {
        ++conversionLosses.commands;
        row = kHighestBreakRow;
    }
    return {CommandPatternBreak, Byte((row / 10) << 4 | row % 10)};
}

// The module's panning is 0..64 wide; the pan slide moves by the 0..255
// steps of the fine pan, four of them per step here. The module's slide
// goes right with its low nibble.
CommandPair PanSlide(uint8_t parameter) {
    const uint8_t x = High(parameter);
    const uint8_t y = Low(parameter);
    if ((x == 0xF && y != 0) || (y == 0xF && x != 0)) return Lost();  // fine slides
    if (parameter == 0) return {CommandPanSlide, 0};
    const int right = y != 0 && x == 0 ? y * 4 : 0;
    const int left = x != 0 ? x * 4 : 0;
    if (right > 15 || left > 15) ++conversionLosses.commands;
    if (right) return {CommandPanSlide, Byte(std::min(right, 15) << 4)};
    return {CommandPanSlide, Byte(std::min(left, 15))};
}

// The global volume is 0..128 here and 0..64 in the player: slides move by
// half as much.
CommandPair GlobalVolumeSlide(uint8_t parameter) {
    const uint8_t x = High(parameter);
    const uint8_t y = Low(parameter);
    if ((x == 0xF && y != 0) || (y == 0xF && x != 0)) return Lost();  // fine slides
    if (parameter == 0) return {CommandGlobalVolumeSlide, 0};
    const int up = y == 0 ? x : 0;
    const int down = y;
    const int amount = up ? up : down;
    if (amount & 1) ++conversionLosses.commands;
    const int halved = std::max(1, amount / 2);
    return {CommandGlobalVolumeSlide, Byte(up ? halved << 4 : halved)};
}

CommandPair Tempo(uint8_t parameter) {
    if (parameter < kLowestTempo) return {CommandTempoSlide, parameter};  // T0x down, T1x up
    if (parameter <= kHighestSpeed) {
        ++conversionLosses.commands;
        parameter = kHighestSpeed + 1;
    }
    return {CommandSpeedTempo, parameter};
}

// The default macros: Z00..Z7F set the filter's cutoff, Z80..Z8F its
// resonance; the others send MIDI.
constexpr uint8_t kLastFilterParameter = 0x8F;

CommandPair Filter(uint8_t parameter) {
    if (parameter <= kLastFilterParameter) return {CommandFilter, parameter};
    return LostFeatureCommand(LostMidiMacro);
}

CommandPair SpecialCommand(uint8_t parameter) {
    const uint8_t y = Low(parameter);
    switch (High(parameter)) {
    case 0x0: return parameter == 0 ? CommandPair{} : Lost();
    case 0x1: return Extended(ExtendedGlissandoCommand, y);
    case 0x2: return Extended(ExtendedFinetuneCommand, y);
    case 0x3: return y < 3 ? Extended(ExtendedVibratoWaveCommand, y) : Lost();
    case 0x4: return y < 3 ? Extended(ExtendedTremoloWaveCommand, y) : Lost();
    case 0x5: return LostFeatureCommand(LostPanbrello);
    case 0x7: return y <= NoteActionPitchEnvelopeOn ? CommandPair{CommandNoteAction, y}
                                                     : LostFeatureCommand(LostEnvelopeControl);
    case 0x8: return Extended(ExtendedPanningCommand, y);
    case 0x9: return y <= 1 ? CommandPair{CommandSurround, y} : Lost();
    case 0xA: return {CommandS, Byte(0xA0 | y)};
    case 0xB: return Extended(ExtendedPatternLoopCommand, y);
    case 0xC: return Extended(ExtendedNoteCutCommand, y);
    case 0xD: return Extended(ExtendedNoteDelayCommand, y);
    case 0xE: return Extended(ExtendedPatternDelayCommand, y);
    case 0xF: return LostFeatureCommand(LostMidiMacro);
    default: return Lost();  // fine pattern delay
    }
}

}  // namespace

CommandPair ItVolumeToCommand(uint8_t volume, const ItEffectRules& rules) {
    if (volume <= kMaxVolume) return {CommandSetVolume, volume};
    if (volume <= 74) return Extended(ExtendedFineVolumeUpCommand, volume - 65);
    if (volume <= 84) return Extended(ExtendedFineVolumeDownCommand, volume - 75);
    if (volume <= 94) return {CommandVolumeSlide, Byte((volume - 85) << 4)};
    if (volume <= 104) return {CommandVolumeSlide, Byte(volume - 95)};
    if (volume <= 114) return {CommandScaledPortaDown, Byte(4 * (volume - 105))};
    if (volume <= 124) return {CommandScaledPortaUp, Byte(4 * (volume - 115))};
    if (volume >= 128 && volume <= 192) return {CommandFinePan, Byte(2 * (volume - 128))};
    if (volume >= 193 && volume <= 202) return {CommandTonePortamento, kVolumePortamento[volume - 193]};
    if (volume >= 203 && volume <= 212) return Vibrato(0, Byte(volume - 203), false, rules);
    return {};
}

CommandPair ItEffectToCommand(uint8_t letter, uint8_t parameter, const ItEffectRules& rules) {
    const uint8_t p = parameter;
    switch (letter) {
    case 0: return {};
    case 1: return p ? CommandPair{CommandScaledSetSpeed, p} : CommandPair{};  // A
    case 2: return {CommandPositionJump, p};                                  // B
    case 3: return PatternBreak(p);                                           // C
    case 4: return {CommandScaledVolumeSlide, p};                             // D
    case 5: return {CommandScaledPortaDown, p};                               // E
    case 6: return {CommandScaledPortaUp, p};                                 // F
    case 7: return {CommandTonePortamento, p};                                // G
    case 8: return Vibrato(High(p), Low(p), false, rules);                    // H
    case 9: return {CommandTremor, p};                                        // I
    case 10: return {CommandArpeggio, p};                                     // J
    case 11: return {CommandScaledVibratoVolumeSlide, p};                     // K
    case 12: return {CommandTonePortamentoVolumeSlide, p};                    // L
    case 13: return p <= kMaxVolume ? CommandPair{CommandTrackVolume, p} : Lost();  // M
    case 14: return LostFeatureCommand(LostChannelVolumeSlide);               // N
    case 15: return {CommandSampleOffset, p};                                 // O
    case 16: return PanSlide(p);                                              // P
    case 17:                                                                  // Q
        if (High(p) == 0) return Extended(ExtendedRetriggerCommand, p);
        return {CommandMultiRetrigger, p};
    case 18: return {CommandTremolo, p};                                      // R
    case 19: return SpecialCommand(p);                                        // S
    case 20: return Tempo(p);                                                 // T
    case 21: return Vibrato(High(p), Low(p), true, rules);                    // U
    case 22: return {CommandGlobalVolume, Byte(std::min<int>(p, 128) / 2)};   // V
    case 23: return GlobalVolumeSlide(p);                                     // W
    case 24: return {CommandFinePan, Byte(p / 2)};                            // X
    case 25: return LostFeatureCommand(LostPanbrello);                        // Y
    case 26: return Filter(p);                                                // Z
    default: return Lost();
    }
}

CommandPair ItNoteCutCommand() { return Extended(ExtendedNoteCutCommand, 0); }
