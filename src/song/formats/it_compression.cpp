#include "song/formats/it_compression.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "song/formats/byte_io.h"

namespace {

constexpr uint32_t kBlockValues8 = 0x8000;
constexpr uint32_t kBlockValues16 = 0x4000;

// The format's constants for one sample width: the starting and widest
// width (9 or 17), the bits of a value (8 or 16), the bits of a new width
// in the narrow mode (3 or 4) and half the band of width codes in the
// middle mode (4 or 8).
template <bool Sixteen>
struct Width {
    static constexpr int kTop = Sixteen ? 17 : 9;
    static constexpr int kValueBits = Sixteen ? 16 : 8;
    static constexpr int kChangeBits = Sixteen ? 4 : 3;
    static constexpr uint32_t kBorderSlack = Sixteen ? 8 : 4;
    static constexpr uint32_t kMask = (1u << kValueBits) - 1;
};

// A width code from the narrow or middle mode: widths at or above the one in
// use are shifted up by one, since that one needs no code.
int NextWidth(int code, int width) { return code < width ? code : code + 1; }

// Decodes one block of `count` values into out (count values of 1 or 2
// bytes). Bits are taken from each byte's lowest bit up, through a 64-bit
// reservoir. False when the block is damaged.
template <bool Sixteen, bool DoubleDelta>
bool DecodeBlock(const uint8_t* data, size_t size, uint32_t count, uint8_t* out) {
    using W = Width<Sixteen>;
    using Value = std::conditional_t<Sixteen, uint16_t, uint8_t>;
    size_t next = 0;
    uint64_t reservoir = 0;
    int held = 0;
    auto read = [&](int bits, uint32_t& value) {
        if (held < bits) {
            if (next + 8 <= size) {
                // Eight bytes at once: the bits above the whole bytes taken
                // are the stream's next ones, which the next refill ORs in
                // again unchanged.
                uint64_t word;
                std::memcpy(&word, data + next, sizeof word);
                reservoir |= word << held;
                next += static_cast<size_t>((63 - held) >> 3);
                held |= 56;
            } else {
                while (held <= 56 && next < size) {
                    reservoir |= static_cast<uint64_t>(data[next++]) << held;
                    held += 8;
                }
                if (held < bits) return false;
            }
        }
        value = static_cast<uint32_t>(reservoir) & ((1u << bits) - 1);
        reservoir >>= bits;
        held -= bits;
        return true;
    };
    int width = W::kTop;
    Value first = 0;   // the running sum
    Value second = 0;  // the sum of the sums, for the double-delta variant
    uint32_t done = 0;
    while (done < count) {
        uint32_t value = 0;
        if (!read(width, value)) return false;
        int delta;
        if (width < 7) {
            if (value == (1u << (width - 1))) {
                uint32_t code = 0;
                if (!read(W::kChangeBits, code)) return false;
                width = NextWidth(static_cast<int>(code) + 1, width);
                continue;
            }
            delta = static_cast<int32_t>(value << (32 - width)) >> (32 - width);
        } else if (width < W::kTop) {
            const uint32_t border = (W::kMask >> (W::kTop - width)) - W::kBorderSlack;
            if (value > border && value <= border + 2 * W::kBorderSlack) {
                width = NextWidth(static_cast<int>(value - border), width);
                continue;
            }
            delta = static_cast<int32_t>(value << (32 - width)) >> (32 - width);
        } else {
            if (value & (1u << W::kValueBits)) {
                width = static_cast<int>((value + 1) & 0xFF);
                if (width < 1 || width > W::kTop) return false;
                continue;
            }
            delta = static_cast<int>(value);
        }
        first = static_cast<Value>(first + delta);
        second = static_cast<Value>(second + first);
        const Value sample = DoubleDelta ? second : first;
        if constexpr (Sixteen) {
            out[2 * done] = static_cast<uint8_t>(sample);
            out[2 * done + 1] = static_cast<uint8_t>(sample >> 8);
        } else {
            out[done] = static_cast<uint8_t>(sample);
        }
        ++done;
    }
    return true;
}

}  // namespace

ItDecodeResult DecodeItCompressed(ByteReader& file, bool sixteenBit, bool doubleDelta, uint32_t frames,
                                  std::vector<uint8_t>& out) {
    const uint32_t blockValues = sixteenBit ? kBlockValues16 : kBlockValues8;
    const size_t valueBytes = sixteenBit ? 2 : 1;
    out.resize(static_cast<size_t>(frames) * valueBytes);
    std::vector<uint8_t> block;
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t count = std::min(frames - done, blockValues);
        const uint16_t size = file.U16();
        if (!file.Ok() || size > file.Remaining()) {
            out.resize(done * valueBytes);
            return ItDecodeResult::Truncated;
        }
        block.resize(size);
        file.Bytes(block.data(), size);
        uint8_t* at = out.data() + done * valueBytes;
        const uint8_t* bytes = block.data();
        const bool whole = sixteenBit ? (doubleDelta ? DecodeBlock<true, true>(bytes, size, count, at)
                                                     : DecodeBlock<true, false>(bytes, size, count, at))
                                      : (doubleDelta ? DecodeBlock<false, true>(bytes, size, count, at)
                                                     : DecodeBlock<false, false>(bytes, size, count, at));
        if (!whole) return ItDecodeResult::Damaged;
        done += count;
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
    const int top = sixteenBit ? Width<true>::kTop : Width<false>::kTop;
    const size_t blockValues = sixteenBit ? kBlockValues16 : kBlockValues8;
    const int mask = static_cast<int>(sixteenBit ? Width<true>::kMask : Width<false>::kMask);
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
            bits.Write(static_cast<uint32_t>(stored), top);
        }
        const std::vector<uint8_t>& bytes = bits.Bytes();
        out.push_back(static_cast<uint8_t>(bytes.size()));
        out.push_back(static_cast<uint8_t>(bytes.size() >> 8));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}
