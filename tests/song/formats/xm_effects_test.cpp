// The XM volume column and effect column against the two command columns.
#include <gtest/gtest.h>

#include <string>

#include "song/formats/xm_effects.h"

namespace {

// One volume-column byte and the command pair it must load as; a pair of 0, 0 means the byte has
// no meaning and loads as an empty command.
struct VolumeCase {
    uint8_t volume;
    uint8_t command;
    uint8_t parameter;
};

class XmVolumeByte : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(XmVolumeByte, LoadsAsItsCommand) {
    CommandPair pair = VolumeByteToCommand(GetParam().volume);
    EXPECT_EQ(pair.command, GetParam().command);
    EXPECT_EQ(pair.parameter, GetParam().parameter);
}

// Read by the pairs below: 0x10 to 0x50 load as command 12 with the byte minus 0x10 (0x50 gives
// 64). 0x51 and the first byte of the 0x60, 0x70, 0x80 and 0x90 rows load as nothing. The 0xA0 and
// 0xB0 rows put their low nibble into the high and low nibble of command 4's parameter, and 0xA0
// itself is command 4 with 0, not nothing. Each instance is named after the byte in decimal, such
// as v80 for 0x50.
INSTANTIATE_TEST_SUITE_P(
    Bytes, XmVolumeByte,
    ::testing::Values(VolumeCase{0x00, 0, 0}, VolumeCase{0x0F, 0, 0}, VolumeCase{0x10, 12, 0},
                      VolumeCase{0x50, 12, 64}, VolumeCase{0x51, 0, 0}, VolumeCase{0x60, 0, 0},
                      VolumeCase{0x65, 10, 0x05}, VolumeCase{0x70, 0, 0}, VolumeCase{0x7A, 10, 0xA0},
                      VolumeCase{0x80, 0, 0}, VolumeCase{0x83, 14, 0xB3}, VolumeCase{0x90, 0, 0},
                      VolumeCase{0x9F, 14, 0xAF}, VolumeCase{0xA0, 4, 0x00}, VolumeCase{0xA7, 4, 0x70},
                      VolumeCase{0xB3, 4, 0x03}, VolumeCase{0xC0, 14, 0x80}, VolumeCase{0xC8, 14, 0x88},
                      VolumeCase{0xD2, 25, 0x02}, VolumeCase{0xE3, 25, 0x30}, VolumeCase{0xF4, 3, 0x40}),
    // Appended, not "v" + ...: GCC 12 at -O3 warns (-Wrestrict) inside the
    // string concatenation.
    [](const auto& info) { return std::string("v").append(std::to_string(info.param.volume)); });

// The writer may put a command in the volume column only when it loads back
// as the very same command.
TEST(XmVolumeColumn, EveryConvertedCommandLoadsBackUnchanged) {
    int converted = 0;
    // Every pair with commands 0 to 40 and any parameter is offered to the writer. Each pair it
    // accepts must survive VolumeByteToCommand unchanged, and the number accepted must match the
    // sum below exactly.
    for (int command = 0; command <= 40; ++command) {
        for (int parameter = 0; parameter < 256; ++parameter) {
            CommandPair pair{static_cast<uint8_t>(command), static_cast<uint8_t>(parameter)};
            uint8_t volume = 0xFF;
            if (!CommandToVolumeByte(pair, volume)) continue;
            ++converted;
            CommandPair back = VolumeByteToCommand(volume);
            EXPECT_EQ(back.command, pair.command) << command << "," << parameter;
            EXPECT_EQ(back.parameter, pair.parameter) << command << "," << parameter;
        }
    }
    // Every byte with a meaning (0xB0 and 0xD0 mean what 0xA0 and 0xE0 mean),
    // plus the empty column.
    EXPECT_EQ(converted, 65 + 15 * 4 + 16 + 15 + 16 + 15 + 16 + 16 + 1);
}

// The converse check: every byte that loads as something other than 0, 0 must be accepted by
// CommandToVolumeByte and, apart from the two duplicate rows, must come back as the same byte.
TEST(XmVolumeColumn, EveryMeaningfulByteCanBeWrittenBack) {
    for (int volume = 0; volume < 256; ++volume) {
        CommandPair pair = VolumeByteToCommand(static_cast<uint8_t>(volume));
        // Meaningless bytes, and 0x00 itself, load as 0, 0 and are not required to be writable.
        if (pair.command == 0 && pair.parameter == 0) continue;
        uint8_t written = 0;
        ASSERT_TRUE(CommandToVolumeByte(pair, written)) << volume;
        if (volume == 0xB0 || volume == 0xD0) continue;  // written as 0xA0 and 0xE0
        EXPECT_EQ(written, volume);
    }
}

// A command pair and the effect-column pair the writer must turn it into; name titles the
// instance.
struct EffectCase {
    const char* name;
    CommandPair command;
    CommandPair effect;
};

class XmEffect : public ::testing::TestWithParam<EffectCase> {};

TEST_P(XmEffect, IsWrittenAsItsXmEquivalent) {
    CommandPair effect = CommandToXmEffect(GetParam().command);
    EXPECT_EQ(effect.command, GetParam().effect.command);
    EXPECT_EQ(effect.parameter, GetParam().effect.parameter);
}

// Commands 36 to 40 keep their parameter and become 10, 1, 2, 6 and 15. Fine pan 8 doubles its
// parameter, so 0x7F gives 0xFE, while 0x80 would give 0x100 and stops at 0xFF. Command 27 stands
// for the commands passed through as they are.
INSTANTIATE_TEST_SUITE_P(
    Commands, XmEffect,
    ::testing::Values(EffectCase{"scaled_volume_slide", {36, 0x12}, {10, 0x12}},
                      EffectCase{"scaled_porta_up", {37, 0x12}, {1, 0x12}},
                      EffectCase{"scaled_porta_down", {38, 0x12}, {2, 0x12}},
                      EffectCase{"scaled_vibrato_slide", {39, 0x12}, {6, 0x12}},
                      EffectCase{"scaled_speed", {40, 0x03}, {15, 0x03}},
                      EffectCase{"fine_pan_doubled", {8, 0x7F}, {8, 0xFE}},
                      EffectCase{"fine_pan_limited", {8, 0x80}, {8, 0xFF}},
                      EffectCase{"others_unchanged", {27, 0x31}, {27, 0x31}}),
    [](const auto& info) { return std::string(info.param.name); });

// The loader undoes the doubling by halving: 0xFF gives 0x7F with the odd bit dropped, and 0x80
// gives 0x40. Command 33 keeps both its command and its parameter.
TEST(XmEffect, FinePanIsHalvedOnLoadAndOthersKept) {
    EXPECT_EQ(XmEffectToCommand(8, 0xFF).parameter, 0x7F);
    EXPECT_EQ(XmEffectToCommand(8, 0x80).parameter, 0x40);
    CommandPair other = XmEffectToCommand(33, 0x15);
    EXPECT_EQ(other.command, 33);
    EXPECT_EQ(other.parameter, 0x15);
}

}  // namespace
