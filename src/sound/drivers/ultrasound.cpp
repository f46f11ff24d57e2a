// The UltraSound driver's set-up and detection: the card's reset, its
// IRQ and DMA latches and interrupt handlers, the interrupt service, and
// the start of the driver from ULTRASND (and of the InterWave). The other
// parts live beside it: the memory port, the timer, the voice slots and
// the upload (ultrasound_*.cpp).
#include "sound/drivers/ultrasound.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/dos_environment.h"
#include "platform/interrupt_lock.h"
#include "platform/sdl_audio.h"
#include "platform/text_console.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/drivers/ultrasound_driver.h"
#include "sound/sample_store.h"
#include "sound/timer_service.h"

using platform::inportb;
using platform::InterruptGuard;
using platform::outportb;

uint8_t gusUsePcTimer = 0;

namespace ultrasound_driver {

// The one driver state every function here reads and writes: port, IRQ lines, the mix control and
// timer control copies, voice count, handler flags and the card memory map. UltrasoundInit
// replaces it as a whole.
Driver gus;
// Called by the interrupt service each time status bit 0x04 is served; UltrasoundInit points it at
// TimerRoutine.
void (*timerRoutine)() = nullptr;

namespace {

// Null means received MIDI bytes are still read from the port, then dropped.
GusMidiReceiver midiReceiver = nullptr;

const char kBadIrq[] = "Bad IRQ number";
const char kNoRam[] = "No sound device RAM";

}  // namespace

// The copy in gus.mixControl is what SetLatches builds its port writes from and what GusInspect
// reports, so port 0 should only be written through here or SetLatches.
void WriteMix(uint8_t value) {
    gus.mixControl = value;
    outportb(P(0x000), value);
}

// ---- Card set-up ----

void ClearPendingInterrupts() {
    // These are the same reads the interrupt service uses to acknowledge the card, done here with
    // nothing to serve.
    inportb(P(0x006));
    GusRead8(0x41);
    GusRead8(0x49);
    GusRead8(0x8F);
}

// Acts on whichever voice GusSelectVoice picks, and that voice stays selected afterwards.
void ResetVoice(int voice) {
    GusSelectVoice(voice);
    GusWrite8(0x00, kVoiceStopped);
    GusWrite8(0x0D, 0x03);
    GusDelay();
    GusWrite16(0x01, 0x400);
    WriteAddress(0x02, 0);
    WriteAddress(0x04, 0);
    GusWrite8(0x06, 1);
    GusWrite8(0x07, 0x10);
    GusWrite8(0x08, 0xE0);
    GusWrite16(0x09, 0);
    WriteAddress(0x0A, 0);
    GusWrite8(0x0C, 7);
}

// 0, or 2 for a count the synthesiser cannot run.
int ResetCard(int count) {
    // The count is checked before any port is touched, so a bad count leaves the card as it was.
    if (count < kMinVoices || count > kVoices) return 2;
    InterruptGuard guard;
    GusPoke(0, 0);
    GusPoke(1, 0);
    // Register 0x4C goes to 0, then to 1 after ten delays, and reaches 7 only once every voice is
    // reset.
    GusWrite8(0x4C, 0);
    for (int i = 0; i < 10; ++i) GusDelay();
    GusWrite8(0x4C, 1);
    for (int i = 0; i < 10; ++i) GusDelay();
    // The MIDI status is read before the port is written, so bit 0x80 can be put back after the
    // reset.
    const uint8_t midiStatus = inportb(P(0x100));
    outportb(P(0x100), 3);
    for (int i = 0; i < 10; ++i) GusDelay();
    outportb(P(0x100), 0);
    GusWrite8(0x41, 0);
    GusWrite8(0x45, 0);
    GusWrite8(0x49, 0);
    // The register takes the voice count minus one with the top two bits set: 14 voices gives 13 |
    // 0xC0 = 0xCD.
    GusWrite8(0x0E, static_cast<uint8_t>((count - 1) | 0xC0));
    ClearPendingInterrupts();
    for (int voice = 0; voice < count; ++voice) ResetVoice(voice);
    ClearPendingInterrupts();
    GusWrite8(0x4C, 7);
    if (gus.interWave) GusWrite8(0x19, 1);
    // The MIDI port's receive interrupt stays on when it was on.
    if (midiStatus & 0x80) outportb(P(0x100), 0x80);
    // GusInspect derives the output rate from this count.
    gus.activeVoices = count;
    gus.timerControl = 0;
    return 0;
}

// Three-bit codes for the latch; any IRQ not listed gives 0. IRQ 11 gives 5.
uint8_t IrqLatch(int irq) {
    switch (irq) {
    case 2: return 1;
    case 3: return 3;
    case 5: return 2;
    case 7: return 4;
    case 11: return 5;
    case 12: return 6;
    case 15: return 7;
    default: return 0;
    }
}

// Channels 0, 2 and 4 are not listed and give 0.
uint8_t DmaLatch(int channel) {
    switch (channel) {
    case 1: return 1;
    case 3: return 2;
    case 5: return 3;
    case 6: return 4;
    case 7: return 5;
    default: return 0;
    }
}

void SetLatches(int dma, int dma2) {
    // A shared line sets bit 0x40 beside the card's code; otherwise the MIDI code sits in bits 3
    // to 5. IRQ 5 with MIDI IRQ 7 gives 2 | 4 << 3 = 0x22; both on 11 gives 0x45.
    const uint8_t irqByte = gus.irq == gus.midiIrq ? static_cast<uint8_t>(IrqLatch(gus.irq) | 0x40)
                                                   : static_cast<uint8_t>(IrqLatch(gus.irq) | IrqLatch(gus.midiIrq) << 3);
    // DMA 1 with second channel 5 gives 1 | 3 << 3 = 0x19; the same channel twice gives the code
    // with 0x40.
    const uint8_t dmaByte = dma == dma2 ? static_cast<uint8_t>(DmaLatch(dma) | 0x40)
                                        : static_cast<uint8_t>(DmaLatch(dma) | DmaLatch(dma2) << 3);
    const uint8_t m = gus.mixControl;
    InterruptGuard guard;
    // Each write to port 0x00B comes after a write to port 0x000: the mix control without 0x40
    // before a DMA byte, with 0x40 before an IRQ byte. The pairs must stay in this order.
    outportb(P(0x00F), 5);
    outportb(P(0x000), m);
    outportb(P(0x00B), 0);
    outportb(P(0x00F), 0);
    outportb(P(0x000), m);
    outportb(P(0x00B), static_cast<uint8_t>(dmaByte | 0x80));
    outportb(P(0x000), static_cast<uint8_t>(m | 0x40));
    outportb(P(0x00B), irqByte);
    outportb(P(0x000), m);
    outportb(P(0x00B), dmaByte);
    outportb(P(0x000), static_cast<uint8_t>(m | 0x40));
    outportb(P(0x00B), irqByte);
    outportb(P(0x102), 0);
    outportb(P(0x000), static_cast<uint8_t>(m | 9));
    outportb(P(0x102), 0);
    // The copy matches the last value written to port 0x000.
    gus.mixControl = static_cast<uint8_t>(m | 9);
}

// The bit within the line's own controller: IRQ 11 gives 1 << 3 = 0x08.
uint8_t MaskBit(int irq) { return static_cast<uint8_t>(1u << (irq & 7)); }

void UnmaskIrq(int irq) {
    const uint16_t maskPort = irq >= 8 ? 0xA1 : 0x21;
    outportb(maskPort, static_cast<uint8_t>(inportb(maskPort) & ~MaskBit(irq)));
    if (irq >= 8) outportb(0x21, static_cast<uint8_t>(inportb(0x21) & ~MaskBit(2)));
}

// The cascade bit on the first controller is left as it is.
void MaskIrq(int irq) {
    const uint16_t maskPort = irq >= 8 ? 0xA1 : 0x21;
    outportb(maskPort, static_cast<uint8_t>(inportb(maskPort) | MaskBit(irq)));
}

// Both old vectors are read before either is replaced, so with a shared line previousCard and
// previousMidi both hold the handler that was there before.
void InstallHandlers() {
    InterruptGuard guard;
    const int cardVector = platform::VectorOfIrq(gus.irq);
    const int midiVector = platform::VectorOfIrq(gus.midiIrq);
    gus.previousCard = platform::GetProtectedModeVector(cardVector);
    gus.previousMidi = platform::GetProtectedModeVector(midiVector);
    platform::SetProtectedModeVector(cardVector, GusInterruptService);
    platform::SetProtectedModeVector(midiVector, GusInterruptService);
    UnmaskIrq(gus.irq);
    UnmaskIrq(gus.midiIrq);
    gus.handlersInstalled = true;
}

// A second call does nothing. The MIDI vector is restored first, so with a shared line the card's
// saved vector is the last one written.
void RemoveHandlers() {
    if (!gus.handlersInstalled) return;
    InterruptGuard guard;
    MaskIrq(gus.irq);
    if (gus.midiIrq != gus.irq) MaskIrq(gus.midiIrq);
    platform::SetProtectedModeVector(platform::VectorOfIrq(gus.midiIrq), gus.previousMidi);
    platform::SetProtectedModeVector(platform::VectorOfIrq(gus.irq), gus.previousCard);
    gus.handlersInstalled = false;
}

namespace {

// Returns the code so that callers can write return Fail(message).
int Fail(const char* message) {
    SetDeviceMessage(message);
    VXAError = VXADeviceMessage;
    return VXADeviceMessage;
}

}  // namespace

}  // namespace ultrasound_driver

using namespace ultrasound_driver;

// Fields keep the defaults of UltrasoundVariable from the first one sscanf cannot read.
// "220,1,1,5,5" gives port 0x220, both DMA channels 1, both IRQs 5. Any non-null text returns
// true, even text that cannot be read.
bool ParseUltrasoundVariable(const char* text, UltrasoundVariable& out) {
    out = UltrasoundVariable{};
    if (!text) return false;
    unsigned port = out.port;
    std::sscanf(text, "%x,%d,%d,%d,%d", &port, &out.dma, &out.dma2, &out.irq, &out.midiIrq);
    out.port = static_cast<uint16_t>(port);
    return true;
}

void SetGusMidiReceiver(GusMidiReceiver receiver) {
    InterruptGuard guard;
    midiReceiver = receiver;
}

// Each line gets a specific end-of-interrupt, 0x60 plus its number on its own controller. A line
// on the second controller also gets 0x20 on the first for the cascade.
void GusInterruptService() {
    InterruptGuard guard;
    const int irq = gus.irq;
    outportb(irq >= 8 ? 0xA0 : 0x20, static_cast<uint8_t>(0x60 + (irq & 7)));
    if (irq >= 8) outportb(0x20, 0x20);
    if (gus.midiIrq != irq) {
        const int midi = gus.midiIrq;
        outportb(midi >= 8 ? 0xA0 : 0x20, static_cast<uint8_t>(0x60 + (midi & 7)));
    }
    // Left in gus.servicePasses for GusInspect; it equals kMaxServicePasses when the loop ran out
    // before the status read 0.
    uint32_t pass = 0;
    // Every bit is acknowledged where it is served; the passes are bounded
    // as well, so a line that stays high cannot hold the machine.
    for (; pass < kMaxServicePasses; ++pass) {
        const uint8_t status = inportb(P(0x006));
        if (status == 0) break;
        if (status & 0x80) {
            GusRead8(0x41);
            GusRead8(0x49);
        }
        if (status & 0x03) {
            const uint8_t midiStatus = inportb(P(0x100));
            if (status & 0x02) {
                const uint8_t byte = inportb(P(0x101));
                if (midiReceiver) midiReceiver(midiStatus, byte);
            }
            // Nothing is sent by interrupt: a transmit interrupt is switched off.
            if (status & 0x01) outportb(P(0x100), static_cast<uint8_t>(midiStatus & 0x80));
        }
        if (status & 0x04) {
            // The bit is switched off and back on in register 0x45 to acknowledge it, which leaves
            // gus.timerControl unchanged.
            GusWrite8(0x45, static_cast<uint8_t>(gus.timerControl & ~0x04));
            GusWrite8(0x45, gus.timerControl);
            if (timerRoutine) timerRoutine();
        }
        if (status & 0x08) {
            GusWrite8(0x45, static_cast<uint8_t>(gus.timerControl & ~0x08));
            GusWrite8(0x45, gus.timerControl);
        }
        // Register 0x8F is read until both top bits are set, until a voice number (low five bits)
        // repeats, or for at most kVoices reads.
        if (status & 0x60) {
            uint32_t served = 0;
            for (int i = 0; i < kVoices; ++i) {
                const uint8_t source = GusRead8(0x8F);
                if ((source & 0xC0) == 0xC0) break;
                const uint32_t bit = 1u << (source & 0x1F);
                if (served & bit) break;
                served |= bit;
            }
        }
    }
    gus.servicePasses = pass;
}

// Values already in soundHardware win over ULTRASND. A missing variable returns VXAInitFailed
// without a device message. An IRQ of 20 is kept by the clamp and then fails the check below.
int UltrasoundInit() {
    std::string text;
    if (!platform::DosGetEnvironment("ULTRASND", text)) {
        VXAError = VXAInitFailed;
        return VXAInitFailed;
    }
    UltrasoundVariable variable;
    ParseUltrasoundVariable(text.c_str(), variable);
    if (soundHardware.port == kPortNotSet) soundHardware.port = variable.port;
    if (soundHardware.dma8 == kDmaNotSet) soundHardware.dma8 = static_cast<uint8_t>(std::clamp(variable.dma, 0, 7));
    if (soundHardware.irq == kIrqNotSet) soundHardware.irq = static_cast<uint8_t>(std::clamp(variable.irq, 0, 255));
    if (soundHardware.irq < 2 || soundHardware.irq > 15) return Fail(kBadIrq);

    const bool interWave = gus.interWave;
    // interWave is always left false here; InterWaveInit sets it afterwards.
    gus = Driver{};
    gus.interWave = false;
    gus.port = soundHardware.port;
    gus.irq = soundHardware.irq;
    // A value out of range becomes the nearest of 2 and 15.
    gus.midiIrq = std::clamp(variable.midiIrq, 2, 15);
    timerRoutine = TimerRoutine;
    (void)interWave;

    if (!GusProbe(gus.port)) {
        VXAError = VXAInitFailed;
        return VXAInitFailed;
    }
    // The mix control must be set before SetLatches, which builds on gus.mixControl. ResetCard's
    // result is not checked.
    WriteMix(kInitialMixControl);
    ResetCard(kMinVoices);
    SetLatches(soundHardware.dma8, variable.dma2);
    InstallHandlers();

    residentSamples.totalMemory = SizeUltrasoundMemory();
    residentSamples.largestSample = kGusLargestSample;
    residentSamples.dirty = 1;
    ResetMap();

    TestCardTimer();
    InstallSlots();
    return 0;
}

int InterWaveInit() {
    // Any failure of the common start is returned unchanged, before InterWave register 0x19 is
    // written.
    const int result = UltrasoundInit();
    if (result != 0) return result;
    gus.interWave = true;
    GusWrite8(0x19, 1);
    uint32_t memory = SizeInterWaveMemory();
    // Memory in banks that are not contiguous escapes the markers; the
    // configuration knows it. The map finds those banks where they are.
    const uint32_t configured = InterWaveConfiguredMemory();
    if (configured > memory) {
        platform::ConsolePrint("Non standard InterWave memory mode.\n");
        memory = configured;
    }
    residentSamples.totalMemory = memory;
    residentSamples.dirty = 1;
    ResetMap();
    // Without a bank that keeps what is written to it there is no memory at
    // all, whatever the configuration says.
    if (CardMemoryFree(gus.map) == 0) {
        // Everything set up so far is given back before the error returns.
        GusClose();
        return Fail(kNoRam);
    }
    // The card is reset a second time, now with every voice, once memory is known to exist.
    ResetCard(kVoices);
    return 0;
}

GusDriverState GusInspect() {
    InterruptGuard guard;
    const uint32_t rate = gus.interWave ? 44100 : GusOutputRate(gus.activeVoices);
    return GusDriverState{gus.interWave,  gus.usingPcTimer, gus.timerRunning, gus.activeVoices,
                          rate,           gus.timerCount,   gus.tickDivider,  static_cast<uint32_t>(residentSamples.totalMemory),
                          gus.mixControl, gus.uploaded,     gus.servicePasses};
}

// The reference stays valid, but its contents are replaced whenever UltrasoundInit resets gus.
const CardMemoryMap& GusMemoryMap() { return gus.map; }
