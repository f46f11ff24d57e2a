// The machine's sound hardware as after power-on, for tests that plug
// emulated cards: no settings from a previous test, the interrupt and DMA
// controllers and conventional memory reset, and the timer service driven
// by the test's clock instead of a thread.
#pragma once

#include "platform/conventional_memory.h"
#include "platform/dma_controller.h"
#include "platform/interrupt_controller.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/timer_service.h"

inline void PowerOnSoundMachine(TimerClock* clock) {
    ResetSoundHardwareSettings();
    platform::ResetInterruptControllers();
    platform::ResetDmaControllers();
    platform::ResetDosMemory();
    ResetTimerService();
    SetTimerClock(clock);
}
