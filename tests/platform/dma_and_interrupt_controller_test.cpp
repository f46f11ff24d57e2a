// The emulated 8237 and 8259 as a driver sees them through the ports.
#include <gtest/gtest.h>

#include "platform/conventional_memory.h"
#include "platform/dma_controller.h"
#include "platform/interrupt_controller.h"
#include "platform/port_io.h"

namespace {

using platform::inportb;
using platform::outportb;

// Auto-initialised read transfer of count units at a physical address.
void Program(int channel, uint32_t physical, uint32_t units) {
    // Channels 4 to 7 sit on the word-wide controller, which has its own mask, mode and flip-flop
    // ports and address registers every 4 ports from 0xC0. Channels 0 to 3 use 0x0A to 0x0C and
    // addresses at 2 * index. Mode 0x18 + index selects auto-initialise and a read transfer in the
    // 8237 mode byte.
    const bool words = channel >= 4;
    const int index = channel & 3;
    const uint16_t mask = words ? 0xD4 : 0x0A, mode = words ? 0xD6 : 0x0B, flip = words ? 0xD8 : 0x0C;
    const uint16_t address = words ? 0xC0 + 4 * index : 2 * index;
    const uint16_t count = words ? address + 2 : address + 1;
    const uint16_t pages[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
    // Word channels count addresses in words while the page register still takes the byte address.
    // For channel 5 at 0x42000, start is 0x21000: it is written as low byte 0x00 then 0x10, and
    // the page is 0x04.
    const uint32_t start = words ? physical / 2 : physical;
    // Setting bit 2 (index + 4) masks the channel while it is programmed, and the last write
    // unmasks it.
    outportb(mask, static_cast<uint8_t>(index + 4));
    outportb(mode, static_cast<uint8_t>(0x18 + index));
    // Clearing the flip-flop makes the next two writes land as the low byte and then the high
    // byte.
    outportb(flip, 0);
    outportb(address, static_cast<uint8_t>(start));
    outportb(address, static_cast<uint8_t>(start >> 8));
    outportb(pages[channel], static_cast<uint8_t>(physical >> 16));
    outportb(flip, 0);
    // The 8237 runs until its count passes zero, so units - 1 is stored.
    outportb(count, static_cast<uint8_t>(units - 1));
    outportb(count, static_cast<uint8_t>((units - 1) >> 8));
    outportb(mask, static_cast<uint8_t>(index));
}

TEST(DmaController, ReadTransfersWrapAndReportTheCountLeft) {
    platform::ResetDmaControllers();
    struct Case {
        int channel;
        uint32_t physical;
        uint32_t units;
        uint16_t countPort;
        uint16_t flipPort;
    } cases[] = {{1, 0x31000, 8, 0x03, 0x0C}, {5, 0x42000, 4, 0xC6, 0xD8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        const uint32_t unitBytes = c.channel >= 4 ? 2 : 1;
        uint8_t* memory = platform::LinearPointer(c.physical, c.units * unitBytes);
        for (uint32_t i = 0; i < c.units * unitBytes; ++i) memory[i] = static_cast<uint8_t>(i + 1);
        Program(c.channel, c.physical, c.units);
        uint8_t out[64] = {};
        bool terminal = false;
        // One and a half turns: auto-initialise starts over at the base.
        const uint32_t units = c.units * 3 / 2;
        EXPECT_EQ(platform::DmaReadUnits(c.channel, out, units, &terminal), units);
        EXPECT_TRUE(terminal);
        for (uint32_t i = 0; i < units * unitBytes; ++i) ASSERT_EQ(out[i], (i % (c.units * unitBytes)) + 1) << i;
        outportb(c.flipPort, 0);
        // After the flip-flop is cleared, the two reads return the low byte and then the high byte
        // of the current count.
        const uint32_t left = inportb(c.countPort) | inportb(c.countPort) << 8;
        EXPECT_EQ(left, c.units / 2 - 1);
    }
}

TEST(DmaController, AddressDoesNotCarryIntoThePage) {
    platform::ResetDmaControllers();
    uint8_t* below = platform::LinearPointer(0x2FFFF, 1);
    uint8_t* pageStart = platform::LinearPointer(0x20000, 1);
    *below = 0x11;
    *pageStart = 0x22;
    // Starting at 0x2FFFF with 2 units, the address register wraps from 0xFFFF to 0 while the page
    // stays 2. The second byte therefore comes from 0x20000, not from 0x30000.
    Program(3, 0x2FFFF, 2);
    uint8_t out[2];
    ASSERT_EQ(platform::DmaReadUnits(3, out, 2), 2u);
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(out[1], 0x22);  // the 8237 wrapped within its 64 KB page
}

TEST(DmaController, MaskedOrUnprogrammedChannelsMoveNothing) {
    platform::ResetDmaControllers();
    uint8_t out[4];
    EXPECT_EQ(platform::DmaReadUnits(1, out, 4), 0u);
    // Channel 4 links the two controllers and never transfers data of its own.
    EXPECT_EQ(platform::DmaReadUnits(4, out, 4), 0u);  // the cascade
    Program(1, 0x30000, 4);
    // On the single-mask port, bit 2 set with low bits 1 masks channel 1 again.
    outportb(0x0A, 0x05);
    EXPECT_EQ(platform::DmaReadUnits(1, out, 4), 0u);
}

int handled = 0;
// IRQ 10 passes through both controllers, so the handler sends the non-specific end-of-interrupt
// 0x20 to the slave and then to the master.
void AcknowledgingHandler() {
    ++handled;
    outportb(0xA0, 0x20);
    outportb(0x20, 0x20);
}
void ForgetfulHandler() { ++handled; }

TEST(InterruptController, MaskedLinesWaitAndUnacknowledgedLinesBlock) {
    // Both controllers start fully masked, so the raised line only becomes pending.
    platform::ResetInterruptControllers(0xFF, 0xFF);
    handled = 0;
    platform::SetProtectedModeVector(platform::VectorOfIrq(10), AcknowledgingHandler);
    platform::RaiseIrq(10);
    EXPECT_EQ(handled, 0);
    outportb(0xA1, 0xFB);  // IRQ 10 unmasked, but its cascade is not
    platform::DeliverPendingInterrupts();
    EXPECT_EQ(handled, 0);
    // On the master, bit 2 is the line the slave is cascaded on. Unmasking it lets the pending IRQ
    // 10 through.
    outportb(0x21, 0xFB);
    platform::DeliverPendingInterrupts();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(platform::InServiceIrqs(), 0);

    platform::SetProtectedModeVector(platform::VectorOfIrq(10), ForgetfulHandler);
    // With the line unmasked, the first raise is delivered at once (handled becomes 2). This
    // handler sends no end-of-interrupt, so the second raise stays pending until both controllers
    // are acknowledged by hand.
    platform::RaiseIrq(10);
    platform::RaiseIrq(10);
    EXPECT_EQ(handled, 2);  // still in service: the second request waits
    outportb(0xA0, 0x20);
    outportb(0x20, 0x20);
    platform::DeliverPendingInterrupts();
    EXPECT_EQ(handled, 3);
}

}  // namespace
