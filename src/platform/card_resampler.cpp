#include "platform/card_resampler.h"

#include <cstring>

namespace platform {

namespace {

constexpr uint64_t kOne = uint64_t{1} << 32;

uint32_t FrameBytes(const PcmFormat& format) {
    return static_cast<uint32_t>(format.channels) * static_cast<uint32_t>(format.bits / 8);
}

// One source frame as 16-bit values on both sides (a mono frame on both).
void DecodeFrame(const PcmFormat& format, const uint8_t* in, int32_t* frame) {
    for (int c = 0; c < format.channels && c < 2; ++c) {
        if (format.bits == 8) {
            frame[c] = (static_cast<int32_t>(in[c]) - 128) << 8;
        } else {
            int16_t value;
            std::memcpy(&value, in + 2 * c, 2);
            frame[c] = value;
        }
    }
    if (format.channels == 1) frame[1] = frame[0];
}

void EncodeFrame(const PcmFormat& format, const int32_t* frame, uint8_t* out) {
    int32_t values[2] = {frame[0], frame[1]};
    if (format.channels == 1) values[0] = (frame[0] + frame[1]) / 2;
    for (int c = 0; c < format.channels && c < 2; ++c) {
        if (format.bits == 8) {
            out[c] = static_cast<uint8_t>((values[c] >> 8) + 128);
        } else {
            const auto value = static_cast<int16_t>(values[c]);
            std::memcpy(out + 2 * c, &value, 2);
        }
    }
}

// `wanted`: about how many source frames the rest of the request needs.
// The card is asked for no more than that, so it runs no further ahead of
// what is heard than the request itself.
void AdvanceSource(CardResampler& r, uint8_t* scratch, uint32_t scratchFrames, uint64_t wanted,
                   CardFramePuller pull) {
    if (r.consumed >= r.buffered) {
        const uint32_t frames = wanted < 1 ? 1 : (wanted > scratchFrames ? scratchFrames : static_cast<uint32_t>(wanted));
        pull(scratch, frames);
        r.buffered = frames;
        r.consumed = 0;
    }
    r.previous[0] = r.next[0];
    r.previous[1] = r.next[1];
    DecodeFrame(r.source, scratch + r.consumed * FrameBytes(r.source), r.next);
    ++r.consumed;
}

}  // namespace

void ResetCardResampler(CardResampler& resampler, const PcmFormat& source, const PcmFormat& target) {
    resampler = CardResampler{};
    resampler.source = source;
    resampler.target = target;
    const uint32_t targetRate = target.rate ? target.rate : 1;
    resampler.step = (uint64_t{source.rate} << 32) / targetRate;
    // Two frames are read before the first target frame, which then is the
    // first source frame exactly.
    resampler.phase = 2 * kOne;
}

void ResampleCardOutput(CardResampler& r, uint8_t* out, uint32_t frames, uint8_t* scratch,
                        uint32_t scratchFrames, CardFramePuller pull) {
    const uint32_t outBytes = FrameBytes(r.target);
    for (uint32_t i = 0; i < frames; ++i) {
        while (r.phase >= kOne) {
            const uint64_t wanted = (r.phase + uint64_t{frames - i} * r.step) >> 32;
            AdvanceSource(r, scratch, scratchFrames, wanted, pull);
            r.phase -= kOne;
        }
        // 16 bits of the fraction keep the products inside 32 bits.
        const auto fraction = static_cast<int32_t>(r.phase >> 16);
        int32_t frame[2];
        for (int c = 0; c < 2; ++c) {
            frame[c] = r.previous[c] + static_cast<int32_t>((static_cast<int64_t>(r.next[c] - r.previous[c]) * fraction) >> 16);
        }
        EncodeFrame(r.target, frame, out + i * outBytes);
        r.phase += r.step;
    }
}

}  // namespace platform
