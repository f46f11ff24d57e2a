/*
 * Writes and reads the optional chunk that holds Song::playBehaviour as one four-byte value.
 * Reading peeks at the next four bytes and rewinds, so a file whose next chunk is another kind, or
 * which has ended, is left at the same position and loads with no rules.
 */
#include "song/formats/native_play_rules.h"

#include <cstring>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/native_chunks.h"
#include "song/song.h"

const char kPlayRulesTag[4] = {'Q', 'Z', 'P', 'R'};

namespace {

constexpr size_t kPlayRulesHeaderSize = 4;
constexpr char kChunkName[] = "Playing rules";

}  // namespace

void EmitPlayRulesChunk(ByteWriter& file, const Song& song) {
    // A song with zero rules writes nothing, so its file keeps the layout it had without this
    // chunk.
    if (song.playBehaviour == 0) return;
    WriteChunkHeader(file, kPlayRulesTag, kChunkName, kPlayRulesHeaderSize);
    file.U32(song.playBehaviour);
}

int ReadPlayRulesChunk(ByteReader& file, Song& song) {
    // Cleared first so that every early return leaves the song with zero rules.
    song.playBehaviour = 0;
    const uint64_t start = file.Tell();
    uint8_t tag[4];
    if (file.Remaining() < sizeof tag) return LoadOk;
    file.Bytes(tag, sizeof tag);
    // The reader is rewound before the tag is compared, so another chunk is left for its own
    // reader, and ReadChunkHeader then reads the tag again.
    file.Seek(start);
    if (std::memcmp(tag, kPlayRulesTag, sizeof tag) != 0) return LoadOk;
    ChunkHeader chunk;
    if (ReadChunkHeader(file, kPlayRulesTag, nullptr, 0, &chunk) != LoadOk) return LoadHeaderTruncated;
    // Zeroed so any bytes that a shorter stored header leaves out read as zero rules.
    uint8_t header[kPlayRulesHeaderSize] = {};
    if (ReadSizedHeader(file, header, sizeof header, chunk.headerSize) != LoadOk) return LoadHeaderTruncated;
    song.playBehaviour = GetLE32(header);
    return LoadOk;
}
