#include "sound/drivers/sound_blaster_detect.h"

#include "sound/sound_device.h"

// No Sound Blaster driver exists yet: the card is never found.
int DetectSoundBlaster(DeviceInfo&) { return 0; }
