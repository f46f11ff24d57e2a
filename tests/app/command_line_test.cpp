/*
 * Checks the command-line parser against argument lists built from literals. MakeCommandLine wraps
 * an argc/argv pair, and the result is then queried through the device-settings readers,
 * HasOption, GetOptionValue and NextFileArgument. The settings are globals, so the option test
 * resets them before each case and again at the end. Several short options may share one argument,
 * as in "-S1-A220". After "--", even arguments starting with a dash come back as files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/device_settings.h"

namespace {

// Owns an argument vector built from literals (the program name first).
struct Arguments {
    // The vector is moved in, then the program name is put in front so that entry 0 plays the part
    // of a real argv[0].
    explicit Arguments(std::vector<std::string> list) : strings(std::move(list)) {
        strings.insert(strings.begin(), "vexo");
        // Pointers are taken only after the insert, because inserting into strings can move each
        // string's characters. strings must not change while pointers is in use.
        for (std::string& s : strings) pointers.push_back(s.data());
        // A trailing null pointer mirrors argv's terminator. It is not counted in the size that
        // Parse passes on.
        pointers.push_back(nullptr);
    }
    // argc counts the program name but not the null pointer, so no arguments gives 1.
    CommandLine Parse() { return MakeCommandLine(static_cast<int>(strings.size()), pointers.data()); }
    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

// Expected values of the globals. The defaults match what the empty case checks after
// ResetDeviceSettings, so a case lists only the fields it changes.
struct Settings {
    uint16_t port = 0xFFFF;
    uint8_t irq = 0xFF;
    uint8_t dma = 0xFF;
    uint8_t cardTimer = 1;
    uint16_t buffer = 2048;
    int32_t device = -1;
    uint8_t noLfb = 0;
    uint8_t noDrives = 0;
};

}  // namespace

TEST(CommandLine, OptionsFillDeviceSettings) {
    struct Case {
        std::vector<std::string> arguments;
        Settings want;
    } cases[] = {
        {{}, {}},
        {{"-s1"}, {.device = 1}},
        {{"-S:1"}, {.device = 1}},
        {{"-S=1"}, {.device = 1}},
        {{"-S1-A220"}, {.port = 0x220, .device = 1}},
        {{"-Sx"}, {.device = 0}},
        {{"-S"}, {.device = 0}},
        {{"-S-1"}, {.device = -1}},
        {{"-B100"}, {}},
        {{"-B40000"}, {}},
        {{"-B256"}, {.buffer = 256}},
        {{"-B32768"}, {.buffer = 32768}},
        {{"-B99999999999999999999"}, {}},  // no wrap into the accepted range
        {{"-S99999999999"}, {.device = INT32_MAX}},
        {{"-a2A0", "-i7", "-D1"}, {.port = 0x2A0, .irq = 7, .dma = 1}},
        {{"-t-f-n"}, {.cardTimer = 0, .noLfb = 1, .noDrives = 1}},
        {{"/home/x/song-1.xm"}, {}},
        {{"--speed=3"}, {}},
    };
    for (Case& c : cases) {
        Arguments arguments(c.arguments);
        CommandLine commandLine = arguments.Parse();
        // The reset comes after parsing and before the readers, so no value from an earlier case
        // can reach this one.
        ResetDeviceSettings();
        ReadSoundOptions(commandLine);
        ReadDisplayOptions(commandLine);
        // Failures are labelled with the first argument, or "(none)" for the empty case.
        std::string what = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(devicePort, c.want.port) << what;
        EXPECT_EQ(deviceIrq, c.want.irq) << what;
        EXPECT_EQ(deviceDma, c.want.dma) << what;
        EXPECT_EQ(useCardTimer, c.want.cardTimer) << what;
        EXPECT_EQ(dmaBufferSize, c.want.buffer) << what;
        EXPECT_EQ(requestedDevice, c.want.device) << what;
        EXPECT_EQ(noLinearFrameBuffer, c.want.noLfb) << what;
        EXPECT_EQ(noDriveDetection, c.want.noDrives) << what;
    }
    // Leaves the globals at their defaults for whatever test runs next.
    ResetDeviceSettings();
}

TEST(CommandLine, HelpOptionsAreFoundAnywhere) {
    struct Case {
        std::vector<std::string> arguments;
        bool help;
    } cases[] = {
        {{"-h"}, true},   {{"-H"}, true},        {{"-help"}, true},  {{"-S1-h"}, true},
        {{"-?"}, true},   {{"song.xm", "-?"}, true},
        {{"--help"}, false},  // a long option, handled by name
        {{"h"}, false},   {{"/home/h/x.xm"}, false}, {{"my-hit.xm"}, false},
    };
    for (Case& c : cases) {
        Arguments arguments(c.arguments);
        CommandLine commandLine = arguments.Parse();
        // HasOption finds "h" after another option in the same argument ("-S1-h"). It does not
        // find it in a bare word, a path segment, a dashed file name or the long option "--help".
        bool help = HasOption(commandLine, "h") || HasOption(commandLine, "?");
        EXPECT_EQ(help, c.help) << c.arguments.back();
    }
}

// NextFileArgument skips options and long options and returns each other argument whole, dashes
// included. It clears name once none are left.
TEST(CommandLine, FileArgumentsAreTakenWhole) {
    Arguments arguments({"-S1", "/home/x/song-1.xm", "--render", "second.mod"});
    CommandLine commandLine = arguments.Parse();
    std::string name;
    ASSERT_TRUE(NextFileArgument(commandLine, name));
    EXPECT_EQ(name, "/home/x/song-1.xm");
    ASSERT_TRUE(NextFileArgument(commandLine, name));
    EXPECT_EQ(name, "second.mod");
    EXPECT_FALSE(NextFileArgument(commandLine, name));
    EXPECT_EQ(name, "");
}

// GetOptionValue looks only before "--", so "-S2" after it is a file and S still reads "1".
TEST(CommandLine, ArgumentsAfterTheEndOfOptionsAreFiles) {
    Arguments arguments({"-S1", "--", "-x.mod", "-S2", "--scale=2"});
    CommandLine commandLine = arguments.Parse();
    std::string value;
    ASSERT_TRUE(GetOptionValue(commandLine, "S", value));
    EXPECT_EQ(value, "1") << "options are looked for before the end of options only";
    std::string name;
    ASSERT_TRUE(NextFileArgument(commandLine, name));
    EXPECT_EQ(name, "-x.mod");
    ASSERT_TRUE(NextFileArgument(commandLine, name));
    EXPECT_EQ(name, "-S2");
    EXPECT_FALSE(IsLongOption("--"));
    EXPECT_FALSE(IsOptionArgument("--"));
}

// A value runs up to the next dash, so "=220x" gives "220x" and "-I5" stands as its own option.
// ParseHexValue stops at the x and gives 0x220, and "i" finds "-I".
TEST(CommandLine, ValuesStopAtTheNextOption) {
    Arguments arguments({"-A=220x-I5"});
    CommandLine commandLine = arguments.Parse();
    std::string value;
    ASSERT_TRUE(GetOptionValue(commandLine, "A", value));
    EXPECT_EQ(value, "220x");
    EXPECT_EQ(ParseHexValue(value), 0x220);
    ASSERT_TRUE(GetOptionValue(commandLine, "i", value));
    EXPECT_EQ(ParseDecimalValue(value), 5);
    EXPECT_FALSE(GetOptionValue(commandLine, "D", value));
}
