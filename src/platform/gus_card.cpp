/*
 * Emulates the sound card behind claimed I/O ports: ReadPort and WritePort decode offsets from the
 * base into register selects, voice and global registers, the MIDI ring and card memory, all kept
 * in one file-scope Card. GusCardPlay mixes the voices in segments that end exactly at timer
 * events, and it advances the timers after each segment, so any IRQ they raise is served between
 * two segments. Every public entry holds an InterruptGuard while it touches the shared state.
 * PlugGusCard resets the Card only after both port ranges are claimed, and UnplugGusCard frees the
 * old memory after its guard is released.
 */
#include "platform/gus_card.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_environment.h"
#include "platform/interrupt_controller.h"
#include "platform/interrupt_lock.h"
#include "platform/port_io.h"

namespace platform {
namespace {

constexpr int kVoices = 32;
constexpr uint16_t kLowPorts = 0x10;
constexpr uint16_t kHighPorts = 0x08;
constexpr uint32_t kEnhancedRate = 44100;
// 617400 / 14 = 44100, so 14 or fewer active voices all give the enhanced rate.
constexpr uint32_t kVoiceClock = 617400;  // 44100 x 14
constexpr uint8_t kMidiRing = 64;
// One bank is 262144 bytes; Answers divides masked addresses by it to find a bit of missingBanks.
constexpr uint32_t kBankBytes = 256u << 10;
constexpr uint8_t kAbsentMemory = 0xFF;  // what the memory port reads where no memory answers

// Voice control and volume control bits.
constexpr uint8_t kStopped = 0x01;
constexpr uint8_t kStop = 0x02;
constexpr uint8_t kSixteen = 0x04;
constexpr uint8_t kLoop = 0x08;
constexpr uint8_t kBidirectional = 0x10;
constexpr uint8_t kIrqEnable = 0x20;
constexpr uint8_t kDecreasing = 0x40;
constexpr uint8_t kIrqPending = 0x80;

// A voice plays only while neither stop bit is set in control, and it ramps only while neither is
// set in volumeControl; the defaults leave both stopped.
struct Voice {
    uint8_t control = kStopped | kStop;
    uint8_t volumeControl = kStopped | kStop;
    // In GF1 mode the increment is (0x400 & 0xFFFE) >> 1 = 512, exactly one sample per frame in
    // 20.9.
    uint16_t frequency = 0x400;
    uint32_t start = 0, end = 0;  // 20.9
    // Signed and 64-bit, so an overshoot past either loop end stays measurable in Boundary; the
    // registers see only its low 32 bits.
    int64_t position = 0;         // 20.9
    uint8_t rampRate = 0, rampStart = 0, rampEnd = 0;
    // The low 4 bits are always zero; volume >> 4 is the 12-bit level that indexes gainTable.
    uint16_t volume = 0;          // 12 bits in 4..15
    uint32_t rampCounter = 0;
    uint8_t pan = 7;
    uint8_t upper = 0;  // enhanced mode: address bits 22 and up
    uint16_t leftOffset = 0, rightOffset = 0;
};

struct Timer {
    uint8_t count = 0;      // register value: period 256 - count units
    bool running = false;
    // Grows by 1000000 per frame played and is compared with TimerPeriod; the excess carries into
    // the next period.
    int64_t remaining = 0;  // in frame-microseconds (see Advance)
};

struct Card {
    GusCardConfig config;
    bool plugged = false;
    std::vector<uint8_t> memory;
    // memoryBytes - 1, which wraps addresses correctly only because memoryBytes is a power of two.
    uint32_t memoryMask = 0;
    uint8_t mixControl = 0x0B;
    uint8_t registerControl = 0;
    uint8_t voiceSelect = 0;
    uint8_t registerSelect = 0;
    uint8_t dataLow = 0;
    Voice voices[kVoices];
    // Register 0x0E's value plus one, so it stays within 1..32 after any write.
    uint8_t activeVoices = 14;
    uint8_t reset = 0;
    uint8_t dmaControl = 0, samplingControl = 0;
    uint32_t memoryAddress = 0;
    uint8_t memoryControl = 0;
    uint8_t enhanced = 0;
    uint8_t timerControl = 0;     // register 0x45
    uint8_t timerPortSelect = 0;  // +0x008
    Timer timers[2];
    // 0x04 for timer 1 and 0x08 for timer 2, OR-ed straight into InterruptStatus.
    uint8_t timerStatus = 0;      // bits 2 and 3 of the status
    uint8_t midiControl = 0;
    // Circular: midiHead is the oldest waiting byte and midiCount says how many wait, at most
    // kMidiRing.
    uint8_t midiRing[kMidiRing];
    uint8_t midiHead = 0, midiCount = 0;
    uint8_t midiLastRead = 0;
    bool midiOverrun = false;  // a byte was lost since the last data read
    uint32_t timerInterrupts = 0;
    uint32_t timer1Starts = 0;
};

Card card;
GusRateListener rateListener = nullptr;
GusMidiOutput midiOutput = nullptr;
GusMidiOutputReady midiOutputReady = nullptr;
int32_t gainTable[4096];
bool gainTableBuilt = false;

// Built once, guarded by gainTableBuilt. For example, v = 0x100 gives (256 << 1) >> 8 = 2, v =
// 0x800 gives 256, and v = 0xFFF gives 511 << 7 = 65408.
void BuildGainTable() {
    if (gainTableBuilt) return;
    // Octave in bits 8..11, mantissa in bits 0..7: the amplitude doubles
    // every 256 steps; full scale is just under 65536.
    for (uint32_t v = 0; v < 4096; ++v)
        gainTable[v] = v == 0 ? 0 : static_cast<int32_t>(((256u + (v & 255u)) << (v >> 8)) >> 8);
    gainTableBuilt = true;
}

// Bit 0 of register 0x19 counts only when the configuration is an InterWave.
bool Enhanced() { return card.config.interWave && (card.enhanced & 1); }

uint32_t OutputRate() {
    if (Enhanced()) return kEnhancedRate;
    // For example, 32 active voices give 617400 / 32 = 19293 Hz with integer division.
    const uint32_t voices = std::max<uint32_t>(card.activeVoices, 14);
    return kVoiceClock / voices;
}

uint8_t VoiceCount() { return Enhanced() ? kVoices : std::max<uint8_t>(card.activeVoices, 14); }

// Decides whether a write at +0x105 joins dataLow with the high byte, and whether a read at +0x105
// returns bits 8..15.
bool IsSixteenBitRegister(uint8_t r) {
    return r == 0x01 || (r >= 0x02 && r <= 0x05) || (r >= 0x09 && r <= 0x0B) || r == 0x1B || r == 0x1C || r == 0x43 ||
           r == 0x51;
}

// Whether the memory port reaches memory at this address (a missing bank
// of an InterWave does not answer).
bool Answers(uint32_t address) {
    const uint32_t bank = (address & card.memoryMask) / kBankBytes;
    // Banks from 64 up have no bit in missingBanks and always answer.
    return bank >= 64 || ((card.config.missingBanks >> bank) & 1) == 0;
}

uint8_t ReadMemoryPort(uint32_t address) {
    return Answers(address) ? card.memory[address & card.memoryMask] : kAbsentMemory;
}

void WriteMemoryPort(uint32_t address, uint8_t value) {
    if (Answers(address)) card.memory[address & card.memoryMask] = value;
}

// Register 0x52: the configured memory in 256 KB units.
uint8_t MemoryConfiguration() {
    // A GF1 reads 0 here.
    if (!card.config.interWave) return 0;
    if (card.config.configuredBytes)
        return static_cast<uint8_t>(std::min<uint32_t>(card.config.configuredBytes / kBankBytes, 255));
    const uint32_t banks = card.config.memoryBytes / kBankBytes;
    // Banks at 64 or more take the full mask, which keeps the shift below 64. For example, 1 MB is
    // 4 banks, installed = 0xF, and missingBanks 0b0010 reports 3.
    const uint64_t installed = banks >= 64 ? ~uint64_t{0} : (uint64_t{1} << banks) - 1;
    return static_cast<uint8_t>(banks - static_cast<uint32_t>(std::popcount(card.config.missingBanks & installed)));
}

// A high register keeps 13 bits (GF1) or 15 bits (enhanced); with the 16 low bits that makes 29 or
// 31 bits, 20 or 22 address bits above the 9-bit fraction.
uint32_t AddressMask() { return Enhanced() ? 0x7FFFu : 0x1FFFu; }

uint32_t Combine(uint32_t old, uint8_t r, uint16_t value, bool high) {
    // A high write replaces bits 16 and up, and a low write replaces bits 0..15 only.
    if (high) return (uint32_t{value} & AddressMask()) << 16 | (old & 0xFFFF);
    (void)r;
    return (old & 0xFFFF0000u) | value;
}

// Callers read OutputRate before changing the register; the listener hears only a real change.
void AnnounceRate(uint32_t before) {
    const uint32_t after = OutputRate();
    if (after != before && rateListener) rateListener(after);
}

void ResetVoices() {
    for (Voice& v : card.voices) v = Voice{};
}

// Bit 2 of register 0x4C gates every IRQ the card raises.
bool InterruptsOn() { return (card.reset & 0x04) != 0; }

void RaiseCardIrq() {
    if (InterruptsOn()) RaiseIrq(card.config.irq);
}

uint8_t MidiStatus() {
    uint8_t status = 0;
    // With no readiness callback, the transmitter always reports ready.
    if (!midiOutputReady || midiOutputReady()) status |= 0x02;  // the transmitter takes a byte
    if (card.midiCount) status |= 0x01;
    if (card.midiOverrun) status |= 0x20;
    if (card.midiControl & 0x80) status |= 0x80;
    return status;
}

// A nonzero result means the card already has something pending; RaiseVoiceIrq and AdvanceTimers
// raise the IRQ only when it goes from zero to nonzero.
uint8_t InterruptStatus() {
    uint8_t status = card.timerStatus;
    if ((card.midiControl & 0x20) != 0) status |= 0x01;                       // transmit empty
    if ((card.midiControl & 0x80) != 0 && card.midiCount != 0) status |= 0x02;  // byte received
    for (int i = 0; i < kVoices; ++i) {
        if (card.voices[i].control & kIrqPending) status |= 0x20;
        if (card.voices[i].volumeControl & kIrqPending) status |= 0x40;
    }
    return status;
}

void WriteVoiceRegister(uint8_t r, uint16_t value) {
    if (card.voiceSelect >= kVoices) return;
    Voice& v = card.voices[card.voiceSelect];
    const uint8_t byte = static_cast<uint8_t>(value);
    switch (r) {
    // Bit 7 survives only when it was already pending and the written byte also has it, so a write
    // can clear the pending bit but never set it.
    case 0x00: v.control = static_cast<uint8_t>((byte & 0x7F) | (v.control & kIrqPending & byte)); break;
    case 0x01: v.frequency = value; break;
    case 0x02: v.start = Combine(v.start, r, value, true); break;
    case 0x03: v.start = Combine(v.start, r, value, false); break;
    case 0x04: v.end = Combine(v.end, r, value, true); break;
    case 0x05: v.end = Combine(v.end, r, value, false); break;
    case 0x06: v.rampRate = byte; break;
    case 0x07: v.rampStart = byte; break;
    case 0x08: v.rampEnd = byte; break;
    case 0x09: v.volume = value & 0xFFF0; break;
    // Position passes through uint32, so a register write drops any bits above 32.
    case 0x0A: v.position = Combine(static_cast<uint32_t>(v.position), r, value, true); break;
    case 0x0B: v.position = Combine(static_cast<uint32_t>(v.position), r, value, false); break;
    case 0x0C: v.pan = byte & 15; break;
    case 0x0D: v.volumeControl = static_cast<uint8_t>((byte & 0x7F) | (v.volumeControl & kIrqPending & byte)); break;
    case 0x10: v.upper = byte; break;
    case 0x1B: v.rightOffset = value; break;
    case 0x1C: v.leftOffset = value; break;
    default: break;
    }
}

// Bit 7 clears the timer status. Bits 0 and 1 run timers 1 and 2, and starting a stopped timer
// restarts its count, while a running timer keeps its progress.
void StartTimers(uint8_t value) {
    if (value & 0x80) card.timerStatus = 0;
    for (int t = 0; t < 2; ++t) {
        const bool start = (value >> t) & 1;
        if (start && !card.timers[t].running) {
            card.timers[t].remaining = 0;
            if (t == 0) ++card.timer1Starts;
        }
        card.timers[t].running = start;
    }
}

void WriteRegister(uint8_t r, uint16_t value) {
    const uint8_t byte = static_cast<uint8_t>(value);
    // Registers below 0x20 are per voice, except 0x0E and 0x19, which change the output rate.
    if (r < 0x20) {
        if (r == 0x0E) {
            const uint32_t before = OutputRate();
            card.activeVoices = static_cast<uint8_t>((byte & 0x1F) + 1);
            AnnounceRate(before);
            return;
        }
        if (r == 0x19) {
            // A GF1 ignores register 0x19.
            if (!card.config.interWave) return;
            const uint32_t before = OutputRate();
            card.enhanced = byte;
            AnnounceRate(before);
            return;
        }
        WriteVoiceRegister(r, value);
        return;
    }
    switch (r) {
    case 0x41: card.dmaControl = byte; return;
    // 0x43 sets bits 0..15 and 0x44 sets bits 16..23 of the memory address.
    case 0x43: card.memoryAddress = (card.memoryAddress & 0xFF0000u) | value; return;
    case 0x44: card.memoryAddress = (card.memoryAddress & 0xFFFFu) | uint32_t{byte} << 16; return;
    case 0x45:
        card.timerControl = byte;
        // Clearing a timer's enable acknowledges its interrupt.
        card.timerStatus &= static_cast<uint8_t>(byte & 0x0C);
        return;
    case 0x46: card.timers[0].count = byte; return;
    case 0x47: card.timers[1].count = byte; return;
    case 0x49: card.samplingControl = byte; return;
    case 0x4C:
        // Bit 0 clear resets the voices, the timers and enhanced mode but leaves activeVoices;
        // leaving enhanced mode can change the rate.
        if ((byte & 1) == 0) {
            const uint32_t before = OutputRate();
            ResetVoices();
            card.timerStatus = 0;
            card.timerControl = 0;
            card.timers[0] = card.timers[1] = Timer{};
            card.enhanced = 0;
            AnnounceRate(before);
        }
        card.reset = byte;
        return;
    case 0x51:
        if (!card.config.interWave) return;
        // Two bytes, low first; memoryControl bit 0 advances the address by 2, wrapped at 24 bits.
        WriteMemoryPort(card.memoryAddress, static_cast<uint8_t>(value));
        WriteMemoryPort(card.memoryAddress + 1, static_cast<uint8_t>(value >> 8));
        if (card.memoryControl & 1) card.memoryAddress = (card.memoryAddress + 2) & 0xFFFFFFu;
        return;
    case 0x53: card.memoryControl = byte; return;
    default: return;
    }
}

uint16_t ReadVoiceRegister(uint8_t r) {
    if (card.voiceSelect >= kVoices) return 0;
    const Voice& v = card.voices[card.voiceSelect];
    const uint32_t position = static_cast<uint32_t>(v.position);
    switch (r) {
    case 0x00: return v.control;
    case 0x01: return v.frequency;
    case 0x02: return static_cast<uint16_t>(v.start >> 16);
    case 0x03: return static_cast<uint16_t>(v.start);
    case 0x04: return static_cast<uint16_t>(v.end >> 16);
    case 0x05: return static_cast<uint16_t>(v.end);
    case 0x06: return v.rampRate;
    case 0x07: return v.rampStart;
    case 0x08: return v.rampEnd;
    case 0x09: return v.volume;
    case 0x0A: return static_cast<uint16_t>(position >> 16);
    case 0x0B: return static_cast<uint16_t>(position);
    case 0x0C: return v.pan;
    case 0x0D: return v.volumeControl;
    // Returns the stored count minus one with bits 6 and 7 set; for example, 14 voices read 0xCD.
    case 0x0E: return static_cast<uint16_t>((card.activeVoices - 1) | 0xC0);
    case 0x10: return v.upper;
    case 0x1B: return v.rightOffset;
    case 0x1C: return v.leftOffset;
    default: return 0;
    }
}

// The voice whose interrupt is pending, served and cleared; 0xFF when none.
uint8_t ReadInterruptSource() {
    // Lowest voice first. For example, voice 3 with only a wave IRQ gives 3 | 0x40 | 0x20 = 0x63;
    // bit 7 clear means wave and bit 6 clear means ramp.
    for (int i = 0; i < kVoices; ++i) {
        Voice& v = card.voices[i];
        const bool wave = (v.control & kIrqPending) != 0;
        const bool ramp = (v.volumeControl & kIrqPending) != 0;
        if (!wave && !ramp) continue;
        // Both pending bits of the voice clear together, whichever caused the read.
        v.control &= static_cast<uint8_t>(~kIrqPending);
        v.volumeControl &= static_cast<uint8_t>(~kIrqPending);
        return static_cast<uint8_t>(i | (wave ? 0 : 0x80) | (ramp ? 0 : 0x40) | 0x20);
    }
    return 0xFF;
}

uint16_t ReadRegister(uint8_t r) {
    // 0x8F is the read form of 0x0F.
    if (r == 0x8F) return ReadInterruptSource();
    if (r >= 0x80 && r < 0xA0) return ReadVoiceRegister(static_cast<uint8_t>(r - 0x80));
    switch (r) {
    case 0x41: {
        const uint8_t value = card.dmaControl;
        // Reading 0x41 clears bit 6, and reading 0x49 does the same below.
        card.dmaControl &= static_cast<uint8_t>(~0x40);
        return value;
    }
    case 0x49: {
        const uint8_t value = card.samplingControl;
        card.samplingControl &= static_cast<uint8_t>(~0x40);
        return value;
    }
    case 0x43: return static_cast<uint16_t>(card.memoryAddress);
    case 0x44: return static_cast<uint16_t>(card.memoryAddress >> 16);
    case 0x45: return card.timerControl;
    case 0x4C: return card.reset;
    case 0x19: return card.enhanced;
    case 0x52: return MemoryConfiguration();
    case 0x53: return card.memoryControl;
    default: return 0;
    }
}

uint8_t ReadPort(uint16_t port) {
    // Offsets come from both claimed ranges, base + 0x00..0x0F and base + 0x100..0x107; any other
    // offset reads 0xFF.
    const uint16_t offset = static_cast<uint16_t>(port - card.config.port);
    switch (offset) {
    case 0x006: return InterruptStatus();
    case 0x100: return MidiStatus();
    case 0x101:
        // Every data read ends an overrun; with nothing waiting, it repeats the last byte read.
        card.midiOverrun = false;
        if (card.midiCount) {
            card.midiLastRead = card.midiRing[card.midiHead];
            card.midiHead = static_cast<uint8_t>((card.midiHead + 1) % kMidiRing);
            --card.midiCount;
        }
        return card.midiLastRead;
    case 0x102: return card.voiceSelect;
    case 0x103: return card.registerSelect;
    case 0x104: {
        const uint16_t value = ReadRegister(card.registerSelect);
        return static_cast<uint8_t>(value);
    }
    case 0x105: {
        const uint8_t r = card.registerSelect;
        // Maps a read-form select (0x80..0x9F) back to its register so IsSixteenBitRegister can
        // decide the width.
        const uint8_t base = r >= 0x80 && r < 0xA0 ? static_cast<uint8_t>(r - 0x80) : r;
        const uint16_t value = ReadRegister(r);
        return static_cast<uint8_t>(IsSixteenBitRegister(base) ? value >> 8 : value);
    }
    case 0x107: return ReadMemoryPort(card.memoryAddress);
    default: return 0xFF;
    }
}

void WritePort(uint16_t port, uint8_t value) {
    const uint16_t offset = static_cast<uint16_t>(port - card.config.port);
    switch (offset) {
    case 0x000: card.mixControl = value; return;
    case 0x008: card.timerPortSelect = value; return;
    case 0x009:
        // Timer data takes effect only while the timer control port holds 4.
        if (card.timerPortSelect == 4) StartTimers(value);
        return;
    case 0x00B: return;  // IRQ and DMA latches: the emulated card is wired as configured
    case 0x00F: card.registerControl = value; return;
    case 0x100:
        card.midiControl = value;
        // Both low bits set is a MIDI reset: waiting bytes and the overrun flag go.
        if ((value & 3) == 3) {
            card.midiCount = 0;
            card.midiOverrun = false;
        }
        return;
    case 0x101:
        if (midiOutput) midiOutput(value);
        return;
    case 0x102: card.voiceSelect = value & 0x1F; return;
    case 0x103: card.registerSelect = value; return;
    // Only latched; a 16-bit register changes when +0x105 is written.
    case 0x104: card.dataLow = value; return;
    case 0x105: {
        const uint8_t r = card.registerSelect;
        WriteRegister(r, IsSixteenBitRegister(r) ? static_cast<uint16_t>(card.dataLow | value << 8) : value);
        return;
    }
    case 0x107: WriteMemoryPort(card.memoryAddress, value); return;
    default: return;
    }
}

// ---- Playing ----

// How a voice reads card memory, fixed for a piece of output.
struct VoiceReader {
    const uint8_t* memory;
    uint32_t mask;
    uint32_t upper;
    int mode;  // 0: 8-bit, 1: 16-bit in banks, 2: 16-bit doubled (enhanced)

    // Returns a 16-bit-scale sample: an 8-bit byte is multiplied by 256. In mode 1, 0x40005 keeps
    // bank bits 0x40000 and doubles the rest into 0x4000A; both bytes of a word are masked, so no
    // read leaves memory.
    int32_t Fetch(uint32_t value) const {
        if (mode == 0) return static_cast<int8_t>(memory[(upper | value) & mask]) * 256;
        const uint32_t a = mode == 2 ? ((upper | value) << 1) & mask
                                     : ((value & 0xC0000u) | ((value & 0x1FFFFu) << 1)) & mask;
        return static_cast<int16_t>(memory[a] | memory[(a + 1) & mask] << 8);
    }
};

VoiceReader ReaderOf(const Voice& v) {
    const bool sixteen = (v.control & kSixteen) != 0;
    // register 0x10 lands at address bit 22, and 16-bit data uses mode 2 in enhanced mode and mode
    // 1 otherwise.
    return VoiceReader{card.memory.data(), card.memoryMask, uint32_t{v.upper} << 22,
                       !sixteen ? 0 : Enhanced() ? 2 : 1};
}

// Does nothing unless the voice's IRQ enable is set; a second pending source raises no new IRQ.
void RaiseVoiceIrq(uint8_t& control) {
    if (!(control & kIrqEnable)) return;
    const bool was = InterruptStatus() != 0;
    control |= kIrqPending;
    if (!was) RaiseCardIrq();
}

// Past a loop point: wraps, turns or stops.
void Boundary(Voice& v) {
    // The range lo..hi is the same whichever of start and end is larger.
    const int64_t lo = std::min(v.start, v.end), hi = std::max(v.start, v.end);
    const int64_t span = hi - lo;
    const bool down = (v.control & kDecreasing) != 0;
    RaiseVoiceIrq(v.control);
    // With no loop, or a zero-length loop, the voice parks at the end it was moving towards and
    // stops.
    if (!(v.control & kLoop) || span == 0) {
        v.position = down ? lo : hi;
        v.control |= kStopped;
        return;
    }
    // For example, lo 1000, hi 5000, moving forward to 5300: over = folded = 300, so a plain loop
    // resumes at 1300, while ping-pong resumes at 4700 and reverses; down is read before the flip.
    const int64_t over = down ? lo - v.position : v.position - hi;
    const int64_t folded = over % span;
    if (v.control & kBidirectional) {
        v.control ^= kDecreasing;
        v.position = down ? lo + folded : hi - folded;
    } else {
        v.position = down ? hi - folded : lo + folded;
    }
}

void StepRamp(Voice& v) {
    static constexpr uint32_t kRampPeriods[] = {1, 8, 64, 512};
    // Bits 6..7 of the rate choose 1, 8, 64 or 512 frames between steps; bits 0..5 give the step
    // in 12-bit level units. For example, 0x45 steps by 5 every 8 frames.
    if (++v.rampCounter < kRampPeriods[v.rampRate >> 6]) return;
    v.rampCounter = 0;
    const int32_t step = v.rampRate & 0x3F;
    // The 8-bit ramp ends move into the 12-bit level scale.
    const int32_t low = int32_t{v.rampStart} << 4, high = int32_t{v.rampEnd} << 4;
    int32_t level = v.volume >> 4;
    bool reached;
    if (v.volumeControl & kDecreasing) {
        level -= step;
        reached = level <= low;
        if (reached) level = low;
    } else {
        level += step;
        reached = level >= high;
        if (reached) level = high;
    }
    v.volume = static_cast<uint16_t>(std::clamp(level, 0, 4095) << 4);
    if (!reached) return;
    RaiseVoiceIrq(v.volumeControl);
    // At an end, a ramp without loop stops, a bidirectional ramp reverses, and otherwise the level
    // jumps back to the end the ramp started from.
    if (!(v.volumeControl & kLoop)) {
        v.volumeControl |= kStopped;
    } else if (v.volumeControl & kBidirectional) {
        v.volumeControl ^= kDecreasing;
    } else {
        v.volume = static_cast<uint16_t>(((v.volumeControl & kDecreasing) ? high : low) << 4);
    }
}

bool Playing(const Voice& v) { return (v.control & (kStopped | kStop)) == 0; }
bool Ramping(const Voice& v) { return (v.volumeControl & (kStopped | kStop)) == 0; }

void Gains(const Voice& v, int32_t& left, int32_t& right) {
    const int32_t level = v.volume >> 4;
    if (Enhanced()) {
        // Enhanced offsets subtract from the log level, so each 256 of offset halves the gain; the
        // level floors at 0.
        left = gainTable[std::max(0, level - (v.leftOffset >> 4))];
        right = gainTable[std::max(0, level - (v.rightOffset >> 4))];
        return;
    }
    const int32_t g = gainTable[level];
    // A pan of 0 puts all the gain left and 15 puts all of it right; for example, g = 256 and pan
    // 7 give right 119 and left 137.
    right = g * v.pan / 15;
    left = g - right;
}

void PlayVoice(Voice& v, int32_t* mix, uint32_t frames) {
    // GF1 drops bit 0 of the frequency before halving it; 0x400 steps one sample per frame.
    const int64_t increment = Enhanced() ? v.frequency >> 1 : (v.frequency & 0xFFFE) >> 1;
    int32_t left, right;
    Gains(v, left, right);
    const VoiceReader reader = ReaderOf(v);
    const int64_t lo = std::min(v.start, v.end), hi = std::max(v.start, v.end);
    for (uint32_t i = 0; i < frames; ++i) {
        // Ramps keep stepping while the wave is stopped; the voice leaves the loop only when both
        // are stopped.
        if (Ramping(v)) {
            StepRamp(v);
            Gains(v, left, right);
        }
        if (!Playing(v)) {
            if (!Ramping(v)) return;
            continue;
        }
        const uint32_t value = static_cast<uint32_t>(v.position >> 9);
        const int32_t fraction = static_cast<int32_t>(v.position & 511);
        const int32_t s0 = reader.Fetch(value);
        const int32_t s1 = reader.Fetch(value + 1);
        // Linear interpolation between neighbours, the fraction taken in 512ths.
        const int32_t s = s0 + (((s1 - s0) * fraction) >> 9);
        // Gains stay below 65536, so a 16-bit sample times a gain fits int32 before the shift.
        mix[2 * i] += (s * left) >> 16;
        mix[2 * i + 1] += (s * right) >> 16;
        if (v.control & kDecreasing) {
            v.position -= increment;
            // Reaching an end exactly also goes through Boundary.
            if (v.position <= lo) Boundary(v);
        } else {
            v.position += increment;
            if (v.position >= hi) Boundary(v);
        }
    }
}

void PlaySegment(int16_t* out, uint32_t frames) {
    static int32_t mix[2 * 256];
    while (frames > 0) {
        const uint32_t piece = std::min<uint32_t>(frames, 256);
        std::memset(mix, 0, sizeof(int32_t) * 2 * piece);
        // Silent unless reset bits 0 and 1 are both set and mix control bit 1 is clear; voices
        // still advance while silent.
        const bool audible = (card.reset & 0x03) == 0x03 && (card.mixControl & 0x02) == 0;
        const int voices = VoiceCount();
        for (int i = 0; i < voices; ++i) PlayVoice(card.voices[i], mix, piece);
        for (uint32_t k = 0; k < 2 * piece; ++k)
            out[k] = audible ? static_cast<int16_t>(std::clamp(mix[k], -32768, 32767)) : 0;
        out += 2 * piece;
        frames -= piece;
    }
}

// Timer periods are counted in frame-microseconds: a frame is 1000000 of
// them and a microsecond is one per frame of the output rate.
constexpr int64_t kTimerUnits[2] = {80, 320};

// For example, count 0xFF at 44100 Hz is 1 x 80 x 44100 = 3528000 units, 3.528 frames.
int64_t TimerPeriod(int t, uint32_t rate) { return int64_t{256 - card.timers[t].count} * kTimerUnits[t] * rate; }

// Frames until the next timer event (at most limit).
uint32_t FramesToNextEvent(uint32_t limit, uint32_t rate) {
    uint32_t frames = limit;
    for (int t = 0; t < 2; ++t) {
        const Timer& timer = card.timers[t];
        if (!timer.running) continue;
        const int64_t left = TimerPeriod(t, rate) - timer.remaining;
        // Rounded up and at least 1, so GusCardPlay always makes progress. The example above needs
        // 4 frames.
        const int64_t needed = std::max<int64_t>(1, (left + 999999) / 1000000);
        frames = static_cast<uint32_t>(std::min<int64_t>(frames, needed));
    }
    return frames;
}

void AdvanceTimers(uint32_t frames, uint32_t rate) {
    for (int t = 0; t < 2; ++t) {
        Timer& timer = card.timers[t];
        if (!timer.running) continue;
        // Continuing the example, after 4 frames 4000000 - 3528000 = 472000 carries into the next
        // period.
        timer.remaining += int64_t{frames} * 1000000;
        const int64_t period = TimerPeriod(t, rate);
        while (timer.remaining >= period) {
            timer.remaining -= period;
            const uint8_t bit = static_cast<uint8_t>(0x04 << t);
            // A timer with its enable in register 0x45 clear keeps wrapping but sets no status.
            if (!(card.timerControl & bit)) continue;
            const bool was = InterruptStatus() != 0;
            card.timerStatus |= bit;
            if (t == 0) ++card.timerInterrupts;
            if (!was) RaiseCardIrq();
        }
    }
}

}  // namespace

GusCardConfig GusCardConfigFromEnvironment() {
    GusCardConfig config;
    std::string text;
    if (DosGetEnvironment("ULTRASND", text)) {
        unsigned port = config.port;
        int dma = 1, dma2 = 1, irq = config.irq, midiIrq = config.midiIrq;
        // Fields after a mismatch keep their defaults.
        std::sscanf(text.c_str(), "%x,%d,%d,%d,%d", &port, &dma, &dma2, &irq, &midiIrq);
        // A port from 1 to 0xFDFF is accepted, and IRQs from 2 to 15.
        if (port > 0 && port < 0xFE00) config.port = static_cast<uint16_t>(port);
        if (irq >= 2 && irq <= 15) config.irq = static_cast<uint8_t>(irq);
        if (midiIrq >= 2 && midiIrq <= 15) config.midiIrq = static_cast<uint8_t>(midiIrq);
    }
    // Read after ULTRASND, so VEXO_GUS_MEMORY below can still override the 16 MB.
    if (DosGetEnvironment("INTERWAVE", text)) {
        config.interWave = true;
        config.memoryBytes = 16u << 20;
    }
    if (DosGetEnvironment("VEXO_GUS_MEMORY", text)) {
        const long kb = std::strtol(text.c_str(), nullptr, 10);
        uint32_t bytes = 256u << 10;
        while (bytes < (16u << 20) && int64_t{bytes} < int64_t{kb} * 1024) bytes <<= 1;
        config.memoryBytes = bytes;
    }
    return config;
}

bool PlugGusCard(const GusCardConfig& config) {
    BuildGainTable();
    UnplugGusCard();
    // Allocated, and zeroed, before the guard is taken.
    std::vector<uint8_t> memory(config.memoryBytes);
    InterruptGuard guard;
    InstallInterruptControllers();
    // The card's earlier ports are already released, so a failed plug leaves no card in the
    // machine.
    if (!ClaimPorts(config.port, kLowPorts, ReadPort, WritePort)) return false;
    if (!ClaimPorts(static_cast<uint16_t>(config.port + 0x100), kHighPorts, ReadPort, WritePort)) {
        // Gives back the low range when the high range cannot be claimed.
        ReleasePorts(config.port);
        return false;
    }
    card = Card{};
    card.config = config;
    card.memory.swap(memory);
    card.memoryMask = config.memoryBytes - 1;
    card.plugged = true;
    return true;
}

void UnplugGusCard() {
    std::vector<uint8_t> memory;
    {
        InterruptGuard guard;
        if (!card.plugged) return;
        ReleasePorts(card.config.port);
        ReleasePorts(static_cast<uint16_t>(card.config.port + 0x100));
        card.plugged = false;
        // The memory swaps into a local and is freed after the guard's block ends.
        memory.swap(card.memory);
    }
}

bool GusCardPlugged() {
    InterruptGuard guard;
    return card.plugged;
}

GusCardConfig GusCardConfiguration() {
    InterruptGuard guard;
    return card.config;
}

uint32_t GusCardOutputRate() {
    InterruptGuard guard;
    return OutputRate();
}

void GusCardPlay(int16_t* out, uint32_t frames) {
    InterruptGuard guard;
    if (!card.plugged) {
        std::memset(out, 0, sizeof(int16_t) * 2 * frames);
        return;
    }
    while (frames > 0) {
        // Read again for each segment, because a handler run by AdvanceTimers can change the
        // active voices or enhanced mode.
        const uint32_t rate = OutputRate();
        const uint32_t piece = FramesToNextEvent(frames, rate);
        PlaySegment(out, piece);
        out += 2 * piece;
        frames -= piece;
        AdvanceTimers(piece, rate);  // the handler may run here
    }
}

void SetGusRateListener(GusRateListener listener) {
    InterruptGuard guard;
    rateListener = listener;
}

void GusCardMidiInput(uint8_t byte) {
    InterruptGuard guard;
    if (!card.plugged) return;
    if (card.midiCount == kMidiRing) {  // overrun: the byte is lost
        card.midiOverrun = true;
        return;
    }
    // Stores after the waiting bytes, wrapping at 64.
    card.midiRing[(card.midiHead + card.midiCount) % kMidiRing] = byte;
    ++card.midiCount;
    // Raises the MIDI IRQ only when MIDI control bit 7 and reset bit 2 are both set.
    if ((card.midiControl & 0x80) && InterruptsOn()) RaiseIrq(card.config.midiIrq);
}

void SetGusMidiOutput(GusMidiOutput output, GusMidiOutputReady ready) {
    InterruptGuard guard;
    midiOutput = output;
    midiOutputReady = ready;
}

GusVoiceState GusCardVoice(int voice) {
    InterruptGuard guard;
    // Only the low 5 bits of the index count.
    const Voice& v = card.voices[voice & 31];
    return GusVoiceState{v.control, v.volumeControl, v.frequency, v.start, v.end, static_cast<uint32_t>(v.position),
                         v.volume,  v.pan,           v.leftOffset, v.rightOffset};
}

uint8_t GusCardActiveVoices() {
    InterruptGuard guard;
    return VoiceCount();
}

uint8_t GusCardPeek(uint32_t address) {
    InterruptGuard guard;
    // Reads memory directly, without the missing-bank check.
    return card.plugged ? card.memory[address & card.memoryMask] : 0;
}

uint32_t GusCardTimerInterrupts() {
    InterruptGuard guard;
    return card.timerInterrupts;
}

uint32_t GusCardTimer1Starts() {
    InterruptGuard guard;
    return card.timer1Starts;
}

uint8_t GusCardMixControl() {
    InterruptGuard guard;
    return card.mixControl;
}

}  // namespace platform
