/*
 * Checks how IT effect columns become this program's commands. Each effect case passes a letter
 * index and parameter through ItEffectToCommand under the rules it sets, then compares the
 * resulting command and parameter and the number of commands the conversion counted as lost. A
 * second table passes volume-column bytes through ItVolumeToCommand with default rules.
 * Expectations of command 0 and parameter 0 cover the effects and bytes that are expected to give
 * no command.
 */
#include "song/formats/it_effects.h"

#include <gtest/gtest.h>

#include "song/effect_command.h"
#include "song/formats/conversion_losses.h"

namespace {

// One conversion case: the effect letter as written in the file, its parameter, the rule set to
// apply, the command and parameter expected back, and the loss count expected from that one call.
struct EffectCase {
    char letter;
    uint8_t parameter;
    // Copied into ItEffectRules before the call; the 'H' cases show its effect: with it set, 0x43
    // stays CommandVibrato 0x43, and without it the same byte becomes CommandFineVibrato 0x46.
    bool oldEffects;
    uint8_t command, commandParameter;
    // Non-zero where the value or the whole effect cannot be kept, as with 'C' 0xC8 (row 200) or
    // 'Y' 0x11.
    uint32_t lost;
};

TEST(ItEffects, EffectLettersBecomeTheNearestCommand) {
    const EffectCase cases[] = {
        {'A', 0x06, false, CommandScaledSetSpeed, 0x06, 0},
        {'A', 0x00, false, 0, 0, 0},
        {'B', 0x03, false, CommandPositionJump, 0x03, 0},
        {'C', 0x20, false, CommandPatternBreak, 0x32, 0},  // row 32, read back as decimal digits
        {'C', 0xC8, false, CommandPatternBreak, 0xF9, 1},  // row 200: beyond the digits
        {'D', 0x0F, false, CommandScaledVolumeSlide, 0x0F, 0},
        {'E', 0xF2, false, CommandScaledPortaDown, 0xF2, 0},
        {'F', 0x10, false, CommandScaledPortaUp, 0x10, 0},
        {'G', 0x20, false, CommandTonePortamento, 0x20, 0},
        {'H', 0x43, false, CommandFineVibrato, 0x46, 0},  // half the scaled modules' depth
        {'H', 0x48, false, CommandFineVibrato, 0x4F, 1},
        {'H', 0x43, true, CommandVibrato, 0x43, 0},
        {'U', 0x44, false, CommandFineVibrato, 0x42, 0},
        {'J', 0x37, false, CommandArpeggio, 0x37, 0},
        {'K', 0x01, false, CommandScaledVibratoVolumeSlide, 0x01, 0},
        {'L', 0x10, false, CommandTonePortamentoVolumeSlide, 0x10, 0},
        {'M', 0x20, false, CommandTrackVolume, 0x20, 0},
        {'M', 0x50, false, 0, 0, 1},
        {'N', 0x01, false, 0, 0, 1},
        {'O', 0x80, false, CommandSampleOffset, 0x80, 0},
        {'P', 0x02, false, CommandPanSlide, 0x80, 0},
        {'P', 0x30, false, CommandPanSlide, 0x0C, 0},
        {'Q', 0x03, false, CommandExtended, 0x93, 0},
        {'Q', 0x43, false, CommandMultiRetrigger, 0x43, 0},
        {'R', 0x44, false, CommandTremolo, 0x44, 0},
        {'S', 0x31, false, CommandExtended, 0x41, 0},
        {'S', 0x82, false, CommandExtended, 0x82, 0},
        {'S', 0x91, false, CommandSurround, 1, 0},
        {'S', 0x90, false, CommandSurround, 0, 0},
        {'S', 0x92, false, 0, 0, 1},
        {'S', 0xA1, false, CommandS, 0xA1, 0},
        {'S', 0xB2, false, CommandExtended, 0x62, 0},
        {'S', 0xC3, false, CommandExtended, 0xC3, 0},
        {'S', 0xD1, false, CommandExtended, 0xD1, 0},
        {'S', 0xE2, false, CommandExtended, 0xE2, 0},
        {'S', 0x61, false, 0, 0, 1},
        {'S', 0x70, false, CommandNoteAction, NoteActionPastCut, 0},
        {'S', 0x73, false, CommandNoteAction, NoteActionSetCut, 0},
        {'S', 0x7C, false, CommandNoteAction, NoteActionPitchEnvelopeOn, 0},
        {'S', 0x7D, false, 0, 0, 1},
        {'T', 0x80, false, CommandSpeedTempo, 0x80, 0},
        {'T', 0x20, false, CommandSpeedTempo, 0x21, 1},
        {'T', 0x05, false, CommandTempoSlide, 0x05, 0},
        {'T', 0x1F, false, CommandTempoSlide, 0x1F, 0},
        {'V', 0x80, false, CommandGlobalVolume, 0x40, 0},
        {'W', 0x40, false, CommandGlobalVolumeSlide, 0x20, 0},
        {'X', 0x80, false, CommandFinePan, 0x40, 0},
        {'Y', 0x11, false, 0, 0, 1},
        {'Z', 0x11, false, CommandFilter, 0x11, 0},
        {'Z', 0x7F, false, CommandFilter, 0x7F, 0},
        {'Z', 0x8F, false, CommandFilter, 0x8F, 0},
        {'Z', 0x90, false, 0, 0, 1},
    };
    // Each case is converted on its own, so a failing expectation points at one letter and
    // parameter.
    for (const EffectCase& c : cases) {
        // std::hex prints the parameter as the table writes it, so a failure is traced as, for
        // example, "Cc8".
        SCOPED_TRACE(testing::Message() << c.letter << std::hex << int(c.parameter));
        // The loss counter is reset for every case; otherwise each expected count would include
        // the losses of all earlier cases.
        ResetConversionLosses();
        ItEffectRules rules;
        rules.oldEffects = c.oldEffects;
        // The reader's effect index starts at 1 for 'A', so 'C' becomes 3 and 'Z' becomes 26.
        const CommandPair pair = ItEffectToCommand(static_cast<uint8_t>(c.letter - 'A' + 1), c.parameter, rules);
        EXPECT_EQ(pair.command, c.command);
        EXPECT_EQ(pair.parameter, c.commandParameter);
        EXPECT_EQ(conversionLosses.commands, c.lost);
    }
}

// Volume-column bytes fall into bands, and the position within a band gives the parameter: 67 is
// the third byte of the fine-volume-up band and gives 0xA2.
TEST(ItEffects, VolumeColumnBytesBecomeLeftCommands) {
    struct Case {
        uint8_t volume;
        uint8_t command, parameter;
    };
    const Case cases[] = {
        {0, CommandSetVolume, 0},
        {64, CommandSetVolume, 64},
        {67, CommandExtended, 0xA2},          // fine volume up 2
        {77, CommandExtended, 0xB2},          // fine volume down 2
        {88, CommandVolumeSlide, 0x30},       // slide up 3
        {98, CommandVolumeSlide, 0x03},       // slide down 3
        {107, CommandScaledPortaDown, 8},     // pitch down 2
        {117, CommandScaledPortaUp, 8},       // pitch up 2
        {128, CommandFinePan, 0},             // pan left
        {192, CommandFinePan, 128},           // pan right
        {196, CommandTonePortamento, 8},      // the fourth speed of the table
        {205, CommandFineVibrato, 4},         // vibrato depth 2
        {125, 0, 0},
        {220, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.volume));
        // Default rules: the volume column is converted the same way regardless of the oldEffects
        // setting chosen for the effect cases.
        const CommandPair pair = ItVolumeToCommand(c.volume, ItEffectRules{});
        EXPECT_EQ(pair.command, c.command);
        EXPECT_EQ(pair.parameter, c.parameter);
    }
}

}  // namespace
