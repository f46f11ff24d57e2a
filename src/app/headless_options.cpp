/*
 * Parses the long options of the headless modes from one table that gives, for each option,
 * whether it needs an '=value', which mode it selects, which modes accept it and the function that
 * stores its value. Parsing takes two passes: the first finds the single mode option, and the
 * second walks every argument, checks each option against that mode and its value rule, applies it
 * and collects files. Checks that need the whole command line, such as --play's rate and width
 * limits and the file count, come after both passes. --start and --end stay text until
 * CheckOrderRange sees the loaded song.
 */
#include "app/headless_options.h"

#include <cstring>

#include "app/command_line.h"
#include "song/song.h"
#include "sound/mixer.h"

namespace {

// Which modes take an option.
constexpr uint32_t kRender = 1u << HeadlessRender;
// One bit per mode, at the mode's own number, so a LongOption's modes mask is tested with 1u <<
// settings.mode.
constexpr uint32_t kPlay = 1u << HeadlessPlay;
constexpr uint32_t kInfo = 1u << HeadlessInfo;
constexpr uint32_t kConvert = 1u << HeadlessConvert;

// Whether an option must carry '=value' or must carry none; no option has an optional value.
enum class Value { None, Required };

using Apply = bool (*)(const char* value, HeadlessSettings& settings, std::string& error);

// One row of kLongOptions; apply receives the text after '=', or an empty string for an option
// without a value.
struct LongOption {
    const char* name;  // with its "--"
    Value value;
    HeadlessMode selects;  // the mode the option chooses, or HeadlessNone
    uint32_t modes;        // the modes that take it
    Apply apply;
};

// Always false, so setters end with "|| Fail(...)" or "return Fail(...)" and leave their message
// in error.
bool Fail(std::string& error, const char* text) {
    error = text;
    return false;
}

bool SetOutput(const char* value, HeadlessSettings& settings, std::string& error) {
    // An empty value, as in --render=, is refused; otherwise the text is stored as given, and a
    // trailing '/' later makes it a directory.
    if (!*value) return Fail(error, "name the file to write, as in --render=OUT.wav");
    settings.output = value;
    return true;
}
bool SetNothing(const char*, HeadlessSettings&, std::string&) { return true; }
// The widest range; --play keeps to what the sound devices take
// (CheckModeRanges).
bool SetRate(const char* value, HeadlessSettings& settings, std::string& error) {
    // Marked as given before the range check, so ChooseRenderFormat keeps a stated rate for Opus
    // instead of switching to 48000 Hz; a bad value fails the parse anyway.
    settings.rateGiven = true;
    return ParseWholeNumber(value, 4000, 192000, settings.render.rate) || Fail(error, "--rate takes 4000 to 192000 Hz");
}
bool SetBits(const char* value, HeadlessSettings& settings, std::string& error) {
    // 32f stores 32 for 32-bit float; a plain 32 falls outside the range below and is refused.
    if (std::strcmp(value, "32f") == 0) {
        settings.render.bits = 32;
        return true;
    }
    // The range check alone would let 12 through, so the value must also be exactly 8, 16 or 24.
    return (ParseWholeNumber(value, 8, 24, settings.render.bits) &&
            (settings.render.bits == 8 || settings.render.bits == 16 || settings.render.bits == 24)) ||
           Fail(error, "--bits takes 8, 16, 24 or 32f");
}
bool SetQuality(const char* value, HeadlessSettings& settings, std::string& error) {
    return ParseWholeNumber(value, 0, 10, settings.render.quality) || Fail(error, "--quality takes 0 to 10");
}
bool SetStems(const char*, HeadlessSettings& settings, std::string&) {
    settings.render.stems = true;
    return true;
}
bool SetJobs(const char* value, HeadlessSettings& settings, std::string& error) {
    return ParseWholeNumber(value, 1, 256, settings.jobs) || Fail(error, "--jobs takes 1 to 256");
}
bool SetFormat(const char* value, HeadlessSettings& settings, std::string& error) {
    // An empty value or one containing '/' is refused, because the result is used as a file
    // extension.
    if (!*value || std::strchr(value, '/')) return Fail(error, "--format takes an extension, as in --format=flac");
    // A leading dot is added when missing: flac becomes .flac, and .flac stays as it is.
    settings.format = value[0] == '.' ? value : std::string(".") + value;
    settings.formatGiven = true;
    return true;
}
bool SetJson(const char*, HeadlessSettings& settings, std::string&) {
    settings.json = true;
    return true;
}
bool SetVolume(const char* value, HeadlessSettings& settings, std::string& error) {
    return ParseWholeNumber(value, 1, 64, settings.render.volume) || Fail(error, "--volume takes 1 to 64");
}
bool SetMono(const char*, HeadlessSettings& settings, std::string&) {
    settings.render.channels = 1;
    return true;
}
bool SetLoop(const char*, HeadlessSettings& settings, std::string&) {
    settings.loop = true;
    return true;
}
// Kept as text, and checked against the song's order count by CheckOrderRange once the module is
// loaded.
bool SetStart(const char* value, HeadlessSettings& settings, std::string&) {
    settings.start = value;
    return true;
}
bool SetEnd(const char* value, HeadlessSettings& settings, std::string&) {
    settings.end = value;
    return true;
}
bool SetInterpolation(const char* value, HeadlessSettings& settings, std::string& error) {
    static const struct {
        const char* name;
        int32_t mode;
    } kModes[] = {{"none", InterpolationNone},
                  {"linear", InterpolationLinear},
                  {"ramp", InterpolationRamping},
                  {"crossfade", InterpolationCrossfade}};
    // Names are compared exactly with strcmp, so Linear or an abbreviation such as lin is refused.
    for (const auto& mode : kModes) {
        if (std::strcmp(value, mode.name) == 0) {
            settings.render.interpolation = mode.mode;
            return true;
        }
    }
    return Fail(error, "--interpolation takes none, linear, ramp or crossfade");
}

// Only the four mode options have a selects value other than HeadlessNone; RequestedHeadlessMode
// and the first pass of ParseHeadlessOptions look for exactly those.
const LongOption kLongOptions[] = {
    {"--render", Value::Required, HeadlessRender, kRender, SetOutput},
    {"--play", Value::None, HeadlessPlay, kPlay, SetNothing},
    {"--info", Value::None, HeadlessInfo, kInfo, SetNothing},
    {"--convert", Value::Required, HeadlessConvert, kConvert, SetOutput},
    {"--rate", Value::Required, HeadlessNone, kRender | kPlay, SetRate},
    {"--bits", Value::Required, HeadlessNone, kRender | kPlay, SetBits},
    {"--quality", Value::Required, HeadlessNone, kRender, SetQuality},
    {"--stems", Value::None, HeadlessNone, kRender, SetStems},
    {"--jobs", Value::Required, HeadlessNone, kRender, SetJobs},
    {"--format", Value::Required, HeadlessNone, kRender, SetFormat},
    {"--json", Value::None, HeadlessNone, kInfo, SetJson},
    {"--mono", Value::None, HeadlessNone, kRender | kPlay, SetMono},
    {"--volume", Value::Required, HeadlessNone, kRender | kPlay, SetVolume},
    {"--interpolation", Value::Required, HeadlessNone, kRender | kPlay, SetInterpolation},
    {"--start", Value::Required, HeadlessNone, kRender, SetStart},
    {"--end", Value::Required, HeadlessNone, kRender, SetEnd},
    {"--loop", Value::None, HeadlessNone, kPlay, SetLoop},
};

// The option an argument names, and its value (after '='), or nullptr.
const LongOption* Find(const char* argument, const char** value) {
    // The first row whose name begins the argument and is followed by the end or '=' wins;
    // checking that next character keeps --renderx from matching --render.
    for (const LongOption& option : kLongOptions) {
        const size_t length = std::strlen(option.name);
        if (std::strncmp(argument, option.name, length) != 0) continue;
        // A bare option gets a null value, which ParseHeadlessOptions tells apart from --rate=,
        // whose value is an empty string.
        if (argument[length] == '\0') {
            *value = nullptr;
            return &option;
        }
        if (argument[length] == '=') {
            *value = argument + length + 1;
            return &option;
        }
    }
    return nullptr;
}

const char* ModeName(HeadlessMode mode) {
    switch (mode) {
    case HeadlessRender: return "--render";
    case HeadlessPlay: return "--play";
    case HeadlessInfo: return "--info";
    case HeadlessConvert: return "--convert";
    default: return "";
    }
}

bool CheckPosition(const std::string& text, long last, int32_t& out, const char* name, std::string& error) {
    // An absent option leaves out at the default the caller set; with last 11, "12" fails and the
    // message names 0 to 11.
    if (text.empty()) return true;
    if (ParseWholeNumber(text, 0, last, out)) return true;
    error = std::string(name) + " takes an order position from 0 to " + std::to_string(last);
    return false;
}

}  // namespace

// Only arguments before EndOfOptions count, and the first mode option found is returned even when
// others follow.
HeadlessMode RequestedHeadlessMode(int argc, char** argv) {
    const int optionsEnd = EndOfOptions(argc, argv);
    for (int i = 1; i < optionsEnd; ++i) {
        const char* value = nullptr;
        const LongOption* option = Find(argv[i], &value);
        if (option && option->selects != HeadlessNone) return option->selects;
    }
    return HeadlessNone;
}

bool ParseHeadlessOptions(int argc, char** argv, HeadlessSettings& settings, std::string& error) {
    settings = HeadlessSettings{};
    int modes = 0, files = 0;
    const int optionsEnd = EndOfOptions(argc, argv);
    // The mode is found before any option is checked, so an option may come before its mode, as in
    // --rate=48000 --play FILE.
    for (int i = 1; i < optionsEnd; ++i) {
        const char* value = nullptr;
        const LongOption* option = Find(argv[i], &value);
        if (option && option->selects != HeadlessNone) {
            // The first mode option is kept and every one is counted, so two mode options fail
            // below, even the same one named twice.
            if (modes++ == 0) settings.mode = option->selects;
        }
    }
    if (modes != 1) return Fail(error, "choose one of --render, --play, --info and --convert");
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* value = nullptr;
        // The argument at optionsEnd itself is skipped; every later argument is a file, even one
        // starting with '-'.
        if (i == optionsEnd) continue;
        if (i > optionsEnd) {
            if (files++ == 0) settings.file = argument;
            settings.files.push_back(argument);
        } else if (IsLongOption(argument)) {
            const LongOption* option = Find(argument, &value);
            if (!option) {
                error = std::string("unknown option ") + argument;
                return false;
            }
            // The option must list the chosen mode: --json with --render gives "--json does not go
            // with --render".
            if (!(option->modes & (1u << settings.mode))) {
                error = std::string(option->name) + " does not go with " + ModeName(settings.mode);
                return false;
            }
            // Whether a value is present must match the table: --stems=1 gives "--stems takes no
            // value", and a bare --rate gives "--rate needs a value: --rate=...".
            if ((option->value == Value::Required) != (value != nullptr)) {
                error = std::string(option->name) + (value ? " takes no value" : " needs a value: ") +
                        (value ? "" : std::string(option->name) + "=...");
                return false;
            }
            if (!option->apply(value ? value : "", settings, error)) return false;
        } else if (IsOptionArgument(argument)) {
            // The sound device options (-Sx, -Axxx...) of --play; the other
            // modes use no device.
            if (settings.mode != HeadlessPlay) {
                // Arguments that IsOptionArgument accepts are allowed only with --play and are not
                // read here.
                error = std::string(argument) + " does not go with " + ModeName(settings.mode);
                return false;
            }
        } else {
            if (files++ == 0) settings.file = argument;
            settings.files.push_back(argument);
        }
    }
    // --info and a render into a directory take one file or more; every other mode takes exactly
    // one.
    const bool several = settings.mode == HeadlessInfo || RendersIntoDirectory(settings);
    if (files == 0 && several) return Fail(error, "name one module file or more");
    if (files != 1 && !several) return Fail(error, "name one module file");
    const bool play = settings.mode == HeadlessPlay;
    // Checked after every option is read, since --rate or --bits may come before or after --play;
    // --bits=24 and 32f both exceed 16.
    if (play && settings.render.rate > 48000) return Fail(error, "--play takes 4000 to 48000 Hz");
    if (play && settings.render.bits > 16) return Fail(error, "--play takes --bits=8 or 16");
    return true;
}

bool RendersIntoDirectory(const HeadlessSettings& settings) {
    // True only for --render whose value ends in '/', e.g. --render=out/; --convert=out/ never
    // counts.
    return settings.mode == HeadlessRender && !settings.output.empty() && settings.output.back() == '/';
}

bool CheckOrderRange(const HeadlessSettings& settings, const Song& song, int32_t& start, int32_t& end,
                     std::string& error) {
    // The last order index, e.g. 11 for 12 orders; a song with no orders still allows position 0.
    const long last = song.orderCount > 0 ? song.orderCount - 1 : 0;
    start = 0;
    end = -1;
    return CheckPosition(settings.start, last, start, "--start", error) &&
           CheckPosition(settings.end, last, end, "--end", error);
}

// A fixed text kept apart from kLongOptions; it also lists --scale, --default-settings, --help,
// --version and --, which that table does not hold.
const char* LongOptionsHelp() {
    return "Long options :\n"
           "--render=OUT.wav      Render FILE; the extension chooses wav, flac, ogg, opus, aiff or mp3\n"
           "                      (Ctrl+C stops, leaving a complete file)\n"
           "--render=DIR/         Render each FILE into DIR, on --jobs workers at once (exit 1 when a\n"
           "                      song failed or the output was closed, 130 when stopped)\n"
           "--format=EXT          With --render=DIR/: the files' extension (wav); with an OUT\n"
           "                      whose name has none (/dev/stdout): its format\n"
           "--jobs=N              With --render=DIR/: songs rendered at once (one per processor)\n"
           "--rate=HZ             Output rate, 4000 to 192000 (44100; 48000 for opus; mp3 up to 48000)\n"
           "--bits=8|16|24|32f    Output sample width; 32f is 32-bit float (16)\n"
           "--quality=0..10       Encoding quality of ogg, opus and mp3 (7)\n"
           "--stems               One file per track that sounds: OUT-01.flac, OUT-02-Name.flac...\n"
           "                      (exit 1 when no track sounds)\n"
           "--mono                One output channel instead of two\n"
           "--volume=1..64        Output volume (16)\n"
           "--interpolation=MODE  none, linear, or linear with volume ramping: ramp (a new note\n"
           "                      waits until the note it replaces has faded out) or crossfade\n"
           "                      (it starts at once, the old note fading out beside it) (crossfade)\n"
           "--start=POS           Render from this order position (0)\n"
           "--end=POS             Render through this order position (the last)\n"
           "--play                Play FILE through the sound device; q, Escape or Ctrl+C stops\n"
           "--loop                With --play: play on when the song ends\n"
           "--info                Print each FILE's format, name, counts and duration\n"
           "--json                With --info: one JSON object per FILE, with what converting loses\n"
           "--convert=OUT         Save FILE in the format OUT's extension names\n"
           "--scale=N             The tracker's window scale factor\n"
           "--default-settings    Start the tracker with the default configuration and keys;\n"
           "                      their files are written only when the settings are saved\n"
           "--help                This text\n"
           "--version             The program's name and version\n"
           "--                    Ends the options: what follows are files, even named -x.mod\n";
}
