/*
 * Copies the command line's port, IRQ, DMA channel and DMA buffer size into either a new hardware
 * record or the drivers' shared soundHardware.
 */
#include "app/driver_settings.h"

#include "app/device_settings.h"
#include "sound/drivers/hardware_settings.h"

SoundHardwareSettings CommandLineDeviceSettings() {
    SoundHardwareSettings settings;
    settings.port = devicePort;
    settings.irq = deviceIrq;
    settings.dma8 = deviceDma;
    settings.ringBytes = dmaBufferSize;
    return settings;
}

void ApplyDeviceSettingsToDrivers() {
    soundHardware.port = devicePort;
    soundHardware.irq = deviceIrq;
    soundHardware.dma8 = deviceDma;
    soundHardware.ringBytes = dmaBufferSize;
}
