// Converts the emulated card's output into the host device's format: width
// (unsigned 8 or signed 16 bits), channel count (1 or 2) and rate, by linear
// interpolation. It holds no memory of its own beyond the record and reads
// the card through a caller's fixed buffer, so it runs on the audio thread
// without ever allocating.
#pragma once

#include <cstdint>

namespace platform {

struct PcmFormat {
    uint32_t rate = 44100;
    int bits = 16;  // 8: unsigned bytes, 16: signed native-endian words
    int channels = 2;
};

struct CardResampler {
    PcmFormat source;
    PcmFormat target;
    uint64_t step = 0;   // source frames per target frame, 32.32 fixed point
    uint64_t phase = 0;  // between `previous` and `next`, 0.32 fixed point
    int32_t previous[2] = {0, 0};
    int32_t next[2] = {0, 0};
    uint32_t buffered = 0;  // source frames in the caller's buffer not yet used
    uint32_t consumed = 0;
};

void ResetCardResampler(CardResampler& resampler, const PcmFormat& source, const PcmFormat& target);

// Where the source frames come from: fills `frames` frames into `out`.
using CardFramePuller = void (*)(uint8_t* out, uint32_t frames);

// Writes `frames` target frames to out, pulling source frames into
// `scratch` (room for scratchFrames frames of the source format) whenever
// it runs dry.
void ResampleCardOutput(CardResampler& resampler, uint8_t* out, uint32_t frames, uint8_t* scratch,
                        uint32_t scratchFrames, CardFramePuller pull);

}  // namespace platform
