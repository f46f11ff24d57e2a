/*
 * Keeps the player ticking with no sound. The mixer's voice operations are installed, and while
 * output runs, one PC timer calls the mixer's tick callback at a period derived from mixer.tempo.
 * Start adds that timer; tempo changes retune it, or add it if none exists; callback changes swap,
 * remove or add it; Stop removes it. timerAdded tracks which of these applies.
 */
#include "sound/drivers/silent_device.h"

#include "sound/mixer.h"
#include "sound/sound_device.h"
#include "sound/timer_service.h"

namespace {

// Timers are found by their callback, so this must be cleared whenever that callback's timer is
// removed.
bool timerAdded = false;

uint32_t CurrentPeriod() { return SilentTickPeriod(mixer.tempo); }

// A timer is only ever added with a callback and a period it can keep.
void AddTickTimer() {
    const uint32_t period = CurrentPeriod();
    // Tempo 0 gives period 0 and no timer; it is retried when a tempo or callback arrives while
    // output runs.
    if (timerAdded || !mixer.tickCallback || period == 0) return;
    timerAdded = AddTimer(mixer.tickCallback, period) >= 0;
}

void DoNothing() {}

void SilentStart() {
    if (IsOutputRunning()) return;
    AddTickTimer();
    SetOutputRunning(true);
}

void SilentStop() {
    if (timerAdded && mixer.tickCallback) RemoveTimer(mixer.tickCallback);
    timerAdded = false;
    RestoreSystemTimer();
    SetOutputRunning(false);
}

void SilentSetTempo(int32_t bpm) {
    mixer.tempo = bpm;
    if (timerAdded) {
        const uint32_t period = CurrentPeriod();
        if (period != 0) ChangeTimerPeriod(mixer.tickCallback, period);
    } else if (IsOutputRunning()) {
        // Output started before any tempo was known: ticks begin now.
        AddTickTimer();
    }
}

void SilentSetTickCallback(TickCallback callback) {
    if (timerAdded) {
        if (callback) {
            ReplaceTimerCallback(mixer.tickCallback, callback);
        } else {
            RemoveTimer(mixer.tickCallback);
            timerAdded = false;
        }
        mixer.tickCallback = callback;
        return;
    }
    mixer.tickCallback = callback;
    if (IsOutputRunning()) AddTickTimer();
}

}  // namespace

uint32_t SilentTickPeriod(int32_t tempo) {
    if (tempo <= 0) return 0;
    // Both divisions truncate: tempo 300 gives 149147625 / 300 = 497158, then 9943 cycles.
    return 149147625u / static_cast<uint32_t>(tempo) / 50u;
}

int DetectSilentDevice(DeviceInfo& info) {
    info.name = "Silence";
    info.init = InitSilentDevice;
    info.capabilities = 0;
    return 1;
}

int InitSilentDevice() {
    VXA.SetMixingFrequency = SetMixingFrequency;
    InstallMixer();
    VXA.Start = SilentStart;
    VXA.Stop = SilentStop;
    VXA.Close = DoNothing;
    VXA.SetTickCallback = SilentSetTickCallback;
    VXA.SetTempo = SilentSetTempo;
    // A new initialisation starts with no timer of its own.
    timerAdded = false;
    // On failure the device table is already filled in; only the error is reported.
    if (MixerInit() != 0) {
        VXAError = VXANoMemory;
        return VXANoMemory;
    }
    // Options 0: mono 8-bit, since nothing here is ever played.
    SetOutputOptions(0);
    SetMixingFrequency(mixer.mixingFrequency);
    return 0;
}
