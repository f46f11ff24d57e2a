// Names and colour groups of commands as the channels window shows them, and
// the command symbols of the pattern.
#include <gtest/gtest.h>

#include <string>

#include "player/effect_names.h"

// Each case passes one command number and parameter to EffectName and expects its short text and
// colour group. One command can name different things by parameter: 10 gives "Vol down" for 0x01
// and "Vol up" for 0x10, and 15 gives "Set speed" up to 0x20 and "Set tempo" from 0x21. A
// parameter without a meaning, such as 14 with 0xF1 or 18 with 0x0D, gives an empty text with
// EffectGroupNone, and so do commands 41 and 255.
TEST(EffectNameTest, TextsAndGroups) {
    struct Case {
        int command;
        int parameter;
        const char* text;
        EffectGroup group;
    };
    const Case cases[] = {
        {0, 0x00, "", EffectGroupNone},
        {0, 0x37, "Arpeggio", EffectGroupPitch},
        {5, 0x01, "Porta+Vs", EffectGroupVolume},
        {8, 0x80, "Fine pan", EffectGroupPanning},
        {9, 0x10, "Smp offset", EffectGroupNoteSample},
        {10, 0x01, "Vol down", EffectGroupVolume},
        {10, 0x10, "Vol up", EffectGroupVolume},
        {13, 0x00, "Break patt", EffectGroupSongFlow},
        {14, 0x00, "", EffectGroupNone},
        {14, 0x22, "F porta dn", EffectGroupPitch},
        {14, 0x60, "Loop begin", EffectGroupSongFlow},
        {14, 0x62, "Loop end", EffectGroupSongFlow},
        {14, 0x75, "Set trem", EffectGroupVolume},
        {14, 0xE1, "Patt delay", EffectGroupSongFlow},
        {14, 0xF1, "", EffectGroupNone},
        {15, 0x00, "Set speed", EffectGroupSpeedTempo},
        {15, 0x20, "Set speed", EffectGroupSpeedTempo},
        {15, 0x21, "Set tempo", EffectGroupSpeedTempo},
        {18, 0x11, "", EffectGroupNone},
        {18, 0x00, "Past cut", EffectGroupNoteSample},
        {18, 0x04, "NNA cont", EffectGroupNoteSample},
        {18, 0x08, "VolEnv on", EffectGroupVolume},
        {18, 0x0C, "PitEnv on", EffectGroupPitch},
        {18, 0x0D, "", EffectGroupNone},
        {19, 0x03, "Tempo down", EffectGroupSpeedTempo},
        {19, 0x12, "Tempo up", EffectGroupSpeedTempo},
        {19, 0x22, "", EffectGroupNone},
        {22, 0x07, "MIDI contr", EffectGroupNoteSample},
        {23, 0x40, "Track vol", EffectGroupVolume},
        {24, 0x01, "Surround", EffectGroupPanning},
        {24, 0x00, "Surr off", EffectGroupPanning},
        {24, 0x02, "", EffectGroupNone},
        {28, 0xA1, "High offset", EffectGroupNoteSample},
        {28, 0xC1, "", EffectGroupNone},
        {33, 0x12, "E F porta", EffectGroupPitch},
        {35, 0x7F, "Cutoff", EffectGroupPitch},
        {35, 0x8F, "Resonance", EffectGroupPitch},
        {35, 0x90, "", EffectGroupNone},
        {36, 0x0F, "Vol slide", EffectGroupVolume},
        {38, 0x01, "Porta down", EffectGroupPitch},
        {39, 0x01, "Vibrato+Vs", EffectGroupVolume},
        {40, 0x06, "Set speed", EffectGroupSpeedTempo},
        {41, 0x01, "", EffectGroupNone},
        {255, 0x01, "", EffectGroupNone},
    };
    // The two traces name a failing case by its command and its parameter, because the table has
    // no case names.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.command);
        SCOPED_TRACE(item.parameter);
        EffectNameInfo name = EffectName(static_cast<uint8_t>(item.command), static_cast<uint8_t>(item.parameter));
        // Building a std::string from name.text needs a non-null pointer, so EffectName must
        // return an empty text rather than null for unnamed commands.
        EXPECT_EQ(std::string(name.text), item.text);
        EXPECT_EQ(name.group, item.group);
    }
}

// Builds one character for each command from 0 to 41 and compares the whole string, so the order
// of the symbols is checked too. Commands 0 to 35 give digits and capital letters, 36 to 40 give
// lowercase letters, and 41, which EffectName leaves unnamed, gives '?'.
TEST(EffectNameTest, CommandSymbols) {
    std::string symbols;
    for (int command = 0; command <= 41; ++command) symbols += EffectCharacter(static_cast<uint8_t>(command));
    EXPECT_EQ(symbols, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZdfeka?");
}
