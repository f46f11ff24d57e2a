// Detection of the UltraSound family: the classic card and the InterWave.
#pragma once

struct DeviceInfo;

// 0 not present, 1 present, 2 present but not to be chosen automatically.
int DetectUltrasound(DeviceInfo& info);
int DetectInterWave(DeviceInfo& info);
// The machine's configuration names an InterWave (the INTERWAVE variable).
bool InterWaveConfigured();
