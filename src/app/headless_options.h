// The long options of the command line's headless modes, read by one
// parser into one settings record:
//
//   vexo --render=OUT.wav [--rate=HZ] [--bits=8|16] [--mono] [--start=POS]
//        [--end=POS] [--volume=1..64] [--interpolation=none|linear|ramp] FILE
//   vexo --play [--loop] [--rate=HZ] [--bits=8|16] [--mono] [--volume=1..64]
//        [--interpolation=none|linear|ramp] [-Sx -Axxx ...] FILE
//   vexo --info FILE
//   vexo --convert=OUT FILE
//
// One table names every long option, the modes that take it and its line
// of --help, so the parser and the help text cannot disagree.
#pragma once

#include <cstdint>
#include <string>

#include "sound/mixer.h"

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
    std::string file;    // the module
    std::string output;  // --render=OUT, --convert=OUT
    int32_t rate = 44100;
    int32_t bits = 16;
    int32_t channels = 2;
    int32_t volume = 16;             // amplification = volume x 8
    int32_t interpolation = InterpolationRamping;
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

// --start and --end as order positions of the song (-1: the last).
bool CheckOrderRange(const HeadlessSettings& settings, const Song& song, int32_t& start, int32_t& end,
                     std::string& error);

// The long options, one line each, as --help lists them after the usage.
const char* LongOptionsHelp();
