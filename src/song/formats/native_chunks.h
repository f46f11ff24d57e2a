// The pieces every native file is built from: the 42-byte chunk header and
// chunk-specific headers whose stored size may differ from the size this
// program knows.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;

constexpr size_t kChunkHeaderSize = 42;
constexpr uint16_t kNativeFormatVersion = 0x0112;
constexpr size_t kChunkNameSize = 32;

constexpr size_t kModuleHeaderSize = 130;
constexpr size_t kPatternHeaderSize = 9;
constexpr size_t kInstrumentHeaderSize = 341;
constexpr size_t kEnvelopeRecordSize = 102;
constexpr size_t kSampleHeaderSize = 26;

// Extensions: bytes a header gains at its end only when what they hold is
// in use. A reader takes what it knows of a longer header and presets what
// a shorter one lacks (ReadSizedHeader), so files without an extension load
// as before and readers that do not know it skip it.
// The module's: the tracks that start in surround (32 bits).
constexpr size_t kModuleSurroundSize = 4;
// The instrument's: new-note action, duplicate check type and action,
// random volume and panning, filter cutoff and resonance, a reserved byte,
// then the pitch envelope's record.
constexpr size_t kInstrumentVoiceSize = 8 + kEnvelopeRecordSize;
// The sample's: the sustain loop's type, a reserved byte, its start and end.
constexpr size_t kSampleSustainSize = 10;

extern const char kModuleTag[4];       // "QZMM"
extern const char kWideModuleTag[4];   // "QZMX": pattern width above 32
extern const char kPatternTag[4];      // "QZND"
extern const char kInstrumentTag[4];   // "QZIN"
extern const char kSampleTag[4];       // "QZSM"

struct ChunkHeader {
    char tag[4] = {};
    uint16_t version = 0;
    uint16_t headerSize = 0;  // size of the chunk-specific header that follows
};

// Reads 42 bytes and checks the tag; the name goes to name[nameSize], always
// terminated. Returns 0, 1 (short read) or 4 (other tag). With a null
// expectedTag any tag is accepted.
int ReadChunkHeader(ByteReader& file, const char* expectedTag, char* name, size_t nameSize,
                    ChunkHeader* header = nullptr);
void WriteChunkHeader(ByteWriter& file, const char* tag, const char* name, uint16_t headerSize);

// Reads a chunk-specific header of storedSize bytes into buffer[knownSize]:
// a longer header is read up to knownSize and the rest skipped; a shorter one
// leaves the buffer's remaining bytes as the caller preset them. Returns 0 or
// 1 (short read).
int ReadSizedHeader(ByteReader& file, uint8_t* buffer, size_t knownSize, size_t storedSize);

// The chunk writers without the final flush, for writers that put several
// chunks in one file. They return 0, or 2 when a buffer cannot be allocated;
// a short write shows in file.Ok() and at the caller's FinishWrite.
struct Sample;
struct Instrument;
struct Pattern;
int EmitSampleChunk(ByteWriter& file, const Sample& sample);
int EmitInstrumentChunk(ByteWriter& file, const Instrument& instrument);
int EmitPatternChunk(ByteWriter& file, const Pattern& pattern, int patternWidth, int trackCount);
// Flushes, turns a short write into 10 and sets LoadError to the result.
int FinishWrite(ByteWriter& file, int code);
