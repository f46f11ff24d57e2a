// Hands the command line's hardware settings to the card drivers.
#pragma once

#include "sound/drivers/hardware_settings.h"

// Port, IRQ, DMA channel and DMA buffer size as the options set them; the
// drivers take whatever is still not set from their cards' variables.
void ApplyDeviceSettingsToDrivers();

// The same settings as a record, without handing them over.
SoundHardwareSettings CommandLineDeviceSettings();
