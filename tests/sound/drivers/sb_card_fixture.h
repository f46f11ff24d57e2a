// An emulated Sound Blaster in a freshly powered machine, for driving the
// driver without the host's audio: the card is plugged directly, and the
// converter is pumped by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/conventional_memory.h"
#include "platform/dma_controller.h"
#include "platform/interrupt_controller.h"
#include "platform/sb_dsp.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/drivers/sound_blaster.h"
#include "sound/drivers/sound_machine.h"
#include "sound/mixer.h"
#include "sound/sound_device.h"
#include "sound/timer_service.h"

class SbCardTest : public ::testing::Test {
protected:
    VirtualTimerClock clock;

    void SetUp() override {
        unsetenv("BLASTER");
        unsetenv("SBSTD");
        PowerOnSoundMachine(&clock);
    }
    void TearDown() override {
        if (IsOutputRunning()) VXA.Stop();
        VXAClose();
        VXAInit(0);
        platform::UnplugSbCard();
        unsetenv("BLASTER");
        unsetenv("SBSTD");
        ResetTimerService();
        SetTimerClock(nullptr);
        ResetSoundHardwareSettings();
        platform::ResetDosMemory();
        // The device message outlives every later call by design; the
        // failures provoked here must not reach other tests.
        SetDeviceMessage(nullptr);
        VXAError = VXANoError;
    }

    static void Plug(uint16_t version, const char* blaster = "A220 I5 D1 H5 T6") {
        platform::SbCardConfig config;
        config.version = version;
        ASSERT_TRUE(platform::PlugSbCard(config));
        if (blaster) setenv("BLASTER", blaster, 1);
    }

    static std::vector<uint8_t> CommandLog() {
        std::vector<uint8_t> log(1024);
        log.resize(platform::SbCardCommandLog(log.data(), static_cast<uint32_t>(log.size())));
        return log;
    }

    // True when the bytes appear, in order and together, in the log.
    static bool LogHas(const std::vector<uint8_t>& bytes) {
        const std::vector<uint8_t> log = CommandLog();
        return std::search(log.begin(), log.end(), bytes.begin(), bytes.end()) != log.end();
    }

    static void PlayFrames(uint32_t frames) {
        const platform::SbOutputFormat format = platform::SbCardOutputFormat();
        std::vector<uint8_t> out(size_t{frames} * format.channels * format.bits / 8);
        platform::SbCardPlay(out.data(), frames);
    }
};
