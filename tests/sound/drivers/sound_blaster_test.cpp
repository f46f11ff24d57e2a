// How the Sound Blaster driver programs the card, the DMA controller and
// the interrupt controllers, seen from the emulated hardware.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/bios_ticks.h"
#include "platform/interrupt_lock.h"
#include "platform/port_io.h"
#include "sb_card_fixture.h"

namespace {

TEST_F(SbCardTest, DetectionNamesAndCapabilitiesByVersion) {
    struct Case {
        uint16_t version;
        const char* blaster;
        bool sbstd;
        const char* name;
        uint32_t capabilities;
        int irq, vector, dma8, dma16;
    } cases[] = {
        {0x405, "A220 I5 D1 H5 T6", false, "Sound Blaster 16", 11, 5, 13, 1, 5},
        {0x405, "A220 I5 D1 H5 T6", true, "Sound Blaster", 8, 5, 13, 1, kDmaNotSet},
        {0x302, "a220 i10 d3", false, "Sound Blaster Pro", 9, 10, 114, 3, kDmaNotSet},
        {0x201, "A220 I7 D1 T3", false, "Sound Blaster", 8, 7, 15, 1, kDmaNotSet},
        {0x105, "A220 I2 D0", false, "Sound Blaster", 8, 2, 10, 0, kDmaNotSet},
    };
    // Each case runs its own SetUp and TearDown, so one case's plug, environment and settings do
    // not reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blaster);
        SetUp();
        Plug(c.version, c.blaster);
        // Only the presence of SBSTD matters, so it is set to an empty value; with it, the 4.05
        // card is named and treated as a plain Sound Blaster without a high channel.
        if (c.sbstd) setenv("SBSTD", "", 1);
        ASSERT_EQ(VXAInit(1), 0) << VXAGetErrorMessage();
        EXPECT_STREQ(VXAGetDeviceName(), c.name);
        EXPECT_EQ(GetCapabilities(), c.capabilities);
        EXPECT_EQ(soundHardware.port, 0x220);
        EXPECT_EQ(soundHardware.irq, c.irq);
        // The expected vector is the IRQ plus 8 for IRQs below 8 and plus 104 above, as 5 gives 13
        // and 10 gives 114; lowercase letters in BLASTER are read as well.
        EXPECT_EQ(sbState.vector, c.vector);
        EXPECT_EQ(soundHardware.dma8, c.dma8);
        EXPECT_EQ(soundHardware.dma16, c.dma16);
        TearDown();
    }
}

TEST_F(SbCardTest, TimeConstantOfStereoOnTheProAt22050) {
    Plug(0x302);
    ASSERT_EQ(VXAInit(1), 0);
    VXA.SetStereo(1);
    VXA.SetMixingFrequency(22050);
    // 234 is 256 minus 22, where 22 is 1000000 / (2 x 22050) truncated; the card then runs at
    // 1000000 / 22 / 2, which is 22727 frames a second.
    EXPECT_EQ(platform::SbCardInspect().timeConstant, 234);
    EXPECT_EQ(VXA.GetMixingFrequency(), 22727);
    EXPECT_EQ(platform::SbCardMixerRegister(0x0E) & 0x02, 0x02);
    VXA.Start();
    const platform::SbOutputFormat format = platform::SbCardOutputFormat();
    EXPECT_EQ(format.frameRate, 22727u);
    EXPECT_EQ(format.channels, 2);
}

TEST_F(SbCardTest, TransferProgrammingByVersion) {
    struct Case {
        uint16_t version;
        bool sbstd;
        uint32_t options;
        std::vector<uint8_t> commands;
        int channel;
        uint8_t mode;
        uint16_t dmaCount;
    } cases[] = {
        // 2048-byte ring at 22050 Hz: B = 1024.
        {0x405, false, 0, {0x41, 0x56, 0x22, 0xC6, 0x00, 0xFF, 0x03}, 1, 0x19, 2047},
        {0x405, false, OutputStereo | Output16Bit, {0x41, 0x56, 0x22, 0xB6, 0x30, 0xFF, 0x03}, 5, 0x19, 1023},
        {0x405, true, 0, {0x48, 0xFF, 0x03, 0x1C}, 1, 0x19, 2047},
        {0x302, false, 0, {0x48, 0xFF, 0x03, 0x90}, 1, 0x19, 2047},
        {0x105, false, 0, {0x14, 0xFF, 0x03}, 1, 0x19, 2047},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " options " << c.options);
        SetUp();
        Plug(c.version);
        if (c.sbstd) setenv("SBSTD", "", 1);
        ASSERT_EQ(VXAInit(1), 0);
        // Options go in before stereo and frequency are set, since the cases differ only in them.
        SetOutputOptions(c.options);
        VXA.SetStereo((c.options & OutputStereo) != 0);
        VXA.SetMixingFrequency(22050);
        // Clearing the log leaves only the commands Start sends to be searched.
        platform::ClearSbCardCommandLog();
        VXA.Start();
        EXPECT_TRUE(LogHas(c.commands));
        EXPECT_EQ(sbState.blockUnits, 1024u);
        EXPECT_FALSE(platform::DmaChannelMasked(c.channel));
        EXPECT_EQ(platform::DmaChannelMode(c.channel), c.mode);
        // The count is one less than the transfer: 2048 bytes on the 8-bit channel, 1024 words on
        // the 16-bit channel 5.
        EXPECT_EQ(platform::DmaChannelBaseCount(c.channel), c.dmaCount);
        EXPECT_EQ(platform::DmaChannelPhysicalAddress(c.channel), sbState.ringLinear);
        TearDown();
    }
}

TEST_F(SbCardTest, RingBlockAndTimerFigures) {
    Plug(0x405);
    ASSERT_EQ(VXAInit(), 0);  // automatic: stereo, no 16-bit output
    VXA.SetStereo(0);
    VXA.SetMixingFrequency(22050);
    VXA.Start();
    EXPECT_EQ(sbState.ringBytes, 2048u);
    EXPECT_EQ(sbState.blockUnits, 1024u);
    // 2 x 22050 / 2048 = 21 refills a second, raised to 50.
    EXPECT_EQ(sbState.timerPeriod, 1193181u / 50);
    EXPECT_EQ(GetTimerDivisor(), 1193181u / 50);
    // The first and last byte of the ring lie in the same 64 KB page.
    EXPECT_EQ(sbState.ringLinear >> 16, (sbState.ringLinear + 2047) >> 16);
    // The card interrupts every block; each interrupt refills the ring.
    PlayFrames(4096);
    // 4096 mono 8-bit frames are 4096 bytes, four blocks of 1024, one interrupt each.
    EXPECT_EQ(platform::SbCardInspect().interruptsRaised, 4u);
    EXPECT_EQ(platform::InServiceIrqs(), 0);
    // Stop pauses the 8-bit transfer and turns the speaker off.
    platform::ClearSbCardCommandLog();
    VXA.Stop();
    EXPECT_TRUE(LogHas({0xD0, 0xD3}));
    EXPECT_TRUE(platform::DmaChannelMasked(1));
    // Stop also removes the refill timer.
    EXPECT_EQ(GetTimerCount(), 0);
}

TEST_F(SbCardTest, CardsBelowTwoAreRearmedEveryBlock) {
    Plug(0x105);
    ASSERT_EQ(VXAInit(1), 0);
    VXA.Start();
    PlayFrames(1024 * 5);
    // Five 1024-frame blocks give five interrupts; the transfer still running shows each one was
    // started again.
    EXPECT_EQ(platform::SbCardInspect().interruptsRaised, 5u);
    EXPECT_TRUE(platform::SbCardTransferRunning());
}

TEST_F(SbCardTest, RingAvoidsA64KBoundary) {
    Plug(0x405);
    // A 4096-byte first half starting 1 KB below 0x20000 would cross it.
    platform::SetDosMemorySearchStart(0x20000 - 1024);
    soundHardware.ringBytes = 4096;
    ASSERT_EQ(VXAInit(1), 0);
    // The ring lands at 0x20C00, above the boundary, so none of its 4096 bytes cross it.
    EXPECT_EQ(sbState.ringLinear, 0x20000u - 1024 + 4096);
}

TEST_F(SbCardTest, HighIrqUnmasksTheCascadeAndCloseMasksBoth) {
    platform::SbCardConfig config;
    config.irq = 10;
    ASSERT_TRUE(platform::PlugSbCard(config));
    setenv("BLASTER", "A220 I10 D1 H5", 1);
    // The first controller starts with only IRQs 0 and 1 unmasked and its cascade bit masked; the
    // second starts with everything masked.
    platform::ResetInterruptControllers(0xFC, 0xFF);
    ASSERT_EQ(VXAInit(1), 0);
    EXPECT_EQ(sbState.vector, 114);
    EXPECT_EQ(platform::inportb(0x21) & 0x04, 0);
    // On the second controller bit 2 is IRQ 10, so both bit-2 masks must be clear for the card's
    // interrupt to arrive.
    EXPECT_EQ(platform::inportb(0xA1) & 0x04, 0);
    VXA.Start();
    PlayFrames(4096);
    EXPECT_GE(platform::DeliveredInterrupts(10), 3u);
    EXPECT_EQ(platform::InServiceIrqs(), 0);  // both controllers acknowledged
    VXA.Stop();
    VXAClose();
    // Close puts both masks back exactly as they were.
    EXPECT_EQ(platform::inportb(0x21), 0xFC);
    EXPECT_EQ(platform::inportb(0xA1), 0xFF);
}

int previousHandlerCalls = 0;
void CountingHandler() {
    ++previousHandlerCalls;
    // Ends its interrupt on the first controller, as a handler that was really called would.
    platform::outportb(0x20, 0x20);
}

// Three Start and Stop rounds must not replace the saved vector with the driver's own; close puts
// CountingHandler back, and it is never called.
TEST_F(SbCardTest, VectorIsSavedOnceAndRestoredAtClose) {
    Plug(0x405);
    platform::SetProtectedModeVector(13, CountingHandler);
    ASSERT_EQ(VXAInit(1), 0);
    for (int i = 0; i < 3; ++i) {
        VXA.Start();
        PlayFrames(2048);
        VXA.Stop();
    }
    VXAClose();
    EXPECT_EQ(platform::GetProtectedModeVector(13), CountingHandler);
    EXPECT_EQ(previousHandlerCalls, 0);
}

TEST_F(SbCardTest, InterruptWaitingAtInitReachesTheDriversHandler) {
    Plug(0x405);
    previousHandlerCalls = 0;
    platform::SetProtectedModeVector(13, CountingHandler);
    // IRQ 5 is masked, so it stays pending until init unmasks it with the driver's handler
    // installed.
    platform::RaiseIrq(5);  // masked: it waits
    ASSERT_EQ(VXAInit(1), 0);
    platform::DeliverPendingInterrupts();
    EXPECT_EQ(previousHandlerCalls, 0);
    EXPECT_EQ(platform::DeliveredInterrupts(5), 1u);
}

TEST_F(SbCardTest, FailedInitialisationTakesNothing) {
    struct Case {
        const char* blaster;
        uint8_t commandLineDma;
        bool noMemory;
        const char* message;
    } cases[] = {
        {"A220 I5 H5", kDmaNotSet, false, "Bad BLASTER variable"},
        {"A220 D1", kDmaNotSet, false, "Bad BLASTER variable"},
        {"A220 I5 D5", kDmaNotSet, false, "Bad BLASTER variable"},
        {"A220 I5 D1", 6, false, "Bad DMA channel"},
        {"A220 I1 D1", kDmaNotSet, false, "Bad IRQ number"},
        {"A220 I99999999999 D1", kDmaNotSet, false, "Bad IRQ number"},
        {"A220 I5 D1", kDmaNotSet, true, "Unable to alloc DMA buffer"},
    };
    // Every failure must leave the default vector, the first controller's mask at 0xB8 (IRQ 5
    // masked), no DOS memory blocks and no locked regions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blaster);
        SetUp();
        Plug(0x405, c.blaster);
        // kDmaNotSet leaves the D of BLASTER in charge; the case with 6 replaces it with a channel
        // the driver rejects.
        soundHardware.dma8 = c.commandLineDma;
        platform::SetDosMemoryExhausted(c.noMemory);
        EXPECT_EQ(VXAInit(1), VXADeviceMessage);
        EXPECT_STREQ(VXAGetErrorMessage(), c.message);
        EXPECT_EQ(platform::GetProtectedModeVector(13), platform::SystemDefaultInterruptHandler());
        EXPECT_EQ(platform::inportb(0x21), 0xB8);
        EXPECT_EQ(platform::AllocatedDosBlockCount(), 0);
        EXPECT_EQ(platform::LockedRegionCount(), 0);
        TearDown();
    }
}

TEST_F(SbCardTest, BlasterWithoutPortIsBadAndLongTextIsCut) {
    Plug(0x405, "I5 D1 H5");
    DeviceInfo info;
    // Detection reports 0 and leaves its reason in VXAError and the device message.
    EXPECT_EQ(SbDetect(info), 0);
    EXPECT_EQ(VXAError, VXADeviceMessage);
    EXPECT_STREQ(VXAGetErrorMessage(), "Bad BLASTER variable");

    // Only the first 127 characters count: the H far behind is not read.
    SetUp();
    Plug(0x405, (std::string("A220 I5 D1") + std::string(400, ' ') + "H5").c_str());
    ASSERT_EQ(VXAInit(1), 0);
    EXPECT_EQ(soundHardware.dma16, kDmaNotSet);
}

TEST_F(SbCardTest, SixteenBitOutputWithoutHighChannelUsesTheByteChannel) {
    Plug(0x405, "A220 I5 D1 H1");
    ASSERT_EQ(VXAInit(1), 0);
    // H1 names an 8-bit channel as the high one; it is dropped, and Start uses the byte channel 1
    // for the whole 2048-byte ring.
    EXPECT_EQ(soundHardware.dma16, kDmaNotSet);
    VXA.Start();
    EXPECT_FALSE(platform::DmaChannelMasked(1));
    EXPECT_EQ(platform::DmaChannelBaseCount(1), 2047);
}

int64_t fakeNanoseconds = 0;
// Each read of the clock moves it on by 20 ms, so a wait measured by it ends after a few reads.
int64_t FastClock() { return fakeNanoseconds += 20'000'000; }

TEST_F(SbCardTest, DspWaitsEndOnTheClockEvenWithInterruptsDisabled) {
    platform::SbCardConfig config;
    // A card whose write port is never ready makes both DSP calls wait until they time out.
    config.writeNeverReady = true;
    ASSERT_TRUE(platform::PlugSbCard(config));
    soundHardware.port = 0x220;
    platform::SetMonotonicClock(FastClock);
    platform::ClearSbCardCommandLog();
    {
        // Interrupts are off inside the guard, so the waits can end only through the monotonic
        // clock.
        platform::InterruptGuard guard;
        DspWrite(0xD1);
        DspRead();  // nothing to read: whatever the port says
    }
    platform::SetMonotonicClock(nullptr);
    // Two waits of two ticks each (55 ms a tick), and the byte written anyway.
    EXPECT_GE(fakeNanoseconds, 4 * 54'900'000);
    EXPECT_TRUE(LogHas({0xD1}));
}

}  // namespace
