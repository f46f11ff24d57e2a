// The long options of the command line's headless modes, read by one
// parser into one settings record:
//
//   vexo --render=OUT.wav|.flac|.ogg|.opus|.aiff|.mp3 [--rate=HZ]
//        [--bits=8|16|24|32f] [--quality=0..10] [--stems] [--mono]
//        [--start=POS] [--end=POS] [--volume=1..64]
//        [--interpolation=none|linear|ramp|crossfade] FILE
//   vexo --render=DIR/ [--format=EXT] [--jobs=N] [the options above] FILE...
//   vexo --render=/dev/stdout --format=EXT [the options above] FILE
//   vexo --play [--loop] [--rate=HZ] [--bits=8|16] [--mono] [--volume=1..64]
//        [--interpolation=none|linear|ramp|crossfade] [-Sx -Axxx ...] FILE
//   vexo --info [--json] FILE...
//   vexo --convert=OUT FILE
//
// One table names every long option, the modes that take it and its line
// of --help, so the parser and the help text cannot disagree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/disk_writer.h"

struct Song;

enum HeadlessMode : int32_t {
    HeadlessNone = 0,
    HeadlessRender = 1,
    HeadlessPlay = 2,
    HeadlessInfo = 3,
    HeadlessConvert = 4,
};

struct HeadlessSettings {
    HeadlessMode mode = HeadlessNone;
    std::string file;                // the module (the first, where several are named)
    std::vector<std::string> files;  // every module named, in order
    std::string output;  // --render=OUT, --convert=OUT; a directory when it ends in '/'
    // --rate, --bits, --mono, --volume, --interpolation (the mixing, which
    // --play takes too), --quality and --stems. Its positions and container
    // are settled once the song is loaded and the output's extension read.
    RenderSettings render;
    bool rateGiven = false;
    int32_t jobs = 0;  // 0: one per processor
    // The extension a rendering into a directory writes, or, given, the
    // container of an output whose name has no extension (/dev/stdout).
    std::string format = ".wav";
    bool formatGiven = false;
    bool json = false;
    bool loop = false;
    // Order positions as given; they are checked against the song once it
    // is loaded (CheckOrderRange).
    std::string start, end;
};

// The headless mode the arguments ask for, HeadlessNone when none (the
// interactive tracker then starts).
HeadlessMode RequestedHeadlessMode(int argc, char** argv);

// Reads the arguments of a headless mode. False with a message (without
// the program's name) when they make no sense.
bool ParseHeadlessOptions(int argc, char** argv, HeadlessSettings& settings, std::string& error);

// Whether --render names a directory (its value ends in '/'): each file is
// then rendered into it.
bool RendersIntoDirectory(const HeadlessSettings& settings);

// --start and --end as order positions of the song (-1: the last).
bool CheckOrderRange(const HeadlessSettings& settings, const Song& song, int32_t& start, int32_t& end,
                     std::string& error);

// The long options, one line each, as --help lists them after the usage.
const char* LongOptionsHelp();
