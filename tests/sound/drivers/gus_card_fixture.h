// An emulated UltraSound in a freshly powered machine, for driving the
// driver without the host's audio: the card is plugged directly, and the
// tests play its output themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/extender_version.h"
#include "platform/gus_card.h"
#include "platform/interrupt_controller.h"
#include "song/formats/byte_io.h"
#include "song/song.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/drivers/ultrasound.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"
#include "sound/test_sample.h"
#include "sound/timer_service.h"

// Each test starts with no card variables in the environment, reset hardware settings, interrupt
// controllers, timer service, resident sample list and extender flags, and the timer service
// reading the virtual clock. TearDown stops output if it runs, frees every fixture sample, closes
// the device and unplugs the card, so no test sees another's state.
class GusCardTest : public ::testing::Test {
protected:
    VirtualTimerClock clock;
    // A deque, so the reference NewSample returns stays valid while later samples are added.
    std::deque<Sample> samples;

    void SetUp() override {
        unsetenv("ULTRASND");
        unsetenv("INTERWAVE");
        unsetenv("BLASTER");
        ResetSoundHardwareSettings();
        platform::ResetInterruptControllers();
        ResetTimerService();
        SetTimerClock(&clock);
        ResetResidentSampleList();
        InstallDefaultDeviceTable();
        // The driver's timer waits are served by PlayUntilArrived, which plays the card instead of
        // sleeping on the host's clock.
        SetGusTimerTestWait(PlayUntilArrived);
        gusUsePcTimer = 0;
        platform::ResetExtenderFlags();
    }
    void TearDown() override {
        if (IsOutputRunning()) VXA.Stop();
        for (Sample& sample : samples) FreeSample(sample);
        VXAClose();
        // Leaves device 0, the silent device, selected for whatever runs next.
        VXAInit(0);
        platform::UnplugGusCard();
        unsetenv("ULTRASND");
        unsetenv("INTERWAVE");
        SetGusTimerTestWait(nullptr);
        ResetTimerService();
        SetTimerClock(nullptr);
        ResetResidentSampleList();
        ResetSoundHardwareSettings();
        SetDeviceMessage(nullptr);
        VXAError = VXANoError;
        gusUsePcTimer = 0;
        platform::ResetExtenderFlags();
    }

    // Plays the card for a while instead of waiting on the host's clock.
    static void PlayUntilArrived(uint32_t milliseconds, volatile bool* arrived) {
        std::vector<int16_t> out(2 * 64);
        // For example, at an output rate of 44100 a wait of 10 ms gives 441 frames; played in
        // 64-frame chunks, that is seven chunks or 448 frames unless arrived is set first.
        const uint32_t frames = platform::GusCardOutputRate() * milliseconds / 1000;
        // The flag is read before each chunk, so the wait ends at the first chunk boundary after
        // it is set; out is only scratch space.
        for (uint32_t played = 0; played < frames && !*arrived; played += 64) platform::GusCardPlay(out.data(), 64);
    }

    // Defaults to 1 MB of card memory; passing nullptr for ultrasnd leaves ULTRASND unset, since
    // SetUp cleared it.
    static void Plug(uint32_t memoryBytes = 1u << 20, bool interWave = false,
                     const char* ultrasnd = "220,1,1,11,5") {
        platform::GusCardConfig config;
        config.memoryBytes = memoryBytes;
        config.interWave = interWave;
        ASSERT_TRUE(platform::PlugGusCard(config));
        if (ultrasnd) setenv("ULTRASND", ultrasnd, 1);
        if (interWave) setenv("INTERWAVE", "1", 1);
    }

    static void PlugAndInit(uint32_t memoryBytes = 1u << 20, bool interWave = false) {
        Plug(memoryBytes, interWave);
        // Device 3 is initialised for an InterWave card and device 2 otherwise; a failure prints
        // the driver's message.
        ASSERT_EQ(VXAInit(interWave ? 3 : 2), 0) << VXAGetErrorMessage();
    }

    static std::vector<int16_t> Play(uint32_t frames) {
        // The card's output is interleaved stereo, two samples for each frame.
        std::vector<int16_t> out(size_t{frames} * 2);
        platform::GusCardPlay(out.data(), frames);
        return out;
    }

    Sample& NewSample(const std::vector<uint8_t>& bytes, int flags = 0, int loopType = LoopOff,
                      uint32_t loopStart = 0, uint32_t loopEnd = 0) {
        samples.emplace_back();
        // Data is always loaded as signed; the Sample16Bit flag also selects 16-bit data.
        LoadTestSample(samples.back(), bytes, SampleDataSigned | (flags & Sample16Bit ? SampleData16Bit : 0), flags,
                       loopType, loopStart, loopEnd);
        return samples.back();
    }
};
