/*
 * Reads and writes the fixed 42-byte header that opens every native chunk. It also reads the
 * chunk-specific header that follows at whatever size the file stored, so headers that grow or
 * shrink still line up. FinishWrite ends a write by flushing and records the result in LoadError.
 */
#include "song/formats/native_chunks.h"

#include <algorithm>
#include <cstring>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"

const char kModuleTag[4] = {'Q', 'Z', 'M', 'M'};
const char kWideModuleTag[4] = {'Q', 'Z', 'M', 'X'};
const char kPatternTag[4] = {'Q', 'Z', 'N', 'D'};
const char kInstrumentTag[4] = {'Q', 'Z', 'I', 'N'};
const char kSampleTag[4] = {'Q', 'Z', 'S', 'M'};

namespace {
constexpr uint8_t kNameMarker = 0x20;
constexpr uint8_t kEndOfTextMarker = 0x1A;
}  // namespace

int ReadChunkHeader(ByteReader& file, const char* expectedTag, char* name, size_t nameSize, ChunkHeader* header) {
    uint8_t bytes[kChunkHeaderSize];
    // Byte layout: tag at 0..3, a marker byte at 4, the 32-byte name at 5..36, another marker at
    // 37, version at 38 and header size at 40. The markers and the version are not checked here.
    if (!file.Bytes(bytes, sizeof bytes)) return LoadHeaderTruncated;
    if (expectedTag && std::memcmp(bytes, expectedTag, 4) != 0) return LoadBadFormat;
    if (name && nameSize > 0) CopyTextField(name, nameSize, bytes + 5, kChunkNameSize);
    if (header) {
        std::memcpy(header->tag, bytes, 4);
        header->version = GetLE16(bytes + 38);
        header->headerSize = GetLE16(bytes + 40);
    }
    return LoadOk;
}

void WriteChunkHeader(ByteWriter& file, const char* tag, const char* name, uint16_t headerSize) {
    file.Bytes(tag, 4);
    file.U8(kNameMarker);
    file.Text(name, kChunkNameSize);
    file.U8(kEndOfTextMarker);
    file.U16(kNativeFormatVersion);
    file.U16(headerSize);
}

int ReadSizedHeader(ByteReader& file, uint8_t* buffer, size_t knownSize, size_t storedSize) {
    // A damaged size field reads as a header running past the file's end:
    // said so, since the file itself need not be short.
    if (storedSize > file.Remaining())
        return FailLoadAt(LoadHeaderTruncated, "a chunk's header size reaches past the end of the file");
    // Example: with knownSize 134 and storedSize 130, 130 bytes are read and the last 4 keep their
    // preset; with storedSize 140, 134 bytes are read and 6 are skipped.
    size_t take = std::min(knownSize, storedSize);
    if (!file.Bytes(buffer + 0, take)) return LoadHeaderTruncated;
    if (storedSize > knownSize && !file.Skip(storedSize - knownSize)) return LoadHeaderTruncated;
    return LoadOk;
}

int FinishWrite(ByteWriter& file, int code) {
    // A code that is already a failure is kept as it is, and no flush is attempted for it.
    if (code == LoadOk && !file.Flush()) code = LoadCannotWrite;
    LoadError = static_cast<uint8_t>(code);
    return code;
}
