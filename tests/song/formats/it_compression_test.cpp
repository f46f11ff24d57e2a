#include "song/formats/it_compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "song/formats/byte_io.h"

namespace {

struct Bits {
    std::vector<uint8_t> bytes;
    int position = 0;
    void Put(uint32_t value, int count) {
        for (int i = 0; i < count; ++i, ++position) {
            if ((position & 7) == 0) bytes.push_back(0);
            bytes.back() = static_cast<uint8_t>(bytes.back() | (((value >> i) & 1u) << (position & 7)));
        }
    }
    // The block: its byte count, then its bytes.
    std::vector<uint8_t> Block() const {
        std::vector<uint8_t> out = {static_cast<uint8_t>(bytes.size()), static_cast<uint8_t>(bytes.size() >> 8)};
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    }
};

ItDecodeResult Decode(const std::vector<uint8_t>& stream, bool sixteenBit, bool doubleDelta, uint32_t frames,
                      std::vector<uint8_t>& out) {
    ByteReader file(stream.data(), stream.size());
    return DecodeItCompressed(file, sixteenBit, doubleDelta, frames, out);
}

TEST(ItCompression, PlainStreamsOfBothWidthsAndVariantsDecodeToTheirValues) {
    for (bool sixteenBit : {false, true}) {
        for (bool doubleDelta : {false, true}) {
            SCOPED_TRACE(testing::Message() << sixteenBit << doubleDelta);
            // More than one block of values.
            const int count = sixteenBit ? 0x4000 + 50 : 0x8000 + 50;
            std::vector<int> values;
            for (int i = 0; i < count; ++i) values.push_back((i * 7919) & (sixteenBit ? 0xFFFF : 0xFF));
            std::vector<uint8_t> out;
            ASSERT_EQ(Decode(EncodeItCompressedPlain(values, sixteenBit, doubleDelta), sixteenBit, doubleDelta,
                             static_cast<uint32_t>(count), out),
                      ItDecodeResult::Decoded);
            ASSERT_EQ(out.size(), static_cast<size_t>(count) * (sixteenBit ? 2 : 1));
            for (int i = 0; i < count; i += 997) {
                const int got = sixteenBit ? GetLE16(&out[2 * i]) : out[i];
                EXPECT_EQ(got, values[i]) << i;
            }
        }
    }
}

// Widths change in all three of the format's ways.
TEST(ItCompression, WidthChangesOfEveryKindAreFollowed) {
    Bits bits;
    bits.Put(0x100 | 2, 9);  // widest width: to width 3
    bits.Put(1, 3);          // +1
    bits.Put(7, 3);          // -1
    bits.Put(4, 3);          // narrow width's change code...
    bits.Put(6, 3);          // ...to 7, which skips the width in use: 8
    bits.Put(5, 8);          // +5
    bits.Put(200, 8);        // -56
    bits.Put(127, 8);        // the middle band: to width 127 - 123 = 4
    bits.Put(15, 4);         // -1
    std::vector<uint8_t> out;
    ASSERT_EQ(Decode(bits.Block(), false, false, 5, out), ItDecodeResult::Decoded);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 0, 5, static_cast<uint8_t>(-51), static_cast<uint8_t>(-52)}));

    Bits wide;
    wide.Put(0x10000 | 4, 17);  // to width 5
    wide.Put(3, 5);             // +3
    wide.Put(16, 5);            // change code, then 4 bits: 15 + 1 = 16
    wide.Put(15, 4);
    wide.Put(0xFFFF, 16);       // -1
    out.clear();
    ASSERT_EQ(Decode(wide.Block(), true, false, 2, out), ItDecodeResult::Decoded);
    EXPECT_EQ(out, (std::vector<uint8_t>{3, 0, 2, 0}));
}

TEST(ItCompression, DamagedAndTruncatedStreamsAreToldApart) {
    std::vector<uint8_t> out;
    Bits zeroWidth;
    zeroWidth.Put(0x1FF, 9);  // a change to width 0
    EXPECT_EQ(Decode(zeroWidth.Block(), false, false, 1, out), ItDecodeResult::Damaged);
    Bits tooWide;
    tooWide.Put(0x100 | 20, 9);  // a change to width 21
    EXPECT_EQ(Decode(tooWide.Block(), false, false, 1, out), ItDecodeResult::Damaged);
    Bits short8;
    short8.Put(5, 9);  // one value where two are stated
    EXPECT_EQ(Decode(short8.Block(), false, false, 2, out), ItDecodeResult::Damaged);
    std::vector<uint8_t> cut = EncodeItCompressedPlain({1, 2, 3, 4}, false, false);
    cut.resize(cut.size() - 1);  // the block's bytes run past the file
    EXPECT_EQ(Decode(cut, false, false, 4, out), ItDecodeResult::Truncated);
    EXPECT_EQ(Decode({}, true, false, 1, out), ItDecodeResult::Truncated);
}

// Damage keeps the values before it and silences every value after it,
// whatever a run of repeats had stored ahead (eight copies at a time).
TEST(ItCompression, DamagedStreamsKeepTheValuesBeforeTheDamage) {
    Bits bits;
    bits.Put(5, 9);          // 5
    bits.Put(0x100 | 0, 9);  // to width 1
    bits.Put(0, 1);          // a repeat: 5 (stored eight times over)
    bits.Put(1, 1);          // a change...
    bits.Put(0, 3);          // ...to width 2
    bits.Put(1, 2);          // 6
    bits.Put(1, 2);          // 7; the last byte's 5 bits left: 7, 7 and the
                             // bits run out before the 100 values stated
    const std::vector<uint8_t> block = bits.Block();
    ByteReader reader(block.data(), block.size());
    std::vector<uint8_t> out;
    uint32_t intact = 0;
    ASSERT_EQ(DecodeItCompressed(reader, false, false, 100, out, &intact), ItDecodeResult::Damaged);
    EXPECT_EQ(intact, 6u);
    // Sized once and filled in place: GCC 12 takes growing a vector here
    // for a write out of bounds.
    std::vector<uint8_t> want(100, 0);
    const uint8_t kept[] = {5, 5, 6, 7, 7, 7};
    std::copy(std::begin(kept), std::end(kept), want.begin());
    EXPECT_EQ(out, want);
}

}  // namespace
