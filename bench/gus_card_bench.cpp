// The emulated UltraSound rendering 32 sounding voices (looped 8- and
// 16-bit samples, interpolated, every voice at its own pitch and pan) at the
// 19293 Hz that 32 active voices give. The counter "realtime" is seconds
// of sound rendered per second of one core; the goal is 200 or more.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/gus_card.h"
#include "platform/interrupt_controller.h"
#include "song/formats/byte_io.h"
#include "song/song.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/drivers/ultrasound.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"
#include "sound/timer_service.h"

namespace {

// Installed as the card's timer-test wait, this plays the card in 64-frame blocks for the given
// time or until *arrived is set: at 19293 Hz, 10 ms gives 192 frames, three blocks.
void PlayForTest(uint32_t milliseconds, volatile bool* arrived) {
    std::vector<int16_t> out(2 * 64);
    const uint32_t frames = platform::GusCardOutputRate() * milliseconds / 1000;
    for (uint32_t played = 0; played < frames && !*arrived; played += 64) platform::GusCardPlay(out.data(), 64);
}

// The tick callback does nothing, so only voice rendering is timed.
void NoTick() {}

void BM_GusCard32Voices(benchmark::State& state) {
    VirtualTimerClock clock;
    SetTimerClock(&clock);
    platform::ResetInterruptControllers();
    ResetSoundHardwareSettings();
    ResetResidentSampleList();
    // The variable is set before the card is plugged in and VXAInit runs.
    setenv("ULTRASND", "220,1,1,11,5", 1);
    platform::PlugGusCard(platform::GusCardConfig{});
    SetGusTimerTestWait(PlayForTest);
    // On failure the benchmark skips before any teardown.
    if (VXAInit(2) != 0) {
        state.SkipWithError("no card");
        return;
    }
    // The voices keep pointers to these samples, which are freed only after VXA.Stop.
    std::deque<Sample> samples(2);
    for (int s = 0; s < 2; ++s) {
        Sample& sample = samples[s];
        InitSample(sample);
        const bool sixteen = s == 1;
        sample.flags = sixteen ? Sample16Bit : 0;
        sample.length = 20000;
        sample.loopType = LoopForward;
        sample.loopStart = 2000;
        sample.loopEnd = 20000;
        std::vector<uint8_t> bytes(sample.length);
        // The sine fits a signed byte; for the 16-bit sample the same bytes pair up into frames.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(100 * std::sin(i * 0.05));
        AllocateSampleData(&sample, sample.length);
        ByteReader reader(bytes.data(), bytes.size());
        LoadSampleData(reader, &sample, SampleDataSigned | (sixteen ? SampleData16Bit : 0));
    }
    VXA.SetVoiceCount(32);
    VXA.SetTickCallback(NoTick);
    VXA.SetTempo(125);
    VXA.Start();
    // Voice v plays sample v & 1, at 8000 + 700v Hz (up to 29700 for voice 31) and panning from
    // -64 to 60.
    for (int v = 0; v < 32; ++v) {
        VXA.StartVoice(v, &samples[v & 1]);
        VXA.SetVoiceFrequency(v, 8000 + 700 * v);
        VXA.SetVoiceVolume(v, 20000);
        VXA.SetVoicePanning(v, v * 4 - 64);
    }
    const uint32_t rate = platform::GusCardOutputRate();
    std::vector<int16_t> out(2 * size_t{rate});
    // A tenth of a second is rendered before timing, so the voice starts fall outside the loop.
    platform::GusCardPlay(out.data(), rate / 10);  // the starts are carried out
    for (auto _ : state) {
        // Each iteration renders one second of output.
        platform::GusCardPlay(out.data(), rate);
        benchmark::DoNotOptimize(out.data());
    }
    // As a rate, iterations per second of elapsed time give seconds of sound per second.
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    VXA.Stop();
    for (Sample& sample : samples) FreeSample(sample);
    VXAClose();
    // After closing, VXAInit(0) reinitialises without the card, before it is unplugged and the
    // test hooks are cleared.
    VXAInit(0);
    platform::UnplugGusCard();
    SetGusTimerTestWait(nullptr);
    SetTimerClock(nullptr);
}
BENCHMARK(BM_GusCard32Voices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
