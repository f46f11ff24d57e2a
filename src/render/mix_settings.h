// How a song is mixed into sound: the output's rate, width and channels,
// its gain and the interpolation. One record for a rendering
// (RenderSettings, disk_writer.h), the command line's real-time playback
// (PlaybackSettings) and the command line's options (HeadlessSettings),
// each of which adds what only it needs.
#pragma once

#include <cstdint>

#include "sound/mixer.h"
#include "sound/sound_device.h"

struct MixSettings {
    int32_t rate = 44100;  // 4000..192000
    int32_t bits = 16;     // 8, 16, 24 or 32 (32-bit float); a sound device takes 8 or 16
    int32_t channels = 2;  // 1 or 2
    int32_t volume = 16;   // 1..64; amplification = volume x 8
    // For stereo output; mono output uses neither interpolation nor ramping.
    int32_t interpolation = InterpolationCrossfade;
};

// The mixer's output options for the settings: stereo or mono, 8 bits or
// 16 (which wider output is mixed at).
inline uint32_t MixOutputOptions(const MixSettings& settings) {
    return (settings.channels == 2 ? OutputStereo : 0u) | (settings.bits == 8 ? 0u : Output16Bit);
}
