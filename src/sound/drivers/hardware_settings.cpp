/*
 * Holds the one shared settings record; resetting restores every default.
 */
#include "sound/drivers/hardware_settings.h"

SoundHardwareSettings soundHardware;

void ResetSoundHardwareSettings() { soundHardware = SoundHardwareSettings{}; }
