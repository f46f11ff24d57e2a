/*
 * Reads and writes the file formats' bytes either through a DOS file or in memory, with one
 * logical position per object kept apart from the file's own position. ByteReader funnels every
 * typed read through Bytes and Fill: reads are clipped at the size found on construction, served
 * from a 16 KiB read-ahead window or by one direct read for large requests, and any shortfall is
 * zeroed and clears ok_ until ClearError. ByteWriter either buffers up to 64 KiB before writing to
 * the file, grows a memory vector, or only advances its position when discarding; Seek and
 * destruction flush the buffer first.
 */
#include "song/formats/byte_io.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kReadAhead = 16384;
constexpr size_t kWriteBuffer = 65536;
}  // namespace

ByteReader::ByteReader(platform::DosFile& file) : file_(&file) {
    // A negative length or position from the file is taken as 0.
    int64_t length = platform::DosFileLength(file);
    int64_t start = platform::DosTell(file);
    size_ = length > 0 ? static_cast<uint64_t>(length) : 0;
    position_ = start > 0 ? static_cast<uint64_t>(start) : 0;
    buffer_.resize(kReadAhead);
}

// A null block reads as empty.
ByteReader::ByteReader(const uint8_t* data, size_t size) : memory_(data), size_(data ? size : 0) {}

size_t ByteReader::Fill(uint8_t* out, size_t count) {
    // Reads never go past size_: asking 10 bytes with 4 left yields 4.
    size_t available = static_cast<size_t>(std::min<uint64_t>(count, Remaining()));
    if (memory_) {
        if (available) std::memcpy(out, memory_ + position_, available);
        position_ += available;
        return available;
    }
    size_t done = 0;
    while (done < available) {
        if (position_ >= bufferStart_ && position_ < bufferStart_ + bufferLength_) {
            size_t offset = static_cast<size_t>(position_ - bufferStart_);
            size_t take = std::min(available - done, bufferLength_ - offset);
            std::memcpy(out + done, buffer_.data() + offset, take);
            done += take;
            position_ += take;
            continue;
        }
        // Large reads bypass the window.
        if (available - done >= kReadAhead) {
            // The file is sought before each read because a window refill may have left it
            // elsewhere.
            if (platform::DosSeek(*file_, static_cast<int64_t>(position_), platform::SeekFrom::Start) < 0) break;
            size_t got = platform::DosRead(*file_, out + done, available - done);
            done += got;
            position_ += got;
            // One direct read ends the loop; a short one leaves done below available.
            break;
        }
        if (platform::DosSeek(*file_, static_cast<int64_t>(position_), platform::SeekFrom::Start) < 0) break;
        bufferStart_ = position_;
        bufferLength_ = platform::DosRead(*file_, buffer_.data(), kReadAhead);
        // The file holds fewer bytes than size_ said; the caller sees a short count.
        if (bufferLength_ == 0) break;
    }
    return done;
}

uint8_t ByteReader::U8() {
    uint8_t value = 0;
    if (Fill(&value, 1) != 1) ok_ = false;
    return value;
}

uint16_t ByteReader::U16() {
    uint8_t b[2] = {0, 0};
    Bytes(b, 2);
    return GetLE16(b);
}

uint32_t ByteReader::U32() {
    uint8_t b[4] = {0, 0, 0, 0};
    Bytes(b, 4);
    return GetLE32(b);
}

uint16_t ByteReader::U16BE() {
    uint8_t b[2] = {0, 0};
    Bytes(b, 2);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

uint32_t ByteReader::U32BE() {
    uint8_t b[4] = {0, 0, 0, 0};
    Bytes(b, 4);
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

bool ByteReader::Bytes(void* out, size_t count) {
    auto* bytes = static_cast<uint8_t*>(out);
    size_t got = Fill(bytes, count);
    if (got == count) return true;
    // For example U32BE with only the bytes 12 34 left reads 0x12340000 and fails.
    std::memset(bytes + got, 0, count - got);
    ok_ = false;
    return false;
}

bool ByteReader::Text(char* out, size_t outSize, size_t fieldSize) {
    if (outSize == 0) return Skip(fieldSize);
    // For example a 22-byte field into 21 chars keeps 20 and skips the other 2.
    size_t keep = std::min(outSize - 1, fieldSize);
    bool complete = Bytes(out, keep);
    out[keep] = '\0';
    if (fieldSize > keep) complete = Skip(fieldSize - keep) && complete;
    return complete;
}

bool ByteReader::Skip(uint64_t count) {
    // Past the end the position clamps to the end and the reader fails.
    if (count > Remaining()) {
        position_ = size_;
        ok_ = false;
        return false;
    }
    position_ += count;
    return true;
}

bool ByteReader::Seek(uint64_t position) {
    // Seeking exactly to size_ is allowed and leaves Remaining at 0.
    if (position > size_) {
        position_ = size_;
        ok_ = false;
        return false;
    }
    position_ = position;
    return true;
}

ByteWriter::ByteWriter(platform::DosFile& file) : file_(&file) {
    int64_t start = platform::DosTell(file);
    position_ = start > 0 ? static_cast<uint64_t>(start) : 0;
    pending_.reserve(kWriteBuffer);
}

ByteWriter::ByteWriter() = default;

ByteWriter::ByteWriter(Discard) : discard_(true) {}

// Flush's result is lost here; call Flush first to learn of a short write.
ByteWriter::~ByteWriter() { Flush(); }

void ByteWriter::Bytes(const void* data, size_t count) {
    if (count == 0) return;
    if (discard_) {
        position_ += count;
        return;
    }
    auto* bytes = static_cast<const uint8_t*>(data);
    if (!file_) {
        // Writing after a Seek past the end grows the vector, so the gap reads as zeros.
        if (position_ + count > memory_.size()) memory_.resize(position_ + count);
        std::memcpy(memory_.data() + position_, bytes, count);
        position_ += count;
        return;
    }
    // Pending bytes are written before anything that would not fit, so the file keeps the call
    // order; a write of 64 KiB or more thus always finds the buffer empty.
    if (pending_.size() + count > kWriteBuffer) Flush();
    if (count >= kWriteBuffer) {
        size_t written = platform::DosWrite(*file_, bytes, count);
        if (written != count) ok_ = false;
    } else {
        pending_.insert(pending_.end(), bytes, bytes + count);
    }
    position_ += count;
}

void ByteWriter::U8(uint8_t value) { Bytes(&value, 1); }

void ByteWriter::U16(uint16_t value) {
    uint8_t b[2];
    PutLE16(b, value);
    Bytes(b, 2);
}

void ByteWriter::U32(uint32_t value) {
    uint8_t b[4];
    PutLE32(b, value);
    Bytes(b, 4);
}

void ByteWriter::U16BE(uint16_t value) {
    uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    Bytes(b, 2);
}

void ByteWriter::U32BE(uint32_t value) {
    uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                    static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    Bytes(b, 4);
}

void ByteWriter::Text(const char* text, size_t fieldSize) {
    // strnlen caps the length at fieldSize, so the padding count never wraps; a null text writes
    // fieldSize zeros.
    size_t length = text ? strnlen(text, fieldSize) : 0;
    Bytes(text, length);
    Zeros(fieldSize - length);
}

void ByteWriter::Zeros(size_t count) {
    static const uint8_t zeros[256] = {};
    while (count > 0) {
        // For example 600 zeros go out as 256, 256 and 88.
        size_t take = std::min(count, sizeof zeros);
        Bytes(zeros, take);
        count -= take;
    }
}

uint64_t ByteWriter::Tell() const { return position_; }

bool ByteWriter::Seek(uint64_t position) {
    if (discard_) {
        position_ = position;
        return true;
    }
    if (!file_) {
        if (position > memory_.size()) memory_.resize(position);
        position_ = position;
        return true;
    }
    // Pending bytes are written at the old position before the file moves.
    Flush();
    if (platform::DosSeek(*file_, static_cast<int64_t>(position), platform::SeekFrom::Start) < 0) {
        ok_ = false;
        return false;
    }
    position_ = position;
    return true;
}

bool ByteWriter::Flush() {
    if (file_ && !pending_.empty()) {
        size_t written = platform::DosWrite(*file_, pending_.data(), pending_.size());
        if (written != pending_.size()) ok_ = false;
        // The buffer is dropped even after a short write; ok_ keeps the failure.
        pending_.clear();
    }
    return ok_;
}

void CopyTextField(char* out, size_t outSize, const uint8_t* field, size_t fieldSize) {
    // outSize - 1 needs outSize of at least 1.
    size_t length = std::min(strnlen(reinterpret_cast<const char*>(field), fieldSize), outSize - 1);
    std::memcpy(out, field, length);
    std::memset(out + length, 0, outSize - length);
}
