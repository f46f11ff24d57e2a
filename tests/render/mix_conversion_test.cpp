// The mixer's sums at each output width: 8 and 16 bits are what the
// mixer's own output holds, 24 bits refine 16, and every width clips.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/mix_conversion.h"

namespace {

TEST(MixConversion, EachWidthCutsTheSumsToItsStep) {
    // fullScaleShift 20: a sum of 1 << 20 is full scale, 32 is one 16-bit step.
    const std::vector<int32_t> sums = {0, 32, 33, -1, -32, 31, (1 << 20) - 1, 1 << 20, -(1 << 20), -(1 << 20) - 1};
    const struct {
        int bits;
        std::vector<int32_t> expected;  // at the width, before the shift to the top
    } cases[] = {
        {16, {0, 1, 1, -1, -1, 0, 32767, 32767, -32768, -32768}},
        {8, {0, 0, 0, -1, -1, 0, 127, 127, -128, -128}},
        {24, {0, 256, 264, -8, -256, 248, 8388600, 8388607, -8388608, -8388608}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> out(sums.size());
        ConvertSumsToIntegers(sums.data(), out.data(), sums.size(), 20, c.bits);
        for (size_t i = 0; i < sums.size(); ++i)
            EXPECT_EQ(out[i] >> (32 - c.bits), c.expected[i]) << c.bits << " bits, sum " << sums[i];
    }
}

// Shifts below the width: a mixing of many voices at high amplification
// leaves fewer bits than 24; they are moved up, not lost.
TEST(MixConversion, SmallShiftsMoveUp) {
    const int32_t sums[] = {3, -2};
    int32_t out[2];
    ConvertSumsToIntegers(sums, out, 2, 12, 24);
    EXPECT_EQ(out[0] >> 8, 3 << 11);
    EXPECT_EQ(out[1] >> 8, -2 << 11);
}

TEST(MixConversion, FloatsKeepEverythingUnclipped) {
    const int32_t sums[] = {1 << 20, -(1 << 19), 3 << 20, 1};
    float out[4];
    ConvertSumsToFloats(sums, out, 4, 20);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -0.5f);
    EXPECT_EQ(out[2], 3.0f);
    EXPECT_EQ(out[3], 1.0f / (1 << 20));
}

}  // namespace
