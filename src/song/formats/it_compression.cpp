#include "song/formats/it_compression.h"

#include <algorithm>

#include "song/formats/byte_io.h"

namespace {

constexpr uint32_t kBlockValues8 = 0x8000;
constexpr uint32_t kBlockValues16 = 0x4000;

// Bits in the order the format stores them: from each byte's lowest bit up.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // False when the block has fewer bits left.
    bool Read(int count, uint32_t& value) {
        if (static_cast<uint64_t>(count) > BitsLeft()) return false;
        value = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t bit = (data_[position_ >> 3] >> (position_ & 7)) & 1u;
            value |= bit << i;
            ++position_;
        }
        return true;
    }

private:
    uint64_t BitsLeft() const { return static_cast<uint64_t>(size_) * 8 - position_; }

    const uint8_t* data_;
    size_t size_;
    uint64_t position_ = 0;
};

// The format's constants for one sample width.
struct Width {
    int top;          // the starting and widest width: 9 or 17
    int valueBits;    // 8 or 16
    int changeBits;   // bits of a new width in the narrow mode: 3 or 4
    int borderSlack;  // 4 or 8: half the band of width codes in the middle mode
};

const Width kWidth8 = {9, 8, 3, 4};
const Width kWidth16 = {17, 16, 4, 8};

// A width code from the narrow or middle mode: widths at or above the one in
// use are shifted up by one, since that one needs no code.
int NextWidth(int code, int width) { return code < width ? code : code + 1; }

int SignExtend(uint32_t value, int bits) {
    const uint32_t sign = 1u << (bits - 1);
    value &= (sign << 1) - 1;
    return static_cast<int>(value ^ sign) - static_cast<int>(sign);
}

// Decodes one block of `count` values into out. False when the block is
// damaged.
bool DecodeBlock(const uint8_t* data, size_t size, const Width& w, bool doubleDelta, uint32_t count,
                 std::vector<uint8_t>& out) {
    BitReader bits(data, size);
    int width = w.top;
    int first = 0;   // the running sum
    int second = 0;  // the sum of the sums, for the double-delta variant
    const int mask = (1 << w.valueBits) - 1;
    uint32_t done = 0;
    while (done < count) {
        uint32_t value = 0;
        if (!bits.Read(width, value)) return false;
        if (width < 7) {
            if (value == (1u << (width - 1))) {
                uint32_t code = 0;
                if (!bits.Read(w.changeBits, code)) return false;
                width = NextWidth(static_cast<int>(code) + 1, width);
                continue;
            }
        } else if (width < w.top) {
            const uint32_t border = (static_cast<uint32_t>(mask) >> (w.top - width)) - w.borderSlack;
            if (value > border && value <= border + 2u * w.borderSlack) {
                width = NextWidth(static_cast<int>(value - border), width);
                continue;
            }
        } else {
            if (value & (1u << w.valueBits)) {
                width = static_cast<int>((value + 1) & 0xFF);
                if (width < 1 || width > w.top) return false;
                continue;
            }
        }
        const int delta = width < w.valueBits ? SignExtend(value, width) : SignExtend(value, w.valueBits);
        first = (first + delta) & mask;
        second = (second + first) & mask;
        const int sample = doubleDelta ? second : first;
        out.push_back(static_cast<uint8_t>(sample));
        if (w.valueBits == 16) out.push_back(static_cast<uint8_t>(sample >> 8));
        ++done;
    }
    return true;
}

}  // namespace

ItDecodeResult DecodeItCompressed(ByteReader& file, bool sixteenBit, bool doubleDelta, uint32_t frames,
                                  std::vector<uint8_t>& out) {
    const Width& w = sixteenBit ? kWidth16 : kWidth8;
    const uint32_t blockValues = sixteenBit ? kBlockValues16 : kBlockValues8;
    out.clear();
    out.reserve(static_cast<size_t>(frames) * (sixteenBit ? 2 : 1));
    std::vector<uint8_t> block;
    uint32_t left = frames;
    while (left > 0) {
        const uint32_t count = std::min(left, blockValues);
        const uint16_t size = file.U16();
        if (!file.Ok() || size > file.Remaining()) return ItDecodeResult::Truncated;
        block.resize(size);
        file.Bytes(block.data(), size);
        if (!DecodeBlock(block.data(), block.size(), w, doubleDelta, count, out)) return ItDecodeResult::Damaged;
        left -= count;
    }
    return ItDecodeResult::Decoded;
}

namespace {

class BitWriter {
public:
    void Write(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if ((position_ & 7) == 0) bytes_.push_back(0);
            bytes_.back() = static_cast<uint8_t>(bytes_.back() | (((value >> i) & 1u) << (position_ & 7)));
            ++position_;
        }
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t position_ = 0;
};

}  // namespace

std::vector<uint8_t> EncodeItCompressedPlain(const std::vector<int>& values, bool sixteenBit, bool doubleDelta) {
    const Width& w = sixteenBit ? kWidth16 : kWidth8;
    const size_t blockValues = sixteenBit ? kBlockValues16 : kBlockValues8;
    const int mask = (1 << w.valueBits) - 1;
    std::vector<uint8_t> out;
    for (size_t start = 0; start < values.size(); start += blockValues) {
        BitWriter bits;
        int previous = 0;
        int previousDelta = 0;
        const size_t end = std::min(values.size(), start + blockValues);
        for (size_t i = start; i < end; ++i) {
            const int delta = (values[i] - previous) & mask;
            previous = values[i];
            // The double-delta stream stores the change of the change.
            const int stored = doubleDelta ? ((delta - previousDelta) & mask) : delta;
            previousDelta = delta;
            // At the widest width the top bit marks a width change: values are
            // written in valueBits bits and a clear top bit.
            bits.Write(static_cast<uint32_t>(stored), w.top);
        }
        const std::vector<uint8_t>& bytes = bits.Bytes();
        out.push_back(static_cast<uint8_t>(bytes.size()));
        out.push_back(static_cast<uint8_t>(bytes.size() >> 8));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}
