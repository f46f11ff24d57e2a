#include "sound/drivers/ultrasound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/bios_ticks.h"
#include "platform/dos_environment.h"
#include "platform/extender_version.h"
#include "platform/interrupt_controller.h"
#include "platform/interrupt_lock.h"
#include "platform/port_io.h"
#include "platform/sdl_audio.h"
#include "platform/text_console.h"
#include "song/song.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"
#include "sound/timer_service.h"

uint8_t gusUsePcTimer = 0;

namespace {

using platform::inportb;
using platform::InterruptGuard;
using platform::outportb;

constexpr int kVoices = 32;
constexpr int kMinVoices = 14;
constexpr uint8_t kInitialMixControl = 0x0B;
constexpr uint8_t kOutputOffBit = 0x02;
constexpr uint8_t kTimer1Bit = 0x04;
constexpr uint32_t kMaxServicePasses = 16;
constexpr uint32_t kTimerTestCount = 10;
constexpr uint32_t kTimerTestMilliseconds = 50;
constexpr uint32_t kInterWaveAddressSpace = 16u << 20;

// Voice start states.
constexpr uint8_t kIdle = 0;
constexpr uint8_t kSwitchedOn = 1;
constexpr uint8_t kStartPending = 2;

// Voice control bits.
constexpr uint8_t kVoiceStopped = 0x03;
constexpr uint8_t kVoice16Bit = 0x04;
constexpr uint8_t kVoiceLoop = 0x08;
constexpr uint8_t kVoicePingPong = 0x10;
constexpr uint8_t kVoiceBackward = 0x40;

const char kBadIrq[] = "Bad IRQ number";
const char kNoRam[] = "No sound device RAM";

constexpr uint32_t kOutputRates[] = {44100, 41160, 38587, 36317, 34300, 32494, 30870, 29400, 28063, 26843,
                                     25725, 24696, 23746, 22866, 22050, 21289, 20580, 19916, 19293};

struct Voice {
    uint8_t on;
    int32_t panning;
    int32_t frequency;
    int32_t volumeIndex;
    uint32_t address;  // card address of the sample's first value
    int32_t reduction;
    uint8_t mode;
    Sample* sample;
    uint8_t startState;
    uint32_t startAddress;  // where a pending start begins
};

struct Driver {
    uint16_t port = 0x220;
    int irq = 11;
    int midiIrq = 5;
    bool interWave = false;
    bool usingPcTimer = false;
    bool timerRunning = false;
    bool pcTimerAdded = false;
    int activeVoices = kMinVoices;
    uint8_t mixControl = kInitialMixControl;
    uint8_t timerControl = 0;
    uint8_t timerStart = 0;
    uint32_t timerCount = 0;
    // The count can only approximate a run's length in 80 us units: the
    // difference (over timerModulus) is carried from run to run, and a run
    // is one unit longer or shorter whenever the carry fills up, so ticks
    // last on average what the software mixer gives them at the 44100 Hz
    // this device reports, instead of running up to a percent fast.
    int32_t timerExcess = 0;
    int32_t timerModulus = 1;
    int32_t timerCarry = 0;
    uint32_t timerLoaded = 0;  // the count in register 0x46 now
    uint32_t pcPeriod = 0;
    int tickDivider = 2;
    int runs = 0;
    TickCallback tickCallback = nullptr;
    Voice voices[kVoices];
    CardMemoryMap map{};
    int uploaded = 0;
    bool handlersInstalled = false;
    platform::InterruptHandler previousCard = nullptr;
    platform::InterruptHandler previousMidi = nullptr;
    uint32_t servicePasses = 0;
};

Driver gus;
GusMidiReceiver midiReceiver = nullptr;
volatile bool timerTestArrived = false;
void (*timerRoutine)() = nullptr;

uint16_t P(uint16_t offset) { return static_cast<uint16_t>(gus.port + offset); }

void HostWait(uint32_t milliseconds, volatile bool* arrived) { platform::WaitForFlag(arrived, milliseconds); }
GusTimerTestWait timerTestWait = HostWait;

void WriteMix(uint8_t value) {
    gus.mixControl = value;
    outportb(P(0x000), value);
}

// ---- Addresses ----

// The value the address registers take for a card address.
uint32_t RegisterAddress(uint32_t address, bool sixteen) {
    if (!sixteen) return address;
    if (gus.interWave) return address >> 1;
    return (address & 0xC0000u) | ((address >> 1) & 0x1FFFFu);
}

uint32_t CardAddress(uint32_t value, bool sixteen) {
    if (!sixteen) return value;
    if (gus.interWave) return value << 1;
    return (value & 0xC0000u) | ((value & 0x1FFFFu) << 1);
}

void WriteAddress(uint8_t highRegister, uint32_t value) {
    if (gus.interWave) {
        GusWrite8(0x10, static_cast<uint8_t>(value >> 22));
        value &= 0x3FFFFFu;
    }
    GusWrite16(highRegister, static_cast<uint16_t>(value >> 7));
    GusWrite16(static_cast<uint8_t>(highRegister + 1), static_cast<uint16_t>((value << 9) & 0xFFFF));
}

uint32_t ReadCurrentAddress() {
    const uint32_t high = GusRead16(0x0A);
    const uint32_t low = GusRead16(0x0B);
    uint32_t value = ((high << 7) & 0x3FFF80u) | (low >> 9);
    if (gus.interWave) value |= uint32_t{GusRead8(0x10)} << 22;
    return value;
}

// ---- Card memory through the memory port ----

uint32_t Read32(uint32_t address) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{GusPeek(address + i)} << (8 * i);
    return value;
}

void Write32(uint32_t address, uint32_t value) {
    for (int i = 0; i < 4; ++i) GusPoke(address + i, static_cast<uint8_t>(value >> (8 * i)));
}

void ResetMap() {
    gus.map.access = CardMemoryAccess{Read32, Write32};
    InterruptGuard guard;
    // The InterWave's memory may lie anywhere in the 16 MB it addresses.
    ResetCardMemoryMap(gus.map, static_cast<uint32_t>(residentSamples.totalMemory),
                       gus.interWave ? kInterWaveAddressSpace : 0);
    gus.uploaded = 0;
}

// ---- Card set-up ----

void ClearPendingInterrupts() {
    inportb(P(0x006));
    GusRead8(0x41);
    GusRead8(0x49);
    GusRead8(0x8F);
}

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
    if (count < kMinVoices || count > kVoices) return 2;
    InterruptGuard guard;
    GusPoke(0, 0);
    GusPoke(1, 0);
    GusWrite8(0x4C, 0);
    for (int i = 0; i < 10; ++i) GusDelay();
    GusWrite8(0x4C, 1);
    for (int i = 0; i < 10; ++i) GusDelay();
    const uint8_t midiStatus = inportb(P(0x100));
    outportb(P(0x100), 3);
    for (int i = 0; i < 10; ++i) GusDelay();
    outportb(P(0x100), 0);
    GusWrite8(0x41, 0);
    GusWrite8(0x45, 0);
    GusWrite8(0x49, 0);
    GusWrite8(0x0E, static_cast<uint8_t>((count - 1) | 0xC0));
    ClearPendingInterrupts();
    for (int voice = 0; voice < count; ++voice) ResetVoice(voice);
    ClearPendingInterrupts();
    GusWrite8(0x4C, 7);
    if (gus.interWave) GusWrite8(0x19, 1);
    // The MIDI port's receive interrupt stays on when it was on.
    if (midiStatus & 0x80) outportb(P(0x100), 0x80);
    gus.activeVoices = count;
    gus.timerControl = 0;
    return 0;
}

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
    const uint8_t irqByte = gus.irq == gus.midiIrq ? static_cast<uint8_t>(IrqLatch(gus.irq) | 0x40)
                                                   : static_cast<uint8_t>(IrqLatch(gus.irq) | IrqLatch(gus.midiIrq) << 3);
    const uint8_t dmaByte = dma == dma2 ? static_cast<uint8_t>(DmaLatch(dma) | 0x40)
                                        : static_cast<uint8_t>(DmaLatch(dma) | DmaLatch(dma2) << 3);
    const uint8_t m = gus.mixControl;
    InterruptGuard guard;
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
    gus.mixControl = static_cast<uint8_t>(m | 9);
}

uint8_t MaskBit(int irq) { return static_cast<uint8_t>(1u << (irq & 7)); }

void UnmaskIrq(int irq) {
    const uint16_t maskPort = irq >= 8 ? 0xA1 : 0x21;
    outportb(maskPort, static_cast<uint8_t>(inportb(maskPort) & ~MaskBit(irq)));
    if (irq >= 8) outportb(0x21, static_cast<uint8_t>(inportb(0x21) & ~MaskBit(2)));
}

void MaskIrq(int irq) {
    const uint16_t maskPort = irq >= 8 ? 0xA1 : 0x21;
    outportb(maskPort, static_cast<uint8_t>(inportb(maskPort) | MaskBit(irq)));
}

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

void RemoveHandlers() {
    if (!gus.handlersInstalled) return;
    InterruptGuard guard;
    MaskIrq(gus.irq);
    if (gus.midiIrq != gus.irq) MaskIrq(gus.midiIrq);
    platform::SetProtectedModeVector(platform::VectorOfIrq(gus.midiIrq), gus.previousMidi);
    platform::SetProtectedModeVector(platform::VectorOfIrq(gus.irq), gus.previousCard);
    gus.handlersInstalled = false;
}

// ---- Memory size ----

uint32_t SizeUltrasoundMemory() {
    InterruptGuard guard;
    GusPoke(0, 0xAA);
    if (GusPeek(0) != 0xAA) return 0;
    GusPoke(0, 0);
    uint32_t kb = 1;
    for (; kb < 1024; ++kb) {
        const uint32_t address = kb << 10;
        const uint8_t saved = GusPeek(address);
        GusPoke(address, 0xAA);
        const bool stop = GusPeek(address) != 0xAA || GusPeek(0) != 0;
        GusPoke(address, saved);
        if (stop) break;
    }
    return kb << 10;
}

uint32_t SizeInterWaveMemory() {
    InterruptGuard guard;
    constexpr uint32_t kStep = 256u << 10;
    constexpr uint32_t kMost = kInterWaveAddressSpace;
    // Markers first, from the top down, read back after: an address that
    // wraps lands on a lower bank, whose own marker is written later, so
    // its marker reads back wrong and ends the count there.
    for (uint32_t a = kMost; a > 0;) {
        a -= kStep;
        GusPoke(a, static_cast<uint8_t>(a / kStep + 1));
    }
    uint32_t found = 0;
    for (uint32_t a = 0; a < kMost; a += kStep) {
        if (GusPeek(a) != static_cast<uint8_t>(a / kStep + 1)) break;
        found = a + kStep;
    }
    return found;
}

// The memory the InterWave's configuration reports (register 0x52, in
// 256 KB units), at most the 16 MB the synthesiser addresses.
uint32_t InterWaveConfiguredMemory() {
    constexpr uint32_t kUnit = 256u << 10;
    return std::min<uint32_t>(GusRead8(0x52) * kUnit, kInterWaveAddressSpace);
}

// ---- Timer ----

void CardTimerStart(uint32_t count) {
    InterruptGuard guard;
    GusWrite8(0x46, static_cast<uint8_t>(256 - count));
    gus.timerLoaded = count;
    gus.timerControl |= kTimer1Bit;
    GusWrite8(0x45, gus.timerControl);
    outportb(P(0x008), 4);
    gus.timerStart |= 0x01;
    outportb(P(0x009), gus.timerStart);
}

void CardTimerStop() {
    InterruptGuard guard;
    gus.timerControl &= static_cast<uint8_t>(~kTimer1Bit);
    gus.timerStart &= static_cast<uint8_t>(~0x01);
    GusWrite8(0x45, gus.timerControl);
    outportb(P(0x008), 4);
    outportb(P(0x009), static_cast<uint8_t>(gus.timerStart | 0x80));
}

void NoteTestInterrupt() { timerTestArrived = true; }

bool Sixteen(const Voice& v) { return (v.mode & kVoice16Bit) != 0; }

// Values per frame of the sample's data halved this many times: 16-bit data
// at reduction r is an 8-bit copy of every 2^(r-1)-th frame.
int RateShift(const Voice& v) {
    if (!v.sample) return 0;
    const bool sixteenData = (v.sample->flags & Sample16Bit) != 0;
    return sixteenData && v.reduction > 0 ? v.reduction - 1 : v.reduction;
}

void CarryOutStart(int index) {
    Voice& v = gus.voices[index];
    const Sample* s = v.sample;
    if (!s) return;
    const bool sixteen = Sixteen(v);
    const uint32_t r = static_cast<uint32_t>(v.reduction);
    uint32_t start, end;
    uint8_t control = v.mode;
    if (v.mode & kVoiceLoop) {
        start = v.address + (s->loopStart >> r);
        end = v.address + (s->loopEnd >> r);
    } else {
        start = v.address;
        end = v.address + (s->length >> r);
    }
    if (end < start) control |= kVoiceBackward;
    GusSelectVoice(index);
    GusWrite8(0x00, kVoiceStopped);
    GusWrite8(0x0D, 0x03);
    WriteAddress(0x02, RegisterAddress(start, sixteen));
    WriteAddress(0x04, RegisterAddress(end, sixteen));
    WriteAddress(0x0A, RegisterAddress(v.startAddress, sixteen));
    GusWrite16(0x01, gus.interWave ? InterWaveFrequencyControl(v.frequency, RateShift(v))
                                    : GusFrequencyControl(v.frequency, RateShift(v), GusOutputRate(gus.activeVoices)));
    GusWrite16(0x09, 0);
    const int target = GusVolumeTable(v.volumeIndex) >> 4;
    if (target > 4) {
        // The ramp climbs in the logarithmic volume: at its fastest, so
        // that the attack is not lost under the ramp.
        GusWrite8(0x06, 0x3F);
        GusWrite8(0x07, 4);
        GusWrite8(0x08, static_cast<uint8_t>(std::min(target, 252)));
        GusWrite16(0x09, 4 << 8);
        GusWrite8(0x0D, 0x00);
    }
    GusWrite8(0x00, control);
    v.startState = kSwitchedOn;
}

void CarryOutPendingStarts() {
    for (int i = 0; i < kVoices; ++i)
        if (gus.voices[i].startState == kStartPending) CarryOutStart(i);
}

// Runs twice per tick. The starts the tick asks for are carried out in the
// same run, right after it, so notes begin on the tick as the software
// mixer begins them; starts asked for between ticks (previews) wait for
// the next run.
// Loads the count of the run after the one the card has just begun.
void KeepCardTimerOnTempo() {
    if (gus.usingPcTimer || gus.timerExcess == 0) return;
    int32_t count = static_cast<int32_t>(gus.timerCount);
    gus.timerCarry += gus.timerExcess;
    if (gus.timerCarry >= gus.timerModulus) {
        gus.timerCarry -= gus.timerModulus;
        ++count;
    } else if (gus.timerCarry <= -gus.timerModulus) {
        gus.timerCarry += gus.timerModulus;
        --count;
    }
    count = std::clamp(count, 1, 256);
    if (static_cast<uint32_t>(count) == gus.timerLoaded) return;
    GusWrite8(0x46, static_cast<uint8_t>(256 - count));  // 256 units load as 0
    gus.timerLoaded = static_cast<uint32_t>(count);
}

void TimerRoutine() {
    InterruptGuard guard;
    KeepCardTimerOnTempo();
    if (++gus.runs >= gus.tickDivider) {
        gus.runs = 0;
        if (gus.tickCallback) gus.tickCallback();
    }
    CarryOutPendingStarts();
}

// ---- Slots ----

bool ValidVoice(int voice) { return voice >= 0 && voice < kVoices; }

void StopVoiceNow(int voice) {
    GusSelectVoice(voice);
    GusWrite8(0x00, kVoiceStopped);
    GusWrite8(0x0D, 0x03);
    GusWrite16(0x09, 0);
}

// The note that sounds fades out until the pending start replaces it,
// without a click; a stopped voice stays stopped.
void RampDown(int voice) {
    GusSelectVoice(voice);
    if (GusRead8(0x00) & 0x01) {
        StopVoiceNow(voice);
        return;
    }
    const int current = GusRead16(0x09) >> 4;
    if ((current >> 4) <= 4) return;
    GusWrite8(0x06, 0x10);
    GusWrite8(0x07, 4);
    GusWrite8(0x08, static_cast<uint8_t>(std::min(current >> 4, 252)));
    GusWrite16(0x09, static_cast<uint16_t>((current << 4) & 0xFFF0));
    GusWrite8(0x0D, 0x40);
}

void GusStop();

void GusStart() {
    if (IsOutputRunning()) return;
    Relayout();
    {
        InterruptGuard guard;
        WriteMix(static_cast<uint8_t>(gus.mixControl & ~kOutputOffBit));
    }
    gus.runs = 0;
    if (gus.usingPcTimer) {
        if (gus.pcPeriod) gus.pcTimerAdded = AddTimer(TimerRoutine, gus.pcPeriod) >= 0;
    } else if (gus.timerCount) {
        CardTimerStart(gus.timerCount);
    }
    gus.timerRunning = true;
    SetOutputRunning(true);
}

void GusStop() {
    {
        InterruptGuard guard;
        WriteMix(static_cast<uint8_t>(gus.mixControl | kOutputOffBit));
    }
    if (gus.pcTimerAdded) RemoveTimer(TimerRoutine);
    gus.pcTimerAdded = false;
    if (!gus.usingPcTimer) CardTimerStop();
    gus.timerRunning = false;
    SetOutputRunning(false);
}

void GusClose() {
    if (IsOutputRunning()) GusStop();
    RestoreSystemTimer();
    ResetCard(kMinVoices);
    RemoveHandlers();
    platform::DetachUltrasoundCard();
}

void ResetVoiceRecords() {
    InterruptGuard guard;
    for (Voice& v : gus.voices) v = Voice{};
}

void GusSetVoiceCount(int count) {
    count = std::min(count, kVoices);
    const int active = std::max(count, kMinVoices);
    ResetVoiceRecords();
    {
        InterruptGuard guard;
        ResetCard(gus.interWave ? kVoices : active);
        // The reset stops the card's timer: a running song keeps its tick.
        if (gus.timerRunning && !gus.usingPcTimer && gus.timerCount) CardTimerStart(gus.timerCount);
    }
}

int32_t GusGetMixingFrequency() { return 44100; }

int GusIsVoiceActive(int voice) {
    if (!ValidVoice(voice)) return 0;
    InterruptGuard guard;
    const Voice& v = gus.voices[voice];
    if (!v.on || !v.sample) return 0;
    if (v.startState == kStartPending) return 1;
    GusSelectVoice(voice);
    return (GusRead8(0x00) & 0x01) == 0;
}

const int8_t* GusGetVoicePosition(int voice) {
    if (!ValidVoice(voice)) return nullptr;
    InterruptGuard guard;
    const Voice& v = gus.voices[voice];
    if (!v.sample || !v.sample->data) return nullptr;
    uint32_t address = v.startAddress;
    if (v.startState != kStartPending) {
        GusSelectVoice(voice);
        address = CardAddress(ReadCurrentAddress(), Sixteen(v));
    }
    const uint32_t offset = address > v.address ? (address - v.address) << v.reduction : 0;
    return v.sample->data + std::min(offset, v.sample->length);
}

int GusIsVoice16Bit(int voice) {
    if (!ValidVoice(voice)) return 0;
    const Sample* s = gus.voices[voice].sample;
    return s && (s->flags & Sample16Bit) ? 1 : 0;
}

int32_t GusGetVoicePanning(int voice) { return ValidVoice(voice) ? gus.voices[voice].panning : 0; }
int32_t GusGetVoiceFrequency(int voice) { return ValidVoice(voice) ? gus.voices[voice].frequency : 0; }
int32_t GusGetVoiceVolume(int voice) { return ValidVoice(voice) ? gus.voices[voice].volumeIndex >> 3 : 0; }

void GusSetTickCallback(TickCallback callback) { gus.tickCallback = callback; }

void GusSetTempo(int32_t bpm) {
    if (bpm <= 0) return;
    uint32_t count = 1562500u / static_cast<uint32_t>(bpm) / 100u;
    int divider = 2;
    while (count >= 256) {
        count /= 2;
        divider *= 2;
    }
    gus.timerCount = std::max<uint32_t>(count, 1);
    gus.tickDivider = divider;
    // The mixer's tick is 110250 / bpm whole frames at 44100 Hz, which is
    // 125 / 441 units a frame; a run is 1 / divider of the tick.
    const int32_t mixerTickFrames = 110250 / bpm;
    gus.timerModulus = 441 * divider;
    gus.timerExcess = 125 * mixerTickFrames - gus.timerModulus * static_cast<int32_t>(gus.timerCount);
    gus.timerCarry = 0;
    gus.pcPeriod = 149147625u / static_cast<uint32_t>(bpm) / 100u;
    if (!gus.timerRunning) return;
    if (gus.usingPcTimer) {
        if (gus.pcTimerAdded) {
            ChangeTimerPeriod(TimerRoutine, gus.pcPeriod);
        } else {
            gus.pcTimerAdded = AddTimer(TimerRoutine, gus.pcPeriod) >= 0;
        }
    } else {
        CardTimerStart(gus.timerCount);
    }
}

void WriteFrequency(int voice) {
    const Voice& v = gus.voices[voice];
    GusSelectVoice(voice);
    GusWrite16(0x01, gus.interWave ? InterWaveFrequencyControl(v.frequency, RateShift(v))
                                    : GusFrequencyControl(v.frequency, RateShift(v), GusOutputRate(gus.activeVoices)));
}

void GusSetVoiceFrequency(int voice, int32_t hz) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    gus.voices[voice].frequency = std::max<int32_t>(hz, 0);
    WriteFrequency(voice);
}

void GusSetVoiceVolume(int voice, int32_t volume) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    Voice& v = gus.voices[voice];
    v.volumeIndex = volume < 0 ? 0 : volume < 32768 ? volume >> 6 : 511;
    if (!v.on || v.startState != kSwitchedOn) return;
    const int target = GusVolumeTable(v.volumeIndex);
    GusSelectVoice(voice);
    const int current = GusRead16(0x09) >> 4;
    const int low = std::max(std::min(current, target) >> 4, 4);
    const int high = std::min(std::max(current, target) >> 4, 252);
    if (low >= high) return;
    GusWrite8(0x06, 0x10);
    GusWrite8(0x07, static_cast<uint8_t>(low));
    GusWrite8(0x08, static_cast<uint8_t>(high));
    GusWrite16(0x09, static_cast<uint16_t>((current << 4) & 0xFFF0));
    GusWrite8(0x0D, target < current ? 0x40 : 0x00);
}

void GusSetVoicePanning(int voice, int32_t panning) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    panning = std::clamp<int32_t>(panning, -64, 64);
    gus.voices[voice].panning = panning;
    GusSelectVoice(voice);
    if (gus.interWave) {
        GusWrite16(0x1C, static_cast<uint16_t>(InterWaveAttenuation(64 - panning) * 16));
        GusWrite16(0x1B, static_cast<uint16_t>(InterWaveAttenuation(64 + panning) * 16));
    } else {
        GusWrite8(0x0C, GusPanPosition(panning));
    }
}

void GusSetVoicePosition(int voice, uint32_t offset) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    Voice& v = gus.voices[voice];
    if (!v.sample) return;
    const bool sixteenData = (v.sample->flags & Sample16Bit) != 0;
    uint64_t bytes = uint64_t{offset} * (sixteenData ? 2 : 1);
    bytes = std::min<uint64_t>(bytes, v.sample->length);
    const uint32_t address = v.address + static_cast<uint32_t>(bytes >> v.reduction);
    if (v.startState == kStartPending) {
        v.startAddress = address;
        return;
    }
    GusSelectVoice(voice);
    WriteAddress(0x0A, RegisterAddress(address, Sixteen(v)));
}

void GusSetVoiceActive(int voice, int on) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    Voice& v = gus.voices[voice];
    v.on = on ? 1 : 0;
    if (!on) {
        v.startState = kIdle;
        StopVoiceNow(voice);
    }
}

void GusEndVoice(int voice) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    StopVoiceNow(voice);
    Voice& v = gus.voices[voice];
    v.on = 0;
    v.startState = kIdle;
    v.sample = nullptr;
}

// A card voice plays the card's copy, but the record it started from is
// read for positions, and the copy goes when the record's data does.
void GusEndVoicesReading(const void* begin, const void* end) {
    for (int voice = 0; voice < kVoices; ++voice) {
        const Sample* s = gus.voices[voice].sample;
        if (AddressWithin(s, begin, end) || (s && AddressWithin(s->data, begin, end))) GusEndVoice(voice);
    }
}

void GusStartVoice(int voice, Sample* sample) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    Voice& v = gus.voices[voice];
    RampDown(voice);
    // A sample with no copy on the card stays silent rather than playing
    // whatever memory an old address points at.
    if (!sample || !sample->onDevice) {
        StopVoiceNow(voice);
        v.on = 0;
        v.startState = kIdle;
        v.sample = nullptr;
        return;
    }
    v.sample = sample;
    v.address = static_cast<uint32_t>(sample->onDevice);
    v.reduction = sample->reduction;
    v.mode = 0;
    if ((sample->flags & Sample16Bit) && sample->reduction == 0) v.mode |= kVoice16Bit;
    if (sample->loopType != LoopOff && sample->loopEnd > sample->loopStart) {
        v.mode |= kVoiceLoop;
        if (sample->loopType == LoopPingPong) v.mode |= kVoicePingPong;
    }
    v.startAddress = v.address;
    v.startState = kStartPending;
    v.on = 1;
}

// ---- Upload and release ----

// A byte of the sample's buffer; the guard areas on both sides are part of
// it, and nothing beyond them is ever read.
int8_t BufferByte(const Sample* s, int64_t index) {
    const int64_t low = -static_cast<int64_t>(kSampleGuard);
    const int64_t high = int64_t{s->length} + kSampleGuard - 1;
    return s->data[std::clamp(index, low, high)];
}

// Output value k (from -8) of the card copy, for 8-bit copies.
int8_t ReducedValue(const Sample* s, int reduction, int64_t k) {
    const bool sixteen = (s->flags & Sample16Bit) != 0;
    if (!sixteen) {
        const int64_t first = k * (int64_t{1} << reduction);
        int32_t sum = 0;
        for (int i = 0; i < (1 << reduction); ++i) sum += BufferByte(s, first + i);
        return static_cast<int8_t>(sum >> reduction);
    }
    const int shift = reduction - 1;
    const int64_t firstFrame = k * (int64_t{1} << shift);
    int32_t sum = 0;
    for (int i = 0; i < (1 << shift); ++i) sum += BufferByte(s, (firstFrame + i) * 2 + 1);
    return static_cast<int8_t>(sum >> shift);
}

void SetMemoryAddress(uint32_t address) {
    GusWrite16(0x43, static_cast<uint16_t>(address));
    GusWrite8(0x44, static_cast<uint8_t>(address >> 16));
}

void CopyToCard(const Sample* s, int reduction, uint32_t block, uint32_t bytes) {
    const bool sixteen = (s->flags & Sample16Bit) != 0;
    if (reduction == 0) {
        // The bytes as they are, from 8 values before the data (the guard
        // area before it is part of the allocation).
        const int64_t leadIn = sixteen ? 16 : 8;
        const int8_t* from = s->data - leadIn;
        if (gus.interWave) {
            InterruptGuard guard;
            SetMemoryAddress(block);
            GusWrite8(0x53, 1);
            for (uint32_t i = 0; i < bytes; i += 2)
                GusWrite16(0x51, static_cast<uint16_t>(static_cast<uint8_t>(from[i]) |
                                                       static_cast<uint8_t>(from[i + 1]) << 8));
            GusWrite8(0x53, 0);
            return;
        }
        for (uint32_t i = 0; i < bytes; ++i) {
            InterruptGuard guard;
            GusPoke(block + i, static_cast<uint8_t>(from[i]));
        }
        return;
    }
    for (uint32_t i = 0; i < bytes; ++i) {
        InterruptGuard guard;
        GusPoke(block + i, static_cast<uint8_t>(ReducedValue(s, reduction, int64_t{i} - 8)));
    }
}

// The lead-in: 8 values before the sample's first.
uint32_t LeadInBytes(const Sample* s) { return (s->flags & Sample16Bit) && s->reduction == 0 ? 16 : 8; }

int GusUploadDeviceSample(Sample* sample) {
    sample->onDevice = 0;
    if (!sample->data) return -1;
    int reduction = std::max(sample->reduction, 0);
    uint32_t block = AllocateCardMemory(gus.map, GusUploadBytes(sample, reduction));
    if (block == kCardListEnd) {
        ++reduction;
        block = AllocateCardMemory(gus.map, GusUploadBytes(sample, reduction));
        if (block == kCardListEnd) return -1;
    }
    sample->reduction = reduction;
    CopyToCard(sample, reduction, block, GusUploadBytes(sample, reduction));
    sample->onDevice = static_cast<int32_t>(block + LeadInBytes(sample));
    ++gus.uploaded;
    return 0;
}

void GusReleaseDeviceSample(Sample* sample) {
    if (!sample->onDevice) return;
    const uint32_t block = static_cast<uint32_t>(sample->onDevice) - LeadInBytes(sample);
    ReleaseCardMemory(gus.map, block, GusUploadBytes(sample, sample->reduction));
    sample->onDevice = 0;
    if (--gus.uploaded <= 0) ResetMap();
}

void InstallSlots() {
    VXA.Start = GusStart;
    VXA.Stop = GusStop;
    VXA.Close = GusClose;
    VXA.SetVoiceCount = GusSetVoiceCount;
    VXA.GetMixingFrequency = GusGetMixingFrequency;
    VXA.IsVoiceActive = GusIsVoiceActive;
    VXA.GetVoicePosition = GusGetVoicePosition;
    VXA.IsVoice16Bit = GusIsVoice16Bit;
    VXA.GetVoicePanning = GusGetVoicePanning;
    VXA.GetVoiceFrequency = GusGetVoiceFrequency;
    VXA.SetTickCallback = GusSetTickCallback;
    VXA.SetTempo = GusSetTempo;
    VXA.SetVoiceFrequency = GusSetVoiceFrequency;
    VXA.SetVoiceVolume = GusSetVoiceVolume;
    VXA.SetVoicePanning = GusSetVoicePanning;
    VXA.SetVoicePosition = GusSetVoicePosition;
    VXA.SetVoiceActive = GusSetVoiceActive;
    VXA.StartVoice = GusStartVoice;
    VXA.GetVoiceVolume = GusGetVoiceVolume;
    VXA.ReleaseDeviceSample = GusReleaseDeviceSample;
    VXA.UploadDeviceSample = GusUploadDeviceSample;
    VXA.EndVoice = GusEndVoice;
    VXA.EndVoicesReading = GusEndVoicesReading;
}

int Fail(const char* message) {
    SetDeviceMessage(message);
    VXAError = VXADeviceMessage;
    return VXADeviceMessage;
}

// On the second interrupt controller's lines (IRQs 8..15) the card's timer
// is only tried under an extender with virtual memory; without it the PC
// timer is used and the card's timer never started.
bool HighIrqUntrusted(int irq) {
    return irq >= 8 && !(platform::GetExtenderVersion().flags & platform::kExtenderVirtualMemory);
}

void TestCardTimer() {
    gus.usingPcTimer = gusUsePcTimer != 0 || HighIrqUntrusted(gus.irq);
    if (gus.usingPcTimer) return;
    timerTestArrived = false;
    timerRoutine = NoteTestInterrupt;
    CardTimerStart(kTimerTestCount);
    timerTestWait(kTimerTestMilliseconds, &timerTestArrived);
    CardTimerStop();
    timerRoutine = TimerRoutine;
    if (!timerTestArrived) {
        platform::ConsolePrint("GUS IRQ not responding, using PC timer\n");
        gus.usingPcTimer = true;
    }
}

}  // namespace

// ---- Port-level access ----

uint16_t GusPort() { return gus.port; }
void SetGusPort(uint16_t port) { gus.port = port; }

void GusSelectVoice(int voice) { outportb(P(0x102), static_cast<uint8_t>(voice)); }

void GusWrite8(uint8_t reg, uint8_t value) {
    InterruptGuard guard;
    outportb(P(0x103), reg);
    outportb(P(0x105), value);
}

void GusWrite16(uint8_t reg, uint16_t value) {
    InterruptGuard guard;
    outportb(P(0x103), reg);
    outportb(P(0x104), static_cast<uint8_t>(value));
    outportb(P(0x105), static_cast<uint8_t>(value >> 8));
}

namespace {
uint8_t ReadSelect(uint8_t reg) { return reg < 0x20 ? static_cast<uint8_t>(reg + 0x80) : reg; }
}  // namespace

uint8_t GusRead8(uint8_t reg) {
    InterruptGuard guard;
    outportb(P(0x103), ReadSelect(reg));
    return inportb(P(0x105));
}

uint16_t GusRead16(uint8_t reg) {
    InterruptGuard guard;
    outportb(P(0x103), ReadSelect(reg));
    const uint8_t low = inportb(P(0x104));
    return static_cast<uint16_t>(low | inportb(P(0x105)) << 8);
}

void GusPoke(uint32_t address, uint8_t value) {
    InterruptGuard guard;
    SetMemoryAddress(address);
    outportb(P(0x107), value);
}

uint8_t GusPeek(uint32_t address) {
    InterruptGuard guard;
    SetMemoryAddress(address);
    return inportb(P(0x107));
}

void GusDelay() {
    for (int i = 0; i < 7; ++i) inportb(P(0x107));
}

bool GusProbe(uint16_t port) {
    const uint16_t saved = gus.port;
    gus.port = port;
    InterruptGuard guard;
    GusWrite8(0x4C, 0);
    GusDelay();
    GusDelay();
    GusWrite8(0x4C, 1);
    GusDelay();
    GusDelay();
    const uint8_t old0 = GusPeek(0), old1 = GusPeek(1);
    GusPoke(0, 0xAA);
    GusPoke(1, 0x55);
    const bool present = GusPeek(0) == 0xAA && GusPeek(1) == 0x55;
    GusPoke(0, old0);
    GusPoke(1, old1);
    if (!present) gus.port = saved;
    return present;
}

// ---- Tables and formulas ----

uint16_t GusVolumeTable(int index) {
    if (index <= 0) return 0;
    index = std::min(index, 511);
    int e = 0;
    while ((2 << e) <= index) ++e;
    int value = (e + 7) * 256 + ((index * 256) >> e) - 256;
    if (index > 1 && (index & (index - 1)) == 0) --value;
    return static_cast<uint16_t>(value);
}

uint32_t GusOutputRate(int voices) { return kOutputRates[std::clamp(voices, kMinVoices, kVoices) - kMinVoices]; }

uint16_t GusFrequencyControl(int32_t hz, int shift, uint32_t rate) {
    const uint64_t h = static_cast<uint64_t>(std::max<int32_t>(hz, 0)) >> shift;
    const uint64_t control = ((h * 512 + rate / 2) / rate) * 2;
    return static_cast<uint16_t>(std::min<uint64_t>(control, 0xFFFE));
}

uint16_t InterWaveFrequencyControl(int32_t hz, int shift) {
    const uint64_t h = static_cast<uint64_t>(std::max<int32_t>(hz, 0));
    const uint64_t control = ((h * 1024 + 22050) / 44100) >> shift;
    return static_cast<uint16_t>(std::min<uint64_t>(control, 0xFFFF));
}

uint8_t GusPanPosition(int32_t panning) {
    panning = std::clamp<int32_t>(panning, -64, 64);
    return static_cast<uint8_t>(((panning * 15 + 960) / 128) & 15);
}

uint16_t InterWaveAttenuation(int index) {
    index = std::clamp(index, 0, 128);
    if (index == 0) return 4095;
    if (index == 1) return 895;
    return static_cast<uint16_t>(std::floor(128.0 * std::log2(128.0 / index)));
}

uint32_t GusUploadBytes(const Sample* sample, int reduction) { return (sample->length >> reduction) + 16; }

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

void SetGusTimerTestWait(GusTimerTestWait wait) { timerTestWait = wait ? wait : HostWait; }

void GusInterruptService() {
    InterruptGuard guard;
    const int irq = gus.irq;
    outportb(irq >= 8 ? 0xA0 : 0x20, static_cast<uint8_t>(0x60 + (irq & 7)));
    if (irq >= 8) outportb(0x20, 0x20);
    if (gus.midiIrq != irq) {
        const int midi = gus.midiIrq;
        outportb(midi >= 8 ? 0xA0 : 0x20, static_cast<uint8_t>(0x60 + (midi & 7)));
    }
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
            GusWrite8(0x45, static_cast<uint8_t>(gus.timerControl & ~0x04));
            GusWrite8(0x45, gus.timerControl);
            if (timerRoutine) timerRoutine();
        }
        if (status & 0x08) {
            GusWrite8(0x45, static_cast<uint8_t>(gus.timerControl & ~0x08));
            GusWrite8(0x45, gus.timerControl);
        }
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
    gus = Driver{};
    gus.interWave = false;
    gus.port = soundHardware.port;
    gus.irq = soundHardware.irq;
    gus.midiIrq = std::clamp(variable.midiIrq, 2, 15);
    timerRoutine = TimerRoutine;
    (void)interWave;

    if (!GusProbe(gus.port)) {
        VXAError = VXAInitFailed;
        return VXAInitFailed;
    }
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
        GusClose();
        return Fail(kNoRam);
    }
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

const CardMemoryMap& GusMemoryMap() { return gus.map; }
