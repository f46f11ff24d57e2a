// The headless modes' option parser: what each command line sets, and the
// message for each that makes no sense.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/headless_options.h"
#include "song/song.h"

namespace {

// Holds all three outputs of one parse, so a failed expectation can print the parser's own message
// next to the verdict.
struct Parsed {
    bool ok;
    HeadlessSettings settings;
    std::string error;
};

// Puts "vexo" in front as argv[0], as main would receive it. It then builds a char* array that
// points into the strings' own buffers. Those buffers must not move while the parser runs, so
// `arguments` is taken by value and not resized after the pointers are taken.
Parsed Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "vexo");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    Parsed parsed;
    // settings and error are outputs, filled in by the parser; ok is its return value.
    parsed.ok = ParseHeadlessOptions(static_cast<int>(argv.size()), argv.data(), parsed.settings, parsed.error);
    return parsed;
}

TEST(HeadlessOptions, SettingsOfEachMode) {
    // Every option that render mode accepts, given at once. "--mono" shows up as channels 1 and
    // "--bits=8" as bits 8, while --start and --end are kept as text for CheckOrderRange to check
    // later.
    Parsed render = Parse({"--render=out.wav", "--rate=22050", "--bits=8", "--mono", "--volume=32",
                           "--interpolation=linear", "--start=1", "--end=2", "song-1.xm"});
    ASSERT_TRUE(render.ok) << render.error;
    EXPECT_EQ(render.settings.mode, HeadlessRender);
    EXPECT_EQ(render.settings.output, "out.wav");
    EXPECT_EQ(render.settings.file, "song-1.xm");
    EXPECT_EQ(render.settings.render.rate, 22050);
    EXPECT_EQ(render.settings.render.bits, 8);
    EXPECT_EQ(render.settings.render.channels, 1);
    EXPECT_EQ(render.settings.render.volume, 32);
    EXPECT_EQ(render.settings.render.interpolation, InterpolationLinear);
    EXPECT_EQ(render.settings.start, "1");
    EXPECT_EQ(render.settings.end, "2");

    // "-S1-A220" is accepted beside --play, though "-S1" is refused with --convert below. With no
    // --rate or --mono given, the defaults come through: 44100 Hz and 2 channels.
    Parsed play = Parse({"-S1-A220", "--play", "--loop", "--interpolation=none", "a.mod"});
    ASSERT_TRUE(play.ok) << play.error;
    EXPECT_EQ(play.settings.mode, HeadlessPlay);
    EXPECT_TRUE(play.settings.loop);
    EXPECT_EQ(play.settings.render.interpolation, InterpolationNone);
    EXPECT_EQ(play.settings.render.rate, 44100);
    EXPECT_EQ(play.settings.render.channels, 2);

    // The mode option may come after the file name. With no --interpolation, the default is
    // crossfade.
    Parsed info = Parse({"a.s3m", "--info"});
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.settings.mode, HeadlessInfo);
    EXPECT_EQ(info.settings.render.interpolation, InterpolationCrossfade);

    // Each mode by its name.
    const std::pair<const char*, int32_t> names[] = {{"--interpolation=none", InterpolationNone},
                                                     {"--interpolation=linear", InterpolationLinear},
                                                     {"--interpolation=ramp", InterpolationRamping},
                                                     {"--interpolation=crossfade", InterpolationCrossfade}};
    // Each name maps to one interpolation constant, and the failing option is printed. "ramp" is
    // the name that gives InterpolationRamping.
    for (const auto& [option, mode] : names) {
        Parsed named = Parse({"--render=out.wav", option, "a.it"});
        ASSERT_TRUE(named.ok) << named.error;
        EXPECT_EQ(named.settings.render.interpolation, mode) << option;
    }

    // "--bits=32f" is stored as bits 32; a plain "--bits=32" is refused below. rateGiven records
    // that --rate was on the line. An output with a file name renders into a file even with
    // --stems.
    Parsed wide = Parse({"--render=out.flac", "--rate=192000", "--bits=32f", "--quality=3", "--stems", "a.xm"});
    ASSERT_TRUE(wide.ok) << wide.error;
    EXPECT_EQ(wide.settings.render.rate, 192000);
    EXPECT_TRUE(wide.settings.rateGiven);
    EXPECT_EQ(wide.settings.render.bits, 32);
    EXPECT_EQ(wide.settings.render.quality, 3);
    EXPECT_TRUE(wide.settings.render.stems);
    EXPECT_FALSE(RendersIntoDirectory(wide.settings));

    // A trailing slash on --render selects a directory, and every file name goes to files.
    // --format is stored with a leading dot, so "flac" becomes ".flac".
    Parsed batch = Parse({"--render=out/", "--jobs=3", "--format=flac", "a.xm", "b.mod"});
    ASSERT_TRUE(batch.ok) << batch.error;
    EXPECT_TRUE(RendersIntoDirectory(batch.settings));
    EXPECT_EQ(batch.settings.jobs, 3);
    EXPECT_EQ(batch.settings.format, ".flac");
    EXPECT_EQ(batch.settings.files, (std::vector<std::string>{"a.xm", "b.mod"}));
    EXPECT_TRUE(batch.settings.formatGiven);
    // Checks the earlier wide case: an output ending in .flac alone does not set formatGiven.
    EXPECT_FALSE(wide.settings.formatGiven);

    // A path without a trailing slash is a single output even when it is a device. --format then
    // names the container, since the name carries no extension.
    Parsed piped = Parse({"--render=/dev/stdout", "--format=wav", "a.xm"});
    ASSERT_TRUE(piped.ok) << piped.error;
    EXPECT_FALSE(RendersIntoDirectory(piped.settings));
    EXPECT_EQ(piped.settings.format, ".wav");
    EXPECT_TRUE(piped.settings.formatGiven);

    // --info takes several files and, unlike --render, also accepts --json.
    Parsed several = Parse({"--info", "--json", "a.xm", "b.s3m"});
    ASSERT_TRUE(several.ok) << several.error;
    EXPECT_TRUE(several.settings.json);
    EXPECT_EQ(several.settings.files.size(), 2u);

    // --convert takes its output from the option's value, in the same field --render uses.
    Parsed convert = Parse({"--convert=b.qzm", "a.xm"});
    ASSERT_TRUE(convert.ok) << convert.error;
    EXPECT_EQ(convert.settings.mode, HeadlessConvert);
    EXPECT_EQ(convert.settings.output, "b.qzm");
}

// "--" ends the options: what follows are files, whatever they begin with.
TEST(HeadlessOptions, ArgumentsAfterTheEndOfOptionsAreFiles) {
    // After "--", even "--json" and "--play" are file names. json stays false and the mode chosen
    // before "--" is kept.
    Parsed info = Parse({"--info", "--", "-x.mod", "--json", "--play"});
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.settings.mode, HeadlessInfo);
    EXPECT_FALSE(info.settings.json);
    EXPECT_EQ(info.settings.files, (std::vector<std::string>{"-x.mod", "--json", "--play"}));
    // With render and one file, the name after "--" goes to file, not only to files.
    Parsed render = Parse({"--render=out.wav", "--", "-S1.xm"});
    ASSERT_TRUE(render.ok) << render.error;
    EXPECT_EQ(render.settings.file, "-S1.xm");
    // A mode option after "--" is a file name, so this line has no mode and is refused.
    EXPECT_FALSE(Parse({"--", "--info", "a.xm"}).ok) << "no mode is chosen after the end of options";
}

// Each message is compared word for word, so rewording a message in the parser means changing it
// here. The cases also fix each range's edges, for example 3999 and 192001 Hz for --rate and 48001
// Hz for --play.
TEST(HeadlessOptions, CommandLinesThatMakeNoSense) {
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"--render=x.wav", "--rate=3999", "a.xm"}, "--rate takes 4000 to 192000 Hz"},
        {{"--render=x.wav", "--rate=192001", "a.xm"}, "--rate takes 4000 to 192000 Hz"},
        {{"--play", "--rate=48001", "a.xm"}, "--play takes 4000 to 48000 Hz"},
        {{"--play", "--bits=12", "a.xm"}, "--bits takes 8, 16, 24 or 32f"},
        {{"--render=x.wav", "--bits=32", "a.xm"}, "--bits takes 8, 16, 24 or 32f"},
        {{"--play", "--bits=24", "a.xm"}, "--play takes --bits=8 or 16"},
        {{"--render=x.ogg", "--quality=11", "a.xm"}, "--quality takes 0 to 10"},
        {{"--render=d/", "--jobs=0", "a.xm"}, "--jobs takes 1 to 256"},
        {{"--play", "--stems", "a.xm"}, "--stems does not go with --play"},
        {{"--render=x.wav", "--json", "a.xm"}, "--json does not go with --render"},
        {{"--play", "--volume=0", "a.xm"}, "--volume takes 1 to 64"},
        {{"--render=x.wav", "--interpolation=", "a.xm"}, "--interpolation takes none, linear, ramp or crossfade"},
        {{"--render=x.wav", "--interpolation", "a.xm"}, "--interpolation needs a value: --interpolation=..."},
        {{"--render=", "a.xm"}, "name the file to write, as in --render=OUT.wav"},
        {{"--loop", "--render=x.wav", "a.xm"}, "--loop does not go with --render"},
        {{"--play=x", "a.xm"}, "--play takes no value"},
        {{"--play", "--mono=1", "a.xm"}, "--mono takes no value"},
        {{"--info", "--end=3", "a.xm"}, "--end does not go with --info"},
        {{"--convert=b.xm", "-S1", "a.xm"}, "-S1 does not go with --convert"},
        {{"--render=x.wav", "--convert=y.xm", "a.xm"}, "choose one of --render, --play, --info and --convert"},
        {{"--info"}, "name one module file or more"},
        {{"--render=d/"}, "name one module file or more"},
        {{"--render=x.wav", "a.xm", "b.xm"}, "name one module file"},
        {{"--convert=x.xm", "a.xm", "b.xm"}, "name one module file"},
        {{"--info", "--informal", "a.xm"}, "unknown option --informal"},
    };
    // The expected message is streamed on the first check so that a line which parses by mistake
    // names itself.
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.arguments);
        EXPECT_FALSE(parsed.ok) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
}

// With orderCount 3, the valid positions are 0 to 2. An empty start gives 0 and an empty end gives
// -1. A start of 3 is one past the last position, and an end of "x" is not a number; both are
// refused with the message naming the range.
TEST(HeadlessOptions, OrderRangeIsCheckedAgainstTheSong) {
    Song song;
    song.orderCount = 3;
    const struct {
        const char *start, *end;
        bool ok;
        int32_t firstPosition, lastPosition;
        const char* error;
    } cases[] = {
        {"", "", true, 0, -1, ""},
        {"1", "2", true, 1, 2, ""},
        {"3", "", false, 0, 0, "--start takes an order position from 0 to 2"},
        {"", "x", false, 0, 0, "--end takes an order position from 0 to 2"},
    };
    for (const auto& c : cases) {
        HeadlessSettings settings;
        settings.start = c.start;
        settings.end = c.end;
        // Both outputs start at 99, so a success that leaves them unwritten fails the comparison.
        int32_t start = 99, end = 99;
        std::string error;
        EXPECT_EQ(CheckOrderRange(settings, song, start, end, error), c.ok) << c.start << " " << c.end;
        if (c.ok) {
            EXPECT_EQ(start, c.firstPosition);
            EXPECT_EQ(end, c.lastPosition);
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
}

// RequestedHeadlessMode looks only for a mode option, wherever it stands. Any other option, such
// as "--scale=2", leaves HeadlessNone.
TEST(HeadlessOptions, RequestedModeIsFoundAnywhere) {
    const struct {
        std::vector<std::string> arguments;
        HeadlessMode mode;
    } cases[] = {
        {{"a.xm"}, HeadlessNone},
        {{"--scale=2", "a.xm"}, HeadlessNone},
        {{"a.xm", "--play"}, HeadlessPlay},
        {{"--rate=8000", "--render=x.wav", "a.xm"}, HeadlessRender},
        {{"--info", "a.xm"}, HeadlessInfo},
        {{"--convert=y.mod", "a.xm"}, HeadlessConvert},
    };
    for (const auto& c : cases) {
        // This is a copy because c is const, and data() on a non-const string is what gives the
        // char* that argv needs.
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "vexo");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        // arguments[1] is the first argument after the program name, printed to tell the cases
        // apart.
        EXPECT_EQ(RequestedHeadlessMode(static_cast<int>(argv.size()), argv.data()), c.mode) << arguments[1];
    }
}

}  // namespace
