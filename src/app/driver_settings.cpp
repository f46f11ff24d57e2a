#include "app/driver_settings.h"

#include "app/device_settings.h"
#include "sound/drivers/hardware_settings.h"

void ApplyDeviceSettingsToDrivers() {
    soundHardware.port = devicePort;
    soundHardware.irq = deviceIrq;
    soundHardware.dma8 = deviceDma;
    soundHardware.ringBytes = dmaBufferSize;
}
