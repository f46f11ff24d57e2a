// The emulated UltraSound's memory as a driver sees it through the ports:
// the InterWave's memory configuration register, banks that hold no memory,
// and addresses beyond the memory installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/extender_version.h"
#include "platform/gus_card.h"
#include "platform/port_io.h"

namespace {

using platform::inportb;
using platform::outportb;

// The card sits at base port 0x220. kBank is the 256 KB unit used by register 0x52 and by the
// missingBanks bits.
constexpr uint16_t kPort = 0x220;
constexpr uint32_t kBank = 256u << 10;

// Base + 0x103 selects a register. Base + 0x105 takes an 8-bit value, or the high byte of a 16-bit
// value whose low byte goes to base + 0x104.
void Write8(uint8_t reg, uint8_t value) {
    outportb(kPort + 0x103, reg);
    outportb(kPort + 0x105, value);
}

void Write16(uint8_t reg, uint16_t value) {
    outportb(kPort + 0x103, reg);
    outportb(kPort + 0x104, static_cast<uint8_t>(value));
    outportb(kPort + 0x105, static_cast<uint8_t>(value >> 8));
}

// An address register pair (high, low) with the low 22 bits of a 20.9 address.
void WriteAddress(uint8_t high, uint32_t word) {
    // For word 32, the high register gets 32 >> 7 = 0 and the low register gets (32 << 9) & 0xFFFF
    // = 0x4000. Bits above 22 are passed separately through register 0x10 by the voice test.
    Write16(high, static_cast<uint16_t>((word & 0x3FFFFF) >> 7));
    Write16(static_cast<uint8_t>(high + 1), static_cast<uint16_t>(((word & 0x3FFFFF) << 9) & 0xFFFF));
}

uint8_t Read8(uint8_t reg) {
    outportb(kPort + 0x103, reg);
    return inportb(kPort + 0x105);
}

// The memory address takes its low 16 bits from register 0x43 and bits 16 to 23 from register
// 0x44. Poke and Peek then move one byte through base + 0x107.
void SetAddress(uint32_t address) {
    Write16(0x43, static_cast<uint16_t>(address));
    Write8(0x44, static_cast<uint8_t>(address >> 16));
}

void Poke(uint32_t address, uint8_t value) {
    SetAddress(address);
    outportb(kPort + 0x107, value);
}

uint8_t Peek(uint32_t address) {
    SetAddress(address);
    return inportb(kPort + 0x107);
}

class GusCardMemory : public ::testing::Test {
protected:
    void TearDown() override { platform::UnplugGusCard(); }
    // Each set bit of missingBanks marks one 256 KB bank as absent: 0x6 on 16 MB leaves 64 - 2 =
    // 62 banks. A configuredBytes of 0 leaves the count to the installed memory. Register 0x4C
    // takes the card out of reset before any memory access.
    static void Plug(uint32_t memoryBytes, bool interWave, uint64_t missingBanks = 0, uint32_t configuredBytes = 0) {
        platform::GusCardConfig config;
        config.memoryBytes = memoryBytes;
        config.interWave = interWave;
        config.missingBanks = missingBanks;
        config.configuredBytes = configuredBytes;
        ASSERT_TRUE(platform::PlugGusCard(config));
        Write8(0x4C, 1);  // out of reset
    }
};

TEST_F(GusCardMemory, ConfigurationRegisterReportsTheMemoryIn256KbUnits) {
    const struct {
        const char* what;
        uint32_t memoryBytes;
        bool interWave;
        uint64_t missing;
        uint32_t configured;
        uint8_t units;
    } cases[] = {
        {"16 MB", 16u << 20, true, 0, 0, 64},
        {"1 MB", 1u << 20, true, 0, 0, 4},
        {"two banks missing", 16u << 20, true, 0x6, 0, 62},
        {"missing banks above the memory", 1u << 20, true, 0xF0, 0, 4},
        {"configured otherwise", 1u << 20, true, 0, 2u << 20, 8},
        {"less than a bank", 64u << 10, true, 0, 0, 0},
        {"a GF1", 1u << 20, false, 0, 0, 0},
    };
    // The count comes from configuredBytes when that is given (2 MB gives 8 with 1 MB installed).
    // Missing banks above the installed memory do not lower it, and both less than a bank and a
    // GF1 report 0. The write of 0x11 must leave the value unchanged.
    for (const auto& c : cases) {
        Plug(c.memoryBytes, c.interWave, c.missing, c.configured);
        EXPECT_EQ(Read8(0x52), c.units) << c.what;
        Write8(0x52, 0x11);  // read-only
        EXPECT_EQ(Read8(0x52), c.units) << c.what;
    }
}

TEST_F(GusCardMemory, MissingBankIgnoresWritesAndReadsAsAFloatingBus) {
    // Bit 1 removes the second bank. Port reads from it give 0xFF, while GusCardPeek shows that
    // the write never reached the backing memory, which stays 0.
    Plug(16u << 20, true, 0x2);
    Poke(5, 0x5A);
    Poke(kBank + 5, 0x5A);
    EXPECT_EQ(Peek(5), 0x5A);
    EXPECT_EQ(Peek(kBank + 5), 0xFF);
    EXPECT_EQ(platform::GusCardPeek(kBank + 5), 0);
    // The 16-bit memory port likewise.
    SetAddress(kBank - 1);
    Write8(0x53, 1);
    Write16(0x51, 0x3344);
    Write8(0x53, 0);
    EXPECT_EQ(Peek(kBank - 1), 0x44);
    EXPECT_EQ(Peek(kBank), 0xFF);
}

TEST_F(GusCardMemory, AddressesBeyondTheMemoryWrapIntoIt) {
    // With 1 MB installed, addresses wrap modulo the memory size. Both 3 MB + 7 and 1 MB + 7 reach
    // byte 7, and 0xFFFFFF reaches 0xFFFFF.
    Plug(1u << 20, true);
    Poke((3u << 20) + 7, 0x77);
    EXPECT_EQ(Peek(7), 0x77);
    EXPECT_EQ(Peek((1u << 20) + 7), 0x77);
    Poke(0xFFFFFF, 0x12);
    EXPECT_EQ(platform::GusCardPeek(0xFFFFF), 0x12);
}

// A voice pointed anywhere, the missing bank or the top of the address
// space, reads only the card's own memory: silence where none answers.
TEST_F(GusCardMemory, VoiceAnywhereReadsOnlyTheCardsMemory) {
    Plug(1u << 20, true, 0x2);
    // Fills the first 4 KB with a varying pattern, so a voice reading bank 0 yields non-zero
    // samples.
    for (uint32_t a = 0; a < 4096; ++a) Poke(a, static_cast<uint8_t>(a * 37));
    Write8(0x19, 1);  // enhanced mode
    Write8(0x4C, 7);
    outportb(kPort, 0x09);  // output on
    const struct {
        uint32_t word;  // 16-bit data: addresses count words
        bool sound;
    } cases[] = {{32, true}, {kBank / 2 + 32, false}, {0x7F0000u, false}, {0x3FFF0000u, false}};
    for (const auto& c : cases) {
        outportb(kPort + 0x102, 0);
        Write8(0x10, static_cast<uint8_t>(c.word >> 22));
        WriteAddress(0x0A, c.word);
        WriteAddress(0x02, c.word);
        WriteAddress(0x04, c.word + 0x8000);  // the loop stays in the case's memory
        Write16(0x01, 0x0400);  // a word per frame
        Write16(0x09, 0xFF00);
        Write16(0x1B, 0);
        Write16(0x1C, 0);
        Write8(0x0D, 0x03);
        Write8(0x00, 0x08 | 0x04);  // 16-bit, looping, running
        std::vector<int16_t> out(2 * 1024);
        // Renders 1024 stereo frames, two samples each; any non-zero sample counts as sound.
        platform::GusCardPlay(out.data(), 1024);
        const bool sound = std::any_of(out.begin(), out.end(), [](int16_t v) { return v != 0; });
        EXPECT_EQ(sound, c.sound) << std::hex << c.word;
    }
}

// Flags and interrupt vectors reported for the host: 0x08 and 0x70 are the PC's usual master and
// slave bases. SetExtenderFlags overrides the flags until ResetExtenderFlags brings back the
// host's own.
TEST(ExtenderVersion, HostReportsVirtualMemoryAndTestsCanClearIt) {
    const platform::ExtenderVersion host = platform::GetExtenderVersion();
    EXPECT_NE(host.flags & platform::kExtenderVirtualMemory, 0);
    EXPECT_NE(host.flags & platform::kExtender32Bit, 0);
    EXPECT_EQ(host.masterVector, 0x08);
    EXPECT_EQ(host.slaveVector, 0x70);
    platform::SetExtenderFlags(platform::kExtender32Bit);
    EXPECT_EQ(platform::GetExtenderVersion().flags & platform::kExtenderVirtualMemory, 0);
    platform::ResetExtenderFlags();
    EXPECT_EQ(platform::GetExtenderVersion().flags, host.flags);
}

}  // namespace
