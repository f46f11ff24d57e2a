// Real-time playback through the Sound Blaster driver under load: a
// 32-channel song (every channel sounding, interpolation and volume
// ramping, 44.1 kHz 16-bit stereo) on the smallest ring the -B option
// allows (256 bytes, 1.45 ms of sound), played out through SDL's disk audio
// driver at real-time pace for VEXO_BENCH_SECONDS (default 60) seconds.
//
// Every refill (card interrupt and refill timer) is timed. A refill is late
// when mixing it took longer than the ring lasts: the card would then have
// played the ring's old contents. The host's requests are timed as well
// against the sound they ask for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/busy_song.h"
#include "platform/interrupt_controller.h"
#include "platform/interrupt_lock.h"
#include "platform/sdl_audio.h"
#include "player/sequencer.h"
#include "song/formats/byte_io.h"
#include "song/song.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/drivers/sound_blaster.h"
#include "sound/mixer.h"
#include "sound/sound_device.h"
#include "sound/timer_service.h"

namespace {

using bench::kChannels;
using bench::MakeBusySong;
constexpr uint16_t kSmallestRing = 256;
constexpr double kBytesPerSecond = 44100.0 * 4;

using Clock = std::chrono::steady_clock;

// Written on the audio thread only (every refill runs there, under the
// interrupt lock), read after the run.
struct RefillStats {
    uint64_t refills = 0;
    uint64_t mixingRefills = 0;  // refills that mixed something
    uint64_t late = 0;
    double totalSeconds = 0;
    double maxSeconds = 0;
    uint64_t bytesMixed = 0;
};
RefillStats stats;
platform::InterruptHandler cardHandler = nullptr;

template <typename Refill>
void Timed(Refill refill) {
    const uint8_t* before = mixerRing.write;
    const auto start = Clock::now();
    refill();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const uint8_t* after = mixerRing.write;
    const uint64_t ring = static_cast<uint64_t>(mixerRing.end - mixerRing.start);
    const uint64_t mixed = after >= before ? static_cast<uint64_t>(after - before)
                                           : ring - static_cast<uint64_t>(before - after);
    ++stats.refills;
    if (mixed) ++stats.mixingRefills;
    stats.bytesMixed += mixed;
    stats.totalSeconds += seconds;
    stats.maxSeconds = std::max(stats.maxSeconds, seconds);
    if (seconds > ring / kBytesPerSecond) ++stats.late;
}

void TimedInterrupt() { Timed(cardHandler); }
void TimedTimerRefill() { Timed(RefillRing); }

void BM_RealTimeSmallestRing(benchmark::State& state) {
    const char* secondsText = std::getenv("VEXO_BENCH_SECONDS");
    const int seconds = secondsText ? std::max(1, std::atoi(secondsText)) : 60;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("BLASTER", "A220 I5 D1 H5 T6", 1);
    platform::SetHostAudioRequest({44100, 16, 2, 512});
    ResetSoundHardwareSettings();
    soundHardware.ringBytes = kSmallestRing;
    if (VXAInit(1) != 0) {
        state.SkipWithError(VXAGetErrorMessage());
        return;
    }
    SetOutputOptions(OutputStereo | Output16Bit);
    VXA.SetStereo(1);
    VXA.SetMixingFrequency(44100);
    VXA.SetAmplification(128);
    SetInterpolationMode(InterpolationRamping);
    Song* song = MakeBusySong();
    currentSong = song;

    for (auto _ : state) {
        stats = RefillStats{};
        PrepareSong(song);
        song->Play();
        {
            platform::InterruptGuard guard;
            cardHandler = platform::GetProtectedModeVector(sbState.vector);
            platform::SetProtectedModeVector(sbState.vector, TimedInterrupt);
            ReplaceTimerCallback(RefillRing, TimedTimerRefill);
        }
        const platform::HostAudioStats startStats = platform::GetHostAudioStats();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        int sounding = 0;
        for (int voice = 0; voice < kChannels; ++voice) sounding += VXA.IsVoiceActive(voice) ? 1 : 0;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const platform::HostAudioStats endStats = platform::GetHostAudioStats();
        {
            platform::InterruptGuard guard;
            platform::SetProtectedModeVector(sbState.vector, cardHandler);
            ReplaceTimerCallback(TimedTimerRefill, RefillRing);
        }
        song->Stop();
        const RefillStats s = stats;
        const double ringMs = kSmallestRing / kBytesPerSecond * 1000;
        const double meanMs = s.mixingRefills ? s.totalSeconds / s.mixingRefills * 1000 : 0;
        const double meanBlockMs = s.mixingRefills ? s.bytesMixed / kBytesPerSecond / s.mixingRefills * 1000 : 0;
        state.counters["refills"] = static_cast<double>(s.refills);
        state.counters["late"] = static_cast<double>(s.late);
        state.counters["ring ms"] = ringMs;
        state.counters["block ms"] = meanBlockMs;
        state.counters["mix ms mean"] = meanMs;
        state.counters["mix ms max"] = s.maxSeconds * 1000;
        state.counters["headroom"] = meanMs > 0 ? meanBlockMs / meanMs : 0;
        state.counters["worst headroom"] = s.maxSeconds > 0 ? ringMs / (s.maxSeconds * 1000) : 0;
        state.counters["audio s"] = (endStats.bytesDelivered - startStats.bytesDelivered) / kBytesPerSecond;
        state.counters["wall s"] = elapsed;
        state.counters["voices sounding"] = sounding;
    }
    VXA.Stop();
    VXAClose();
    currentSong = nullptr;
    delete song;
}

BENCHMARK(BM_RealTimeSmallestRing)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
