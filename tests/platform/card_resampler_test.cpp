// The card-to-host converter: exact where no conversion of values is
// needed, the right frames where the rate changes, and formats as asked.
#include "platform/card_resampler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using platform::PcmFormat;

// Pull is handed over as a plain function, so the bytes it serves and its read position live in
// globals.
std::vector<uint8_t> source;
size_t sourceOffset = 0;

struct Puller {
    static uint32_t frameBytes;
    // Copies frames times frameBytes bytes from source at sourceOffset, gives zeros past the end,
    // and advances by the full amount even then.
    static void Pull(uint8_t* out, uint32_t frames) {
        const size_t bytes = size_t{frames} * frameBytes;
        for (size_t i = 0; i < bytes; ++i)
            out[i] = sourceOffset + i < source.size() ? source[sourceOffset + i] : uint8_t{0};
        sourceOffset += bytes;
    }
};
uint32_t Puller::frameBytes = 1;

std::vector<int16_t> Convert16(const PcmFormat& from, const PcmFormat& to, const std::vector<uint8_t>& input,
                               uint32_t frames, uint32_t requestFrames) {
    source = input;
    sourceOffset = 0;
    // frameBytes must match the input format: 8-bit mono is 1 byte a frame, 16-bit stereo 4.
    Puller::frameBytes = static_cast<uint32_t>(from.channels * from.bits / 8);
    platform::CardResampler resampler;
    platform::ResetCardResampler(resampler, from, to);
    // Room for 64 frames of up to 4 bytes each, the chunk size passed to ResampleCardOutput.
    std::vector<uint8_t> scratch(64 * 4);
    std::vector<int16_t> out(size_t{frames} * to.channels);
    // Frames are requested in chunks of requestFrames, the last one shorter, and each chunk is
    // written at done frames into out.
    for (uint32_t done = 0; done < frames; done += requestFrames) {
        const uint32_t n = std::min(requestFrames, frames - done);
        platform::ResampleCardOutput(resampler, reinterpret_cast<uint8_t*>(out.data() + done * to.channels), n,
                                     scratch.data(), 64, Puller::Pull);
    }
    return out;
}

std::vector<uint8_t> Bytes16(const std::vector<int16_t>& values) {
    std::vector<uint8_t> bytes(values.size() * 2);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

TEST(CardResampler, SameRateWidensAndDuplicatesExactly) {
    // Unsigned 8-bit mono becomes 16-bit stereo: value - 128, times 256, on both sides.
    const std::vector<uint8_t> input = {128, 255, 0, 129, 127};
    // Asked in chunks of 3 for 5 frames, 255 gives (255 - 128) * 256 = 32512 and 0 gives -32768.
    const auto out = Convert16({22050, 8, 1}, {22050, 16, 2}, input, 5, 3);
    const std::vector<int16_t> expected = {0, 0, 32512, 32512, -32768, -32768, 256, 256, -256, -256};
    EXPECT_EQ(out, expected);
}

TEST(CardResampler, HalfTheRateTakesEveryOtherFrameWhateverTheRequestSize) {
    std::vector<int16_t> values;
    for (int i = 0; i < 400; ++i) values.push_back(static_cast<int16_t>(i * 10));
    for (uint32_t request : {1u, 7u, 64u, 200u}) {
        // Output frame i is input frame 2i, value 20i. Requests from 1 up to 200 frames, larger
        // than the 64-frame scratch, must not shift that.
        const auto out = Convert16({44100, 16, 1}, {22050, 16, 1}, Bytes16(values), 200, request);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(out[i], i * 20) << "frame " << i << " request " << request;
    }
}

TEST(CardResampler, DoubleTheRateInterpolatesBetweenFrames) {
    const std::vector<int16_t> values = {0, 100, 200, 300, 400, 500};
    // Each output frame that falls between two inputs is their midpoint, so 0 and 100 give 0, 50,
    // 100.
    const auto out = Convert16({24000, 16, 1}, {48000, 16, 1}, Bytes16(values), 8, 5);
    const std::vector<int16_t> expected = {0, 50, 100, 150, 200, 250, 300, 350};
    EXPECT_EQ(out, expected);
}

TEST(CardResampler, StereoToMonoAveragesAndEightBitOutputIsUnsigned) {
    source = Bytes16({1000, 3000, -512, -512});
    sourceOffset = 0;
    Puller::frameBytes = 4;
    platform::CardResampler resampler;
    platform::ResetCardResampler(resampler, {44100, 16, 2}, {44100, 8, 1});
    std::vector<uint8_t> scratch(64 * 4);
    uint8_t out[2];
    platform::ResampleCardOutput(resampler, out, 2, scratch.data(), 64, Puller::Pull);
    // (1000 + 3000) / 2 = 2000, divided by 256 to 7 and offset by 128; the pair -512, -512
    // averages to -512, which becomes -2 and so 126.
    EXPECT_EQ(out[0], 128 + 2000 / 256);
    EXPECT_EQ(out[1], 128 - 2);
}

}  // namespace
