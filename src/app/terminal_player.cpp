#include "app/terminal_player.h"
#include "app/load_report.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_line.h"
#include "app/device_settings.h"
#include "app/driver_settings.h"
#include "app/headless_options.h"
#include "platform/interrupt_lock.h"
#include "platform/sdl_audio.h"
#include "platform/terminal.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/name_text.h"
#include "song/song.h"
#include "render/disk_writer.h"
#include "render/song_loop_watch.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/mixer.h"
#include "sound/sound_device.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kPollMilliseconds = 50;
constexpr uint64_t kElapsedUnitsPerSecond = 1193181;

// ---- End of the song, seen from the tick ----

struct EndWatch {
    int32_t endPosition = 0;
    bool loop = false;
    bool reachedEnd = false;
    std::atomic<bool> ended{false};
};
EndWatch watch;

// Every voice the device may have: a card that mixes itself keeps no count
// in the software mixer.
void SilenceAllVoices() { SwitchOffDeviceVoices(kMixerVoices); }

// The tests a rendering makes, at every tick: the song ends on the tick
// where it comes back to a row it had played or leaves the last order
// position. That tick has started its row, but the voices are silenced
// before any frame of it sounds, so the output matches the rendering's up
// to its last byte; from then on the player no longer runs.
void EndWatchingTick(PlayerTickWork tick) {
    if (watch.ended.load()) return;
    if (!watch.loop && GetPosition() == watch.endPosition) watch.reachedEnd = true;
    // The song loop watch runs the tick and notes the rows it starts.
    SetWatchedTickCallback(tick);
    WatchedTick();
    if (watch.loop) return;
    if (SongHasLooped() || (watch.reachedEnd && GetPosition() != watch.endPosition)) {
        watch.ended.store(true);
        SilenceAllVoices();
    }
}

// ---- The terminal ----

// True when q, Escape (alone, not the start of a key sequence) or Ctrl+C
// came in.
bool IsQuitKey(const uint8_t* keys, size_t count) {
    if (count == 1 && keys[0] == 27) return true;
    for (size_t i = 0; i < count; ++i)
        if (keys[i] == 'q' || keys[i] == 'Q' || keys[i] == 3) return true;
    return false;
}

// Waits up to one poll interval for a key; false when the user asked to
// stop. Clears *inputOpen once standard input has ended.
bool WaitForInput(bool* inputOpen) {
    uint8_t keys[32];
    size_t count = 0;
    switch (platform::WaitForKeys(kPollMilliseconds, *inputOpen, keys, sizeof keys, &count)) {
    case platform::KeyInput::Keys: return !IsQuitKey(keys, count);
    case platform::KeyInput::Closed: *inputOpen = false; return true;
    case platform::KeyInput::None: return true;
    }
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
    platform::WaitMilliseconds(static_cast<int>(milliseconds));
}

// Through SDL's disk driver nothing is heard and the file is what counts:
// the player writes it buffer by buffer itself, from the song's first tick
// to the buffer its last one ends in, and the output rings played out, so
// the file holds the same bytes every time. It keeps SDL's pace
// (SDL_DISKAUDIODELAY milliseconds a buffer, by default a buffer's length)
// and the status shows a few times a second.
bool PlayIntoFile(const Song& song) {
    const char* delay = std::getenv("SDL_DISKAUDIODELAY");
    const int wait = delay ? std::max(0, std::atoi(delay)) : platform::HostAudioBufferMilliseconds();
    const int buffersPerStatus = std::max(1, 200 / platform::HostAudioBufferMilliseconds());
    for (int buffer = 0; !RealTimePlaybackEnded(); ++buffer) {
        if (platform::StopRequested()) return false;
        if (!platform::PumpHostAudioToFile()) return false;
        if (buffer % buffersPerStatus == 0) ShowStatus(song);
        if (wait > 0) platform::WaitMilliseconds(wait);
    }
    // What the device still holds: the software mixer's ring.
    const uint32_t frameBytes = OutputFrameBytes(MixerOutputOptions());
    const uint32_t rate = mixer.mixingFrequency ? mixer.mixingFrequency : 1;
    const int drain = static_cast<int>(soundHardware.ringBytes * 1000u / frameBytes / rate);
    for (int played = 0; played <= drain; played += platform::HostAudioBufferMilliseconds())
        if (!platform::PumpHostAudioToFile()) return false;
    return true;
}

int OpenDevice(int argc, char** argv) {
    CommandLine commandLine = MakeCommandLine(argc, argv);
    ReadSoundOptions(commandLine);
    ApplyDeviceSettingsToDrivers();
    const bool automatic = requestedDevice == kAutomaticDevice;
    const int error = automatic ? VXAInit() : VXAInit(requestedDevice);
    if (error != 0) {
        std::fprintf(stderr, "vexo: Sound System: Initialisation error : %s\n", VXAGetErrorMessage());
        VXAClose();
        return kExitError;
    }
    if (automatic && GetCurrentDeviceIndex() == 0) {
        std::fprintf(stderr, "vexo: No audio device: nothing to play through.\n");
        VXAClose();
        return kExitError;
    }
    return kExitOk;
}

}  // namespace

void StartRealTimePlayback(Song* song, const PlaybackSettings& settings) {
    const uint32_t options = MixOutputOptions(settings);
    VXA.Stop();
    SetOutputOptions(options);
    VXA.SetStereo(settings.channels == 2 ? 1 : 0);
    VXA.SetMixingFrequency(settings.rate);
    VXA.SetAmplification(settings.volume * 8);
    SetInterpolationMode(settings.interpolation);

    platform::InterruptGuard guard;
    watch.endPosition = song->orderCount > 0 ? song->orderCount - 1 : 0;
    watch.loop = settings.loop;
    watch.reachedEnd = false;
    watch.ended.store(false);
    SetPlayerTickWatcher(EndWatchingTick);
    StartSongAfresh(song, 0);
}

bool RealTimePlaybackEnded() { return watch.ended.load(); }

void StopRealTimePlayback(Song* song) {
    song->Stop();
    VXA.Stop();
    platform::InterruptGuard guard;
    SetPlayerTickWatcher(nullptr);
    PlayerForgetSong(song);
}

int RunTerminalPlayer(Song* song, const HeadlessSettings& options, int argc, char** argv) {
    PlaybackSettings settings;
    static_cast<MixSettings&>(settings) = options.render;
    settings.loop = options.loop;
    if (OpenDevice(argc, argv) != kExitOk) return kExitError;
    currentSong = song;
    std::printf("Playing %s through %s (q, Escape or Ctrl+C stops)\n", TerminalText(options.file).c_str(),
                VXAGetDeviceName());

    platform::CatchStopRequests();
    platform::EnterRawKeyboard();
    const bool intoFile = platform::TakeOverHostAudioFile();
    StartRealTimePlayback(song, settings);
    bool inputOpen = true;
    bool ended = intoFile && PlayIntoFile(*song);
    while (!intoFile && !platform::StopRequested()) {
        ShowStatus(*song);
        if (!WaitForInput(&inputOpen)) break;
        if (RealTimePlaybackEnded()) {
            ended = true;
            break;
        }
    }
    if (ended) {
        if (!intoFile) DrainOutput();
    } else {
        ShowStatus(*song);
    }
    std::printf("\n");

    StopRealTimePlayback(song);
    VXAClose();
    platform::LeaveRawKeyboard();
    platform::ReleaseStopRequests();
    currentSong = nullptr;
    return kExitOk;
}
