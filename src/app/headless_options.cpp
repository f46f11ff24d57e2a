#include "app/headless_options.h"

#include <cstring>

#include "app/command_line.h"
#include "song/song.h"
#include "sound/mixer.h"

namespace {

// Which modes take an option.
constexpr uint32_t kRender = 1u << HeadlessRender;
constexpr uint32_t kPlay = 1u << HeadlessPlay;
constexpr uint32_t kInfo = 1u << HeadlessInfo;
constexpr uint32_t kConvert = 1u << HeadlessConvert;

enum class Value { None, Required };

using Apply = bool (*)(const char* value, HeadlessSettings& settings, std::string& error);

struct LongOption {
    const char* name;  // with its "--"
    Value value;
    HeadlessMode selects;  // the mode the option chooses, or HeadlessNone
    uint32_t modes;        // the modes that take it
    Apply apply;
};

bool Fail(std::string& error, const char* text) {
    error = text;
    return false;
}

bool SetOutput(const char* value, HeadlessSettings& settings, std::string& error) {
    if (!*value) return Fail(error, "name the file to write, as in --render=OUT.wav");
    settings.output = value;
    return true;
}
bool SetNothing(const char*, HeadlessSettings&, std::string&) { return true; }
bool SetRate(const char* value, HeadlessSettings& settings, std::string& error) {
    return ParseWholeNumber(value, 4000, 48000, settings.rate) || Fail(error, "--rate takes 4000 to 48000 Hz");
}
bool SetBits(const char* value, HeadlessSettings& settings, std::string& error) {
    return (ParseWholeNumber(value, 8, 16, settings.bits) && (settings.bits == 8 || settings.bits == 16)) ||
           Fail(error, "--bits takes 8 or 16");
}
bool SetVolume(const char* value, HeadlessSettings& settings, std::string& error) {
    return ParseWholeNumber(value, 1, 64, settings.volume) || Fail(error, "--volume takes 1 to 64");
}
bool SetMono(const char*, HeadlessSettings& settings, std::string&) {
    settings.channels = 1;
    return true;
}
bool SetLoop(const char*, HeadlessSettings& settings, std::string&) {
    settings.loop = true;
    return true;
}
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
    } kModes[] = {{"none", InterpolationNone}, {"linear", InterpolationLinear}, {"ramp", InterpolationRamping}};
    for (const auto& mode : kModes) {
        if (std::strcmp(value, mode.name) == 0) {
            settings.interpolation = mode.mode;
            return true;
        }
    }
    return Fail(error, "--interpolation takes none, linear or ramp");
}

const LongOption kLongOptions[] = {
    {"--render", Value::Required, HeadlessRender, kRender, SetOutput},
    {"--play", Value::None, HeadlessPlay, kPlay, SetNothing},
    {"--info", Value::None, HeadlessInfo, kInfo, SetNothing},
    {"--convert", Value::Required, HeadlessConvert, kConvert, SetOutput},
    {"--rate", Value::Required, HeadlessNone, kRender | kPlay, SetRate},
    {"--bits", Value::Required, HeadlessNone, kRender | kPlay, SetBits},
    {"--mono", Value::None, HeadlessNone, kRender | kPlay, SetMono},
    {"--volume", Value::Required, HeadlessNone, kRender | kPlay, SetVolume},
    {"--interpolation", Value::Required, HeadlessNone, kRender | kPlay, SetInterpolation},
    {"--start", Value::Required, HeadlessNone, kRender, SetStart},
    {"--end", Value::Required, HeadlessNone, kRender, SetEnd},
    {"--loop", Value::None, HeadlessNone, kPlay, SetLoop},
};

// The option an argument names, and its value (after '='), or nullptr.
const LongOption* Find(const char* argument, const char** value) {
    for (const LongOption& option : kLongOptions) {
        const size_t length = std::strlen(option.name);
        if (std::strncmp(argument, option.name, length) != 0) continue;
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
    if (text.empty()) return true;
    if (ParseWholeNumber(text, 0, last, out)) return true;
    error = std::string(name) + " takes an order position from 0 to " + std::to_string(last);
    return false;
}

}  // namespace

HeadlessMode RequestedHeadlessMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* value = nullptr;
        const LongOption* option = Find(argv[i], &value);
        if (option && option->selects != HeadlessNone) return option->selects;
    }
    return HeadlessNone;
}

bool ParseHeadlessOptions(int argc, char** argv, HeadlessSettings& settings, std::string& error) {
    settings = HeadlessSettings{};
    int modes = 0, files = 0;
    for (int i = 1; i < argc; ++i) {
        const char* value = nullptr;
        const LongOption* option = Find(argv[i], &value);
        if (option && option->selects != HeadlessNone) {
            if (modes++ == 0) settings.mode = option->selects;
        }
    }
    if (modes != 1) return Fail(error, "choose one of --render, --play, --info and --convert");
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* value = nullptr;
        if (IsLongOption(argument)) {
            const LongOption* option = Find(argument, &value);
            if (!option) {
                error = std::string("unknown option ") + argument;
                return false;
            }
            if (!(option->modes & (1u << settings.mode))) {
                error = std::string(option->name) + " does not go with " + ModeName(settings.mode);
                return false;
            }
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
                error = std::string(argument) + " does not go with " + ModeName(settings.mode);
                return false;
            }
        } else {
            settings.file = argument;
            ++files;
        }
    }
    if (files != 1) return Fail(error, "name one module file");
    return true;
}

bool CheckOrderRange(const HeadlessSettings& settings, const Song& song, int32_t& start, int32_t& end,
                     std::string& error) {
    const long last = song.orderCount > 0 ? song.orderCount - 1 : 0;
    start = 0;
    end = -1;
    return CheckPosition(settings.start, last, start, "--start", error) &&
           CheckPosition(settings.end, last, end, "--end", error);
}

const char* LongOptionsHelp() {
    return "Long options :\n"
           "--render=OUT.wav      Render FILE into a WAV file (Ctrl+C stops, leaving a complete file)\n"
           "--rate=HZ             Output rate, 4000 to 48000 (44100)\n"
           "--bits=8|16           Output sample width (16)\n"
           "--mono                One output channel instead of two\n"
           "--volume=1..64        Output volume (16)\n"
           "--interpolation=MODE  none, linear or ramp: linear with volume ramping (ramp)\n"
           "--start=POS           Render from this order position (0)\n"
           "--end=POS             Render through this order position (the last)\n"
           "--play                Play FILE through the sound device; q, Escape or Ctrl+C stops\n"
           "--loop                With --play: play on when the song ends\n"
           "--info                Print FILE's format, name, counts and duration\n"
           "--convert=OUT         Save FILE in the format OUT's extension names\n"
           "--scale=N             The tracker's window scale factor\n"
           "--default-settings    Start the tracker with the default configuration and keys;\n"
           "                      their files are written only when the settings are saved\n"
           "--help                This text\n"
           "--version             The program's name and version\n";
}
