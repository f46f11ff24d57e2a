/*
 * Drives a Sound Blaster-type card. It reads the port, IRQ and DMA channels from the BLASTER
 * variable, detects the DSP and its version, and plays the software mixer's output by DMA from a
 * ring in low memory. SbDetect must run before SbInit, which keeps the version found. SbInit takes
 * the IRQ vector, the IRQ mask, the ring and the timer clock, marking each in sbState so
 * ReleaseTaken can undo any subset. While output runs, the ring is refilled from the card's
 * interrupt and from a timer whose clock advances with the frames the card has played; versions
 * 2.00, 3.00 and 4.00 choose commands and features.
 */
#include "sound/drivers/sound_blaster.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/bios_ticks.h"
#include "platform/conventional_memory.h"
#include "platform/dos_environment.h"
#include "platform/interrupt_controller.h"
#include "platform/interrupt_lock.h"
#include "platform/port_io.h"
#include "platform/sb_dsp.h"
#include "platform/sdl_audio.h"
#include "sound/mixer.h"
#include "sound/sound_device.h"
#include "sound/timer_service.h"


// Everything SbInit takes and SbStop, SbClose and ReleaseTaken give back; SbInit clears it but
// keeps dspVersion from SbDetect.
SoundBlasterState sbState;

namespace {

using platform::inportb;
using platform::outportb;

constexpr uint16_t kMixerIndexPort = 0x4;
constexpr uint16_t kMixerDataPort = 0x5;
constexpr uint16_t kResetPort = 0x6;
constexpr uint16_t kReadDataPort = 0xA;
constexpr uint16_t kWritePort = 0xC;
constexpr uint16_t kReadStatusPort = 0xE;
constexpr uint16_t kAcknowledge16Port = 0xF;

constexpr uint8_t kOutputControlRegister = 0x0E;
constexpr uint8_t kStereoBit = 0x02;
constexpr uint8_t kFilterOffBit = 0x20;

constexpr uint32_t kDspWaitTicks = 2;
constexpr uint32_t kPresencePolls = 65535;
// The DSP block length never exceeds this many units, however large the ring.
constexpr uint32_t kMaxBlockUnits = 4096;
// Refills run at least this often per second, even for slow, small outputs.
constexpr uint32_t kMinRefillRate = 50;
constexpr size_t kBlasterTextBytes = 128;

const char kBadBlaster[] = "Bad BLASTER variable";
const char kNoBlaster[] = "No BLASTER variable";
const char kBadIrq[] = "Bad IRQ number";
const char kBadDma[] = "Bad DMA channel";
const char kNoDmaBuffer[] = "Unable to alloc DMA buffer";

// Register ports are the base plus an offset up to 0xF; bases are accepted only up to 0xFFF0, so
// the sum stays within 16 bits.
uint16_t Port(uint16_t offset) { return static_cast<uint16_t>(soundHardware.port + offset); }

bool Stereo() { return (GetOutputOptions() & OutputStereo) != 0; }
bool Sixteen() { return (GetOutputOptions() & Output16Bit) != 0; }
uint16_t Version() { return sbState.dspVersion; }

// ---- The BLASTER variable ----

struct BlasterValues {
    // A has-flag means the letter came with at least one digit; a later letter of the same kind
    // overwrites an earlier one.
    bool hasPort = false, hasIrq = false, hasDma8 = false, hasDma16 = false;
    uint32_t port = 0, irq = 0, dma8 = 0, dma16 = 0;
};

// The entry "BLASTER=..." or "BLASTER =...", names compared without case,
// its value copied (at most kBlasterTextBytes - 1 characters) in upper case.
bool FindBlasterText(char (&text)[kBlasterTextBytes]) {
    std::string value;
    if (!platform::DosFindEnvironmentIgnoringCase("blaster", value)) return false;
    size_t length = 0;
    for (; length < value.size() && length + 1 < kBlasterTextBytes; ++length)
        text[length] = static_cast<char>(std::toupper(static_cast<unsigned char>(value[length])));
    // A longer value is cut at 127 characters, and the rest is never parsed.
    text[length] = '\0';
    return true;
}

// Digits in the given base after a letter; saturates instead of wrapping,
// so an absurd value stays absurd and is refused later.
bool ReadNumber(const char*& s, uint32_t base, uint32_t& value) {
    // s is left at the first character that is not a digit of the base; false when no digit came,
    // with value 0.
    value = 0;
    const char* start = s;
    for (;; ++s) {
        uint32_t digit;
        if (*s >= '0' && *s <= '9') {
            digit = static_cast<uint32_t>(*s - '0');
        } else if (base == 16 && *s >= 'A' && *s <= 'F') {
            digit = static_cast<uint32_t>(*s - 'A' + 10);
        } else {
            break;
        }
        value = value > 0xFFFFFF ? 0xFFFFFFFu : value * base + digit;
    }
    return s != start;
}

bool ParseBlaster(BlasterValues& values) {
    char text[kBlasterTextBytes];
    if (!FindBlasterText(text)) return false;
    // Example: "A220 I5 D1 H5 T6" gives port 0x220, IRQ 5, 8-bit DMA 1 and 16-bit DMA 5; T6 is
    // skipped up to the next space. A letter without digits records nothing, and parsing goes on
    // at the next character.
    for (const char* s = text; *s;) {
        const char letter = *s++;
        uint32_t value = 0;
        switch (letter) {
        case 'A':
            if (ReadNumber(s, 16, value)) values.hasPort = true, values.port = value;
            break;
        case 'I':
            if (ReadNumber(s, 10, value)) values.hasIrq = true, values.irq = value;
            break;
        case 'D':
            if (ReadNumber(s, 10, value)) values.hasDma8 = true, values.dma8 = value;
            break;
        case 'H':
            if (ReadNumber(s, 10, value)) values.hasDma16 = true, values.dma16 = value;
            break;
        case ' ':
            break;
        default:
            // Other letters (T, M, P, E) and their numbers are not ours.
            while (*s && *s != ' ') ++s;
            break;
        }
    }
    return true;
}

bool Valid8BitChannel(uint32_t channel) { return channel <= 3; }
// Declared here because ReadBlasterVariable uses it before its definition.
bool Valid16BitChannel(uint32_t channel);

}  // namespace

// Fills only fields still not set, and only with values in range; an out-of-range value leaves its
// field not set instead of refusing the variable. False only when there is no BLASTER entry.
bool ReadBlasterVariable(SoundHardwareSettings& settings) {
    BlasterValues blaster;
    if (!ParseBlaster(blaster)) return false;
    if (settings.port == kPortNotSet && blaster.hasPort && blaster.port <= 0xFFF0)
        settings.port = static_cast<uint16_t>(blaster.port);
    if (settings.irq == kIrqNotSet && blaster.hasIrq && blaster.irq < kIrqNotSet)
        settings.irq = static_cast<uint8_t>(blaster.irq);
    if (settings.dma8 == kDmaNotSet && blaster.hasDma8 && Valid8BitChannel(blaster.dma8))
        settings.dma8 = static_cast<uint8_t>(blaster.dma8);
    if (settings.dma16 == kDmaNotSet && blaster.hasDma16 && Valid16BitChannel(blaster.dma16))
        settings.dma16 = static_cast<uint8_t>(blaster.dma16);
    return true;
}

namespace {

bool Valid16BitChannel(uint32_t channel) { return channel >= 5 && channel <= 7; }

// Returns the same code it stores in VXAError, so init paths can simply return Fail(...).
int Fail(const char* message) {
    SetDeviceMessage(message);
    VXAError = VXADeviceMessage;
    return VXADeviceMessage;
}

// ---- DSP access ----

// Waits until the port's bit 7 equals wanted, for at most two ticks of the
// system clock. The clock is read from the host's monotonic time, so the
// limit holds also with interrupts disabled.
void WaitForBit7(uint16_t port, bool wanted) {
    // On timeout it simply returns: DspWrite then writes and DspRead reads whatever the port
    // holds, so a missing card costs at most two ticks per byte, never a hang.
    const uint32_t start = platform::BiosTicks();
    while (((inportb(port) & 0x80) != 0) != wanted)
        if (platform::BiosTicks() - start >= kDspWaitTicks) return;
}

bool CardPresent() {
    // After the reset, the status port is polled until bit 7 is set or 65535 polls pass; the card
    // counts as present only if the data port then reads 0xAA.
    DspReset();
    for (uint32_t poll = 0; poll < kPresencePolls; ++poll)
        if (inportb(Port(kReadStatusPort)) & 0x80) break;
    return inportb(Port(kReadDataPort)) == 0xAA;
}

uint16_t ReadVersion() {
    // Both reply bytes are read even when SBSTD is set, so neither is left waiting in the DSP.
    DspWrite(0xE1);
    const uint8_t major = DspRead();
    const uint8_t minor = DspRead();
    // With SBSTD set, the card is taken as version 2.00 whatever it reported: no stereo, no 16-bit
    // and the 2.00 start command.
    if (platform::DosGetEnvironment("SBSTD")) return 0x200;
    return static_cast<uint16_t>(major << 8 | minor);
}

uint32_t Capabilities(uint16_t version) {
    uint32_t capabilities = CapSoftwareMixing;
    if (version >= 0x300) capabilities |= CapStereo;
    if (version >= 0x400) capabilities |= Cap16Bit;
    return capabilities;
}

const char* NameOf(uint16_t version) {
    if (version >= 0x400) return "Sound Blaster 16";
    if (version >= 0x300) return "Sound Blaster Pro";
    return "Sound Blaster";
}

// ---- The refill timer's clock ----

// While the driver is in charge, the PC timer counts on the card's sample
// clock: the converter plays in bursts whenever the host asks for sound, and
// a refill timer running on the host's own clock could fall a whole ring
// behind a burst. Counted this way, refills land where they would on the
// machine, however the host groups its requests.
class CardSampleClock : public TimerClock {
public:
    uint64_t Now() override { return cycles_; }
    // Converts played frames to timer-input cycles; the remainder carries the fraction to the next
    // call, so many small advances sum to the same count as one large one. Frame rate 0 advances
    // nothing.
    void Advance(uint32_t frames, uint32_t frameRate) {
        if (frameRate == 0) return;
        const uint64_t scaled = uint64_t{frames} * kTimerInputRate + remainder_;
        cycles_ += scaled / frameRate;
        remainder_ = scaled % frameRate;
    }

private:
    uint64_t cycles_ = 0;
    uint64_t remainder_ = 0;
};

CardSampleClock cardClock;
bool cardClockInUse = false;

// Called with the frames the card just played; timers that fall due on the advanced clock run at
// once.
void OnCardFrames(uint32_t frames, uint32_t frameRate) {
    cardClock.Advance(frames, frameRate);
    RunDueTimerInterrupts();
}

void UseCardClock() {
    platform::SetSbClockListener(OnCardFrames);
    SetTimerClock(&cardClock);
    cardClockInUse = true;
}

void ReleaseCardClock() {
    // The flag lets ReleaseTaken call this after failures that came before UseCardClock.
    if (!cardClockInUse) return;
    platform::SetSbClockListener(nullptr);
    SetTimerClock(nullptr);
    cardClockInUse = false;
}

// ---- Interrupts ----

void EndOfInterrupt() {
    // IRQs 8..15 arrive through the second controller, which needs its own end of interrupt before
    // the first controller's.
    if (soundHardware.irq >= 8) outportb(0xA0, 0x20);
    outportb(0x20, 0x20);
}

void AcknowledgingHandler() {
    platform::InterruptGuard guard;
    // Reading this port acknowledges the card's interrupt: 16-bit transfers have their own port,
    // and 8-bit ones use the read-status port.
    inportb(Port(Sixteen() ? kAcknowledge16Port : kReadStatusPort));
    RefillRing();
    EndOfInterrupt();
}

void WriteBlockLength() {
    // The DSP takes the length minus one, low byte first: 1024 units are sent as 0xFF, then 0x03.
    const uint32_t last = sbState.blockUnits - 1;
    DspWrite(static_cast<uint8_t>(last));
    DspWrite(static_cast<uint8_t>(last >> 8));
}

// Cards below 2.00 stop after every block: the next one is started first,
// so the converter never waits for the mixing.
void RearmingHandler() {
    platform::InterruptGuard guard;
    DspWrite(0x14);
    WriteBlockLength();
    inportb(Port(kReadStatusPort));
    RefillRing();
    EndOfInterrupt();
}

// The bit within one controller's mask: IRQ 10 gives 0x04 on the second controller.
uint8_t MaskBit(int irq) { return static_cast<uint8_t>(1u << (irq & 7)); }

void UnmaskIrq() {
    platform::InterruptGuard guard;
    const int irq = soundHardware.irq;
    const uint16_t maskPort = irq >= 8 ? 0xA1 : 0x21;
    const uint8_t mask = inportb(maskPort);
    sbState.irqWasMasked = (mask & MaskBit(irq)) != 0;
    outportb(maskPort, static_cast<uint8_t>(mask & ~MaskBit(irq)));
    if (irq >= 8) {
        const uint8_t master = inportb(0x21);
        sbState.cascadeWasMasked = (master & MaskBit(2)) != 0;
        outportb(0x21, static_cast<uint8_t>(master & ~MaskBit(2)));
    }
    sbState.masksChanged = true;
}

void RemaskIrq() {
    platform::InterruptGuard guard;
    const int irq = soundHardware.irq;
    if (sbState.irqWasMasked) {
        const uint16_t maskPort = irq >= 8 ? 0xA1 : 0x21;
        outportb(maskPort, static_cast<uint8_t>(inportb(maskPort) | MaskBit(irq)));
    }
    if (irq >= 8 && sbState.cascadeWasMasked) outportb(0x21, static_cast<uint8_t>(inportb(0x21) | MaskBit(2)));
    sbState.masksChanged = false;
}

// ---- The ring ----

bool AllocateRing() {
    const uint32_t ring = soundHardware.ringBytes;
    platform::DosMemoryBlock block;
    // Twice the ring is allocated, so that when the first half crosses a 64 KB boundary the second
    // half can be used.
    if (ring == 0 || !platform::AllocateDosMemory(ring * 2, block)) return false;
    sbState.ringSelector = block.selector;
    sbState.ringAllocated = true;
    // A failed lock is not an error; FreeRing undoes only a lock that succeeded.
    sbState.ringLocked = platform::LockLinearRegion(block.linear, block.bytes);
    // The DMA controller cannot carry into the page register: a ring that
    // crosses a 64 KB boundary would play from the wrong memory.
    const bool firstHalfCrosses = (block.linear >> 16) != ((block.linear + ring - 1) >> 16);
    // Example: a block at 0x1FC00 with a 2048-byte ring would end at 0x203FF, in the next 64 KB
    // page, so the ring starts at 0x20400.
    sbState.ringLinear = firstHalfCrosses ? block.linear + ring : block.linear;
    sbState.ringBytes = ring;
    return true;
}

void FreeRing() {
    if (sbState.ringLocked) platform::UnlockLinearRegion(sbState.ringLinear, sbState.ringBytes * 2);
    if (sbState.ringAllocated) platform::FreeDosMemory(sbState.ringSelector);
    sbState.ringLocked = sbState.ringAllocated = false;
    platform::InterruptGuard guard;
    // The mixer's ring is emptied under the guard, so no refill writes into memory that has just
    // been freed.
    mixerRing = MixerRing{};
}

void PointMixerAtRing() {
    platform::InterruptGuard guard;
    uint8_t* start = platform::LinearPointer(sbState.ringLinear, sbState.ringBytes);
    mixerRing.start = start;
    mixerRing.end = start + sbState.ringBytes;
    mixerRing.write = start;
    mixerRing.busy = 0;
    // Nothing mixed yet; the DMA position is read through SbDmaRemaining.
    mixerRing.dmaRemaining = SbDmaRemaining;
}

// ---- Transfer ----

void ProgramDma(const DmaChannelDescriptor& d) {
    // Channels 4..7 count in words, so address and count are halved: a 2048-byte ring on channel 5
    // is programmed as 1023. The page port still takes the byte address from bit 16 up.
    const bool words = d.channel >= 4;
    const uint32_t address = words ? sbState.ringLinear / 2 : sbState.ringLinear;
    const uint32_t count = (words ? sbState.ringBytes / 2 : sbState.ringBytes) - 1;
    // The channel is masked with index + 4, the value SbStop also writes, while it is programmed;
    // the final write of its bare index unmasks it.
    outportb(d.maskPort, static_cast<uint8_t>(d.index + 4));
    outportb(d.modePort, static_cast<uint8_t>(0x18 + d.index));
    // Clearing the flip-flop makes the next two writes to a register go low byte, then high byte.
    outportb(d.flipFlopPort, 0);
    outportb(d.addressPort, static_cast<uint8_t>(address));
    outportb(d.addressPort, static_cast<uint8_t>(address >> 8));
    outportb(d.pagePort, static_cast<uint8_t>(sbState.ringLinear >> 16));
    outportb(d.flipFlopPort, 0);
    outportb(d.countPort, static_cast<uint8_t>(count));
    outportb(d.countPort, static_cast<uint8_t>(count >> 8));
    outportb(d.maskPort, d.index);
}

void StartDsp() {
    const uint16_t version = Version();
    // From 4.00, the rate is sent in Hz, high byte first, and the command pair selects 16 or 8
    // bits and stereo or mono. From 2.00, the block length is set, then the start command for
    // exactly 2.00 or the one for later versions. Below 2.00, one block starts, and
    // RearmingHandler repeats it.
    if (version >= 0x400) {
        const uint32_t hz = mixer.mixingFrequency;
        DspWrite(0x41);
        DspWrite(static_cast<uint8_t>(hz >> 8));
        DspWrite(static_cast<uint8_t>(hz));
        if (Sixteen()) {
            DspWrite(0xB6);
            DspWrite(Stereo() ? 0x30 : 0x10);
        } else {
            DspWrite(0xC6);
            DspWrite(Stereo() ? 0x20 : 0x00);
        }
        WriteBlockLength();
    } else if (version >= 0x200) {
        DspWrite(0x48);
        WriteBlockLength();
        DspWrite(version == 0x200 ? 0x1C : 0x90);
    } else {
        DspWrite(0x14);
        WriteBlockLength();
    }
}

uint32_t RefillTimerPeriod() {
    const uint32_t bytesPerSecond = uint32_t{mixer.mixingFrequency} * (Sixteen() ? 2u : 1u) * (Stereo() ? 2u : 1u);
    // The refill rate is twice the ring turns per second, at least 50. At 44100 Hz 16-bit stereo
    // with a 2048-byte ring, 176400 bytes a second give 172 refills; 8000 Hz 8-bit mono gives 7,
    // raised to 50.
    const uint32_t rate = std::max(kMinRefillRate, 2 * bytesPerSecond / std::max<uint32_t>(1, sbState.ringBytes));
    return kTimerInputRate / rate;
}

// Stops output if it runs; returns whether it did.
bool Pause() {
    const bool running = IsOutputRunning();
    if (running) SbStop();
    return running;
}

// Undoes only what sbState marks as taken, so it serves both SbClose and every failure inside
// SbInit; the line is remasked before the old vector returns.
void ReleaseTaken() {
    if (IsOutputRunning()) SbStop();
    if (sbState.masksChanged) RemaskIrq();
    if (sbState.vectorSaved) {
        platform::SetProtectedModeVector(sbState.vector, sbState.previousHandler);
        sbState.vectorSaved = false;
    }
    if (sbState.systemTimerSaved) {
        RestoreSystemTimer();
        sbState.systemTimerSaved = false;
    }
    ReleaseCardClock();
    FreeRing();
}

}  // namespace

bool MakeDmaChannelDescriptor(int channel, DmaChannelDescriptor& d) {
    constexpr uint8_t kPages[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
    // Channels 0..3 use the first controller's ports. Channels 5..7 use the second's, four apart:
    // channel 5 gives index 1, address port 0xC4 and count port 0xC6. Channel 4 is refused.
    if (channel < 0 || channel > 7 || channel == 4) return false;
    d.channel = static_cast<uint8_t>(channel);
    if (channel < 4) {
        d.index = static_cast<uint8_t>(channel);
        d.addressPort = static_cast<uint8_t>(2 * channel);
        d.countPort = static_cast<uint8_t>(2 * channel + 1);
        d.maskPort = 0x0A;
        d.modePort = 0x0B;
        d.flipFlopPort = 0x0C;
    } else {
        d.index = static_cast<uint8_t>(channel - 4);
        d.addressPort = static_cast<uint8_t>(0xC0 + 4 * d.index);
        d.countPort = static_cast<uint8_t>(d.addressPort + 2);
        d.maskPort = 0xD4;
        d.modePort = 0xD6;
        d.flipFlopPort = 0xD8;
    }
    d.pagePort = kPages[channel];
    return true;
}

void DspReset() {
    outportb(Port(kResetPort), 1);
    // The eight reads, whose values are discarded, space the two writes to the reset port.
    for (int i = 0; i < 8; ++i) inportb(Port(kResetPort));
    outportb(Port(kResetPort), 0);
}

void DspWrite(uint8_t value) {
    WaitForBit7(Port(kWritePort), false);
    outportb(Port(kWritePort), value);
}

uint8_t DspRead() {
    WaitForBit7(Port(kReadStatusPort), true);
    return inportb(Port(kReadDataPort));
}

void MixerWrite(uint8_t reg, uint8_t value) {
    // The guard keeps the index write and its data access together.
    platform::InterruptGuard guard;
    outportb(Port(kMixerIndexPort), reg);
    outportb(Port(kMixerDataPort), value);
}

uint8_t MixerRead(uint8_t reg) {
    platform::InterruptGuard guard;
    outportb(Port(kMixerIndexPort), reg);
    return inportb(Port(kMixerDataPort));
}

int SbDetect(DeviceInfo& info) {
    // The card is in the machine as long as the host has audio.
    platform::AttachSoundBlasterCard();
    BlasterValues blaster;
    // A BLASTER port is used only when none was given. A variable without A, or with an A above
    // 0xFFF0, fails detection with a message. Without the variable and without a port, detection
    // just reports no card.
    if (ParseBlaster(blaster) && soundHardware.port == kPortNotSet) {
        if (!blaster.hasPort || blaster.port > 0xFFF0) {
            Fail(kBadBlaster);
            return 0;
        }
        soundHardware.port = static_cast<uint16_t>(blaster.port);
    }
    if (soundHardware.port == kPortNotSet || !CardPresent()) return 0;
    const uint16_t version = ReadVersion();
    // SbInit keeps this value; everything version-dependent reads it through Version().
    sbState.dspVersion = version;
    info.name = NameOf(version);
    info.init = SbInit;
    info.capabilities = Capabilities(version);
    return 1;
}

int SbInit() {
    VXA.SetMixingFrequency = SbSetMixingFrequency;
    VXA.SetStereo = SbSetStereo;
    const SoundBlasterState previous = sbState;
    // State from any earlier run is dropped, except the version detection found.
    sbState = SoundBlasterState{};
    sbState.dspVersion = previous.dspVersion;

    BlasterValues blaster;
    // With BLASTER, an IRQ and an 8-bit channel are required only when not given; an IRQ above 255
    // is pinned to 255 and then refused as a bad IRQ. Without BLASTER, the port, IRQ and 8-bit
    // channel must all have been given.
    if (ParseBlaster(blaster)) {
        if (soundHardware.irq == kIrqNotSet) {
            if (!blaster.hasIrq) return Fail(kBadBlaster);
            soundHardware.irq = static_cast<uint8_t>(std::min<uint32_t>(blaster.irq, kIrqNotSet));
        }
        if (soundHardware.dma8 == kDmaNotSet) {
            if (!blaster.hasDma8 || !Valid8BitChannel(blaster.dma8)) return Fail(kBadBlaster);
            soundHardware.dma8 = static_cast<uint8_t>(blaster.dma8);
        }
        // An H outside 5..7 names no 16-bit channel: 16-bit data then goes
        // over the 8-bit one, as when H is missing.
        if (Version() >= 0x400 && soundHardware.dma16 == kDmaNotSet && blaster.hasDma16 &&
            Valid16BitChannel(blaster.dma16))
            soundHardware.dma16 = static_cast<uint8_t>(blaster.dma16);
    } else if (soundHardware.port == kPortNotSet || soundHardware.irq == kIrqNotSet ||
               soundHardware.dma8 == kDmaNotSet) {
        return Fail(kNoBlaster);
    }
    // Given values are checked too: 8-bit DMA 0..3, 16-bit DMA 5..7 or not set, IRQ 2..15.
    if (!Valid8BitChannel(soundHardware.dma8) ||
        (soundHardware.dma16 != kDmaNotSet && !Valid16BitChannel(soundHardware.dma16)))
        return Fail(kBadDma);
    if (soundHardware.irq < 2 || soundHardware.irq > 15) return Fail(kBadIrq);
    sbState.vector = static_cast<uint8_t>(platform::VectorOfIrq(soundHardware.irq));

    DspReset();
    VXA.Start = SbStart;
    VXA.Stop = SbStop;
    VXA.Close = SbClose;
    InstallMixer();

    // Nothing was taken before this point, so the earlier failures need no release.
    if (!AllocateRing()) {
        ReleaseTaken();
        return Fail(kNoDmaBuffer);
    }
    PointMixerAtRing();
    if (MixerInit() != 0) {
        ReleaseTaken();
        VXAError = VXANoMemory;
        return VXANoMemory;
    }
    // An output already set to stereo turns on the card's stereo output too.
    if (Stereo()) SbSetStereo(1);

    // The handler goes in before the line is unmasked, so no interrupt of
    // the card ever reaches the handler that was there before.
    {
        platform::InterruptGuard guard;
        sbState.previousHandler = platform::GetProtectedModeVector(sbState.vector);
        sbState.vectorSaved = true;
        platform::SetProtectedModeVector(sbState.vector, Version() >= 0x200 ? AcknowledgingHandler : RearmingHandler);
        UnmaskIrq();
    }

    // Stereo is then taken from HasStereoCapability, replacing the earlier setting.
    SetOutputOptions((GetOutputOptions() & ~static_cast<uint32_t>(OutputStereo)) |
                     (HasStereoCapability() ? OutputStereo : 0u));
    // Called once the options are final, so that below 4.00 the time constant matches the channel
    // count.
    SbSetMixingFrequency(mixer.mixingFrequency);
    // From here on, the timer service counts on the card's clock; the system timer is saved so
    // ReleaseTaken can restore it.
    UseCardClock();
    SaveSystemTimer();
    sbState.systemTimerSaved = true;
    return 0;
}

void SbSetMixingFrequency(int32_t hz) {
    // Output is stopped around the change and restarted only if it was running.
    const bool wasRunning = Pause();
    int32_t rate = hz;
    if (Version() < 0x400) {
        // Example: 22050 Hz mono gives 1000000 / 22050 = 45, tc = 211 and a real 22222 Hz. Stereo
        // 22050 divides by 44100, giving 22, tc = 234 and 45454 / 2 = 22727 Hz. The mixer gets the
        // rate the card will really play.
        const int64_t values = int64_t{hz} * (Stereo() ? 2 : 1);
        // The time constant is one byte: rates it cannot express are taken
        // at the nearest end of its range.
        const int64_t quotient = std::clamp<int64_t>(values > 0 ? 1000000 / values : 256, 1, 256);
        const uint8_t tc = static_cast<uint8_t>(quotient == 0 ? 255 : 256 - quotient);
        {
            platform::InterruptGuard guard;
            DspWrite(0x40);
            DspWrite(tc);
        }
        rate = static_cast<int32_t>(1000000 / (256 - tc));
        if (Stereo()) rate /= 2;
    }
    // From 4.00, the requested rate is kept as it is, but within 1..65535, since StartDsp sends it
    // as two bytes.
    SetMixingFrequency(std::clamp<int32_t>(rate, 1, 0xFFFF));
    if (wasRunning) SbStart();
}

void SbSetStereo(int on) {
    const bool wasRunning = Pause();
    const uint32_t options = GetOutputOptions();
    SetOutputOptions(on ? options | OutputStereo : options & ~static_cast<uint32_t>(OutputStereo));
    // Only 3.xx cards switch stereo in their mixer's output control; from 4.00 it is chosen per
    // transfer in StartDsp.
    if (Version() >= 0x300 && Version() < 0x400) {
        const uint8_t value = MixerRead(kOutputControlRegister);
        MixerWrite(kOutputControlRegister, on ? value | kStereoBit : value & ~kStereoBit);
    }
    ReselectAllRoutines();
    // Re-setting the frequency recomputes the time constant for the new channel count.
    SbSetMixingFrequency(mixer.mixingFrequency);
    if (wasRunning) SbStart();
}

void SbSetFilter(int on) {
    // The filter exists only on 3.xx cards; its bit turns it off, so on clears the bit.
    if (Version() < 0x300 || Version() >= 0x400) return;
    const bool wasRunning = Pause();
    const uint8_t value = MixerRead(kOutputControlRegister);
    MixerWrite(kOutputControlRegister, on ? value & ~kFilterOffBit : value | kFilterOffBit);
    if (wasRunning) SbStart();
}

void SbStart() {
    // Without a ring nothing starts, so calls before SbInit, or after it failed, do nothing.
    if (IsOutputRunning() || !sbState.ringAllocated) return;
    DspWrite(0xD1);
    const bool sixteen = Sixteen();
    {
        platform::InterruptGuard guard;
        mixerRing.write = mixerRing.start;
        // The ring is filled with each format's silence (0x80 for unsigned 8-bit, 0 for signed
        // 16-bit), so the first turn plays nothing stale.
        std::memset(mixerRing.start, sixteen ? 0x00 : 0x80, sbState.ringBytes);
    }
    // 16-bit output uses the 16-bit channel when one is set, and the 8-bit channel otherwise.
    const int channel = sixteen && soundHardware.dma16 != kDmaNotSet ? soundHardware.dma16 : soundHardware.dma8;
    MakeDmaChannelDescriptor(channel, sbState.dma);
    // Counted in the card's transfer units: bytes, or words for 16-bit
    // output, so a 16-bit ring interrupts once per turn and the refill timer
    // does the rest.
    sbState.blockUnits = std::min<uint32_t>(sbState.ringBytes / 2, kMaxBlockUnits);
    {
        platform::InterruptGuard guard;
        // DMA is programmed before the DSP starts, in one guarded step.
        ProgramDma(sbState.dma);
        StartDsp();
    }
    sbState.timerPeriod = RefillTimerPeriod();
    // If no timer can be added, output still runs, refilled by the card's interrupt alone.
    sbState.timerAdded = AddTimer(RefillRing, sbState.timerPeriod) >= 0;
    SetOutputRunning(true);
}

void SbStop() {
    // The refill timer is removed first, so it cannot run against a stopped card.
    if (sbState.timerAdded) RemoveTimer(RefillRing);
    sbState.timerAdded = false;
    platform::InterruptGuard guard;
    DspReset();
    // Versions up to 2.00 are stopped by a second reset; later ones get a stop command that
    // matches the sample size.
    if (Version() <= 0x200) {
        DspReset();
    } else {
        DspWrite(Sixteen() ? 0xD5 : 0xD0);
    }
    DspWrite(0xD3);
    // The channel is masked only once a descriptor has been made, which gives a nonzero mask port.
    if (sbState.dma.maskPort != 0) outportb(sbState.dma.maskPort, static_cast<uint8_t>(sbState.dma.index + 4));
    SetOutputRunning(false);
}

void SbClose() {
    ReleaseTaken();
    DspReset();
    // On cards with stereo, the output control register is cleared, undoing the stereo and filter
    // bits.
    if (HasStereoCapability()) MixerWrite(kOutputControlRegister, 0);
    // Nothing of the card is in use any more: the host's device is given
    // back too (the next detection opens it again).
    platform::DetachSoundBlasterCard();
}

uint32_t SbDmaRemaining() {
    platform::InterruptGuard guard;
    const DmaChannelDescriptor& d = sbState.dma;
    uint32_t first, second;
    // The count changes while it is read, so both bytes are read twice until the two readings are
    // within 16 of each other. The second reading is returned in bytes, doubled for word channels.
    do {
        outportb(d.flipFlopPort, 0);
        first = inportb(d.countPort);
        first |= uint32_t{inportb(d.countPort)} << 8;
        second = inportb(d.countPort);
        second |= uint32_t{inportb(d.countPort)} << 8;
    } while ((first > second ? first - second : second - first) > 16);
    return d.channel >= 4 ? second * 2 : second;
}
