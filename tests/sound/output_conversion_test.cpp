// The output conversion's vector paths (AVX2 blocks of 16 or 32 values,
// SSE2 blocks of 8 or 16, the plain loop for the rest) against the literal
// formula, at every length up to a few blocks, with sums that clip both ways
// and sit on the edges of the clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "sound/output_conversion.h"

namespace {

struct VectorConversionGuard {
    ~VectorConversionGuard() { UseOutputConversionVector(true); }
};

std::vector<int32_t> Sums(uint32_t count, int shift, uint32_t seed) {
    std::mt19937 random(seed);
    // Values on both sides of each clipping edge at this shift, the
    // extremes, and anything.
    const int64_t unit = int64_t{1} << std::max(shift, 0);
    const int64_t edges[] = {0, 1, -1, 127 * unit, 128 * unit, -128 * unit, -129 * unit, 32767 * unit,
                             32768 * unit, -32768 * unit, -32769 * unit, INT32_MAX, INT32_MIN};
    std::vector<int32_t> sums(count);
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t edge = edges[random() % std::size(edges)];
        const int64_t value = random() % 3 == 0 ? static_cast<int32_t>(random()) : edge + int64_t(random() % 5) - 2;
        sums[i] = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
    return sums;
}

TEST(OutputConversion, EveryPathGivesTheFormulaAndLeavesTheSumsAtZero) {
    VectorConversionGuard guard;
    for (bool vector : {true, false}) {
        UseOutputConversionVector(vector);
        for (int shift : {-3, 0, 3, 9, 16, 24}) {
            for (uint32_t count = 0; count <= 70; ++count) {
                SCOPED_TRACE(testing::Message() << "vector " << vector << " shift " << shift << " values " << count);
                const std::vector<int32_t> original = Sums(count, shift, count * 31 + 7);

                std::vector<int32_t> sums = original;
                std::vector<uint8_t> words(2 * count + 1, 0xEE);
                ConvertSumsTo16Bit(sums.data(), words.data(), count, shift);
                for (uint32_t i = 0; i < count; ++i) {
                    const int64_t value = shift >= 0 ? original[i] >> shift : int64_t{original[i]} * (1 << -shift);
                    const auto expected = static_cast<uint16_t>(std::clamp<int64_t>(value, -32768, 32767));
                    ASSERT_EQ(words[2 * i] | words[2 * i + 1] << 8, expected) << "value " << i;
                }
                EXPECT_EQ(words[2 * count], 0xEE);  // nothing written beyond

                if (shift > 0) {
                    std::vector<int32_t> bytesSums = original;
                    std::vector<uint8_t> bytes(count + 1, 0xEE);
                    ConvertSumsTo8Bit(bytesSums.data(), bytes.data(), count, shift);
                    for (uint32_t i = 0; i < count; ++i) {
                        const int64_t expected = std::clamp<int64_t>((int64_t{original[i]} >> shift) + 128, 0, 255);
                        ASSERT_EQ(bytes[i], expected) << "value " << i;
                    }
                    EXPECT_EQ(bytes[count], 0xEE);
                    EXPECT_TRUE(std::all_of(bytesSums.begin(), bytesSums.end(), [](int32_t v) { return v == 0; }));
                }
                EXPECT_TRUE(std::all_of(sums.begin(), sums.end(), [](int32_t v) { return v == 0; }));
            }
        }
    }
}

}  // namespace
