// The UltraSound's timer: timer 1 runs the driver's timer routine (the
// player's tick every second run and the voice starts the tick asks for),
// or the PC timer does where the card's interrupt cannot be trusted.
#include <algorithm>

#include "platform/bios_ticks.h"
#include "platform/extender_version.h"
#include "platform/interrupt_lock.h"
#include "platform/sdl_audio.h"
#include "platform/text_console.h"
#include "sound/drivers/ultrasound_driver.h"
#include "sound/timer_service.h"

using platform::InterruptGuard;
using platform::outportb;

namespace ultrasound_driver {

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

namespace {

volatile bool timerTestArrived = false;

void HostWait(uint32_t milliseconds, volatile bool* arrived) { platform::WaitForFlag(arrived, milliseconds); }
GusTimerTestWait timerTestWait = HostWait;

void NoteTestInterrupt() { timerTestArrived = true; }

}  // namespace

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
    if (!LoopAddresses(v, start, end)) {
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

}  // namespace ultrasound_driver

using namespace ultrasound_driver;

void SetGusTimerTestWait(GusTimerTestWait wait) { timerTestWait = wait ? wait : HostWait; }
