// The one little-endian reader and writer every file format goes through.
//
// Files are hostile input: every read is bounds-checked against the data
// that is really there. A read past the end never faults; it yields zeros and
// marks the reader as failed (the failure is sticky), so a reader can parse a
// header field by field and test Ok() once. Callers check Remaining() before
// allocating anything whose size a file states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dos_file.h"

class ByteReader {
public:
    // Reads from the file's current position. The file stays open and owned
    // by the caller; the reader buffers, so use the reader, not the file,
    // until it is destroyed.
    explicit ByteReader(platform::DosFile& file);
    // Reads from memory (fuzzers, tests, data already in a buffer).
    ByteReader(const uint8_t* data, size_t size);

    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    uint8_t U8();
    int8_t S8() { return static_cast<int8_t>(U8()); }
    uint16_t U16();
    int16_t S16() { return static_cast<int16_t>(U16()); }
    uint32_t U32();
    int32_t S32() { return static_cast<int32_t>(U32()); }
    uint16_t U16BE();
    uint32_t U32BE();

    // Reads count bytes; on a short read the missing bytes are zeroed and
    // false is returned.
    bool Bytes(void* out, size_t count);
    // Reads a fixed-size text field of fieldSize bytes into out[outSize],
    // always zero-terminated (a full-width field loses its last characters
    // only when outSize <= fieldSize).
    bool Text(char* out, size_t outSize, size_t fieldSize);
    bool Skip(uint64_t count);

    // Positions are absolute: from the start of the file or memory block.
    bool Seek(uint64_t position);
    uint64_t Tell() const { return position_; }
    uint64_t Size() const { return size_; }
    uint64_t Remaining() const { return position_ < size_ ? size_ - position_ : 0; }
    bool AtEnd() const { return position_ >= size_; }

    bool Ok() const { return ok_; }
    void ClearError() { ok_ = true; }

private:
    size_t Fill(uint8_t* out, size_t count);

    platform::DosFile* file_ = nullptr;
    const uint8_t* memory_ = nullptr;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    bool ok_ = true;
    // Read-ahead window over the file: bytes [bufferStart_, bufferStart_+bufferLength_).
    std::vector<uint8_t> buffer_;
    uint64_t bufferStart_ = 0;
    size_t bufferLength_ = 0;
};

class ByteWriter {
public:
    // Writes at the file's current position; Flush() (or destruction) pushes
    // buffered bytes out.
    explicit ByteWriter(platform::DosFile& file);
    // Writes into memory (pattern packing, tests).
    ByteWriter();
    // Keeps nothing, only the position: for what a write would lose
    // (--info's counts), which needs no file of gigabytes in memory.
    enum class Discard { Output };
    explicit ByteWriter(Discard);
    ~ByteWriter();

    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    void U8(uint8_t value);
    void S8(int8_t value) { U8(static_cast<uint8_t>(value)); }
    void U16(uint16_t value);
    void S16(int16_t value) { U16(static_cast<uint16_t>(value)); }
    void U32(uint32_t value);
    void S32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void U16BE(uint16_t value);
    void U32BE(uint32_t value);
    void Bytes(const void* data, size_t count);
    // Writes text into a field of fieldSize bytes, zero-padded; a text of
    // fieldSize characters or more fills the field without terminator.
    void Text(const char* text, size_t fieldSize);
    void Zeros(size_t count);

    // Position in the output (bytes written so far, plus the file's start).
    uint64_t Tell() const;
    // Moves the output position (flushing first); for patching sizes.
    bool Seek(uint64_t position);
    // Returns false if any write so far was short.
    bool Flush();
    bool Ok() const { return ok_; }

    // The memory writer's bytes.
    const std::vector<uint8_t>& Data() const { return memory_; }
    // Whether the bytes are thrown away: a writer may then skip making them.
    bool Discarding() const { return discard_; }

private:
    platform::DosFile* file_ = nullptr;
    bool discard_ = false;
    std::vector<uint8_t> memory_;
    uint64_t position_ = 0;  // logical position, file or memory
    std::vector<uint8_t> pending_;
    bool ok_ = true;
};

// Copies a zero-padded text field of fieldSize bytes already in memory (a
// full-width field has no terminator, and bytes after a terminator are not
// part of the text) into out[outSize], always terminated and zero-filled
// after the text. outSize must not be 0.
void CopyTextField(char* out, size_t outSize, const uint8_t* field, size_t fieldSize);

// Little-endian access to bytes already in memory; callers guarantee bounds.
inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutLE16(uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); }
inline void PutLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16); p[3] = static_cast<uint8_t>(v >> 24);
}
