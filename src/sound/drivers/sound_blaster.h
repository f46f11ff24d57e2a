// The Sound Blaster family driver (Sound Blaster, Pro, 16): registry entry 1.
//
// The card has no mixing of its own, so the driver installs the software
// mixer and feeds the card's converter from a ring in conventional memory
// that the DMA controller plays in auto-initialise mode; the card's
// interrupt handler and a refill timer keep the ring full through
// RefillRing, one ring ahead of what the card plays.
#pragma once

#include <cstdint>

#include "sound/drivers/hardware_settings.h"

struct DeviceInfo;

// One DMA channel's ports. Ports of the second controller (0xC0..0xDF) fit
// in a byte, as do all others.
struct DmaChannelDescriptor {
    uint8_t channel;
    uint8_t index;  // within its controller
    uint8_t addressPort;
    uint8_t countPort;
    uint8_t maskPort;
    uint8_t modePort;
    uint8_t flipFlopPort;
    uint8_t pagePort;
};
static_assert(sizeof(DmaChannelDescriptor) == 8);

// False for channel 4 (the cascade) and anything above 7.
bool MakeDmaChannelDescriptor(int channel, DmaChannelDescriptor& descriptor);

struct SoundBlasterState {
    uint16_t dspVersion;  // major x 256 + minor
    uint8_t vector;       // interrupt vector of the card's IRQ
    uint32_t ringLinear;  // first byte of the ring
    uint32_t ringBytes;
    uint16_t ringSelector;  // the DOS memory block (twice the ring)
    uint32_t blockUnits;    // transfer units between two card interrupts
    uint32_t timerPeriod;   // of the refill timer, in timer cycles
    DmaChannelDescriptor dma;  // of the running transfer
    // What initialisation took, so close gives back exactly that.
    bool vectorSaved;
    bool masksChanged;
    bool irqWasMasked;
    bool cascadeWasMasked;
    bool ringAllocated;
    bool ringLocked;
    bool timerAdded;
    bool systemTimerSaved;
    void (*previousHandler)();
};
extern SoundBlasterState sbState;

// Fills the fields of `settings` still not set with the port, IRQ and DMA
// channels the BLASTER variable gives; false without the variable.
bool ReadBlasterVariable(SoundHardwareSettings& settings);

// The registry's detection: 1 when the card answers, 0 otherwise (with
// VXAError 4 and "Bad BLASTER variable" for a variable without A).
int SbDetect(DeviceInfo& info);
// 0, 3 (mixer tables), or 4 with a device message.
int SbInit();

void SbStart();
void SbStop();
void SbClose();
void SbSetMixingFrequency(int32_t hz);
void SbSetStereo(int on);
// The output filter of the 3.xx cards; others ignore it.
void SbSetFilter(int on);

// Bytes the DMA transfer has left to play in the ring.
uint32_t SbDmaRemaining();

void DspReset();
void DspWrite(uint8_t value);
uint8_t DspRead();
void MixerWrite(uint8_t reg, uint8_t value);
uint8_t MixerRead(uint8_t reg);
