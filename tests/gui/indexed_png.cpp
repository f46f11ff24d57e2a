/*
 * Writes and reads 8-bit palette PNG images with no compression library. Each row gets a filter
 * byte of 0, and the rows are wrapped in stored deflate blocks inside a zlib stream. The zlib
 * stream goes in one IDAT chunk between IHDR/PLTE and IEND, and each chunk carries a CRC-32 over
 * its type and data. The decoder checks signature, chunk lengths, CRCs, header fields and block
 * lengths, joins all IDAT data, and rejects any deflate block that is not stored or any filter
 * other than 0. The file helpers only add reading or writing the whole byte vector.
 */
#include "indexed_png.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// This is the bitwise reflected CRC-32 that PNG chunks carry, computed without a table. The
// incoming value is inverted first and the result inverted again, so the default of 0 starts a
// fresh checksum.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in only for odd values.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// This is the zlib trailer checksum. Reducing modulo 65521 at each byte keeps a and b small enough
// that they never overflow.
uint32_t Adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// Writes the value big-endian, as PNG lengths, dimensions and CRCs require.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t Get32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// The CRC covers the four type bytes plus the data but not the length, which is why type and data
// are gathered into body first.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, Crc32(body.data(), body.size()));
}

}  // namespace

std::vector<uint8_t> EncodeIndexedPng(const IndexedImage& image) {
    std::vector<uint8_t> out(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(image.width));
    Put32(header, static_cast<uint32_t>(image.height));
    // The five bytes are bit depth, colour type, compression, filter and interlace.
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit, indexed, deflate, filter 0, no interlace
    Chunk(out, "IHDR", header);
    Chunk(out, "PLTE", image.palette);

    std::vector<uint8_t> raw;
    for (int y = 0; y < image.height; ++y) {
        // Each row starts with filter type 0 (none). A 3-by-2 image therefore gives 8 raw bytes.
        raw.push_back(0);
        auto row = image.pixels.begin() + static_cast<ptrdiff_t>(y) * image.width;
        raw.insert(raw.end(), row, row + image.width);
    }
    std::vector<uint8_t> stream = {0x78, 0x01};
    size_t position = 0;
    // A do-while emits at least one block, so an image with no rows still gets a final empty
    // block.
    do {
        // A stored block's length field is 16 bits, so each block holds at most 65535 bytes.
        size_t length = std::min<size_t>(raw.size() - position, 65535);
        bool last = position + length == raw.size();
        // Only the final block has its low bit set. The type bits stay 0, meaning stored.
        stream.push_back(last ? 1 : 0);
        stream.push_back(static_cast<uint8_t>(length));
        stream.push_back(static_cast<uint8_t>(length >> 8));
        // The length goes little-endian, followed by its one's complement. For length 300 (0x012C)
        // the four bytes are 0x2C, 0x01, 0xD3, 0xFE.
        stream.push_back(static_cast<uint8_t>(~length));
        stream.push_back(static_cast<uint8_t>(~length >> 8));
        stream.insert(stream.end(), raw.begin() + static_cast<ptrdiff_t>(position),
                      raw.begin() + static_cast<ptrdiff_t>(position + length));
        position += length;
    } while (position < raw.size());
    // The Adler-32 of the uncompressed bytes ends the zlib stream, big-endian like the rest.
    Put32(stream, Adler32(raw));
    Chunk(out, "IDAT", stream);
    Chunk(out, "IEND", {});
    return out;
}

bool DecodeIndexedPng(const std::vector<uint8_t>& file, IndexedImage& image) {
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return false;
    std::vector<uint8_t> stream;
    bool haveHeader = false;
    size_t position = 8;
    // Each chunk takes at least 12 bytes of framing: length, type and CRC.
    while (position + 12 <= file.size()) {
        uint32_t length = Get32(&file[position]);
        // This is compared against the remaining space rather than adding length to position, so a
        // huge length cannot wrap around.
        if (length > file.size() - position - 12) return false;
        const uint8_t* type = &file[position + 4];
        const uint8_t* data = type + 4;
        if (Crc32(type, length + 4) != Get32(data + length)) return false;
        if (!std::memcmp(type, "IHDR", 4)) {
            // The decoder requires 8-bit depth, colour type 3 and no interlace. Width, height and
            // palette are written into image before later checks can fail, so a false result may
            // leave image partly changed.
            if (length != 13 || data[8] != 8 || data[9] != 3 || data[12] != 0) return false;
            image.width = static_cast<int>(Get32(data));
            image.height = static_cast<int>(Get32(data + 4));
            if (image.width <= 0 || image.height <= 0 || image.width > 8192 || image.height > 8192) return false;
            haveHeader = true;
        } else if (!std::memcmp(type, "PLTE", 4)) {
            // The palette must be whole RGB triples, at most 256 of them.
            if (length % 3 != 0 || length > 768) return false;
            image.palette.assign(data, data + length);
        } else if (!std::memcmp(type, "IDAT", 4)) {
            // Several IDAT chunks are joined into one stream. Chunk types not named here are
            // skipped.
            stream.insert(stream.end(), data, data + length);
        } else if (!std::memcmp(type, "IEND", 4)) {
            break;
        }
        position += length + 12;
    }
    // The low nibble of the first zlib byte must be 8, which is deflate.
    if (!haveHeader || stream.size() < 6 || (stream[0] & 0x0F) != 8) return false;
    std::vector<uint8_t> raw;
    size_t at = 2;
    for (bool last = false; !last;) {
        if (at + 5 > stream.size()) return false;
        uint8_t blockHeader = stream[at];
        // Bits 1 and 2 hold the block type. Any value other than 0 is a compressed block that this
        // reader cannot inflate.
        if ((blockHeader & 6) != 0) return false;  // only stored blocks
        last = blockHeader & 1;
        uint16_t length = static_cast<uint16_t>(stream[at + 1] | stream[at + 2] << 8);
        uint16_t check = static_cast<uint16_t>(stream[at + 3] | stream[at + 4] << 8);
        // The complement check and the bound check must both pass before any bytes are copied.
        if (static_cast<uint16_t>(~length) != check || at + 5 + length > stream.size()) return false;
        raw.insert(raw.end(), stream.begin() + static_cast<ptrdiff_t>(at + 5),
                   stream.begin() + static_cast<ptrdiff_t>(at + 5 + length));
        at += 5 + length;
    }
    size_t stride = static_cast<size_t>(image.width) + 1;
    // Each row is width pixels plus one filter byte. For example, width 4 and height 2 need
    // exactly 10 bytes.
    if (raw.size() != stride * image.height) return false;
    image.pixels.clear();
    for (int y = 0; y < image.height; ++y) {
        if (raw[y * stride] != 0) return false;
        image.pixels.insert(image.pixels.end(), raw.begin() + static_cast<ptrdiff_t>(y * stride + 1),
                            raw.begin() + static_cast<ptrdiff_t>((y + 1) * stride));
    }
    return true;
}

bool WriteIndexedPng(const std::string& path, const IndexedImage& image) {
    std::vector<uint8_t> bytes = EncodeIndexedPng(image);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // If the file could not be opened, the write fails as well, so the stream state covers both
    // cases.
    return static_cast<bool>(out);
}

bool ReadIndexedPng(const std::string& path, IndexedImage& image) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The extra parentheses stop the declaration from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeIndexedPng(bytes, image);
}
