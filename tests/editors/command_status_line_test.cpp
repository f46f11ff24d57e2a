// The pattern editor's status line: the words for the command under the
// cursor, by column, for each kind of parameter.
#include <gtest/gtest.h>

#include <string>

#include "editors/command_description.h"
#include "editors/command_status_line.h"

namespace {

// Only the four command fields are set by this helper.
PatternEvent Commands(uint8_t left, uint8_t leftParameter, uint8_t right, uint8_t rightParameter) {
    PatternEvent event;
    event.leftCommand = left;
    event.leftParameter = leftParameter;
    event.rightCommand = right;
    event.rightParameter = rightParameter;
    return event;
}

TEST(CommandStatusLine, NamesTheColumnUnderTheCursor) {
    // The right parameter 0x7D is 125, which the status text shows as a tempo.
    const PatternEvent event = Commands(10, 0x04, 15, 0x7D);
    struct Case {
        int field;
        const char* text;
    };
    // Each text is the column word, then the command letter with the parameter in two hex digits
    // (command 10 shows as A, 15 as F), then the description; fields 0 to 5 name the left column
    // and 6 and up the right one.
    const Case cases[] = {
        {0, "Left   A04  Vol down 4"},   // the note shows the left command
        {2, "Left   A04  Vol down 4"},   // so does the instrument
        {3, "Left   A04  Vol down 4"},
        {5, "Left   A04  Vol down 4"},
        {6, "Right  F7D  Set tempo 125"},
        {8, "Right  F7D  Set tempo 125"},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandStatusText(event, c.field), c.text) << "field " << c.field;
    EXPECT_EQ(CommandStatusText(PatternEvent{}, 4), "Left") << "an empty column";
    EXPECT_EQ(CommandStatusText(PatternEvent{}, 7), "Right");
}

// A letter enters its own command whatever the Shift key says; with Alt,
// the scaled-module command that shares it.
TEST(CommandStatusLine, LettersEnterTheirCommandAndAltTheScaledOne) {
    struct Case {
        uint16_t code;
        int command;
    };
    // The Shift bit is ORed into the key code, and the expected command is the same with or
    // without it.
    constexpr uint16_t kShift = 512;
    // Plain keys give command numbers as digits in base 36, so 'a' and 'A' give 10 and 'z' gives
    // 35; the Alt codes give 36 to 40; Alt+B, '.' and Up give -1.
    const Case cases[] = {
        {'a', 10},  {'A', 10},          {'A' | kShift, 10}, {'z', 35},    {'7', 7},
        {0x11E, 40} /* Alt+A */,        {0x120, 36} /* Alt+D */,        {0x112, 38} /* Alt+E */,
        {0x121, 37} /* Alt+F */,        {0x125, 39} /* Alt+K */,        {0x125 | kShift, 39},
        {0x130, -1} /* Alt+B */,        {'.', -1},          {0x148, -1} /* Up */,
    };
    for (const Case& c : cases) EXPECT_EQ(CommandOfKey(c.code), c.command) << std::hex << c.code;
}

TEST(CommandStatusLine, ALetterTwoCommandsShareSaysWhichOneWentIn) {
    // The hint describes the other command of the shared letter with the same parameter: 10 pairs
    // with 40 (Set speed 2), and 13 pairs with 36.
    EXPECT_EQ(SharedLetterHint(10, 0x02), "   Alt+A gives a: Set speed 2");
    EXPECT_EQ(SharedLetterHint(40, 0x02), "   A without Alt gives A: Vol down 2");
    EXPECT_EQ(SharedLetterHint(13, 0x10), "   Alt+D gives d: " + DescribeCommand(36, 0x10));
    EXPECT_EQ(SharedLetterHint(11, 0x02), "") << "B is no other command's letter";
    EXPECT_EQ(SharedLetterHint(1, 0x02), "");
}

TEST(CommandDescription, GivesTheNameAndWhatTheParameterMeans) {
    struct Case {
        uint8_t command, parameter;
        const char* text;
    };
    // Parameters are decoded per command: 0x4A splits into nibbles 4 and 10, 0x10 times 256 gives
    // offset 4096, 0x50 is clamped to volume 64, and break row 0x32 reads its hex digits as
    // decimal 32.
    const Case cases[] = {
        {0, 0x00, ""},
        {0, 0x37, "Arpeggio +3 +7"},
        {1, 0x20, "Porta up 32"},
        {1, 0x00, "Porta up (last)"},
        {3, 0x08, "Porta to speed 8"},
        {4, 0x4A, "Vibrato speed 4 depth 10"},
        {8, 0xA4, "Fine pan surround"},
        {9, 0x10, "Smp offset 4096"},
        {10, 0x40, "Vol up 4"},
        {10, 0x44, "Vol up 4"},  // x wins
        {10, 0x00, "Vol up (last)"},
        {11, 0x05, "Pos jump to 5"},
        {12, 0x50, "Volume 64"},
        {13, 0x32, "Break patt to row 32"},
        {14, 0x13, "F porta up 3"},
        {14, 0x60, "Loop begin"},
        {14, 0x62, "Loop end, 2 more times"},
        {14, 0x42, "Set vibr square"},
        {14, 0x58, "Finetune 0"},
        {14, 0xC3, "Cut note at tick 3"},
        {14, 0x05, "No effect"},
        {15, 0x06, "Set speed 6"},
        {15, 0x00, "No effect"},
        {17, 0x03, "GVol slide down 3"},
        {18, 0x12, "No effect"},
        {20, 0x00, "Key off"},
        {27, 0x31, "Retrig+Vs every 1 ticks, volume mode 3"},
        {28, 0xA2, "High offset 2"},
        {28, 0xC1, "Quit program"},
        {28, 0xB1, "No effect"},
        {29, 0x23, "Tremor on 2 off 3"},
        {33, 0x14, "E F porta up 4"},
        {33, 0x34, "No effect"},
        {36, 0x3F, "Vol slide fine up 3"},
        {36, 0xF2, "Vol slide fine down 2"},
        {36, 0x02, "Vol slide down 2"},
        {37, 0xF3, "Porta up fine 3"},
        {38, 0xE3, "Porta down extra fine 3"},
        {40, 0x03, "Set speed 3"},
        {40, 0x00, "No effect"},
        {41, 0x10, "No effect"},
        {255, 0xFF, "No effect"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeCommand(c.command, c.parameter), c.text) << int(c.command) << " " << int(c.parameter);
}

// All 65536 pairs are tried; each text fits in 48 characters, and command 0 with parameter 0 is
// the only pair that gives an empty text.
TEST(CommandDescription, EveryCommandAndParameterGivesABoundedText) {
    for (int command = 0; command < 256; ++command)
        for (int parameter = 0; parameter < 256; ++parameter) {
            const std::string text = DescribeCommand(static_cast<uint8_t>(command), static_cast<uint8_t>(parameter));
            EXPECT_LE(text.size(), 48u) << command << " " << parameter;
            EXPECT_EQ(text.empty(), command == 0 && parameter == 0) << command << " " << parameter;
        }
}

}  // namespace
