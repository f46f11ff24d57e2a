// The mixer's sums at each output width: 8 and 16 bits are what the
// mixer's own output holds, 24 bits refine 16, and every width clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Every width and shift a mixing can give, both directions, against the
// literal formula in 64 bits: sums at the clipping edges, the extremes, and
// lengths that leave the vector loops a remainder.
TEST(MixConversion, IntegersAndFloatsMatchTheFormulaAtEveryShift) {
    std::vector<int32_t> sums;
    for (int64_t edge : {int64_t{0}, int64_t{1} << 7, int64_t{1} << 15, int64_t{1} << 23, int64_t{1} << 30}) {
        for (int64_t near = -3; near <= 3; ++near) {
            sums.push_back(static_cast<int32_t>(std::clamp<int64_t>(edge + near, INT32_MIN, INT32_MAX)));
            sums.push_back(static_cast<int32_t>(std::clamp<int64_t>(-edge + near, INT32_MIN, INT32_MAX)));
        }
    }
    sums.push_back(INT32_MAX);
    sums.push_back(INT32_MIN);
    for (uint32_t i = 0; i < 37; ++i) sums.push_back(static_cast<int32_t>(i * 2654435761u));
    for (int bits : {8, 16, 24}) {
        for (int fullScaleShift = 7; fullScaleShift <= 31; ++fullScaleShift) {
            SCOPED_TRACE(testing::Message() << bits << " bits, full scale at bit " << fullScaleShift);
            std::vector<int32_t> out(sums.size());
            ConvertSumsToIntegers(sums.data(), out.data(), sums.size(), fullScaleShift, bits);
            const int shift = fullScaleShift + 1 - bits;
            for (size_t i = 0; i < sums.size(); ++i) {
                const int64_t sum = sums[i];
                const int64_t scaled = shift >= 0 ? sum >> shift : sum * (int64_t{1} << -shift);
                const int64_t top = (int64_t{1} << (bits - 1)) - 1;
                const int64_t clipped = std::clamp<int64_t>(scaled, -top - 1, top);
                ASSERT_EQ(out[i], static_cast<int32_t>(static_cast<uint32_t>(clipped) << (32 - bits))) << "sum " << sum;
            }
        }
    }
    for (int fullScaleShift = 7; fullScaleShift <= 31; ++fullScaleShift) {
        std::vector<float> out(sums.size());
        ConvertSumsToFloats(sums.data(), out.data(), sums.size(), fullScaleShift);
        for (size_t i = 0; i < sums.size(); ++i)
            ASSERT_EQ(out[i], static_cast<float>(sums[i] * std::ldexp(1.0, -fullScaleShift))) << sums[i];
    }
}

}  // namespace
