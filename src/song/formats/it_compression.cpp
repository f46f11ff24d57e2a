#include "song/formats/it_compression.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "song/formats/byte_io.h"

namespace {

constexpr uint32_t kBlockValues8 = 0x8000;
constexpr uint32_t kBlockValues16 = 0x4000;
constexpr size_t kBlockSlack = 8;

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

// What the decoder needs of one width, all known when the width is a
// template argument: its mask and sign bit, the mode it belongs to (narrow:
// a single value announces a change and the new width follows in
// kChangeBits bits; middle: a band of 2 * kBorderSlack values around the
// border names the new width; widest: values with the top bit set name it),
// and how many values one 64-bit load holds whatever the bit offset of the
// first (at most 7 bits into its byte).
template <bool Sixteen, int Bits>
struct FixedWidth {
    using W = Width<Sixteen>;
    static constexpr uint32_t kMask = (1u << Bits) - 1;
    static constexpr uint32_t kSign = 1u << (Bits - 1);
    static constexpr bool kNarrow = Bits < 7;
    static constexpr bool kWidest = Bits == W::kTop;
    static constexpr uint32_t kEscapeLow =
        kNarrow ? kSign : kWidest ? (1u << W::kValueBits) : (W::kMask >> (W::kTop - Bits)) - W::kBorderSlack + 1;
    static constexpr uint32_t kEscapeSpan = kNarrow ? 1 : kWidest ? (1u << W::kValueBits) : 2 * W::kBorderSlack;
    static constexpr int kPerLoad = std::min(8, 57 / Bits);

    static bool Escapes(uint32_t value) { return value - kEscapeLow < kEscapeSpan; }
};

constexpr int kBlockDone = 0;
constexpr int kBlockDamaged = -1;

// One block's decoding. The block's bytes are followed by at least eight
// readable bytes, so a 64-bit load at any bit before the block's end stays
// in bounds; which of the loaded bits count is decided by bit counts alone.
template <bool Sixteen, bool DoubleDelta>
struct BlockDecoder {
    using W = Width<Sixteen>;
    using Value = std::conditional_t<Sixteen, uint16_t, uint8_t>;

    // Where the decoding stands. Decode keeps it in a local for the whole
    // block, so that the stores of values (bytes, which may alias anything)
    // do not make the compiler reload it from memory after each one.
    struct Cursor {
        uint8_t* out;
        uint64_t position = 0;
        uint32_t first = 0;   // the running sum (its low bits are the value)
        uint32_t second = 0;  // the sum of the sums, for the double-delta variant
    };

    const uint8_t* bytes;
    uint64_t bitCount;
    uint8_t* end;
    Cursor cursor;

    // The stream's bits from `bit` on, the first in bit 0: at least 57 of
    // them are the stream's (or the slack's).
    uint64_t BitsAt(uint64_t bit) const {
        const uint8_t* at = bytes + (bit >> 3);
        uint64_t word;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&word, at, sizeof word);
        } else {
            word = 0;
            for (int i = 7; i >= 0; --i) word = (word << 8) | at[i];
        }
        return word >> (bit & 7);
    }

    // Adds a delta to the sums and stores the value it gives at `at`.
    static void Put(Cursor& c, uint32_t delta, uint8_t* at) {
        c.first += delta;
        if constexpr (DoubleDelta) c.second += c.first;
        const Value sample = static_cast<Value>(DoubleDelta ? c.second : c.first);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, &sample, sizeof sample);
        } else {
            at[0] = static_cast<uint8_t>(sample);
            if constexpr (Sixteen) at[1] = static_cast<uint8_t>(sample >> 8);
        }
    }

    // The width an escape value names; the narrow mode's code follows the
    // value in the stream.
    template <int Bits>
    int NewWidth(Cursor& c, uint32_t value) const {
        using F = FixedWidth<Sixteen, Bits>;
        if constexpr (F::kNarrow) {
            if (bitCount - c.position < W::kChangeBits) return kBlockDamaged;
            const int code = static_cast<int>(BitsAt(c.position) & ((1u << W::kChangeBits) - 1)) + 1;
            c.position += W::kChangeBits;
            return NextWidth(code, Bits);
        } else if constexpr (!F::kWidest) {
            return NextWidth(static_cast<int>(value - (F::kEscapeLow - 1)), Bits);
        } else {
            const int width = static_cast<int>((value + 1) & 0xFF);
            return width >= 1 && width <= W::kTop ? width : kBlockDamaged;
        }
    }

    // The values that fit both the output and the bits left at this width.
    template <int Bits>
    uint64_t ValuesLeft(const Cursor& c) const {
        const uint64_t outLeft = static_cast<uint64_t>(end - c.out) / sizeof(Value);
        return std::min<uint64_t>(outLeft, (bitCount - c.position) / Bits);
    }

    // What a run returns when it has no more values of its width: the block
    // is done when the output is full, and damaged when the bits ran out.
    int Finished(const Cursor& c) const { return c.out == end ? kBlockDone : kBlockDamaged; }

    // Width 1 (without the double delta): a 0 repeats the value, a 1
    // changes the width, so a run is the count of zeros before the first 1.
    // Repeats are stored eight at a time where the output has room for the
    // eight; the surplus is overwritten by the values that follow.
    [[gnu::always_inline]] int RunOfRepeats(Cursor& c) const {
        constexpr uint64_t kWindow = 56;
        constexpr uint64_t kStore = 8;
        uint64_t left = ValuesLeft<1>(c);
        const Value repeated = static_cast<Value>(c.first);
        Value copies[kStore];
        std::fill(copies, copies + kStore, repeated);
        while (left > 0) {
            const uint64_t zeros = static_cast<uint64_t>(std::countr_zero(BitsAt(c.position) | (uint64_t{1} << kWindow)));
            const uint64_t repeats = std::min(zeros, left);
            const uint64_t room = static_cast<uint64_t>(end - c.out) / sizeof(Value);
            if (room >= kWindow) {
                for (uint64_t i = 0; i < repeats; i += kStore) std::memcpy(c.out + i * sizeof(Value), copies, sizeof copies);
            } else {
                for (uint64_t i = 0; i < repeats; ++i) std::memcpy(c.out + i * sizeof(Value), copies, sizeof(Value));
            }
            c.out += repeats * sizeof(Value);
            c.position += repeats;
            left -= repeats;
            if (repeats < zeros || zeros == kWindow) continue;
            if (left == 0) break;
            c.position += 1;
            return NewWidth<1>(c, 1);
        }
        return Finished(c);
    }

    // Decodes values of `Bits` bits until the stream changes the width (the
    // new one is returned), the block's values are all out (kBlockDone) or
    // its bits run out first (kBlockDamaged). The values that fit are
    // counted first, so the loop itself tests neither; values come kPerLoad
    // to a load.
    template <int Bits>
    [[gnu::always_inline]] int RunOfValues(Cursor& c) const {
        using F = FixedWidth<Sixteen, Bits>;
        uint64_t left = ValuesLeft<Bits>(c);
        while (left >= F::kPerLoad) {
            const uint64_t word = BitsAt(c.position);
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
            for (int i = 0; i < F::kPerLoad; ++i) {
                const uint32_t value = static_cast<uint32_t>(word >> (i * Bits)) & F::kMask;
                if (F::Escapes(value)) [[unlikely]] {
                    c.position += static_cast<uint64_t>(i + 1) * Bits;
                    c.out += static_cast<size_t>(i) * sizeof(Value);
                    return NewWidth<Bits>(c, value);
                }
                // Sign extension from the width's top bit.
                Put(c, (value ^ F::kSign) - F::kSign, c.out + static_cast<size_t>(i) * sizeof(Value));
            }
            c.position += F::kPerLoad * Bits;
            c.out += F::kPerLoad * sizeof(Value);
            left -= F::kPerLoad;
        }
        for (; left > 0; --left) {
            const uint32_t value = static_cast<uint32_t>(BitsAt(c.position)) & F::kMask;
            c.position += Bits;
            if (F::Escapes(value)) return NewWidth<Bits>(c, value);
            Put(c, (value ^ F::kSign) - F::kSign, c.out);
            c.out += sizeof(Value);
        }
        return Finished(c);
    }

    // One run at the width in use, the cursor in locals (the switch is
    // a jump table; every run is inlined into it).
    template <int Bits>
    [[gnu::always_inline]] int Run(Cursor& c) const {
        if constexpr (Bits == 1 && !DoubleDelta) {
            return RunOfRepeats(c);
        } else {
            return RunOfValues<Bits>(c);
        }
    }

    bool Decode() {
        Cursor c = cursor;
        int width = W::kTop;
        do {
            switch (width) {
            case 1: width = Run<1>(c); break;
            case 2: width = Run<2>(c); break;
            case 3: width = Run<3>(c); break;
            case 4: width = Run<4>(c); break;
            case 5: width = Run<5>(c); break;
            case 6: width = Run<6>(c); break;
            case 7: width = Run<7>(c); break;
            case 8: width = Run<8>(c); break;
            case 9: width = Run<9>(c); break;
            default:
                if constexpr (Sixteen) {
                    switch (width) {
                    case 10: width = Run<10>(c); break;
                    case 11: width = Run<11>(c); break;
                    case 12: width = Run<12>(c); break;
                    case 13: width = Run<13>(c); break;
                    case 14: width = Run<14>(c); break;
                    case 15: width = Run<15>(c); break;
                    case 16: width = Run<16>(c); break;
                    default: width = Run<17>(c); break;
                    }
                } else {
                    width = kBlockDamaged;  // never: every width named is 1 to 9
                }
                break;
            }
        } while (width > 0);
        cursor = c;
        return width == kBlockDone;
    }
};

// Decodes one block of `count` values into out (count values of 1 or 2
// bytes) from `size` bytes followed by eight more readable ones. False when
// the block is damaged: it runs out of bits or names an impossible width;
// `decoded` counts the values before the damage.
template <bool Sixteen, bool DoubleDelta>
bool DecodeBlock(const uint8_t* data, size_t size, uint32_t count, uint8_t* out, uint32_t& decoded) {
    using Value = std::conditional_t<Sixteen, uint16_t, uint8_t>;
    BlockDecoder<Sixteen, DoubleDelta> decoder{data, static_cast<uint64_t>(size) * 8,
                                               out + static_cast<size_t>(count) * sizeof(Value), {out}};
    const bool whole = decoder.Decode();
    decoded = static_cast<uint32_t>(static_cast<size_t>(decoder.cursor.out - out) / sizeof(Value));
    return whole;
}

}  // namespace

ItDecodeResult DecodeItCompressed(ByteReader& file, bool sixteenBit, bool doubleDelta, uint32_t frames, uint8_t* out,
                                  uint32_t& decoded) {
    const uint32_t blockValues = sixteenBit ? kBlockValues16 : kBlockValues8;
    const size_t valueBytes = sixteenBit ? 2 : 1;
    std::vector<uint8_t> block;
    decoded = 0;
    while (decoded < frames) {
        const uint32_t count = std::min(frames - decoded, blockValues);
        const uint16_t size = file.U16();
        if (!file.Ok() || size > file.Remaining()) return ItDecodeResult::Truncated;
        // Eight bytes of slack after the block's own let the decoder load
        // 64 bits at any position within it.
        block.resize(size + kBlockSlack);
        file.Bytes(block.data(), size);
        std::fill(block.begin() + size, block.end(), uint8_t{0});
        uint8_t* at = out + decoded * valueBytes;
        const uint8_t* bytes = block.data();
        uint32_t inBlock = 0;
        const bool whole = sixteenBit ? (doubleDelta ? DecodeBlock<true, true>(bytes, size, count, at, inBlock)
                                                     : DecodeBlock<true, false>(bytes, size, count, at, inBlock))
                                      : (doubleDelta ? DecodeBlock<false, true>(bytes, size, count, at, inBlock)
                                                     : DecodeBlock<false, false>(bytes, size, count, at, inBlock));
        if (!whole) {
            // What follows the damage is silence, whatever a run of repeats
            // stored ahead of it.
            decoded += inBlock;
            std::fill(out + decoded * valueBytes, out + static_cast<size_t>(frames) * valueBytes, uint8_t{0});
            return ItDecodeResult::Damaged;
        }
        decoded += count;
    }
    return ItDecodeResult::Decoded;
}

ItDecodeResult DecodeItCompressed(ByteReader& file, bool sixteenBit, bool doubleDelta, uint32_t frames,
                                  std::vector<uint8_t>& out, uint32_t* intact) {
    const size_t valueBytes = sixteenBit ? 2 : 1;
    out.resize(static_cast<size_t>(frames) * valueBytes);
    uint32_t decoded = 0;
    const ItDecodeResult result = DecodeItCompressed(file, sixteenBit, doubleDelta, frames, out.data(), decoded);
    if (result == ItDecodeResult::Truncated) out.resize(decoded * valueBytes);
    if (intact) *intact = decoded;
    return result;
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
