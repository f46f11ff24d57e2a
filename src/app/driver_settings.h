// Hands the command line's hardware settings to the card drivers.
#pragma once

// Port, IRQ, DMA channel and DMA buffer size as the options set them; the
// drivers take whatever is still not set from their cards' variables.
void ApplyDeviceSettingsToDrivers();
