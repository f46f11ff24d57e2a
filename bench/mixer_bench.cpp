// The mixer alone: output frames per second (44.1 kHz, 16-bit stereo output)
// for 4, 8, 32 and 64 sounding voices, 8- and 16-bit sample data, and each
// interpolation mode (0 none, 1 linear, 2 linear with volume ramping, 3 linear
// with crossfading ramps).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "song/song.h"
#include "sound/mixer.h"
#include "sound/sound_device.h"

namespace {

constexpr uint32_t kGuard = 12288;
constexpr uint32_t kFrames = 2048;  // one disk-writer block of 16-bit stereo

// A looped sample of a few thousand frames with its loop tail.
struct BenchSample {
    std::vector<int8_t> storage;
    Sample sample;

    BenchSample(bool sixteen, uint32_t frames) {
        const uint32_t bytes = frames * (sixteen ? 2 : 1);
        storage.assign(kGuard + bytes + kGuard, 0);
        int8_t* data = storage.data() + kGuard;
        for (uint32_t i = 0; i < frames; ++i) {
            const double value = std::sin(i * 0.05) * 0.8;
            if (sixteen) {
                const int16_t s = static_cast<int16_t>(value * 32767);
                std::memcpy(data + 2 * i, &s, 2);
            } else {
                data[i] = static_cast<int8_t>(value * 127);
            }
        }
        for (uint32_t i = 0; i < kGuard; ++i) data[bytes + i] = data[i];
        sample.data = data;
        sample.length = bytes;
        sample.loopType = LoopForward;
        sample.loopStart = 0;
        sample.loopEnd = bytes;
        sample.flags = sixteen ? Sample16Bit : 0;
    }
};

void BM_Mixer(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const bool sixteen = state.range(1) == 16;
    const int mode = static_cast<int>(state.range(2));
    BenchSample sample(sixteen, 5000);
    InstallDefaultDeviceTable();
    OverrideMixerOutputOptions(OutputStereo | Output16Bit);
    InstallMixer();
    MixerInit();
    SetMixingFrequency(44100);
    VXA.SetAmplification(128);
    VXA.SetVoiceCount(voices);
    SetInterpolationMode(mode);
    mixer.tickCallback = nullptr;
    VXA.SetTempo(125);
    for (int voice = 0; voice < voices; ++voice) {
        // Steps from about 0.3 to 2.2, as notes of a song spread them.
        VXA.SetVoiceFrequency(voice, 12000 + voice * 1500);
        VXA.SetVoicePanning(voice, (voice * 37) % 129 - 64);
        VXA.StartVoice(voice, &sample.sample);
        VXA.SetVoiceVolume(voice, 40 * 256 + voice * 64);
    }
    std::vector<uint8_t> out(kFrames * 4);
    for (auto _ : state) {
        MixBuffer(out.data(), static_cast<uint32_t>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kFrames),
                                                    benchmark::Counter::kIsRate);
    state.counters["x realtime"] = benchmark::Counter(static_cast<double>(state.iterations() * kFrames) / 44100.0,
                                                      benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Mixer)
    ->ArgNames({"voices", "bits", "mode"})
    ->ArgsProduct({{4, 8, 32, 64}, {8, 16}, {0, 1, 2, 3}});

}  // namespace

BENCHMARK_MAIN();
