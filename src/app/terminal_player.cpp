#include "app/terminal_player.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/device_settings.h"
#include "app/driver_settings.h"
#include "platform/interrupt_lock.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/formats/load_error.h"
#include "song/formats/module_loader.h"
#include "song/song.h"
#include "sound/disk_writer.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/mixer.h"
#include "sound/song_loop_watch.h"
#include "sound/sound_device.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kPollMilliseconds = 50;
constexpr uint64_t kElapsedUnitsPerSecond = 1193181;

// ---- End of the song, seen from the tick ----

struct EndWatch {
    void (*deviceSetTickCallback)(TickCallback) = nullptr;
    void (*deviceSetTempo)(int32_t) = nullptr;
    int32_t tempo = 125;
    uint32_t rate = 44100;  // of the rendering the watch follows
    int32_t endPosition = 0;
    bool loop = false;
    uint64_t blockFrames = 1;  // a rendering's block, in frames
    // Output frames mixed before the tick now running, and before the next.
    uint64_t tickFrame = 0;
    uint64_t nextTickFrame = 0;
    uint64_t lastTickFrame = 0;
    bool firstTick = true;
    bool reachedEnd = false;
    uint64_t endFrame = UINT64_MAX;  // where a rendering would stop
    std::atomic<bool> ended{false};
};
EndWatch watch;

// Every voice the device may have: a card that mixes itself keeps no count
// in the software mixer.
void SilenceAllVoices() {
    for (int voice = 0; voice < kMixerVoices; ++voice) VXA.SetVoiceActive(voice, 0);
}

// A card that mixes itself keeps no tick length in the software mixer: the
// rendering's is worked out from the tempo the device was given.
uint64_t FramesPerTick() {
    if (GetCapabilities() & CapSoftwareMixing) return mixer.samplesPerTick;
    const uint64_t frames = uint64_t{watch.rate} * 60u / static_cast<uint32_t>(watch.tempo > 0 ? watch.tempo : 125) / 24u;
    return frames == 0 ? 1 : frames;
}

void WatchingSetTempo(int32_t bpm) {
    watch.tempo = bpm;
    if (watch.deviceSetTempo) watch.deviceSetTempo(bpm);
}

uint64_t EndOfBlockAfter(uint64_t frame) { return (frame / watch.blockFrames + 1) * watch.blockFrames; }

// A rendering writes whole blocks and looks at the song between two: it
// stops after the block in which the song came back to a row it had played,
// or left the last order position that it was found at between blocks. The
// same tests are made here, tick by tick, at the frames where the rendering
// would make them, so the output matches the rendering's up to its last
// byte; from the first tick after that the voices are silenced.
void EndWatchingTick() {
    if (watch.ended.load()) return;
    watch.tickFrame = watch.nextTickFrame;
    if (watch.tickFrame >= watch.endFrame) {
        watch.ended.store(true);
        SilenceAllVoices();
        return;
    }
    // A block began between the previous tick and this one (or this is the
    // first): the rendering looked at the song as the previous tick left it.
    const bool blockBegan = watch.firstTick || watch.tickFrame / watch.blockFrames > watch.lastTickFrame / watch.blockFrames;
    if (!watch.loop && blockBegan && GetPosition() == watch.endPosition) watch.reachedEnd = true;
    watch.firstTick = false;
    watch.lastTickFrame = watch.tickFrame;
    WatchedTick();
    watch.nextTickFrame = watch.tickFrame + FramesPerTick();
    if (watch.loop || watch.endFrame != UINT64_MAX) return;
    if (SongHasLooped() || (watch.reachedEnd && GetPosition() != watch.endPosition))
        watch.endFrame = EndOfBlockAfter(watch.tickFrame);
}

void WatchingSetTickCallback(TickCallback callback) {
    SetWatchedTickCallback(callback);
    if (watch.deviceSetTickCallback) watch.deviceSetTickCallback(callback ? EndWatchingTick : nullptr);
}

// ---- Arguments ----

struct PlayArguments {
    std::string file;
    int files = 0;
    std::string unknown;
    std::string rate, bits, volume;
    bool mono = false;
    bool loop = false;
};

bool TakeValue(const char* argument, const char* name, std::string& value) {
    const size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0 || argument[length] != '=') return false;
    value = argument + length + 1;
    return true;
}

PlayArguments ParsePlayArguments(int argc, char** argv) {
    PlayArguments args;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--play") == 0) continue;
        if (TakeValue(a, "--rate", args.rate) || TakeValue(a, "--bits", args.bits) ||
            TakeValue(a, "--volume", args.volume))
            continue;
        if (std::strcmp(a, "--mono") == 0) {
            args.mono = true;
        } else if (std::strcmp(a, "--loop") == 0) {
            args.loop = true;
        } else if (IsLongOption(a)) {
            if (args.unknown.empty()) args.unknown = a;
        } else if (!IsOptionArgument(a)) {
            args.file = a;
            ++args.files;
        }
    }
    return args;
}


int UsageError(const char* text, const std::string& detail = "") {
    std::fprintf(stderr, "vexo: %s%s\n", text, detail.c_str());
    return kExitUsage;
}

bool ParseSettings(const PlayArguments& args, PlaybackSettings& settings, int& error) {
    error = kExitOk;
    if (!args.rate.empty() && !ParseWholeNumber(args.rate, 4000, 48000, settings.rate))
        error = UsageError("--rate takes 4000 to 48000 Hz");
    else if (!args.bits.empty() &&
             (!ParseWholeNumber(args.bits, 8, 16, settings.bits) || (settings.bits != 8 && settings.bits != 16)))
        error = UsageError("--bits takes 8 or 16");
    else if (!args.volume.empty() && !ParseWholeNumber(args.volume, 1, 64, settings.volume))
        error = UsageError("--volume takes 1 to 64");
    settings.channels = args.mono ? 1 : 2;
    settings.loop = args.loop;
    return error == kExitOk;
}

// ---- The terminal ----

struct Terminal {
    bool raw = false;
    termios saved{};
};
Terminal terminal;
volatile std::sig_atomic_t stopRequested = 0;

void OnStopSignal(int) { stopRequested = 1; }

void RestoreTerminal() {
    if (!terminal.raw) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
    terminal.raw = false;
}

// Keys arrive one by one without echo; Ctrl+C still raises its signal.
void EnterRawMode() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &terminal.saved) != 0) return;
    termios raw = terminal.saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        terminal.raw = true;
        std::atexit(RestoreTerminal);
    }
}

// True when q, Escape (alone, not the start of a key sequence) or Ctrl+C
// came in. Clears *inputOpen once standard input has ended.
bool QuitKeyPressed(bool* inputOpen) {
    uint8_t keys[32];
    const ssize_t count = read(STDIN_FILENO, keys, sizeof keys);
    if (count == 0) *inputOpen = false;
    if (count <= 0) return false;
    if (count == 1 && keys[0] == 27) return true;
    for (ssize_t i = 0; i < count; ++i)
        if (keys[i] == 'q' || keys[i] == 'Q' || keys[i] == 3) return true;
    return false;
}

// Waits up to one poll interval for a key; false when the user asked to stop.
bool WaitForInput(bool* inputOpen) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, *inputOpen ? 1 : 0, kPollMilliseconds);
    if (ready > 0 && (input.revents & (POLLIN | POLLHUP))) return !QuitKeyPressed(inputOpen);
    if (ready > 0) *inputOpen = false;
    return true;
}

void ShowStatus(const Song& song) {
    uint16_t position, pattern, row;
    uint64_t elapsed;
    {
        platform::InterruptGuard guard;
        position = GetPosition();
        pattern = GetPattern();
        row = GetRow();
        elapsed = GetElapsedTime64();
    }
    const uint64_t tenths = elapsed * 10 / kElapsedUnitsPerSecond;
    std::printf("\rPosition %3u/%-3u  Pattern %3u  Row %3u  Time %llu:%02llu.%llu ", position,
                song.orderCount > 0 ? song.orderCount - 1 : 0, pattern, row,
                static_cast<unsigned long long>(tenths / 600), static_cast<unsigned long long>(tenths / 10 % 60),
                static_cast<unsigned long long>(tenths % 10));
    std::fflush(stdout);
}

// Output already handed to the device, played out before it stops: the
// ring and whatever the host holds, with room to spare.
void DrainOutput() {
    const uint32_t frameBytes = OutputFrameBytes(MixerOutputOptions());
    const uint32_t rate = mixer.mixingFrequency ? mixer.mixingFrequency : 1;
    const uint32_t milliseconds = soundHardware.ringBytes * 1000u / frameBytes / rate + 250;
    poll(nullptr, 0, static_cast<int>(milliseconds));
}

int OpenDevice(int argc, char** argv) {
    CommandLine commandLine = MakeCommandLine(argc, argv);
    ReadSoundOptions(commandLine);
    ApplyDeviceSettingsToDrivers();
    const bool automatic = requestedDevice == kAutomaticDevice;
    const int error = automatic ? VXAInit() : VXAInit(requestedDevice);
    if (error != 0) {
        std::fprintf(stderr, "Sound System: Initialisation error : %s\n", VXAGetErrorMessage());
        VXAClose();
        return kExitError;
    }
    if (automatic && GetCurrentDeviceIndex() == 0) {
        std::fprintf(stderr, "No audio device: nothing to play through.\n");
        VXAClose();
        return kExitError;
    }
    return kExitOk;
}

}  // namespace

bool PlayModeAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--play") == 0) return true;
    return false;
}

void StartRealTimePlayback(Song* song, const PlaybackSettings& settings) {
    const uint32_t options = (settings.channels == 2 ? OutputStereo : 0u) | (settings.bits == 16 ? Output16Bit : 0u);
    VXA.Stop();
    SetOutputOptions(options);
    VXA.SetStereo(settings.channels == 2 ? 1 : 0);
    VXA.SetMixingFrequency(settings.rate);
    VXA.SetAmplification(settings.volume * 8);
    SetInterpolationMode(InterpolationRamping);

    platform::InterruptGuard guard;
    watch.deviceSetTickCallback = VXA.SetTickCallback;
    watch.deviceSetTempo = VXA.SetTempo;
    watch.rate = static_cast<uint32_t>(settings.rate);
    watch.tempo = 125;
    VXA.SetTempo = WatchingSetTempo;
    watch.endPosition = song->orderCount > 0 ? song->orderCount - 1 : 0;
    watch.loop = settings.loop;
    watch.reachedEnd = false;
    watch.blockFrames = kRenderBlockBytes / OutputFrameBytes(options);
    watch.tickFrame = watch.nextTickFrame = watch.lastTickFrame = 0;
    watch.firstTick = true;
    watch.endFrame = UINT64_MAX;
    watch.ended.store(false);
    VXA.SetTickCallback = WatchingSetTickCallback;
    // Everything the player keeps starts afresh, so the same song and
    // settings sound the same every time.
    ResetPlayerTables();
    for (VoiceSettings& voice : voiceSettings) voice = VoiceSettings{};
    MixerInit();
    mixer.samplesUntilTick = 0;
    PrepareSong(song);
    ResetSongLoopWatch(*song);
    SetPosition(0);
    song->Play();
}

bool RealTimePlaybackEnded() { return watch.ended.load(); }

void StopRealTimePlayback(Song* song) {
    song->Stop();
    VXA.Stop();
    platform::InterruptGuard guard;
    if (VXA.SetTickCallback == WatchingSetTickCallback) VXA.SetTickCallback = watch.deviceSetTickCallback;
    if (VXA.SetTempo == WatchingSetTempo) VXA.SetTempo = watch.deviceSetTempo;
    PlayerForgetSong(song);
}

int RunTerminalPlayer(int argc, char** argv) {
    const PlayArguments args = ParsePlayArguments(argc, argv);
    if (!args.unknown.empty()) return UsageError("unknown option ", args.unknown);
    if (args.files != 1) return UsageError("name one module file");
    PlaybackSettings settings;
    int error;
    if (!ParseSettings(args, settings, error)) return error;

    Song* song = LoadModule(args.file.c_str(), nullptr);
    if (!song) {
        std::fprintf(stderr, "%s\n", LoadErrorText(LoadError));
        return kExitError;
    }
    if (OpenDevice(argc, argv) != kExitOk) {
        delete song;
        return kExitError;
    }
    currentSong = song;
    std::printf("Playing %s through %s (q, Escape or Ctrl+C stops)\n", args.file.c_str(), VXAGetDeviceName());

    struct sigaction action = {}, previousInt = {}, previousTerm = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
    stopRequested = 0;
    EnterRawMode();

    StartRealTimePlayback(song, settings);
    bool inputOpen = true;
    bool ended = false;
    while (!stopRequested) {
        ShowStatus(*song);
        if (!WaitForInput(&inputOpen)) break;
        if (RealTimePlaybackEnded()) {
            ended = true;
            break;
        }
    }
    if (ended) {
        DrainOutput();
    } else {
        ShowStatus(*song);
    }
    std::printf("\n");

    StopRealTimePlayback(song);
    VXAClose();
    RestoreTerminal();
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    currentSong = nullptr;
    delete song;
    return kExitOk;
}
