// The command line's headless modes, for scripts and tests (their options:
// headless_options.h). Every mode loads its module here, then renders,
// plays, describes or converts it.
//
// Errors go to stderr as "vexo: FILE: text" with exit code 1 (2, without a
// file, for arguments that make no sense); Ctrl+C stops a rendering the way
// the progress window's "Stop" does, leaving a complete file.
#include "app/headless.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/headless_options.h"
#include "app/load_report.h"
#include "app/terminal_player.h"
#include "platform/dos_directory.h"
#include "platform/dos_file.h"
#include "platform/terminal.h"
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

int UsageError(const std::string& text) {
    std::fprintf(stderr, "vexo: %s\n", text.c_str());
    return kExitUsage;
}

// "vexo: FILE: text", the way command-line programs name what failed.
void FileError(const std::string& file, const char* text) {
    std::fprintf(stderr, "vexo: %s: %s\n", file.c_str(), text);
}

Song* Load(const std::string& path, int* format, PartialSong partial) {
    if (platform::DosDirectoryExists(path.c_str())) {
        FileError(path, "Is a directory");
        return nullptr;
    }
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

RenderSettings RenderSettingsOf(const HeadlessSettings& settings) {
    RenderSettings render;
    render.rate = settings.rate;
    render.bits = settings.bits;
    render.channels = settings.channels;
    render.volume = settings.volume;
    render.interpolation = settings.interpolation;
    return render;
}

int RunInfo(Song* song, int format) {
    std::printf("format: %s\n", FormatName(format));
    std::printf("name: %s\n", song->name);
    std::printf("tracks: %d\n", song->trackCount);
    std::printf("orders: %d\n", song->orderCount);
    std::printf("patterns: %d\n", song->patternCount);
    std::printf("instruments: %d\n", song->instrumentCount);
    std::printf("samples: %d\n", SampleCount(*song));
    currentSong = song;
    const RenderSettings settings;
    const uint64_t frames = MeasureRendering(song, settings);
    std::printf("duration: %.3f\n", static_cast<double>(frames) / settings.rate);
    currentSong = nullptr;
    return kExitOk;
}

int RunConvert(Song* song, const HeadlessSettings& settings) {
    const int result = SaveConversion(settings.output, song);
    return result == 0 ? kExitOk : kExitError;
}

// ---- Rendering with a progress bar and Ctrl+C ----

uint64_t expectedBytes = 0;
int shownPercent = -1;
const std::string* renderTarget = nullptr;

bool RenderStillRunning() { return !platform::StopRequested(); }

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

void PrintRenderError(const char* message) {
    // A stop during a write that waited makes the write short: no fault.
    if (platform::StopRequested()) return;
    EndProgress();
    shownPercent = -1;
    FileError(renderTarget ? *renderTarget : std::string(), message);
}

// A write into a FIFO or a pipe nobody empties waits; after a while the
// user is told what the program waits for, once.
constexpr int kStallNoticeMilliseconds = 5000;
bool stallReported = false;

bool ReportStalledWrite(int) {
    if (!stallReported) {
        stallReported = true;
        EndProgress();
        shownPercent = -1;
        FileError(renderTarget ? *renderTarget : std::string(),
                  "waiting: nothing takes what is written (Ctrl+C stops)");
    }
    return true;
}

int RunRender(Song* song, const HeadlessSettings& options) {
    RenderSettings settings = RenderSettingsOf(options);
    std::string error;
    if (!CheckOrderRange(options, *song, settings.startPosition, settings.endPosition, error))
        return UsageError(error);
    currentSong = song;
    const bool terminal = platform::StandardErrorIsTerminal();
    expectedBytes = 0;
    shownPercent = -1;
    renderTarget = &options.output;
    if (terminal) {
        const uint32_t frameBytes = (settings.channels == 2 ? 2u : 1u) * (settings.bits == 16 ? 2u : 1u);
        expectedBytes = MeasureRendering(song, settings) * frameBytes;
    }
    RenderProgressHooks hooks;
    hooks.stillOpen = RenderStillRunning;
    hooks.handlePendingInput = terminal ? ShowProgress : nullptr;
    hooks.showError = PrintRenderError;
    SetRenderProgressHooks(hooks);
    stallReported = false;
    platform::SetWriteStallHandler(ReportStalledWrite, kStallNoticeMilliseconds);
    platform::CatchStopRequests();
    const int result = WriteSoundFile(options.output.c_str(), settings);
    platform::ReleaseStopRequests();
    platform::ResetWriteStallHandler();
    EndProgress();
    SetRenderProgressHooks(RenderProgressHooks{});
    renderTarget = nullptr;
    currentSong = nullptr;
    // A stop during a write that waited leaves a short file, not an error.
    if (platform::StopRequested()) return kExitInterrupted;
    return result == RenderOk ? kExitOk : kExitError;
}

// The loaded song's mode.
int RunMode(Song* song, int format, const HeadlessSettings& settings, int argc, char** argv) {
    switch (settings.mode) {
    case HeadlessInfo: return RunInfo(song, format);
    case HeadlessConvert: return RunConvert(song, settings);
    case HeadlessPlay: return RunTerminalPlayer(song, settings, argc, argv);
    default: return RunRender(song, settings);
    }
}

}  // namespace

int RunHeadlessMode(int argc, char** argv) {
    if (RequestedHeadlessMode(argc, argv) == HeadlessNone) return -1;
    HeadlessSettings settings;
    std::string error;
    if (!ParseHeadlessOptions(argc, argv, settings, error)) return UsageError(error);
    if (settings.mode == HeadlessConvert && !CanSaveModuleFile(settings.output.c_str()))
        return UsageError("no module format is written with the extension of " + settings.output);

    int format = FormatNone;
    // A conversion would silently drop what a damaged file lost: refused.
    Song* song = Load(settings.file, &format,
                      settings.mode == HeadlessConvert ? PartialSong::Refuse : PartialSong::KeepWithPatterns);
    if (!song) return kExitError;
    const int result = RunMode(song, format, settings, argc, argv);
    delete song;
    return result;
}
