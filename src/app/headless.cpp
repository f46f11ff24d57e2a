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
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/headless_options.h"
#include "app/load_report.h"
#include "app/terminal_player.h"
#include "platform/dos_directory.h"
#include "platform/dos_environment.h"
#include "platform/dos_file.h"
#include "platform/terminal.h"
#include "player/sequencer.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/load_error.h"
#include "song/formats/module_loader.h"
#include "song/formats/module_saver.h"
#include "song/name_text.h"
#include "song/song.h"
#include "platform/program_path.h"
#include "platform/worker_process.h"
#include "render/batch_render.h"
#include "render/disk_writer.h"
#include "render/render_format.h"
#include "render/sound_file_output.h"
#include "render/song_description.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// Every text that may hold a name or an argument reaches the terminal
// through TerminalText: a name is never taken for a command.
int UsageError(const std::string& text) {
    std::fprintf(stderr, "vexo: %s\n", TerminalText(text).c_str());
    return kExitUsage;
}

// "vexo: FILE: text", the way command-line programs name what failed.
void FileError(const std::string& file, const char* text) {
    std::fprintf(stderr, "vexo: %s: %s\n", TerminalText(file).c_str(), TerminalText(text).c_str());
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
    case FormatIT: return "IT";
    default: return "unknown";
    }
}

// The container --render's extension names, and the settings checked
// against it; false with a usage error's text. Opus takes 48000 Hz unless
// told otherwise.
bool ChooseRenderFormat(HeadlessSettings& settings, const std::string& output, platform::SoundContainer& container,
                        std::string& error) {
    if (!RenderContainerOf(output, container)) {
        error = "no sound file is written with the extension of " + output + " (" + RenderExtensionList() + ")";
        return false;
    }
    if (container == platform::SoundContainer::Opus && !settings.rateGiven) settings.render.rate = 48000;
    RenderSettings render = settings.render;
    render.container = container;
    return CheckRenderFormat(render, error);
}

void PrintInfo(const SongDescription& description, bool withFile) {
    if (withFile) std::printf("file: %s\n", TerminalText(description.file).c_str());
    std::printf("format: %s\n", description.format.c_str());
    std::printf("name: %s\n", TerminalText(description.name).c_str());
    std::printf("tracks: %d\n", description.tracks);
    std::printf("orders: %d\n", description.orders);
    std::printf("patterns: %d\n", description.patterns);
    std::printf("instruments: %d\n", description.instruments);
    std::printf("samples: %d\n", description.samples);
    if (!description.lost.empty()) std::printf("lost: %s\n", description.lost.c_str());
    if (description.rules != 0) std::printf("rules: %s\n", PlayRulesText(description.rules).c_str());
    std::printf("duration: %.3f\n", description.seconds);
}

// One block (or one JSON object) per file, in order; a file that does not
// load is reported and the others still described.
int RunInfo(const HeadlessSettings& settings) {
    int result = kExitOk;
    bool first = true;
    for (const std::string& file : settings.files) {
        int format = FormatNone;
        Song* song = Load(file, &format, PartialSong::KeepWithPatterns);
        if (!song) {
            result = kExitError;
            continue;
        }
        // What the song could not take of its file, before the measuring
        // conversions count anew.
        const std::string lost = LossSummary(conversionLosses);
        SongDescription description = DescribeSong(file, FormatName(format), song);
        description.lost = lost;
        delete song;
        if (settings.json) {
            std::printf("%s\n", SongDescriptionJson(description).c_str());
        } else {
            if (!first) std::printf("\n");
            PrintInfo(description, settings.files.size() > 1);
        }
        std::fflush(stdout);
        first = false;
    }
    return result;
}

int RunConvert(Song* song, const HeadlessSettings& settings, const ConversionLosses& loadLosses) {
    const int result = SaveConversion(settings.output, song, loadLosses);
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

int RunRender(Song* song, const HeadlessSettings& options, platform::SoundContainer container) {
    RenderSettings settings = options.render;
    settings.container = container;
    std::string error;
    if (!CheckOrderRange(options, *song, settings.startPosition, settings.endPosition, error))
        return UsageError(error);
    currentSong = song;
    const bool terminal = platform::StandardErrorIsTerminal() && !platform::DosGetEnvironment(kBatchWorkerVariable);
    expectedBytes = 0;
    shownPercent = -1;
    renderTarget = &options.output;
    if (terminal) expectedBytes = MeasureRendering(song, settings) * RenderFrameBytes(CheckedRenderSettings(settings, song));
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
    if (result != RenderOk) return kExitError;
    if (settings.stems) std::printf("%d stems\n", LastStemFileCount());
    return kExitOk;
}

bool BatchStopRequested() { return platform::StopRequested(); }

// Whether an argument is one of --render's own, which each worker gets
// in its own way.
bool IsBatchOnlyOption(const char* argument) {
    for (const char* name : {"--render=", "--jobs=", "--format="})
        if (std::strncmp(argument, name, std::strlen(name)) == 0) return true;
    return false;
}

int RunBatch(const HeadlessSettings& settings, int argc, char** argv) {
    if (!platform::DosDirectoryExists(settings.output.c_str())) {
        std::string named = settings.output;
        while (named.size() > 1 && named.back() == '/') named.pop_back();
        const bool somethingElse = platform::DosFileExists(named.c_str()) || platform::DosNotRegularFile(named.c_str());
        FileError(settings.output, somethingElse ? "Not a directory" : "No such directory");
        return kExitError;
    }
    BatchRender batch;
    batch.program = platform::GetProgramPath(argv[0]);
    batch.directory = settings.output;
    batch.extension = settings.format;
    batch.files = settings.files;
    batch.jobs = settings.jobs > 0 ? settings.jobs : platform::ProcessorCount();
    const int optionsEnd = EndOfOptions(argc, argv);
    for (int i = 1; i < optionsEnd; ++i)
        if (IsLongOption(argv[i]) && !IsBatchOnlyOption(argv[i])) batch.options.push_back(argv[i]);
    platform::CatchStopRequests();
    // A closed output (the batch piped into head) ends the batch, which
    // still ends its workers and says so on stderr.
    platform::IgnoreClosedPipes closedPipes;
    const int result = RunBatchRender(batch, BatchStopRequested, stdout, stderr);
    platform::ReleaseStopRequests();
    return result;
}

// The loaded song's mode.
int RunMode(Song* song, const HeadlessSettings& settings, platform::SoundContainer container, int argc,
            char** argv) {
    // Taken before anything else counts: a save starts the counts afresh.
    const ConversionLosses loadLosses = conversionLosses;
    switch (settings.mode) {
    case HeadlessConvert: return RunConvert(song, settings, loadLosses);
    case HeadlessPlay: return RunTerminalPlayer(song, settings, argc, argv);
    default: return RunRender(song, settings, container);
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
    if (settings.mode == HeadlessInfo) return RunInfo(settings);
    platform::SoundContainer container = platform::SoundContainer::Wav;
    if (settings.mode == HeadlessRender) {
        // Refused before any song is loaded or file written.
        const bool batch = RendersIntoDirectory(settings);
        // A device or a pipe (/dev/stdout) has no extension: --format names
        // what goes into it. A name's own extension always counts.
        platform::SoundContainer ownContainer;
        const bool formatNamed = batch || (settings.formatGiven && !RenderContainerOf(settings.output, ownContainer));
        const std::string named = formatNamed ? "x" + settings.format : settings.output;
        if (!ChooseRenderFormat(settings, named, container, error)) {
            if (formatNamed && !RenderContainerOf(named, container)) error = "--format takes " + RenderExtensionList();
            return UsageError(error);
        }
        if (batch) return RunBatch(settings, argc, argv);
    }

    int format = FormatNone;
    // A conversion would silently drop what a damaged file lost: refused.
    Song* song = Load(settings.file, &format,
                      settings.mode == HeadlessConvert ? PartialSong::Refuse : PartialSong::KeepWithPatterns);
    if (!song) return kExitError;
    const int result = RunMode(song, settings, container, argc, argv);
    delete song;
    return result;
}
