/*
 * Reads and writes a whole native module: a module chunk with its header, the order list and
 * optional track names, then pattern chunks, instrument chunks and a play-rules chunk, in that
 * order. Before writing, a song is checked against the same limits the reader applies, using a
 * PatternBudget per module. Reading keeps what it has got: the song is returned even on failure,
 * with pattern and instrument counts trimmed when the chunks run out. LoadOutcome carries the
 * first failure and its message past the later steps.
 */
#include "song/formats/native_module.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/native_chunks.h"
#include "song/formats/native_play_rules.h"
#include "song/formats/pattern_budget.h"
#include "song/formats/pattern_packing.h"
#include "song/song.h"

namespace {

// Offsets in the module header.
constexpr size_t kProgramAt = 0;
// Module header layout: program text 0..19, composer 20..51, flags 52, track count 54, instrument
// count 55, order count 56, pattern count 58, speed 60, tempo 61, initial panning 62..93, data
// size 94..97 and source file name 98..129. That makes 130 bytes, followed by the 4-byte surround
// extension.
constexpr size_t kProgramSize = 20;
constexpr size_t kComposerAt = 20;
constexpr size_t kModuleFlagsAt = 52;
constexpr size_t kTracksAt = 54;
constexpr size_t kInstrumentsAt = 55;
constexpr size_t kOrdersAt = 56;
constexpr size_t kPatternsAt = 58;
constexpr size_t kSpeedAt = 60;
constexpr size_t kTempoAt = 61;
constexpr size_t kPanningAt = 62;
constexpr size_t kDataSizeAt = 94;
constexpr size_t kSourceFileAt = 98;
constexpr size_t kSurroundAt = kModuleHeaderSize;
constexpr size_t kFullModuleHeaderSize = kModuleHeaderSize + kModuleSurroundSize;

// A data size of all ones means no seek: reading goes on from where the orders and track names
// end.
constexpr uint32_t kNoDataSize = 0xFFFFFFFF;
constexpr char kProgramName[] = "Vexo Tracker";

enum ModuleHeaderFlags : uint16_t {
    HeaderLinearFrequencies = 1,
    HeaderTrackNames = 2,
};

// Offsets in the pattern header.
constexpr size_t kPatternFlagsAt = 0;
// Pattern header layout: flags at 0, track count at 2, row count at 3..4, packed data size at
// 5..8, 9 bytes in all.
constexpr size_t kPatternTracksAt = 2;
constexpr size_t kPatternRowsAt = 3;
constexpr size_t kPatternDataSizeAt = 5;

enum PatternHeaderFlags : uint8_t {
    PatternPacked = 1,
};

// An unpacked event is note, instrument, right command, left command, right parameter and left
// parameter, one byte each.
constexpr size_t kEventBytes = 6;

// The first failure of a load is the one reported, with what the reader
// said about it; later steps still run where the format allows it, but
// neither their success nor their own failure hides it.
class LoadOutcome {
public:
    // Before a step: its failure says nothing yet.
    void Begin() { LoadErrorWhere = ""; }
    void Note(int code) {
        if (first_ != LoadOk || code == LoadOk) return;
        first_ = code;
        // The message is captured at the first failure, because a later Begin or FailLoadAt
        // overwrites the global.
        where_ = LoadErrorWhere;
    }
    int Code() const {
        // Puts the first failure's message back into the global, so the text the caller sees
        // matches the code returned.
        LoadErrorWhere = where_;
        return first_;
    }

private:
    int first_ = LoadOk;
    const char* where_ = "";
};

void PresetModuleHeader(uint8_t* header) {
    // A default-constructed Song supplies what a header shorter than 130 bytes lacks, so such a
    // file gets the song's own defaults for flags, tracks, speed, tempo and panning.
    Song defaults;
    std::memset(header, 0, kFullModuleHeaderSize);
    PutLE16(header + kModuleFlagsAt, static_cast<uint16_t>(defaults.flags & SongLinearFrequencies));
    header[kTracksAt] = static_cast<uint8_t>(defaults.trackCount);
    header[kSpeedAt] = static_cast<uint8_t>(defaults.initialSpeed);
    header[kTempoAt] = static_cast<uint8_t>(defaults.initialTempo);
    std::memcpy(header + kPanningAt, defaults.initialPanning, kMaxTracks);
    // Preset to the no-seek value, so a header cut off before byte 94 causes no seek.
    PutLE32(header + kDataSizeAt, kNoDataSize);
}

int ReadOrders(ByteReader& file, Song& song, uint16_t count) {
    if (count == 0) return LoadOk;
    // Checked before allocating: a damaged count of 65535 needs 131070 bytes, so a shorter file
    // fails here instead of allocating for entries it cannot supply.
    if (static_cast<uint64_t>(count) * 2 > file.Remaining())
        return FailLoadAt(LoadHeaderTruncated, "QZM: the header names more positions than the file holds");
    auto* orders = new (std::nothrow) OrderEntry[count];
    if (!orders) return LoadNoMemory;
    bool namesNoPattern = false;
    for (int i = 0; i < count; ++i) {
        orders[i].pattern = file.U16();
        // The order list names patterns 0..999; a greater number is damage
        // and is held to the last pattern number.
        if (orders[i].pattern > kMaxPatternNumber) {
            orders[i].pattern = kMaxPatternNumber;
            namesNoPattern = true;
        }
    }
    // The song takes the orders even when one was clamped, so the corrupted-order error still
    // leaves a usable list.
    song.orders = orders;
    song.orderCount = count;
    if (namesNoPattern) return FailLoadAt(LoadCorrupted, "QZM: order list names a pattern above 999");
    return LoadOk;
}

int ReadTrackNames(ByteReader& file, Song& song) {
    for (int t = 0; t < song.trackCount; ++t)
        if (!file.Text(song.trackNames[t], kTrackNameSize, kTrackNameSize)) return LoadHeaderTruncated;
    return LoadOk;
}

// Events stored row after row, six bytes each, `tracks` per row.
int ReadUnpackedEvents(ByteReader& file, PatternEvent* events, int width, int tracks, int rows) {
    // The product is taken in 64 bits, so large track and row counts cannot wrap before the
    // comparison.
    if (static_cast<uint64_t>(tracks) * rows * kEventBytes > file.Remaining())
        return FailLoadAt(LoadHeaderTruncated, "QZM: a pattern's data reaches past the end of the file");
    for (int row = 0; row < rows; ++row) {
        for (int track = 0; track < tracks; ++track) {
            uint8_t bytes[kEventBytes];
            file.Bytes(bytes, sizeof bytes);
            // Tracks beyond the song's width are read and dropped, so the next event still lines
            // up. Example: width 8 with 10 stored tracks over 64 rows reads 3840 bytes and keeps 8
            // events per row.
            if (track >= width) continue;
            PatternEvent& event = events[static_cast<size_t>(row) * width + track];
            event.note = SanitiseNote(bytes[0]);
            event.instrument = bytes[1];
            event.rightCommand = bytes[2];
            event.leftCommand = bytes[3];
            event.rightParameter = bytes[4];
            event.leftParameter = bytes[5];
        }
    }
    return LoadOk;
}

int ReadPackedEvents(ByteReader& file, PatternEvent* events, int width, int rows, uint32_t dataSize) {
    if (dataSize > file.Remaining())
        return FailLoadAt(LoadHeaderTruncated, "QZM: a pattern's data size reaches past the end of the file");
    // The packed bytes are buffered whole; dataSize has already been held to what the file still
    // holds.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[dataSize]);
    if (!buffer) return LoadNoMemory;
    if (!file.Bytes(buffer.get(), dataSize)) return LoadHeaderTruncated;
    // The unpacker's code becomes this chunk's result.
    return UnpackPatternRows(buffer.get(), dataSize, events, width, rows);
}

// Reads one pattern chunk into a pattern of the song's width. On a missing or
// foreign chunk the reader is put back where the chunk was expected, so that
// what follows can still be read from there.
int ReadPatternChunk(ByteReader& file, Pattern& pattern, int width, int trackCount, PatternBudget& budget) {
    uint64_t start = file.Tell();
    ChunkHeader chunk;
    int error = ReadChunkHeader(file, kPatternTag, pattern.name, sizeof pattern.name, &chunk);
    if (error) {
        // Rewinding and clearing the error leaves the reader where the chunk was expected, so
        // later chunks can still be read from that offset.
        file.Seek(start);
        file.ClearError();
        return error;
    }
    uint8_t header[kPatternHeaderSize] = {};
    // Presets for a header cut short: packed, the song's track count and the default row count.
    // The data size stays 0, which means an empty pattern.
    header[kPatternFlagsAt] = PatternPacked;
    header[kPatternTracksAt] = static_cast<uint8_t>(trackCount);
    PutLE16(header + kPatternRowsAt, kDefaultPatternRows);
    error = ReadSizedHeader(file, header, sizeof header, chunk.headerSize);
    if (error) return error;

    int rows = GetLE16(header + kPatternRowsAt);
    // Stored as a count, kept as lastRow: 64 rows become lastRow 63. A count of 0 or one above
    // kMaxRows is refused.
    if (rows < 1 || rows > kMaxRows) return LoadCorrupted;
    pattern.lastRow = static_cast<uint16_t>(rows - 1);
    uint32_t dataSize = GetLE32(header + kPatternDataSizeAt);
    // Zero data means an empty pattern: no events are allocated, and the pattern takes no budget.
    if (dataSize == 0) return LoadOk;
    // One budget serves all patterns of the module, so many patterns, each within limits, still
    // cannot add up beyond it.
    if (!budget.Take(width, rows)) return FailLoadAt(LoadCorrupted, "QZM: more pattern data than a module can hold");

    PatternEvent* events = AllocatePatternEvents(width, rows);
    if (!events) return LoadNoMemory;
    pattern.events = events;
    if (header[kPatternFlagsAt] & PatternPacked) return ReadPackedEvents(file, events, width, rows, dataSize);
    // The stored track count, not the width, tells how many events each row holds.
    return ReadUnpackedEvents(file, events, width, header[kPatternTracksAt], rows);
}

// What comes where the next chunk of `tag` is expected, without reading
// it: LoadOk for such a chunk, LoadHeaderTruncated for the file's end,
// LoadBadFormat for a chunk of another kind.
int NextChunk(ByteReader& file, const char* tag) {
    const uint64_t start = file.Tell();
    char found[4] = {};
    // Remaining is checked first to avoid a short read. Either way the position is restored and
    // the error cleared, so this is only a look ahead.
    const bool read = file.Remaining() >= sizeof found && file.Bytes(found, sizeof found);
    file.Seek(start);
    file.ClearError();
    if (!read) return LoadHeaderTruncated;
    return std::memcmp(found, tag, sizeof found) == 0 ? LoadOk : LoadBadFormat;
}

int ReadPatterns(ByteReader& file, Song& song, uint16_t count) {
    if (count == 0) return LoadOk;
    auto* patterns = new (std::nothrow) Pattern[count];
    if (!patterns) return LoadNoMemory;
    // The song owns the array from here, so patterns read before a failure stay with it.
    song.patterns = patterns;
    song.patternCount = count;
    PatternBudget budget;
    for (int p = 0; p < count; ++p) {
        // A count damaged upwards, more often than a short file: the song
        // keeps the patterns there are.
        if (int missing = NextChunk(file, kPatternTag)) {
            // Trimming the count hides the records from p on, which were never read.
            song.patternCount = static_cast<uint16_t>(p);
            return FailLoadAt(missing, "QZM: the header names more patterns than the file holds");
        }
        int error = ReadPatternChunk(file, patterns[p], song.patternWidth, song.trackCount, budget);
        // A failure inside a chunk returns without trimming, so the pattern it stopped in and
        // those after it stay counted but unfilled.
        if (error) return error;
    }
    return LoadOk;
}

int ReadInstruments(ByteReader& file, Song& song, uint8_t count) {
    if (count == 0) return LoadOk;
    auto* instruments = new (std::nothrow) Instrument[count];
    if (!instruments) return LoadNoMemory;
    // Zeroed because ReadInstrumentChunk releases the record it reads into, and an unused record
    // must look empty to that.
    for (int i = 0; i < count; ++i) std::memset(static_cast<void*>(&instruments[i]), 0, sizeof(Instrument));
    song.instruments = instruments;
    song.instrumentCount = count;
    for (int i = 0; i < count; ++i) {
        if (int missing = NextChunk(file, kInstrumentTag)) {
            // Trimmed to the instruments read, so the unread zeroed records after i are not
            // counted.
            song.instrumentCount = static_cast<uint8_t>(i);
            return FailLoadAt(missing, "QZM: the header names more instruments than the file holds");
        }
        int error = ReadInstrumentChunk(file, instruments[i]);
        if (error) return error;
    }
    return LoadOk;
}

int ReadModule(ByteReader& file, Song& song) {
    char name[kNameSize];
    ChunkHeader chunk;
    uint64_t start = file.Tell();
    int error = ReadChunkHeader(file, kModuleTag, name, sizeof name, &chunk);
    // Only a tag mismatch is retried, as the wide tag from the same start; any other error, such
    // as a short file, is returned at once.
    if (error == LoadBadFormat) {
        file.Seek(start);
        error = ReadChunkHeader(file, kWideModuleTag, name, sizeof name, &chunk);
    }
    if (error) return error;
    std::memcpy(song.name, name, sizeof name);

    uint8_t header[kFullModuleHeaderSize];
    PresetModuleHeader(header);
    error = ReadSizedHeader(file, header, sizeof header, chunk.headerSize);
    if (error) return error;
    // Data-size seeks are measured from here, the end of the module header as stored, whatever its
    // length.
    uint64_t headerEnd = file.Tell();

    int tracks = header[kTracksAt];
    // Tracks outside 1..kMaxTracks are refused before anything is sized by them.
    if (tracks < 1 || tracks > kMaxTracks) return LoadCorrupted;
    uint16_t flags = GetLE16(header + kModuleFlagsAt);
    CopyTextField(song.composer, sizeof song.composer, header + kComposerAt, kChunkNameSize);
    CopyTextField(song.sourceFileName, sizeof song.sourceFileName, header + kSourceFileAt, kChunkNameSize);
    song.flags = flags & HeaderLinearFrequencies ? SongLinearFrequencies : 0;
    song.patternWidth = static_cast<uint8_t>(tracks);
    song.trackCount = tracks;
    song.initialSpeed = header[kSpeedAt];
    song.initialTempo = header[kTempoAt];
    std::memcpy(song.initialPanning, header + kPanningAt, kMaxTracks);
    // A header without the surround extension leaves these four bytes at the preset zero: no track
    // starts in surround.
    song.initialSurround = GetLE32(header + kSurroundAt);

    error = ReadOrders(file, song, GetLE16(header + kOrdersAt));
    if (error) return error;
    if (flags & HeaderTrackNames) {
        error = ReadTrackNames(file, song);
        if (error) return error;
    }
    uint32_t dataSize = GetLE32(header + kDataSizeAt);
    // Example: 10 orders and no track names give a data size of 20, and after reading them the
    // reader is already at headerEnd + 20. A larger value skips bytes this reader does not read.
    if (dataSize != kNoDataSize && !file.Seek(headerEnd + dataSize))
        return FailLoadAt(LoadHeaderTruncated, "QZM: the header's data size reaches past the end of the file");

    // A pattern list that ends early is reported, but the instruments after
    // it are still read: they are worth more to the user than the error.
    LoadOutcome outcome;
    outcome.Begin();
    outcome.Note(ReadPatterns(file, song, GetLE16(header + kPatternsAt)));
    // Only an allocation failure that left no pattern array stops before the instruments; every
    // other pattern failure goes on to them.
    if (outcome.Code() == LoadNoMemory && !song.patterns) return outcome.Code();
    outcome.Begin();
    outcome.Note(ReadInstruments(file, song, header[kInstrumentsAt]));
    // The play rules are read only when the patterns and instruments both loaded without error.
    if (outcome.Code() == LoadOk) outcome.Note(ReadPlayRulesChunk(file, song));
    return outcome.Code();
}

// The surround extension only when a track starts in surround.
size_t ModuleHeaderSize(const Song& song) {
    // A zero mask writes the 130-byte header; on reading, the preset zero restores it exactly.
    return song.initialSurround != 0 ? kFullModuleHeaderSize : kModuleHeaderSize;
}

void WriteModuleHeader(ByteWriter& file, const Song& song, uint16_t flags) {
    // Zero-initialised, so texts shorter than their fields are padded with zeros and unset bytes
    // stay zero.
    uint8_t header[kFullModuleHeaderSize] = {};
    std::memcpy(header + kProgramAt, kProgramName, std::min(sizeof kProgramName, kProgramSize));
    // strnlen caps the copy at 32 bytes, so a 32-character composer fills its field with no
    // terminator.
    std::memcpy(header + kComposerAt, song.composer, strnlen(song.composer, kChunkNameSize));
    PutLE16(header + kModuleFlagsAt, flags);
    header[kTracksAt] = static_cast<uint8_t>(song.trackCount);
    header[kInstrumentsAt] = song.instrumentCount;
    PutLE16(header + kOrdersAt, song.orderCount);
    PutLE16(header + kPatternsAt, song.patternCount);
    header[kSpeedAt] = static_cast<uint8_t>(song.initialSpeed);
    header[kTempoAt] = static_cast<uint8_t>(song.initialTempo);
    std::memcpy(header + kPanningAt, song.initialPanning, kMaxTracks);
    // Counts exactly the orders and the track names written after the header, so the reader's seek
    // lands on the first pattern chunk. Example: 10 orders give 20 bytes, plus trackCount ×
    // kTrackNameSize when names are stored.
    uint32_t dataSize = song.orderCount * 2u;
    if (flags & HeaderTrackNames) dataSize += static_cast<uint32_t>(song.trackCount) * kTrackNameSize;
    PutLE32(header + kDataSizeAt, dataSize);
    std::memcpy(header + kSourceFileAt, song.sourceFileName, strnlen(song.sourceFileName, kChunkNameSize));
    PutLE32(header + kSurroundAt, song.initialSurround);
    file.Bytes(header, ModuleHeaderSize(song));
}

bool HasTrackNames(const Song& song) {
    // Names are stored only when at least one track has a non-empty name; otherwise the flag stays
    // clear and none are written.
    for (int t = 0; t < song.trackCount && t < kMaxTracks; ++t)
        if (song.trackNames[t][0] != '\0') return true;
    return false;
}

// What the reader refuses: a track count outside 1..32, a pattern of more
// than 999 rows, an order naming a pattern above 999, event grids beyond
// the pattern budget.
bool ReaderWouldLoad(const Song& song) {
    if (song.trackCount < 1 || song.trackCount > kMaxTracks) return false;
    for (int o = 0; o < song.orderCount; ++o)
        if (song.orders[o].pattern > kMaxPatternNumber) return false;
    PatternBudget budget;
    for (int p = 0; p < song.patternCount; ++p) {
        const Pattern& pattern = song.patterns[p];
        // lastRow is 16-bit, so lastRow + 1 is computed as int and cannot wrap.
        if (pattern.lastRow + 1 > kMaxRows) return false;
        // Patterns without events take no budget, matching the reader, which takes budget only for
        // a nonzero data size.
        if (pattern.events && !budget.Take(song.trackCount, pattern.lastRow + 1)) return false;
    }
    return true;
}

int EmitModule(ByteWriter& file, const Song& song) {
    if (!ReaderWouldLoad(song)) return LoadNotSupported;
    WriteChunkHeader(file, song.patternWidth > kMaxTracks ? kWideModuleTag : kModuleTag, song.name,
                     static_cast<uint16_t>(ModuleHeaderSize(song)));
    uint16_t flags = (song.flags & SongLinearFrequencies) ? HeaderLinearFrequencies : 0;
    if (HasTrackNames(song)) flags |= HeaderTrackNames;
    WriteModuleHeader(file, song, flags);
    for (int o = 0; o < song.orderCount; ++o) file.U16(song.orders[o].pattern);
    if (flags & HeaderTrackNames)
        for (int t = 0; t < song.trackCount && t < kMaxTracks; ++t) file.Text(song.trackNames[t], kTrackNameSize);
    for (int p = 0; p < song.patternCount; ++p) {
        int error = EmitPatternChunk(file, song.patterns[p], song.patternWidth, song.trackCount);
        if (error) return error;
        // Stops at the first short write instead of packing the rest of the song into a writer
        // that has already failed.
        if (!file.Ok()) return LoadCannotWrite;
    }
    for (int i = 0; i < song.instrumentCount; ++i) {
        int error = EmitInstrumentChunk(file, song.instruments[i]);
        if (error) return error;
        if (!file.Ok()) return LoadCannotWrite;
    }
    // Written last, after the instruments, in the order the reader expects it.
    EmitPlayRulesChunk(file, song);
    return file.Ok() ? LoadOk : LoadCannotWrite;
}

}  // namespace

int EmitPatternChunk(ByteWriter& file, const Pattern& pattern, int patternWidth, int trackCount) {
    WriteChunkHeader(file, kPatternTag, pattern.name, kPatternHeaderSize);
    // Stored as a count: lastRow 63 is written as 64 rows.
    int rows = pattern.lastRow + 1;
    uint8_t header[kPatternHeaderSize] = {};
    header[kPatternFlagsAt] = PatternPacked;
    header[kPatternTracksAt] = static_cast<uint8_t>(trackCount);
    PutLE16(header + kPatternRowsAt, static_cast<uint16_t>(rows));
    // Without events, the data size stays 0, which the reader reads back as an empty pattern.
    if (!pattern.events) {
        file.Bytes(header, sizeof header);
        return LoadOk;
    }
    // The packed form of a long, wide pattern far exceeds 64 KB; the memory
    // writer grows as needed.
    ByteWriter packed;
    PackPatternRows(packed, pattern.events, patternWidth, trackCount, rows);
    // The size field holds the packed length, so the pattern header can only be written after
    // packing.
    PutLE32(header + kPatternDataSizeAt, static_cast<uint32_t>(packed.Data().size()));
    file.Bytes(header, sizeof header);
    file.Bytes(packed.Data().data(), packed.Data().size());
    return LoadOk;
}

int WritePatternChunk(ByteWriter& file, Pattern& pattern, int patternWidth, int trackCount) {
    // Standalone form: flushes and sets LoadError for a file holding this one chunk.
    return FinishWrite(file, EmitPatternChunk(file, pattern, patternWidth, trackCount));
}

Song* ReadNativeModule(ByteReader& file) {
    // Returned even when reading fails, with LoadError set, so the caller can decide whether what
    // was read is worth keeping.
    auto* song = new Song;
    LoadError = static_cast<uint8_t>(ReadModule(file, *song));
    return song;
}

int WriteNativeModule(ByteWriter& file, Song* song) {
    // A null song is refused with LoadBadFormat before anything is written.
    if (!song) return FinishWrite(file, LoadBadFormat);
    return FinishWrite(file, EmitModule(file, *song));
}
