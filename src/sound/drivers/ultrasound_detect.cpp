#include "sound/drivers/ultrasound_detect.h"

#include "sound/sound_device.h"

// No UltraSound driver exists yet: neither card is ever found.
int DetectUltrasound(DeviceInfo&) { return 0; }
int DetectInterWave(DeviceInfo&) { return 0; }
