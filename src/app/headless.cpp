// The command line's headless modes, for scripts and tests:
//
//   vexo --render=OUT.wav [--rate=HZ] [--bits=8|16] [--mono] [--start=POS]
//        [--end=POS] [--volume=1..64] FILE
//   vexo --info FILE
//   vexo --convert=OUT FILE
//
// FILE loads through the module loader. Errors go to stderr with exit code 1
// (2 for arguments that make no sense); Ctrl+C stops a rendering the way the
// progress window's "Stop" does, leaving a complete file.
#include "app/headless.h"
#include "app/terminal_player.h"
#include "app/command_line.h"
#include "app/load_report.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "player/sequencer.h"
#include "song/formats/load_error.h"
#include "song/formats/module_loader.h"
#include "song/formats/module_saver.h"
#include "song/song.h"
#include "sound/disk_writer.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

struct HeadlessArguments {
    std::string render, convert, file;
    bool info = false;
    bool mono = false;
    std::string rate, bits, start, end, volume;
    std::string unknown;
    int files = 0;
};

// "--name=value" or "--name": true when the argument is that option.
bool TakeOption(const char* argument, const char* name, std::string* value) {
    const size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0) return false;
    if (argument[length] == '\0') {
        if (value) value->clear();
        return true;
    }
    if (argument[length] != '=' || !value) return false;
    *value = argument + length + 1;
    return true;
}

HeadlessArguments ParseArguments(int argc, char** argv) {
    HeadlessArguments args;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (TakeOption(a, "--render", &args.render) || TakeOption(a, "--convert", &args.convert) ||
            TakeOption(a, "--rate", &args.rate) || TakeOption(a, "--bits", &args.bits) ||
            TakeOption(a, "--start", &args.start) || TakeOption(a, "--end", &args.end) ||
            TakeOption(a, "--volume", &args.volume))
            continue;
        if (TakeOption(a, "--info", nullptr)) {
            args.info = true;
        } else if (TakeOption(a, "--mono", nullptr)) {
            args.mono = true;
        } else if (a[0] == '-' && a[1] == '-') {
            if (args.unknown.empty()) args.unknown = a;
        } else {
            args.file = a;
            ++args.files;
        }
    }
    return args;
}

bool HeadlessModeAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (TakeOption(argv[i], "--info", nullptr) || std::strncmp(argv[i], "--render=", 9) == 0 ||
            std::strncmp(argv[i], "--convert=", 10) == 0)
            return true;
    return false;
}

int UsageError(const char* text, const std::string& detail = "") {
    std::fprintf(stderr, "vexo: %s%s\n", text, detail.c_str());
    return kExitUsage;
}


Song* Load(const std::string& path, int* format, PartialSong partial = PartialSong::KeepWithPatterns) {
    return LoadForCommandLine(path, format, partial);
}

const char* FormatName(int format) {
    switch (format) {
    case FormatS3M: return "S3M";
    case FormatXM: return "XM";
    case FormatNative: return "QZM";
    case FormatMOD: return "MOD";
    default: return "unknown";
    }
}

int SampleCount(const Song& song) {
    int count = 0;
    for (int i = 0; i < song.instrumentCount; ++i) count += song.instruments[i].sampleCount;
    return count;
}

int RunInfo(const HeadlessArguments& args) {
    int format = FormatNone;
    Song* song = Load(args.file, &format);
    if (!song) return kExitError;
    currentSong = song;
    std::printf("format: %s\n", FormatName(format));
    std::printf("name: %s\n", song->name);
    std::printf("tracks: %d\n", song->trackCount);
    std::printf("orders: %d\n", song->orderCount);
    std::printf("patterns: %d\n", song->patternCount);
    std::printf("instruments: %d\n", song->instrumentCount);
    std::printf("samples: %d\n", SampleCount(*song));
    RenderSettings settings;
    const uint64_t frames = MeasureRendering(song, settings);
    std::printf("duration: %.3f\n", static_cast<double>(frames) / settings.rate);
    currentSong = nullptr;
    delete song;
    return kExitOk;
}

int RunConvert(const HeadlessArguments& args) {
    if (!CanSaveModuleFile(args.convert.c_str()))
        return UsageError("no module format is written with the extension of ", args.convert);
    Song* song = Load(args.file, nullptr, PartialSong::Refuse);
    if (!song) return kExitError;
    const int result = SaveConversion(args.convert, song);
    delete song;
    return result == 0 ? kExitOk : kExitError;
}

// ---- Rendering with a progress bar and Ctrl+C ----

volatile std::sig_atomic_t interrupted = 0;
uint64_t expectedBytes = 0;
int shownPercent = -1;

void OnInterrupt(int) { interrupted = 1; }

bool RenderStillRunning() { return interrupted == 0; }

void ShowProgress(uint64_t bytesWritten) {
    if (expectedBytes == 0) return;
    const int percent = static_cast<int>(std::min<uint64_t>(100, bytesWritten * 100 / expectedBytes));
    if (percent == shownPercent) return;
    shownPercent = percent;
    const int filled = percent * 40 / 100;
    std::fprintf(stderr, "\r[%.*s%.*s] %3d%%", filled, "########################################", 40 - filled,
                 "                                        ", percent);
    std::fflush(stderr);
}

void EndProgress() {
    if (shownPercent >= 0) std::fprintf(stderr, "\n");
}

void PrintRenderError(const char* message) { std::fprintf(stderr, "%s\n", message); }

bool ParseRenderSettings(const HeadlessArguments& args, const Song& song, RenderSettings& settings, int& error) {
    const long last = song.orderCount > 0 ? song.orderCount - 1 : 0;
    error = kExitOk;
    if (!args.rate.empty() && !ParseWholeNumber(args.rate, 4000, 48000, settings.rate))
        error = UsageError("--rate takes 4000 to 48000 Hz");
    else if (!args.bits.empty() && (!ParseWholeNumber(args.bits, 8, 16, settings.bits) ||
                                    (settings.bits != 8 && settings.bits != 16)))
        error = UsageError("--bits takes 8 or 16");
    else if (!args.volume.empty() && !ParseWholeNumber(args.volume, 1, 64, settings.volume))
        error = UsageError("--volume takes 1 to 64");
    else if (!args.start.empty() && !ParseWholeNumber(args.start, 0, last, settings.startPosition))
        error = UsageError("--start takes an order position from 0 to ", std::to_string(last));
    else if (!args.end.empty() && !ParseWholeNumber(args.end, 0, last, settings.endPosition))
        error = UsageError("--end takes an order position from 0 to ", std::to_string(last));
    settings.channels = args.mono ? 1 : 2;
    return error == kExitOk;
}

int RunRender(const HeadlessArguments& args) {
    Song* song = Load(args.file, nullptr);
    if (!song) return kExitError;
    RenderSettings settings;
    int error;
    if (!ParseRenderSettings(args, *song, settings, error)) {
        delete song;
        return error;
    }
    currentSong = song;
    const bool terminal = isatty(STDERR_FILENO) != 0;
    expectedBytes = 0;
    shownPercent = -1;
    if (terminal) {
        const uint32_t frameBytes = (settings.channels == 2 ? 2u : 1u) * (settings.bits == 16 ? 2u : 1u);
        expectedBytes = MeasureRendering(song, settings) * frameBytes;
    }
    RenderProgressHooks hooks;
    hooks.stillOpen = RenderStillRunning;
    hooks.handlePendingInput = terminal ? ShowProgress : nullptr;
    hooks.showError = PrintRenderError;
    SetRenderProgressHooks(hooks);
    interrupted = 0;
    struct sigaction action = {}, previous = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
    const int result = WriteSoundFile(args.render.c_str(), settings);
    sigaction(SIGINT, &previous, nullptr);
    EndProgress();
    SetRenderProgressHooks(RenderProgressHooks{});
    currentSong = nullptr;
    delete song;
    if (result != RenderOk) return kExitError;
    return interrupted ? kExitInterrupted : kExitOk;
}

}  // namespace

int RunHeadlessMode(int argc, char** argv) {
    if (PlayModeAsked(argc, argv)) return RunTerminalPlayer(argc, argv);
    if (!HeadlessModeAsked(argc, argv)) return -1;
    const HeadlessArguments args = ParseArguments(argc, argv);
    const int modes = (args.info ? 1 : 0) + (args.render.empty() ? 0 : 1) + (args.convert.empty() ? 0 : 1);
    if (!args.unknown.empty()) return UsageError("unknown option ", args.unknown);
    if (modes != 1) return UsageError("choose one of --render, --info and --convert");
    if (args.files != 1) return UsageError("name one module file");
    if (args.info) return RunInfo(args);
    if (!args.convert.empty()) return RunConvert(args);
    return RunRender(args);
}
