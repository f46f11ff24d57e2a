// Detection of the Sound Blaster family.
#pragma once

struct DeviceInfo;

// 0 not present, 1 present.
int DetectSoundBlaster(DeviceInfo& info);
