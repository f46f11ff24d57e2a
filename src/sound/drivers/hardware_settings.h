// The hardware settings the card drivers share. The command line and the
// sound setup fill them in before a device is chosen; a driver takes what is
// still not set from its card's environment variable.
#pragma once

#include <cstdint>

constexpr uint16_t kPortNotSet = 0xFFFF;
constexpr uint8_t kIrqNotSet = 0xFF;
constexpr uint8_t kDmaNotSet = 0xFF;
constexpr uint16_t kDefaultRingBytes = 2048;

struct SoundHardwareSettings {
    uint16_t port = kPortNotSet;
    uint8_t irq = kIrqNotSet;
    uint8_t dma8 = kDmaNotSet;   // channel for 8-bit transfers
    uint8_t dma16 = kDmaNotSet;  // channel for 16-bit transfers
    uint16_t ringBytes = kDefaultRingBytes;  // the Sound Blaster's DMA ring
};

extern SoundHardwareSettings soundHardware;

void ResetSoundHardwareSettings();
