#include "song/formats/it_compression.h"

#include <algorithm>
#include <bit>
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

// The bits of a block, lowest bit of each byte first, through a 64-bit
// reservoir. Bits above `held` are the stream's next ones (a refill ORs
// them in again unchanged), so only the low `held` bits are trusted.
struct BlockBits {
    const uint8_t* next;
    const uint8_t* end;
    uint64_t reservoir = 0;
    int held = 0;

    // Brings `held` to at least 56 bits while eight bytes remain, with one
    // bounds check; byte by byte at the block's end.
    void Refill() {
        if (end - next >= 8) {
            uint64_t word;
            std::memcpy(&word, next, sizeof word);
            reservoir |= word << held;
            next += (63 - held) >> 3;
            held |= 56;
        } else {
            while (held <= 56 && next != end) {
                reservoir |= static_cast<uint64_t>(*next++) << held;
                held += 8;
            }
        }
    }
    uint32_t Take(int bits) {
        const uint32_t value = static_cast<uint32_t>(reservoir) & ((1u << bits) - 1);
        reservoir >>= bits;
        held -= bits;
        return value;
    }
};

// What the hot loop needs of a width: its sign bit, and the band of values
// that announce a width change instead of a delta (value - escapeLow <
// escapeSpan): one value in the narrow mode, 2 * kBorderSlack values around
// the border in the middle mode, every value with the top bit at the widest
// width. Each width the stream names lies in 1 to kTop by construction.
template <bool Sixteen>
struct WidthState {
    using W = Width<Sixteen>;
    int width = W::kTop;
    uint32_t signBit = 1u << (W::kTop - 1);
    uint32_t escapeLow = 1u << W::kValueBits;
    uint32_t escapeSpan = 1u << W::kValueBits;

    void Set(int newWidth) {
        width = newWidth;
        signBit = 1u << (width - 1);
        if (width < 7) {
            escapeLow = 1u << (width - 1);
            escapeSpan = 1;
        } else if (width < W::kTop) {
            escapeLow = (W::kMask >> (W::kTop - width)) - W::kBorderSlack + 1;
            escapeSpan = 2 * W::kBorderSlack;
        } else {
            escapeLow = 1u << W::kValueBits;
            escapeSpan = 1u << W::kValueBits;
        }
    }
};

// Decodes one block of `count` values into out (count values of 1 or 2
// bytes). False when the block is damaged: it runs out of bits or names an
// impossible width.
template <bool Sixteen, bool DoubleDelta>
bool DecodeBlock(const uint8_t* data, size_t size, uint32_t count, uint8_t* out) {
    using W = Width<Sixteen>;
    using Value = std::conditional_t<Sixteen, uint16_t, uint8_t>;
    BlockBits bits{data, data + size};
    WidthState<Sixteen> state;
    Value first = 0;   // the running sum
    Value second = 0;  // the sum of the sums, for the double-delta variant
    uint8_t* const end = out + static_cast<size_t>(count) * sizeof(Value);
    while (out != end) {
        // A full reservoir holds a value of any width and the width code
        // after it; only at the block's end can it fall short.
        if (bits.held < W::kTop) {
            bits.Refill();
            if (bits.held < state.width) return false;
        }
        const uint32_t value = bits.Take(state.width);
        if (value - state.escapeLow < state.escapeSpan) {
            int width;
            if (state.width < 7) {
                if (bits.held < W::kChangeBits) {
                    bits.Refill();
                    if (bits.held < W::kChangeBits) return false;
                }
                width = NextWidth(static_cast<int>(bits.Take(W::kChangeBits)) + 1, state.width);
            } else if (state.width < W::kTop) {
                width = NextWidth(static_cast<int>(value - (state.escapeLow - 1)), state.width);
            } else {
                width = static_cast<int>((value + 1) & 0xFF);
                if (width < 1 || width > W::kTop) return false;
            }
            state.Set(width);
            continue;
        }
        // Sign extension from the width's top bit, without a shift by it.
        const uint32_t delta = (value ^ state.signBit) - state.signBit;
        first = static_cast<Value>(first + delta);
        second = static_cast<Value>(second + first);
        const Value sample = DoubleDelta ? second : first;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &sample, sizeof sample);
        } else {
            out[0] = static_cast<uint8_t>(sample);
            if constexpr (Sixteen) out[1] = static_cast<uint8_t>(sample >> 8);
        }
        out += sizeof(Value);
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
