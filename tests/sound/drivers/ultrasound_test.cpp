/*
 * Tests the UltraSound driver in three layers: pure table and formula functions, then the card
 * memory map's free list run on host memory through PlainRead and PlainWrite, then the whole
 * driver on an emulated card through the GusCardTest fixture. The memory-map tests share
 * file-scope globals that CardMemoryMapTest points at its own buffer in SetUp and restores in
 * TearDown, so a case that narrows decoding or drops banks is undone before the next test. The
 * driver tests plug a card, set ULTRASND (and INTERWAVE where needed), reset the hardware
 * settings, then detect or initialise through VXAInit. Loops that plug a card for each case either
 * end the case with VXAClose, VXAInit(0) and UnplugGusCard, or begin it with TearDown and SetUp,
 * so each case starts from a machine with no card in it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gus_card_fixture.h"
#include "platform/gus_card.h"
#include "platform/port_io.h"
#include "sound/drivers/card_memory_map.h"
#include "sound/drivers/ultrasound.h"

namespace {

// ---- Tables and formulas ----

TEST(UltrasoundTables, VolumeTableNamedEntries) {
    const struct {
        int index;
        uint16_t value;
    } cases[] = {{0, 0}, {1, 1792}, {2, 2047}, {3, 2176}, {4, 2303}, {256, 3839}, {511, 4095}};
    for (const auto& c : cases) EXPECT_EQ(GusVolumeTable(c.index), c.value) << c.index;
    for (int i = 2; i < 512; ++i) EXPECT_GT(GusVolumeTable(i), GusVolumeTable(i - 1)) << i;
}

// The output rate falls as more voices are active: 14 voices give 44100 Hz, 20 give 30870 Hz and
// 32 give 19293 Hz. A frequency control of 1024 plays one sample frame per output frame, so 8363
// Hz at 44100 Hz gives 8363 * 1024 / 44100 = 194.2, which is 194. Each step of the second argument
// halves the control, on both cards.
TEST(UltrasoundTables, OutputRateFrequencyAndPan) {
    EXPECT_EQ(GusOutputRate(14), 44100u);
    EXPECT_EQ(GusOutputRate(20), 30870u);
    EXPECT_EQ(GusOutputRate(32), 19293u);
    EXPECT_EQ(GusFrequencyControl(8363, 0, GusOutputRate(14)), 194);
    EXPECT_EQ(GusFrequencyControl(44100, 0, 44100), 1024);
    EXPECT_EQ(GusFrequencyControl(44100, 1, 44100), 512);
    EXPECT_EQ(InterWaveFrequencyControl(44100, 0), 1024);
    EXPECT_EQ(InterWaveFrequencyControl(44100, 2), 256);
    // Pan runs from -64 to 64 and maps onto positions 0 to 15, with centre at 7; values outside
    // that range are clamped to the ends.
    const struct {
        int pan;
        uint8_t position;
    } pans[] = {{-64, 0}, {0, 7}, {64, 15}, {-200, 0}, {200, 15}};
    for (const auto& p : pans) EXPECT_EQ(GusPanPosition(p.pan), p.position) << p.pan;
    // InterWave attenuation falls from 4095 at index 0 to 0 at index 128.
    const struct {
        int index;
        uint16_t value;
    } attenuation[] = {{0, 4095}, {1, 895}, {2, 768}, {64, 128}, {128, 0}};
    for (const auto& a : attenuation) EXPECT_EQ(InterWaveAttenuation(a.index), a.value) << a.index;
}

// Fields are read in the order port, dma, dma2, irq, midiIrq, with the port read as hex ("240"
// gives 0x240). Fields that are missing keep the defaults 0x220, 1, 1, 11, 5, so "260,5" sets only
// the port and the first DMA. Empty and unparsable text still succeed with all defaults; only a
// null pointer is rejected.
TEST(UltrasoundTables, UltrasndVariable) {
    const struct {
        const char* text;
        UltrasoundVariable expected;
    } cases[] = {
        {"240,3,5,7,2", {0x240, 3, 5, 7, 2}},
        {"260,5", {0x260, 5, 1, 11, 5}},
        {"", {0x220, 1, 1, 11, 5}},
        {"zz", {0x220, 1, 1, 11, 5}},
    };
    for (const auto& c : cases) {
        UltrasoundVariable v;
        EXPECT_TRUE(ParseUltrasoundVariable(c.text, v));
        EXPECT_EQ(v.port, c.expected.port) << c.text;
        EXPECT_EQ(v.dma, c.expected.dma) << c.text;
        EXPECT_EQ(v.dma2, c.expected.dma2) << c.text;
        EXPECT_EQ(v.irq, c.expected.irq) << c.text;
        EXPECT_EQ(v.midiIrq, c.expected.midiIrq) << c.text;
    }
    UltrasoundVariable v;
    EXPECT_FALSE(ParseUltrasoundVariable(nullptr, v));
}

// ---- The card memory map, on plain memory ----

// Memory that may decode fewer address lines than it is given (addresses
// wrap at plainDecoded) and may miss banks (bit n: bank n reads 0xFF and
// keeps nothing).
std::vector<uint8_t>* plainMemory = nullptr;
// Addresses are reduced modulo this value before indexing. Set to 512 KB, the upper half of the 1
// MB buffer aliases the lower half, as on a card that decodes fewer address lines.
uint32_t plainDecoded = 1u << 20;
uint64_t plainMissingBanks = 0;
bool PlainMissing(uint32_t a) {
    const uint32_t bank = a / kCardBankBytes;
    return bank < 64 && ((plainMissingBanks >> bank) & 1);
}
// A missing bank reads as all ones, like an open bus. Otherwise four bytes are copied in host byte
// order from the address after it has wrapped at plainDecoded.
uint32_t PlainRead(uint32_t a) {
    uint32_t v = 0xFFFFFFFFu;
    if (!PlainMissing(a)) std::memcpy(&v, plainMemory->data() + a % plainDecoded, 4);
    return v;
}
// A write to a missing bank is dropped, so a later read of that bank still returns all ones.
void PlainWrite(uint32_t a, uint32_t v) {
    if (!PlainMissing(a)) std::memcpy(plainMemory->data() + a % plainDecoded, &v, 4);
}

// SetUp installs the plain accessors and points the globals at this test's 1 MB buffer before
// ResetCardMemoryMap runs. The map keeps its free list in that memory, so the accessors must be in
// place before the reset.
class CardMemoryMapTest : public ::testing::Test {
protected:
    std::vector<uint8_t> memory = std::vector<uint8_t>(1u << 20);
    CardMemoryMap map{};
    void SetUp() override {
        plainMemory = &memory;
        map.access = CardMemoryAccess{PlainRead, PlainWrite};
        ResetCardMemoryMap(map, 1u << 20);
    }
    // Restores full decoding and all banks, so a case that changed them cannot leak into the next
    // test.
    void TearDown() override {
        plainMemory = nullptr;
        plainDecoded = 1u << 20;
        plainMissingBanks = 0;
    }
    // Lists up to 64 free blocks. A negative count means the walk found the list out of order or
    // with broken back links. That is reported as a failure and the list is then treated as empty,
    // so callers comparing sizes also fail.
    std::vector<CardFreeBlock> Blocks() {
        std::vector<CardFreeBlock> blocks(64);
        const int count = ListCardFreeBlocks(map, blocks.data(), 64);
        EXPECT_GE(count, 0) << "free list out of order or back links broken";
        blocks.resize(count < 0 ? 0 : count);
        return blocks;
    }
    // The untouched 1 MB map: four banks, each one block running from byte 32 of the bank to the
    // bank's end.
    void ExpectWhole() {
        const std::vector<CardFreeBlock> blocks = Blocks();
        ASSERT_EQ(blocks.size(), 4u);
        for (uint32_t b = 0; b < 4; ++b) {
            EXPECT_EQ(blocks[b].address, b * kCardBankBytes + 32);
            EXPECT_EQ(blocks[b].size, kCardBankBytes - 32);
        }
    }
};

TEST_F(CardMemoryMapTest, EmptyMapHasOneBlockPerBankWithoutItsFirst32Bytes) { ExpectWhole(); }

// The 100 bytes round up to 128. First fit takes the end of bank 0's block, so a = kCardBankBytes
// - 128. The 17 bytes round up to 32 and are taken from just below a. Free memory drops by 128 +
// 32 = 160.
TEST_F(CardMemoryMapTest, FirstFitTakesTheEndOfABlockRoundedTo32Bytes) {
    const uint32_t a = AllocateCardMemory(map, 100);
    EXPECT_EQ(a, kCardBankBytes - 128);
    EXPECT_EQ(a % 32, 0u);
    const uint32_t b = AllocateCardMemory(map, 17);
    EXPECT_EQ(b, a - 32);
    EXPECT_EQ(CardMemoryFree(map), 4 * (kCardBankBytes - 32) - 160);
}

// The largest request is a whole bank less its first 32 bytes; one byte more fails, because no
// block may span two banks. Two whole-bank requests take bank 0 and then bank 1, each starting at
// its byte 32. Releasing both restores the four original blocks.
TEST_F(CardMemoryMapTest, NoBlockCrossesABankAndTooLargeFails) {
    EXPECT_EQ(AllocateCardMemory(map, kCardBankBytes - 32 + 1), kCardListEnd);
    const uint32_t whole = AllocateCardMemory(map, kCardBankBytes - 32);
    EXPECT_EQ(whole, 32u);
    const uint32_t next = AllocateCardMemory(map, kCardBankBytes - 32);
    EXPECT_EQ(next, kCardBankBytes + 32);
    ReleaseCardMemory(map, whole, kCardBankBytes - 32);
    ReleaseCardMemory(map, next, kCardBankBytes - 32);
    ExpectWhole();
}

TEST_F(CardMemoryMapTest, ReleaseInAnyOrderMergesBackToTheWholeList) {
    // Sizes that are not multiples of 32 are rounded alike on both sides.
    const uint32_t sizes[] = {100, 4000, 33, 65536, 17, 999, 31, 200000};
    // Four release orders: forward, reverse, odd indices before even, and mixed. The sizes round
    // up to about 270 KB in total, more than one bank holds, so the allocations lie in at least
    // two banks. Calling Blocks() after every release checks the list's order and back links at
    // each step, not only at the end.
    const int orders[][8] = {{0, 1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 0}, {1, 3, 5, 7, 0, 2, 4, 6}, {4, 0, 6, 2, 7, 1, 5, 3}};
    for (const auto& order : orders) {
        uint32_t addresses[8];
        for (int i = 0; i < 8; ++i) {
            addresses[i] = AllocateCardMemory(map, sizes[i]);
            ASSERT_NE(addresses[i], kCardListEnd) << i;
        }
        for (int i : order) {
            ReleaseCardMemory(map, addresses[i], sizes[i]);
            Blocks();
        }
        ExpectWhole();
    }
}

// A 256 KB card is exactly one bank, so the map holds a single block.
TEST_F(CardMemoryMapTest, SmallCardKeepsItsSingleBank) {
    ResetCardMemoryMap(map, 256u << 10);
    const std::vector<CardFreeBlock> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, kCardBankBytes - 32);
}

// Each case gives the size the map is reset to, an optional span to probe, the decoded size and
// the missing-bank mask, then the banks expected to keep a block. With mask 0x2, bank 1 is
// dropped. With 512 KB decoded, banks 2 and 3 alias banks 0 and 1, so only those two are kept.
// With 64 KB decoded, no bank holds a full bank of memory, so none is kept. With 512 KB found over
// a 1 MB span and bank 1 missing, banks 0 and 2 are kept.
TEST_F(CardMemoryMapTest, BanksThatDoNotKeepWhatIsWrittenGetNoBlock) {
    constexpr uint32_t kBank = kCardBankBytes;
    const struct {
        const char* what;
        uint32_t total, span, decoded;
        uint64_t missing;
        std::vector<uint32_t> banks;
    } cases[] = {
        {"a missing bank", 1u << 20, 0, 1u << 20, 0x2, {0, 2, 3}},
        {"memory found beyond a gap", 512u << 10, 1u << 20, 1u << 20, 0x2, {0, 2}},
        {"the same memory twice", 1u << 20, 0, 512u << 10, 0, {0, 1}},
        {"less than a bank", 256u << 10, 0, 64u << 10, 0, {}},
        {"nothing at all", 1u << 20, 0, 1u << 20, 0xF, {}},
    };
    for (const auto& c : cases) {
        // Every case starts from the same zeroed buffer, so no bytes from the previous case take
        // part in its probe.
        std::fill(memory.begin(), memory.end(), 0);
        plainDecoded = c.decoded;
        plainMissingBanks = c.missing;
        ResetCardMemoryMap(map, c.total, c.span);
        std::vector<uint32_t> banks;
        for (const CardFreeBlock& block : Blocks()) {
            EXPECT_EQ(block.address % kBank, 32u) << c.what;
            EXPECT_EQ(block.size, kBank - 32) << c.what;
            banks.push_back(block.address / kBank);
        }
        EXPECT_EQ(banks, c.banks) << c.what;
        // What is handed out is memory that keeps it, and comes back whole.
        std::vector<uint32_t> taken;
        // 40000 is a multiple of 32. Six such blocks take 240000 bytes of a bank's 262112, and a
        // seventh does not fit, so each kept bank yields exactly six. Each block stores its own
        // address, and all are read back only after every block is taken, so two blocks that
        // shared aliased memory would overwrite each other.
        for (uint32_t a; (a = AllocateCardMemory(map, 40000)) != kCardListEnd;) {
            PlainWrite(a + 36, a);
            taken.push_back(a);
        }
        EXPECT_EQ(taken.size(), c.banks.size() * 6) << c.what;
        for (uint32_t a : taken) EXPECT_EQ(PlainRead(a + 36), a) << c.what;
        for (uint32_t a : taken) ReleaseCardMemory(map, a, 40000);
        // After everything is released, each kept bank merges back into one block.
        EXPECT_EQ(Blocks().size(), c.banks.size()) << c.what;
    }
}

// The list is kept in card memory: whatever that memory comes to hold, a
// walk ends and no block lies outside the map or across a bank.
TEST_F(CardMemoryMapTest, ListInCardMemoryThatChangedUnderItStillEnds) {
    const uint32_t block = kCardBankBytes + 32;
    const struct {
        const char* what;
        uint32_t next, previous, size;
    } cases[] = {
        {"a link to itself", block, 32, kCardBankBytes - 32},
        {"a link backwards", 32, 32, kCardBankBytes - 32},
        {"a link beyond the map", 0x7FFFFFE0u, 32, kCardBankBytes - 32},
        {"a size across the bank", 2 * kCardBankBytes + 32, 32, 0xFFFFFFE0u},
        {"a size off the unit", 2 * kCardBankBytes + 32, 32, 1000},
        {"open bus", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        ResetCardMemoryMap(map, 1u << 20);
        PlainWrite(block, c.next);
        PlainWrite(block + 4, c.previous);
        PlainWrite(block + 8, c.size);
        // However the header is damaged, the reported free memory never exceeds the whole map's
        // four bank-sized blocks.
        EXPECT_LE(CardMemoryFree(map), 4 * (kCardBankBytes - 32)) << c.what;
        // At most 40 requests of 30000 bytes, which round up to 30016. Each result must lie below
        // 1 MB, start at or after byte 32 of its bank and end within that bank. The cap of 40
        // keeps the loop finite whatever the allocator returns.
        for (int i = 0; i < 40; ++i) {
            const uint32_t a = AllocateCardMemory(map, 30000);
            if (a == kCardListEnd) break;
            EXPECT_LT(a, 1u << 20) << c.what;
            EXPECT_LE(a % kCardBankBytes + 30016, kCardBankBytes) << c.what;
            EXPECT_GE(a % kCardBankBytes, 32u) << c.what;
        }
        // A release and a list walk on the damaged list; the case passes as long as both return.
        ReleaseCardMemory(map, 3 * kCardBankBytes + 64, 64);
        CardFreeBlock blocks[64];
        ListCardFreeBlocks(map, blocks, 64);
    }
}

// ---- The driver on the emulated card ----

TEST_F(GusCardTest, AbsentWithoutUltrasndSoTheSoundBlasterStaysTheDefault) {
    // Registry entry 2's detect reports 0 while ULTRASND is unset, and entry 3's detect reports 2.
    DeviceInfo info;
    EXPECT_EQ(deviceRegistry[2].detect(info), 0);
    EXPECT_EQ(deviceRegistry[3].detect(info), 2);
}

// For each case the card is plugged at the port and IRQs parsed from the same ULTRASND text, so
// detection finds it there. After VXAInit(2) the total memory equals the card's 1 MB, 512 KB or
// 256 KB. The card's timer answers here, so the PC timer is not used.
TEST_F(GusCardTest, DetectionScansPortsAndInitSizesMemory) {
    const struct {
        uint32_t bytes;
        const char* ultrasnd;
        uint16_t port;
    } cases[] = {{1u << 20, "240,1,1,11,5", 0x240}, {512u << 10, "220,1,1,7,5", 0x220}, {256u << 10, "260,1,1,5,5", 0x260}};
    for (const auto& c : cases) {
        platform::GusCardConfig config;
        config.memoryBytes = c.bytes;
        UltrasoundVariable variable;
        ParseUltrasoundVariable(c.ultrasnd, variable);
        config.port = variable.port;
        config.irq = static_cast<uint8_t>(variable.irq);
        config.midiIrq = static_cast<uint8_t>(variable.midiIrq);
        ASSERT_TRUE(platform::PlugGusCard(config));
        setenv("ULTRASND", c.ultrasnd, 1);
        // Clears settings left by the previous case before detection reads the new ULTRASND.
        ResetSoundHardwareSettings();
        DeviceInfo info;
        ASSERT_EQ(deviceRegistry[2].detect(info), 1) << c.ultrasnd;
        EXPECT_EQ(soundHardware.port, c.port);
        EXPECT_STREQ(info.name, "Gravis Ultrasound");
        EXPECT_EQ(info.capabilities, 7u);
        ASSERT_EQ(VXAInit(2), 0) << VXAGetErrorMessage();
        EXPECT_EQ(residentSamples.totalMemory, int64_t{c.bytes}) << c.ultrasnd;
        EXPECT_FALSE(GusInspect().usingPcTimer);
        VXAClose();
        VXAInit(0);
        platform::UnplugGusCard();
    }
}

TEST_F(GusCardTest, InitFailures) {
    // With this plug, init fails outright. With ULTRASND naming IRQ 1 and the port set, init
    // instead returns a device message that names the bad IRQ.
    Plug(1u << 20, false, nullptr);
    EXPECT_EQ(UltrasoundInit(), VXAInitFailed);
    setenv("ULTRASND", "220,1,1,1,5", 1);
    soundHardware.port = 0x220;
    EXPECT_EQ(UltrasoundInit(), VXADeviceMessage);
    EXPECT_STREQ(VXAGetErrorMessage(), "Bad IRQ number");
}

TEST_F(GusCardTest, SilentTimerFallsBackToThePcTimer) {
    Plug();
    // A wait hook that returns without letting the card play, so the timer test sees no interrupt
    // and init falls back to the PC timer.
    SetGusTimerTestWait([](uint32_t, volatile bool*) {});
    ASSERT_EQ(VXAInit(2), 0);
    EXPECT_TRUE(GusInspect().usingPcTimer);
}

// Counts calls of the wait hook. It is a global because the hooks passed in are lambdas without
// captures.
int timerTestWaits = 0;

// An extender without virtual memory rules out the card's timer on IRQs
// 8..15 before it is tried; on low IRQs, or with virtual memory, the timer
// is tested as ever.
TEST_F(GusCardTest, TimerTestOnAHighIrqFollowsTheExtendersVirtualMemory) {
    // Columns: IRQ, virtual memory, whether the card answers, then whether the timer is tested,
    // whether the PC timer is used, and whether the fallback message is printed. IRQ 11 or 15
    // without virtual memory is never tested and goes straight to the PC timer, silently, even
    // when the card would answer. IRQ 5, or IRQ 11 with virtual memory, is tested: a silent card
    // leads to the PC timer and the message.
    const struct {
        int irq;
        bool virtualMemory, cardAnswers;
        bool tested, pcTimer, message;
    } cases[] = {
        {11, false, true, false, true, false}, {11, false, false, false, true, false},
        {5, false, true, true, false, false},  {5, false, false, true, true, true},
        {11, true, true, true, false, false},  {11, true, false, true, true, true},
        {15, false, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "IRQ " << c.irq << (c.virtualMemory ? " with" : " without")
                                        << " virtual memory, card " << (c.cardAnswers ? "answers" : "silent"));
        platform::GusCardConfig config;
        config.irq = static_cast<uint8_t>(c.irq);
        ASSERT_TRUE(platform::PlugGusCard(config));
        const std::string variable = "220,1,1," + std::to_string(c.irq) + ",5";
        setenv("ULTRASND", variable.c_str(), 1);
        ResetSoundHardwareSettings();
        platform::SetExtenderFlags(c.virtualMemory ? platform::kExtender32Bit | platform::kExtenderVirtualMemory
                                                   : platform::kExtender32Bit);
        timerTestWaits = 0;
        if (c.cardAnswers) {
            // The answering hook runs the emulated card until the flag the driver waits on is set.
            SetGusTimerTestWait([](uint32_t milliseconds, volatile bool* arrived) {
                ++timerTestWaits;
                PlayUntilArrived(milliseconds, arrived);
            });
        } else {
            SetGusTimerTestWait([](uint32_t, volatile bool*) { ++timerTestWaits; });
        }
        // Stdout is captured so the fallback message can be searched for.
        testing::internal::CaptureStdout();
        const int result = VXAInit(2);
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, 0) << VXAGetErrorMessage();
        EXPECT_EQ(GusInspect().usingPcTimer, c.pcTimer);
        EXPECT_EQ(timerTestWaits, c.tested ? 1 : 0);
        // The card's timer 1 is started exactly once for each test that is run, and it raises
        // interrupts only when it is both tested and answering.
        EXPECT_EQ(platform::GusCardTimer1Starts(), c.tested ? 1u : 0u);
        EXPECT_EQ(platform::GusCardTimerInterrupts() > 0, c.tested && c.cardAnswers);
        EXPECT_EQ(printed.find("GUS IRQ not responding, using PC timer") != std::string::npos, c.message) << printed;
        VXAClose();
        VXAInit(0);
        platform::UnplugGusCard();
    }
}

TEST_F(GusCardTest, VoiceCountSetsSynthesiserVoicesAndOutputRate) {
    PlugAndInit();
    const struct {
        int asked, voices;
        uint32_t rate;
    } cases[] = {{8, 14, 44100}, {32, 32, 19293}, {20, 20, 30870}, {40, 32, 19293}, {0, 14, 44100}};
    for (const auto& c : cases) {
        VXA.SetVoiceCount(c.asked);
        EXPECT_EQ(platform::GusCardActiveVoices(), c.voices) << c.asked;
        EXPECT_EQ(platform::GusCardOutputRate(), c.rate) << c.asked;
        EXPECT_EQ(GusInspect().outputRate, c.rate);
    }
}

// The tick counter is a global so that a plain function can be passed as the tick callback.
int ticks = 0;
void CountTick() { ++ticks; }

TEST_F(GusCardTest, CardTimerTicksAtTheTempoAndVoiceCountKeepsItRunning) {
    PlugAndInit();
    ticks = 0;
    VXA.SetTickCallback(CountTick);
    // Play(44100) is one second at the 14-voice rate. After the switch to 32 voices the rate is
    // 19293, so Play(19293) is again one second, and 50 ticks show the timer was restarted after
    // the reset. After Stop, a further second brings no ticks.
    VXA.SetTempo(125);  // 50 ticks a second
    VXA.Start();
    Play(44100);
    EXPECT_NEAR(ticks, 50, 1);
    VXA.SetVoiceCount(32);  // resets the synthesiser
    ticks = 0;
    Play(19293);
    EXPECT_NEAR(ticks, 50, 1);
    VXA.Stop();
    ticks = 0;
    Play(19293);
    EXPECT_EQ(ticks, 0);
}

// The timer's 80 us units cannot hold most ticks exactly; over a long song
// the card must neither gain nor lose on the software mixer's tick (110250
// / tempo frames at 44100 Hz), whatever the voice count.
TEST_F(GusCardTest, TicksKeepTheMixersTempoOverAMinute) {
    PlugAndInit();
    VXA.SetTickCallback(CountTick);
    const struct {
        int tempo;
        int voices;
    } cases[] = {{125, 14}, {253, 14}, {170, 32}, {33, 14}, {61, 20}};
    for (const auto& c : cases) {
        VXA.SetVoiceCount(c.voices);
        VXA.SetTempo(c.tempo);
        VXA.Start();
        ticks = 0;
        // The rate is read back from the card, so each Play(rate) lasts one second whatever rate
        // the voice count chose.
        const uint32_t rate = platform::GusCardOutputRate();
        for (int second = 0; second < 60; ++second) Play(rate);
        VXA.Stop();
        const int mixerTicks = 44100 * 60 / (110250 / c.tempo);
        EXPECT_NEAR(ticks, mixerTicks, 1) << "tempo " << c.tempo << ", " << c.voices << " voices";
    }
}

// The count times the divider is the tick length in 80 us units. At tempo 125 a tick is 20 ms,
// which is 250 units = 125 * 2. At tempo 32 a tick is 78.125 ms, about 976 units. The count is
// halved to 244 and the divider doubled to 4, which keeps the product at 976.
TEST_F(GusCardTest, SlowTempoHalvesTheCountAndDoublesTheDivider) {
    PlugAndInit();
    const struct {
        int tempo;
        uint32_t count;
        int divider;
    } cases[] = {{125, 125, 2}, {32, 244, 4}, {255, 61, 2}};
    for (const auto& c : cases) {
        VXA.SetTempo(c.tempo);
        EXPECT_EQ(GusInspect().timerCount, c.count) << c.tempo;
        EXPECT_EQ(GusInspect().tickDivider, c.divider) << c.tempo;
    }
}

// The 300 KB sample is too large for the card, so the relayout gives it reduction 1, storing half
// its length. A 16-bit sample with reduction 1 uploads 4000 / 2 bytes plus 16 bytes of lead-in.
TEST_F(GusCardTest, OversizedSampleIsReducedAndSixteenBitHalvesToAnEightBitCopy) {
    PlugAndInit();
    std::vector<uint8_t> big(300 * 1024);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    Sample& eight = NewSample(big);
    std::vector<uint8_t> words(4000);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint8_t>(i & 1 ? i / 2 : 0x55);
    Sample& sixteen = NewSample(words, Sample16Bit);
    sixteen.reduction = 1;
    EXPECT_EQ(GusUploadBytes(&sixteen, 1), 2000u + 16);
    MarkAndRelayout();
    ASSERT_EQ(VXAError, VXANoError);
    EXPECT_EQ(eight.reduction, 1);
    ASSERT_NE(eight.onDevice, 0);
    // Each card byte is the mean of two sample bytes.
    for (uint32_t k = 0; k < 16; ++k) {
        // The mean of two signed sample bytes, shifted right, so it rounds down.
        const int expected = (eight.data[2 * k] + eight.data[2 * k + 1]) >> 1;
        EXPECT_EQ(static_cast<int8_t>(platform::GusCardPeek(eight.onDevice + k)), expected) << k;
    }
    EXPECT_EQ(sixteen.reduction, 0);  // the relayout reduces only what does not fit
    ASSERT_NE(sixteen.onDevice, 0);
    EXPECT_EQ(sixteen.onDevice % 2, 0);
    // The unreduced 16-bit data lies at an even card address, byte for byte as given.
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(platform::GusCardPeek(sixteen.onDevice + k), words[k]) << k;
}

TEST_F(GusCardTest, LargestSampleFitsWithItsLeadIn) {
    // The planner's limit counts the lead-in, so what it plans is what the
    // card holds and the free memory it reports is right.
    const struct {
        uint32_t length;
        int reduction;
    } cases[] = {{uint32_t{kGusLargestSample}, 0}, {uint32_t{kGusLargestSample} + 1, 1}, {256u << 10, 1}};
    for (const auto& c : cases) {
        PlugAndInit(256u << 10);
        Sample& sample = NewSample(std::vector<uint8_t>(c.length, 1));
        MarkAndRelayout();
        EXPECT_EQ(VXAError, VXANoError) << c.length;
        EXPECT_EQ(sample.reduction, c.reduction) << c.length;
        EXPECT_NE(sample.onDevice, 0) << c.length;
        const int64_t total = residentSamples.totalMemory;
        // Free memory is the total less a twentieth of it, less the stored length. For the 256 KB
        // sample: 262144 - 13107 - 131072 = 117965.
        EXPECT_EQ(residentSamples.freeMemory, total - total / 20 - (c.length >> c.reduction)) << c.length;
        FreeSample(sample);
        samples.clear();
        VXAClose();
        VXAInit(0);
        platform::UnplugGusCard();
    }
}

TEST_F(GusCardTest, FailedUploadLeavesNoAddressAndPlaysSilence) {
    // Two 200000-byte samples cannot both fit in 256 KB. With roughness 0 neither may be halved,
    // so the relayout reports no memory, after placing only the first.
    PlugAndInit(256u << 10);
    Sample& first = NewSample(std::vector<uint8_t>(200000, 40));
    Sample& second = NewSample(std::vector<uint8_t>(200000, 90), 0, LoopForward, 0, 200000);
    first.roughness = second.roughness = 0;  // nothing the planner may halve
    MarkAndRelayout();
    EXPECT_EQ(VXAError, VXANoMemory);
    EXPECT_NE(first.onDevice, 0);
    EXPECT_EQ(second.onDevice, 0);
    // An address left from elsewhere is not kept by a failing upload.
    second.onDevice = first.onDevice;
    // The upload fails and clears the planted address. Starting a voice on the sample then gives
    // silence, and the voice is not active.
    EXPECT_EQ(VXA.UploadDeviceSample(&second), -1);
    EXPECT_EQ(second.onDevice, 0);
    VXA.SetTempo(125);
    VXA.Start();
    VXA.SetVoiceVolume(0, 16384);
    VXA.StartVoice(0, &second);
    VXA.SetVoiceFrequency(0, 44100);
    const std::vector<int16_t> out = Play(4000);
    for (int16_t v : out) ASSERT_EQ(v, 0);
    EXPECT_EQ(VXA.IsVoiceActive(0), 0);
}

TEST_F(GusCardTest, InterWaveHoldsWhatTheUltrasoundMustReduce) {
    // Eight samples of 200 KB, 1.6 MB in all. That is more than the UltraSound's 1 MB, so some
    // must be reduced, while the InterWave's 16 MB holds all of them whole. Every sample gets an
    // address either way.
    std::vector<uint8_t> data(200 * 1024, 3);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 13) ^ (i >> 3));
    const struct {
        bool interWave;
        bool reduced;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        PlugAndInit(c.interWave ? 16u << 20 : 1u << 20, c.interWave);
        EXPECT_EQ(GusInspect().interWave, c.interWave);
        EXPECT_EQ(residentSamples.totalMemory, int64_t{c.interWave ? 16u << 20 : 1u << 20});
        for (int i = 0; i < 8; ++i) NewSample(data);
        MarkAndRelayout();
        EXPECT_EQ(VXAError, VXANoError);
        int reduced = 0;
        for (Sample& s : samples) reduced += s.reduction > 0;
        EXPECT_EQ(reduced > 0, c.reduced) << c.interWave;
        for (Sample& s : samples) EXPECT_NE(s.onDevice, 0);
        for (Sample& s : samples) FreeSample(s);
        samples.clear();
        VXAClose();
        VXAInit(0);
        platform::UnplugGusCard();
        // INTERWAVE is cleared so the next case starts without it.
        unsetenv("INTERWAVE");
    }
}

// Consecutive bank numbers from first to first + count - 1.
std::vector<uint32_t> BankRange(uint32_t first, uint32_t count) {
    std::vector<uint32_t> banks(count);
    for (uint32_t i = 0; i < count; ++i) banks[i] = first + i;
    return banks;
}

// What the InterWave's configuration reports outranks the markers when it
// is more; the map keeps its blocks where memory answers.
TEST_F(GusCardTest, InterWaveMemoryConfigurationAgainstTheMarkers) {
    constexpr uint64_t kTwoGroups = ~(uint64_t{0xF} | uint64_t{0xF} << 16);  // 1 MB at 0 and 1 MB at 4 MB
    const struct {
        const char* what;
        uint32_t memoryBytes;
        uint64_t missingBanks;
        uint32_t configuredBytes;
        int result;
        uint32_t total;
        bool message;
        // Each case gives the memory the card has, its missing banks and the size its
        // configuration reports, then the init result, the total, whether the message is printed
        // and the banks holding free blocks. A configured size smaller than what was found loses
        // to the markers. A configured 2 MB on a 1 MB card is taken as the total, yet blocks are
        // kept only in banks 0 to 3. 40 MB is capped at 16 MB without a message. Below a bank,
        // init fails whatever is configured.
        std::vector<uint32_t> banks;  // of the free blocks
    } cases[] = {
        {"as found", 1u << 20, 0, 0, 0, 1u << 20, false, {0, 1, 2, 3}},
        {"as found, 4 MB", 4u << 20, 0, 0, 0, 4u << 20, false, BankRange(0, 16)},
        {"less than found", 1u << 20, 0, 256u << 10, 0, 1u << 20, false, {0, 1, 2, 3}},
        {"banks apart", 16u << 20, kTwoGroups, 0, 0, 2u << 20, true, {0, 1, 2, 3, 16, 17, 18, 19}},
        {"more than the card decodes", 1u << 20, 0, 2u << 20, 0, 2u << 20, true, {0, 1, 2, 3}},
        {"above 16 MB", 16u << 20, 0, 40u << 20, 0, 16u << 20, false, BankRange(0, 64)},
        {"less than a bank", 64u << 10, 0, 0, VXADeviceMessage, 0, false, {}},
        {"less than a bank, configured more", 64u << 10, 0, 1u << 20, VXADeviceMessage, 0, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::GusCardConfig config;
        config.memoryBytes = c.memoryBytes;
        config.interWave = true;
        config.missingBanks = c.missingBanks;
        config.configuredBytes = c.configuredBytes;
        ASSERT_TRUE(platform::PlugGusCard(config));
        setenv("ULTRASND", "220,1,1,11,5", 1);
        setenv("INTERWAVE", "1", 1);
        ResetSoundHardwareSettings();
        testing::internal::CaptureStdout();
        const int result = VXAInit(3);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("Non standard InterWave memory mode.\n") != std::string::npos, c.message) << printed;
        ASSERT_EQ(result, c.result) << VXAGetErrorMessage();
        if (result == 0) {
            EXPECT_EQ(residentSamples.totalMemory, int64_t{c.total});
            CardFreeBlock blocks[64];
            // Lists the free blocks of the driver's own map, not those of a test map.
            const int count = ListCardFreeBlocks(GusMemoryMap(), blocks, 64);
            ASSERT_GE(count, 0);
            std::vector<uint32_t> banks;
            for (int i = 0; i < count; ++i) banks.push_back(blocks[i].address / kCardBankBytes);
            EXPECT_EQ(banks, c.banks);
        } else {
            EXPECT_STREQ(VXAGetErrorMessage(), "No sound device RAM");
        }
        VXAClose();
        VXAInit(0);
        platform::UnplugGusCard();
    }
}

// Every sample of a card whose banks lie apart reaches memory that holds it
// and plays from it.
TEST_F(GusCardTest, InterWaveWithBanksApartKeepsEverySampleInItsMemory) {
    platform::GusCardConfig config;
    config.memoryBytes = 16u << 20;
    config.interWave = true;
    config.missingBanks = ~(uint64_t{0xF} | uint64_t{0xF} << 16);
    ASSERT_TRUE(platform::PlugGusCard(config));
    setenv("ULTRASND", "220,1,1,11,5", 1);
    setenv("INTERWAVE", "1", 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(VXAInit(3), 0) << VXAGetErrorMessage();
    testing::internal::GetCapturedStdout();
    // Seven samples of 250 KB, 1750 KB in all, which fits the 2 MB in eight banks without
    // reduction. Two such samples cannot share a 256 KB bank, so each goes to its own bank, and
    // the last one has to land in the far group.
    std::vector<uint8_t> data(250 * 1024);
    for (int n = 0; n < 7; ++n) {
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * (n + 3) + (i >> 9));
        NewSample(data);
    }
    MarkAndRelayout();
    ASSERT_EQ(VXAError, VXANoError);
    for (Sample& s : samples) {
        ASSERT_NE(s.onDevice, 0);
        EXPECT_EQ(s.reduction, 0);
        const uint32_t bank = static_cast<uint32_t>(s.onDevice) / kCardBankBytes;
        EXPECT_TRUE(bank < 4 || (bank >= 16 && bank < 20)) << bank;
        // Spot-checks every 997th byte of each sample against its host data.
        for (uint32_t i = 0; i < s.length; i += 997)
            ASSERT_EQ(static_cast<int8_t>(platform::GusCardPeek(static_cast<uint32_t>(s.onDevice) + i)), s.data[i]) << i;
    }
    // The one in the far group plays as loud as any.
    Sample& far = samples.back();
    ASSERT_GE(static_cast<uint32_t>(far.onDevice), 4u << 20);
    VXA.SetVoiceCount(1);
    VXA.SetVoiceFrequency(0, 44100);
    VXA.SetVoiceVolume(0, 16384);
    VXA.SetVoicePanning(0, 0);
    VXA.StartVoice(0, &far);
    VXA.SetTempo(125);
    VXA.Start();
    const std::vector<int16_t> out = Play(4410);
    int peak = 0;
    for (int16_t v : out) peak = std::max(peak, std::abs(int{v}));
    // A peak above 1000 shows that the far address reaches the voice's playback, not only the
    // upload.
    EXPECT_GT(peak, 1000);
}

// A square wave of 100 frames per period, looped, played at the card's rate.
TEST_F(GusCardTest, VoicePlaysFromCardMemoryWithLoopPanAndRamp) {
    PlugAndInit();
    std::vector<uint8_t> square(100);
    for (size_t i = 0; i < square.size(); ++i) square[i] = i < 50 ? 100 : static_cast<uint8_t>(-100);
    // 1000 output frames holding ten 100-frame periods give 20 sign changes, which requires the
    // voice to advance one sample frame per output frame. Only the right channel is counted; with
    // pan 64 the left channel stays at 0.
    Sample& sample = NewSample(square, 0, LoopForward, 0, 100);
    VXA.SetTempo(125);
    VXA.Start();
    ASSERT_NE(sample.onDevice, 0);
    VXA.StartVoice(0, &sample);
    VXA.SetVoiceFrequency(0, 44100);
    VXA.SetVoiceVolume(0, 32767);
    VXA.SetVoicePanning(0, 64);
    Play(2000);  // the start waits for the timer, then ramps up
    const std::vector<int16_t> out = Play(1000);
    int signChanges = 0;
    int32_t left = 0;
    for (size_t i = 1; i < 1000; ++i) {
        if ((out[2 * i + 1] > 0) != (out[2 * i - 1] > 0)) ++signChanges;
        left = std::max<int32_t>(left, std::abs(out[2 * i]));
    }
    EXPECT_NEAR(signChanges, 20, 2);  // ten periods
    EXPECT_EQ(left, 0);               // panned hard right
    EXPECT_EQ(VXA.IsVoiceActive(0), 1);
    const int8_t* position = VXA.GetVoicePosition(0);
    ASSERT_NE(position, nullptr);
    // The reported position points into the sample's host data, within its 100 frames.
    EXPECT_GE(position, sample.data);
    EXPECT_LT(position, sample.data + 100);
}

TEST_F(GusCardTest, EndVoiceStopsAtOnceAndCancelsAPendingStart) {
    PlugAndInit();
    Sample& sample = NewSample(std::vector<uint8_t>(1000, 60), 0, LoopForward, 0, 1000);
    VXA.SetTempo(125);
    VXA.Start();
    VXA.SetVoiceVolume(0, 32767);
    VXA.StartVoice(0, &sample);
    // Ended before the timer has carried out the start, so the pending start is dropped and 3000
    // frames stay silent.
    VXA.EndVoice(0);
    EXPECT_EQ(VXA.IsVoiceActive(0), 0);
    const std::vector<int16_t> out = Play(3000);
    for (int16_t v : out) ASSERT_EQ(v, 0);
    VXA.StartVoice(1, &sample);
    VXA.SetVoiceFrequency(1, 22050);
    VXA.SetVoiceVolume(1, 32767);
    Play(3000);
    EXPECT_EQ(VXA.IsVoiceActive(1), 1);
    // A voice that has been playing for 3000 frames is inactive right after EndVoice, and the next
    // 100 frames are all zero.
    VXA.EndVoice(1);
    EXPECT_EQ(VXA.IsVoiceActive(1), 0);
    const std::vector<int16_t> after = Play(100);
    for (int16_t v : after) ASSERT_EQ(v, 0);
}

TEST_F(GusCardTest, InterruptServiceEndsWhenAnUnservedBitStaysHigh) {
    PlugAndInit();
    // A transmit interrupt switched on by someone else keeps its status bit
    // set while the transmitter is empty.
    platform::outportb(0x320, 0x20);
    GusInterruptService();
    // Fewer than four passes show the service loop stopped although a status bit it does not serve
    // stays set.
    EXPECT_LT(GusInspect().servicePasses, 4u);
    EXPECT_EQ(platform::inportb(0x226) & 0x01, 0);
}

// Keep the last status and byte delivered to the receiver and the number of calls.
uint8_t receivedStatus = 0, receivedByte = 0;
int receivedCount = 0;
void Receive(uint8_t status, uint8_t byte) {
    receivedStatus = status;
    receivedByte = byte;
    ++receivedCount;
}

TEST_F(GusCardTest, MidiReceiveInterruptReachesTheReceiver) {
    PlugAndInit();
    receivedCount = 0;
    SetGusMidiReceiver(Receive);
    // With this port write in place, one input byte reaches the receiver once, unchanged, and the
    // status it is given has its low bit set.
    platform::outportb(0x320, 0x80);
    platform::GusCardMidiInput(0x90);
    EXPECT_EQ(receivedCount, 1);
    EXPECT_EQ(receivedByte, 0x90);
    EXPECT_EQ(receivedStatus & 0x01, 0x01);
    // The receiver is removed again so later tests do not deliver to it.
    SetGusMidiReceiver(nullptr);
}

}  // namespace

namespace {

// A 16-bit square wave of 100 frames per period in the second bank (the
// first is filled by another sample), and a 16-bit sample reduced to an
// 8-bit copy: both play at the pitch asked for, on either card.
TEST_F(GusCardTest, SixteenBitDataPlaysInAnyBankAndReducedAtItsPitch) {
    const struct {
        bool interWave;
        int reduction;
    } cases[] = {{false, 0}, {true, 0}, {false, 1}, {true, 1}};
    for (const auto& c : cases) {
        PlugAndInit(c.interWave ? 16u << 20 : 1u << 20, c.interWave);
        NewSample(std::vector<uint8_t>(258000, 1));
        std::vector<uint8_t> words(2 * 4000);
        for (size_t f = 0; f < 4000; ++f) {
            const int16_t v = f % 100 < 50 ? 12000 : -12000;
            // Each frame is stored low byte first.
            words[2 * f] = static_cast<uint8_t>(v);
            words[2 * f + 1] = static_cast<uint8_t>(v >> 8);
        }
        Sample& wave = NewSample(words, Sample16Bit, LoopForward, 0, 8000);
        wave.roughness = 0;
        MarkAndRelayout();
        // Releasing the wave and uploading it again with a reduction set stands in for a planner
        // that is short of memory.
        if (c.reduction) {
            // As a planner short of memory would leave it.
            VXA.ReleaseDeviceSample(&wave);
            wave.reduction = c.reduction;
            ASSERT_EQ(VXA.UploadDeviceSample(&wave), 0);
        }
        ASSERT_NE(wave.onDevice, 0);
        if (!c.interWave && c.reduction == 0) {
            EXPECT_GE(wave.onDevice, int32_t{kCardBankBytes});
        }
        VXA.SetTempo(125);
        VXA.Start();
        VXA.StartVoice(0, &wave);
        VXA.SetVoiceFrequency(0, 44100);
        VXA.SetVoiceVolume(0, 32767);
        VXA.SetVoicePanning(0, 0);
        Play(2000);
        const std::vector<int16_t> out = Play(1000);
        int changes = 0, loudest = 0;
        for (size_t i = 1; i < 1000; ++i) {
            // Counts sign changes of the left channel between consecutive frames; with pan 0, ten
            // periods give about 20.
            if ((out[2 * i] > 0) != (out[2 * i - 2] > 0)) ++changes;
            loudest = std::max(loudest, std::abs(static_cast<int>(out[2 * i])));
        }
        EXPECT_NEAR(changes, 20, 2) << c.interWave << " " << c.reduction;
        EXPECT_GT(loudest, 2000) << c.interWave << " " << c.reduction;
        EXPECT_EQ(VXA.IsVoice16Bit(0), 1);
        const int8_t* position = VXA.GetVoicePosition(0);
        ASSERT_NE(position, nullptr);
        EXPECT_GE(position, wave.data);
        EXPECT_LT(position, wave.data + 8000);
        // Even for a reduced copy, the position is reported in the 16-bit host data and falls on a
        // frame boundary.
        EXPECT_EQ((position - wave.data) % 2, 0);
        VXA.Stop();
        for (Sample& s : samples) FreeSample(s);
        samples.clear();
        VXAClose();
        VXAInit(0);
        platform::UnplugGusCard();
        unsetenv("INTERWAVE");
    }
}

}  // namespace

// Notes that outlive their track's next note go on on the voices the card
// plays beyond the song's tracks: from the track count to the active
// voices (at least 14 on the UltraSound, 32 on the InterWave).
TEST_F(GusCardTest, SpareVoicesAreTheActiveVoicesBeyondTheTracks) {
    struct Case {
        bool interWave;
        int tracks;
        int first, end;
    } cases[] = {{false, 4, 4, 14}, {false, 14, 0, 0}, {false, 20, 0, 0}, {true, 4, 4, 32}, {true, 32, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "InterWave " << c.interWave << ", " << c.tracks << " tracks");
        TearDown();
        // Restarts the fixture so each case plugs a fresh card.
        SetUp();
        PlugAndInit(1u << 20, c.interWave);
        VXA.SetVoiceCount(c.tracks);
        const VoiceRange spare = VXA.GetSpareVoices();
        EXPECT_EQ(spare.first, c.first);
        EXPECT_EQ(spare.end, c.end);
    }
}

// A card voice moved to another goes on exactly where it stood: the output
// is the same as without the move, the first voice is left stopped; a
// start not yet carried out moves too.
TEST_F(GusCardTest, AMovedVoiceGoesOnWhereItStood) {
    // Rebuilds the fixture and plays a ping-pong looped saw (loop 30 to 300) on voice 0, with 4
    // voices set. It moves voice 0 to voice 6 either before the first Play, while the start is
    // still pending, or after 2500 frames, and returns all 4500 frames. Voice 6 lies beyond the
    // four tracks but within the active voices.
    auto session = [this](bool move, bool beforeTheStart) {
        TearDown();
        SetUp();
        PlugAndInit();
        std::vector<uint8_t> saw(300);
        for (size_t i = 0; i < saw.size(); ++i) saw[i] = static_cast<uint8_t>(i * 7);
        Sample& sample = NewSample(saw, 0, LoopPingPong, 30, 300);
        VXA.SetVoiceCount(4);
        VXA.SetTempo(125);
        VXA.Start();
        VXA.StartVoice(0, &sample);
        VXA.SetVoiceFrequency(0, 30000);
        VXA.SetVoiceVolume(0, 30000);
        VXA.SetVoicePanning(0, -20);
        if (move && beforeTheStart) VXA.MoveVoice(0, 6);
        std::vector<int16_t> out = Play(2500);
        if (move && !beforeTheStart) VXA.MoveVoice(0, 6);
        const std::vector<int16_t> after = Play(2000);
        out.insert(out.end(), after.begin(), after.end());
        if (move) {
            EXPECT_EQ(VXA.IsVoiceActive(0), 0);
            EXPECT_EQ(VXA.IsVoiceActive(6), 1);
        }
        return out;
    };
    const std::vector<int16_t> still = session(false, false);
    for (bool beforeTheStart : {false, true}) {
        const std::vector<int16_t> moved = session(true, beforeTheStart);
        ASSERT_EQ(moved.size(), still.size());
        size_t differ = 0;
        while (differ < still.size() && moved[differ] == still[differ]) ++differ;
        EXPECT_EQ(differ, still.size()) << "before the start " << beforeTheStart << ": value " << differ;
    }
}

// A note held in its sample's sustain loop (values above 0) moves on into
// the sample's loop (values below 0) when released.
TEST_F(GusCardTest, ReleasingASustainLoopMovesOnIntoTheLoop) {
    PlugAndInit();
    std::vector<uint8_t> bytes(200);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = i < 100 ? 90 : static_cast<uint8_t>(-90);
    // The sustain loop (20 to 80) lies in the first half, whose bytes are 90, and the loop (120 to
    // 200) in the second half, whose bytes are -90. Held, every output value is positive; after
    // release and 500 frames, every value is negative and the voice is still active.
    Sample& sample = NewSample(bytes, 0, LoopForward, 120, 200);
    sample.sustainLoopType = LoopForward;
    sample.sustainLoopStart = 20;
    sample.sustainLoopEnd = 80;
    VXA.SetTempo(125);
    VXA.Start();
    VXA.StartVoice(0, &sample);
    VXA.SetVoiceFrequency(0, 44100);
    VXA.SetVoiceVolume(0, 32767);
    VXA.SetVoicePanning(0, 0);
    Play(3000);
    const std::vector<int16_t> held = Play(1000);
    for (int16_t v : held) ASSERT_GT(v, 0);
    VXA.ReleaseVoiceLoop(0);
    Play(500);
    const std::vector<int16_t> released = Play(1000);
    for (int16_t v : released) ASSERT_LT(v, 0);
    EXPECT_EQ(VXA.IsVoiceActive(0), 1);
}
