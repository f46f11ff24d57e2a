// The device that is always present and plays nothing (registry entry 0,
// "Silence"). It installs the software mixer's voice operations, so voices
// start, move and end as with a sound card, but it never mixes: the player's
// tick comes from the PC timer service at the tempo rate, in real time.
#pragma once

#include <cstdint>

struct DeviceInfo;

// Always reports the device present (1).
int DetectSilentDevice(DeviceInfo& info);
// 0, or 3 (VXAError = 3) when the mixer's tables cannot be allocated.
int InitSilentDevice();

// Timer cycles between two ticks at this tempo (23863 at 125 beats per
// minute); 0 when no timer can run at it (tempo 0).
uint32_t SilentTickPeriod(int32_t tempo);
