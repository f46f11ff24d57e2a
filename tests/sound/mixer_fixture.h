// Samples laid out as the sample store lays them out (guard before the data,
// the loop tail after it) and a mixer set up from scratch for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/mixer.h"
#include "sound/sound_device.h"
#include "song/song.h"

constexpr uint32_t kTestGuard = 12288;

// Sample data followed by exactly the 12288-byte loop tail: under the
// address sanitizer any read beyond the tail is caught.
struct TestSample {
    std::vector<int8_t> storage;
    Sample sample;

    explicit TestSample(const std::vector<int8_t>& bytes, int32_t loopType = LoopOff, uint32_t loopStart = 0,
                        uint32_t loopEnd = 0, bool sixteen = false) {
        storage.assign(kTestGuard + bytes.size() + kTestGuard, 0);
        int8_t* data = storage.data() + kTestGuard;
        if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
        sample.data = data;
        sample.length = static_cast<uint32_t>(bytes.size());
        sample.loopType = loopType;
        sample.loopStart = loopStart;
        sample.loopEnd = loopEnd;
        sample.flags = sixteen ? Sample16Bit : 0;
        const uint32_t frameBytes = sixteen ? 2 : 1;
        if (loopType == LoopPingPong && loopEnd / frameBytes > loopStart / frameBytes + 1) {
            // The tail runs back from the frame before the last one.
            const uint32_t first = loopStart / frameBytes, last = loopEnd / frameBytes - 1, half = last - first;
            for (uint32_t i = 0; i < kTestGuard; ++i) {
                const uint32_t travelled = (half + 1 + i / frameBytes) % (2 * half);
                const uint32_t source = travelled < half ? first + travelled : first + 2 * half - travelled;
                data[loopEnd + i] = data[source * frameBytes + i % frameBytes];
            }
        } else if (loopType != LoopOff && loopEnd > loopStart) {
            // The tail continues the loop, byte by byte in ascending order.
            for (uint32_t i = 0; i < kTestGuard; ++i) data[loopEnd + i] = data[loopStart + i];
        }
    }

    static TestSample Constant8(int8_t value, uint32_t length, bool looped = false) {
        return TestSample(std::vector<int8_t>(length, value), looped ? LoopForward : LoopOff, 0,
                          looped ? length : 0);
    }
    static TestSample From16(const std::vector<int16_t>& values, int32_t loopType = LoopOff,
                             uint32_t loopStartFrame = 0, uint32_t loopEndFrame = 0) {
        std::vector<int8_t> bytes(values.size() * 2);
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return TestSample(bytes, loopType, loopStartFrame * 2, loopEndFrame * 2, true);
    }
};

// A fresh mixer: the given output options and mode, no tick callback
// unless a test sets one, ticks far apart.
inline void ResetMixer(uint32_t outputOptions, int32_t mode, int voiceCount, int32_t amplification = 128,
                       int32_t rate = 44100) {
    InstallDefaultDeviceTable();
    mixer = MixerSettings{};
    OverrideMixerOutputOptions(static_cast<int32_t>(outputOptions));
    for (VoiceSettings& settings : voiceSettings) settings = VoiceSettings{};
    InstallMixer();
    ASSERT_EQ(MixerInit(), 0);
    SetMixingFrequency(rate);
    VXA.SetAmplification(amplification);
    VXA.SetVoiceCount(voiceCount);
    SetInterpolationMode(mode);
    mixer.samplesPerTick = 1u << 30;
    mixer.samplesUntilTick = 1u << 30;
}

inline std::vector<uint8_t> Mix(uint32_t bytes) {
    std::vector<uint8_t> out(bytes);
    MixBuffer(out.data(), bytes);
    return out;
}

inline std::vector<int16_t> Mix16(uint32_t values) {
    std::vector<int16_t> out(values);
    MixBuffer(out.data(), values * 2);
    return out;
}

// Starts a sample on a voice at a volume (0..64 scale) and frequency.
inline void Play(int voice, Sample* sample, int32_t volume64, int32_t hz, int32_t panning = 0) {
    VXA.SetVoiceFrequency(voice, hz);
    VXA.SetVoicePanning(voice, panning);
    VXA.StartVoice(voice, sample);
    VXA.SetVoiceVolume(voice, volume64 * 256);
}
