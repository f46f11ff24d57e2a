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

constexpr int kChannels = 32;
constexpr uint16_t kSmallestRing = 256;
constexpr double kBytesPerSecond = 44100.0 * 4;

void AddSample(Instrument& instrument, bool sixteen, int seed) {
    InitInstrument(instrument);
    SetSampleCount(instrument, 1);
    Sample& sample = instrument.samples[0];
    InitSample(sample);
    const uint32_t frames = 4000 + seed * 100;
    std::vector<uint8_t> bytes(frames * (sixteen ? 2 : 1));
    for (uint32_t i = 0; i < frames; ++i) {
        const double value = std::sin(i * (0.03 + seed * 0.004)) * 0.7 + std::sin(i * 0.21) * 0.1;
        if (sixteen)
            PutLE16(&bytes[2 * i], static_cast<uint16_t>(static_cast<int16_t>(value * 32767)));
        else
            bytes[i] = static_cast<uint8_t>(static_cast<int8_t>(value * 127));
    }
    sample.flags = sixteen ? Sample16Bit : 0;
    sample.length = static_cast<uint32_t>(bytes.size());
    sample.loopType = LoopForward;
    sample.loopStart = sample.length / 4 & ~3u;
    sample.loopEnd = sample.length;
    ComputeSampleTuning(sample);
    VXA.AllocateSampleData(&sample, sample.length);
    ByteReader reader(bytes.data(), bytes.size());
    VXA.LoadSampleData(reader, &sample, SampleDataSigned | (sixteen ? SampleData16Bit : 0));
}

// Every channel plays a note every 8 rows and slides or vibrates between.
Song* MakeBusySong() {
    Song* song = new Song();
    song->patternWidth = kChannels;
    song->trackCount = kChannels;
    song->instrumentCount = 8;
    song->instruments = new Instrument[8];
    for (int i = 0; i < 8; ++i) AddSample(song->instruments[i], i % 2 == 1, i);
    song->patternCount = 1;
    song->patterns = new Pattern[1];
    song->patterns[0].lastRow = 63;
    song->patterns[0].events = AllocatePatternEvents(kChannels, 64);
    for (int row = 0; row < 64; ++row) {
        for (int track = 0; track < kChannels; ++track) {
            PatternEvent& event = song->patterns[0].events[row * kChannels + track];
            if ((row + track) % 8 == 0) {
                event.note = static_cast<uint8_t>(36 + (row * 7 + track * 5) % 36);
                event.instrument = static_cast<uint8_t>(1 + track % 8);
            } else if (row % 8 == 4) {
                event.leftCommand = 10;
                event.leftParameter = 0x01;
            } else {
                event.leftCommand = 4;
                event.leftParameter = 0x34;
            }
        }
    }
    song->orderCount = 8;
    song->orders = new OrderEntry[8];
    return song;
}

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
