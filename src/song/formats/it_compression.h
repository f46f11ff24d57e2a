// The block compression of IT samples (8- and 16-bit, and the variant that
// integrates twice). Each block holds up to 32768 8-bit or 16384 16-bit
// values behind a 16-bit byte count; the values are deltas written with a
// bit width that the stream itself changes.
#pragma once

#include <cstdint>
#include <vector>

class ByteReader;

enum class ItDecodeResult {
    Decoded,    // every value
    Truncated,  // the file ended: out holds the values decoded before
    Damaged,    // a block states an impossible width or runs out of bits
};

// Decodes `frames` values from the reader's position into out: signed 8-bit
// values, or signed 16-bit values as little-endian byte pairs. The caller
// bounds `frames` (every value takes at least one bit of the file). Damaged
// data keeps the values decoded before the damage, and every value after
// it is 0 (out holds `frames` values); a file that ends keeps those before.
// `intact` (may be null) counts the values before the damage or the end.
ItDecodeResult DecodeItCompressed(ByteReader& file, bool sixteenBit, bool doubleDelta, uint32_t frames,
                                  std::vector<uint8_t>& out, uint32_t* intact = nullptr);
// The same into out[frames * (1 or 2)], which the caller provides (a sample's
// own buffer, with no copy in between); `decoded` counts the values written:
// all of them, or those before the file ended or the data was damaged
// (damaged: the rest of out is 0).
ItDecodeResult DecodeItCompressed(ByteReader& file, bool sixteenBit, bool doubleDelta, uint32_t frames, uint8_t* out,
                                  uint32_t& decoded);

// Encodes values the way the decoder reads them, at a fixed width of 9 or 17
// bits with no width changes: for tests and fuzz seeds.
std::vector<uint8_t> EncodeItCompressedPlain(const std::vector<int>& values, bool sixteenBit, bool doubleDelta);
