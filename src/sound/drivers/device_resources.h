// The port, IRQ and DMA channel a device of the registry takes, for the
// device dialog to show before one is chosen.
#pragma once

#include "sound/drivers/hardware_settings.h"

// What registry entry `entry` takes: the running device, what it took;
// another card, the settings given (the command line's) completed from its
// card's variable (BLASTER, ULTRASND), as its initialisation would. The
// silent device takes nothing: every field stays not set.
SoundHardwareSettings DeviceResources(int entry, const SoundHardwareSettings& given);
