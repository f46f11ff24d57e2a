#include "song/formats/xm_module.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/load_error.h"
#include "song/formats/order_list.h"
#include "song/formats/pattern_budget.h"
#include "song/formats/xm_effects.h"
#include "song/formats/voice_losses.h"
#include "song/formats/xm_instrument.h"
#include "song/play_behaviour.h"
#include "song/song.h"

namespace {

constexpr size_t kHeaderSize = 336;           // fixed part and the 276-byte song header
constexpr size_t kHeaderSizeFieldOffset = 60; // the song header's size counts from here
constexpr size_t kIdSize = 17;
constexpr char kId[] = "Extended Module: ";
constexpr uint16_t kVersion = 0x0104;
constexpr uint32_t kSongHeaderSize = 276;
constexpr size_t kOrderTableSize = 256;
constexpr size_t kOrderTableOffset = 80;
constexpr size_t kModuleNameSize = 20;
constexpr char kProgramName[] = "Vexo Tracker";

constexpr size_t kPatternHeaderSize = 9;
constexpr size_t kMaxPackedSize = 65535;      // the packed-size field is 16 bits
// Rows a pattern without a stated row count gets, as a pattern made on demand.
constexpr int kRowsOfUnsizedPattern = kDefaultPatternRows;

constexpr uint8_t kXmKeyOff = 97;
constexpr uint8_t kXmHighestNote = 96;        // B-7
constexpr uint8_t kPackedFlag = 0x80;
constexpr uint8_t kAllFields = 31;

enum : uint8_t {
    kHasNote = 1,
    kHasInstrument = 2,
    kHasVolume = 4,
    kHasEffect = 8,
    kHasParameter = 16,
};

// Where the format's playing rules differ from this program's own.
constexpr uint32_t kXmPlayRules = PlayBehaviourOffsetNeedsNote | PlayBehaviourArpeggioFromBase | PlayBehaviourWavesWaitFirstTick |
                                    PlayBehaviourVibratoStartsDown | PlayBehaviourWavesRestartOnNote |
        PlayBehaviourTremorPlusOne | PlayBehaviourTremorWaitsFirstTick | PlayBehaviourAutoVibratoFine |
        PlayBehaviourTremoloAroundVolume |
        PlayBehaviourDelayHoldsEvent | PlayBehaviourKeyOffMutes | PlayBehaviourKeyOffAtTick |
        PlayBehaviourInstrumentRestartsEnvelopes |
        PlayBehaviourQuickVolumeRamps;

constexpr auto Fail = SetLoadError;

bool SameIgnoringCase(const uint8_t* bytes, const char* text, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (std::tolower(bytes[i]) != std::tolower(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// Nothing of a new song's defaults survives: an XM states all of it.
void ClearSong(Song& song) {
    song.flags = 0;
    song.initialTempo = 0;
    song.initialSpeed = 0;
    std::memset(song.name, 0, sizeof song.name);
    std::memset(song.composer, 0, sizeof song.composer);
    std::memset(song.sourceFileName, 0, sizeof song.sourceFileName);
    song.patternWidth = 0;
    song.trackCount = 0;
    std::memset(song.initialPanning, 0, sizeof song.initialPanning);
    std::memset(song.trackNames, 0, sizeof song.trackNames);
    song.playing = 0;
}

uint8_t NoteFromXm(uint8_t xmNote) {
    int note = xmNote - 1;
    if (note == kXmHighestNote) return EventKeyOff;
    if (note < 0 || note > kXmHighestNote) return EventNone;
    return static_cast<uint8_t>(note);
}

// Notes XM cannot hold are written as no note rather than as another note
// or as key off.
uint8_t NoteToXm(uint8_t note) {
    if (note == EventKeyOff) return kXmKeyOff;
    if (note < kXmHighestNote) return static_cast<uint8_t>(note + 1);
    return 0;
}

// Fills the events from packed data. Returns 0 or 7 when the data holds more
// events than the grid or ends inside an event. Events the data does not
// reach stay empty.
int UnpackEvents(const uint8_t* data, size_t size, PatternEvent* events, size_t eventCount) {
    size_t position = 0;
    size_t index = 0;
    while (position < size) {
        if (index >= eventCount) return LoadCorrupted;
        uint8_t fields[5] = {};
        uint8_t present = kAllFields;
        uint8_t first = data[position];
        if (first & kPackedFlag) {
            present = first & kAllFields;
            ++position;
        }
        for (int field = 0; field < 5; ++field) {
            if (!(present & (1 << field))) continue;
            if (position >= size) return LoadCorrupted;
            fields[field] = data[position++];
        }
        PatternEvent& event = events[index++];
        event.note = (present & kHasNote) ? NoteFromXm(fields[0]) : EventNone;
        event.instrument = fields[1];
        CommandPair left = VolumeByteToCommand(fields[2]);
        event.leftCommand = left.command;
        event.leftParameter = left.parameter;
        CommandPair right = XmEffectToCommand(fields[3], fields[4]);
        event.rightCommand = right.command;
        event.rightParameter = right.parameter;
    }
    return 0;
}

int ReadPattern(ByteReader& file, Pattern& pattern, int width, PatternBudget& budget) {
    uint64_t headerStart = file.Tell();
    uint8_t header[kPatternHeaderSize];
    if (!file.Bytes(header, sizeof header)) return LoadHeaderTruncated;
    uint32_t headerLength = GetLE32(header);
    int rows = GetLE16(header + 5);
    size_t packedSize = GetLE16(header + 7);
    if (rows == 0) rows = kRowsOfUnsizedPattern;
    if (rows > kMaxRows) return LoadCorrupted;
    pattern.lastRow = static_cast<uint16_t>(rows - 1);
    // A header shorter than the bytes just read would make every following
    // pattern read these same bytes again.
    file.Seek(headerStart + std::max<uint32_t>(headerLength, kPatternHeaderSize));
    if (packedSize > file.Remaining()) return LoadHeaderTruncated;
    std::vector<uint8_t> packed(packedSize);
    if (!file.Bytes(packed.data(), packedSize)) return LoadHeaderTruncated;
    if (width == 0) return packedSize == 0 ? 0 : LoadCorrupted;

    // Every pattern gets its grid, also one without data, so an empty
    // pattern keeps its stated number of rows.
    size_t eventCount = static_cast<size_t>(width) * static_cast<size_t>(rows);
    if (!budget.Take(width, rows)) return LoadCorrupted;
    pattern.events = AllocatePatternEvents(width, rows);
    if (!pattern.events) return LoadNoConventionalMemory;
    return UnpackEvents(packed.data(), packedSize, pattern.events, eventCount);
}

// Trackers that extend the format write chunks after the last instrument:
// a song message ("text"), MIDI settings, pattern, channel and plugin
// names, extended instrument and song properties. They are none of the
// damage that leaves bytes unread.
bool StartsWithExtension(ByteReader& file) {
    uint8_t tag[4] = {};
    const uint64_t at = file.Tell();
    const bool read = file.Remaining() >= 4 && file.Bytes(tag, 4);
    file.Seek(at);
    if (!read) return false;
    for (const char* known : {"text", "MIDI", "PNAM", "CNAM", "CHFX", "XTPM", "STPM"})
        if (std::memcmp(tag, known, 4) == 0) return true;
    return tag[0] == 'F' && tag[1] == 'X' && std::isdigit(tag[2]) && std::isdigit(tag[3]);
}

const char* PatternFailure(int error, const PatternBudget& budget) {
    if (budget.Used() > kMaxPatternEventBytes) return "XM: more pattern data than a module can hold";
    if (error == LoadHeaderTruncated) return "XM: pattern data truncated";
    if (error == LoadCorrupted) return "XM: pattern data corrupted";
    return "";
}

}  // namespace

Song* ReadXmModule(ByteReader& file) {
    Song* song = new Song;
    ClearSong(*song);
    uint64_t start = file.Tell();
    uint8_t header[kHeaderSize];
    if (!file.Bytes(header, sizeof header)) {
        Fail(LoadHeaderTruncated);
        return song;
    }
    if (!SameIgnoringCase(header, kId, kIdSize)) {
        Fail(LoadBadFormat);
        return song;
    }
    if (GetLE16(header + 58) < kVersion) {
        FailLoadAt(LoadNotSupported, "XM: version older than 1.04");
        return song;
    }
    uint32_t songHeaderSize = GetLE32(header + kHeaderSizeFieldOffset);
    uint16_t songLength = GetLE16(header + 64);
    uint16_t channels = GetLE16(header + 68);
    uint16_t patternCount = GetLE16(header + 70);
    uint16_t instrumentCount = GetLE16(header + 72);
    // Tracks beyond 32 have no place in the song.
    if (channels > kMaxTracks) {
        FailLoadAt(LoadNotSupported, "XM: more than 32 channels");
        return song;
    }

    CopyTextField(song->name, sizeof song->name, header + 17, kModuleNameSize);
    song->flags = GetLE16(header + 74) & SongLinearFrequencies;
    song->playBehaviour = kXmPlayRules;
    song->patternWidth = static_cast<uint8_t>(channels);
    song->trackCount = channels;
    song->initialSpeed = GetLE16(header + 76);
    song->initialTempo = GetLE16(header + 78);

    // The order table has 256 entries; a longer stated length reads no further.
    uint16_t orderCount = std::min<uint16_t>(songLength, kOrderTableSize);
    if (orderCount > 0) {
        song->orders = new (std::nothrow) OrderEntry[orderCount];
        if (!song->orders) {
            Fail(LoadNoConventionalMemory);
            return song;
        }
        song->orderCount = orderCount;
        for (int i = 0; i < orderCount; ++i) song->orders[i].pattern = header[kOrderTableOffset + i];
    }
    for (int track = 0; track < song->patternWidth; ++track) {
        song->initialPanning[track] =
            static_cast<int8_t>(track % 2 ? kDefaultPanningSeparation : -kDefaultPanningSeparation);
    }

    if (!file.Seek(start + kHeaderSizeFieldOffset + songHeaderSize)) {
        FailLoadAt(LoadHeaderTruncated, "XM: header size beyond the end of the file");
        return song;
    }
    if (patternCount > 0) {
        song->patterns = new (std::nothrow) Pattern[patternCount];
        if (!song->patterns) {
            Fail(LoadNoConventionalMemory);
            return song;
        }
        song->patternCount = patternCount;
        PatternBudget budget;
        for (int i = 0; i < patternCount; ++i) {
            if (int error = ReadPattern(file, song->patterns[i], song->patternWidth, budget)) {
                FailLoadAt(static_cast<uint8_t>(error), PatternFailure(error, budget));
                return song;
            }
        }
    }
    // Entries naming patterns the file does not hold are left out, as
    // players pass over them.
    std::vector<uint16_t> fileOrders(header + kOrderTableOffset, header + kOrderTableOffset + orderCount);
    if (orderCount > 0 && !SettleOrderList(*song, fileOrders, patternCount, -1)) {
        Fail(LoadNoConventionalMemory);
        return song;
    }

    // The format holds at most 128 instruments; the first 128 of a larger
    // count are read and the load reported as damaged.
    const int instruments = std::min<int>(instrumentCount, kXmMaxInstruments);
    int firstShortHeader = 0;  // from 1
    if (instruments > 0) {
        song->instruments = new (std::nothrow) Instrument[instruments];
        if (!song->instruments) {
            Fail(LoadNoConventionalMemory);
            return song;
        }
        std::memset(static_cast<void*>(song->instruments), 0, sizeof(Instrument) * instruments);
        song->instrumentCount = instruments;
        for (int i = 0; i < instruments; ++i) {
            bool headerShort = false;
            if (ReadXmInstrument(file, song->instruments[i], &headerShort) != 0) {
                LoadErrorWhere = LoadError == LoadSamplesTruncated ? "XM: instrument or sample data truncated"
                                                                   : "XM: instrument data corrupted";
                return song;
            }
            if (headerShort && firstShortHeader == 0) firstShortHeader = i + 1;
        }
    }
    if (instrumentCount > kXmMaxInstruments) {
        FailLoadAt(LoadCorrupted, "XM: more than 128 instruments");
        return song;
    }
    // What the instruments leave of the file is read no more: the song
    // loads, with a warning, unless it is a tracker's extension.
    if (firstShortHeader != 0 || (file.Remaining() > 0 && !StartsWithExtension(file))) {
        static char where[96];
        if (firstShortHeader != 0)
            std::snprintf(where, sizeof where, "XM: instrument %d's header is shorter than its fields", firstShortHeader);
        else
            std::snprintf(where, sizeof where, "XM: %llu bytes after the last instrument left unread",
                          static_cast<unsigned long long>(file.Remaining()));
        FailLoadAt(LoadCorrupted, where);
        return song;
    }
    Fail(LoadOk);
    return song;
}

namespace {

struct PanningTally {
    int64_t sum = 0;
    int64_t count = 0;
};

void PackEvent(std::vector<uint8_t>& out, const PatternEvent& event) {
    CommandPair left{event.leftCommand, event.leftParameter};
    CommandPair right{event.rightCommand, event.rightParameter};
    conversionLosses.features |= VoiceCommandFeature(left.command) | VoiceCommandFeature(right.command);
    uint8_t volume = 0;
    // A command the volume column cannot take may still fit there from the
    // other column; when neither fits, the left one is lost.
    if (!CommandToVolumeByte(left, volume)) {
        if (CommandToVolumeByte(right, volume)) {
            right = left;
        } else {
            volume = 0;
            ++conversionLosses.commands;
        }
    }
    if (XmEffectChangesCommand(right)) ++conversionLosses.commands;
    if (event.note != EventNone && event.note != EventKeyOff && NoteToXm(event.note) == 0) ++conversionLosses.notes;
    CommandPair effect = CommandToXmEffect(right);
    uint8_t fields[5] = {NoteToXm(event.note), event.instrument, volume, effect.command, effect.parameter};
    uint8_t present = 0;
    for (int field = 0; field < 5; ++field) {
        if (fields[field]) present |= static_cast<uint8_t>(1 << field);
    }
    if (present == kAllFields || present == (kAllFields & ~kHasParameter)) {
        out.insert(out.end(), fields, fields + 5);
        return;
    }
    out.push_back(static_cast<uint8_t>(kPackedFlag | present));
    for (int field = 0; field < 5; ++field) {
        if (present & (1 << field)) out.push_back(fields[field]);
    }
}

// Packs a pattern; an empty result means no event has anything in it.
void PackPattern(std::vector<uint8_t>& out, const Song& song, const Pattern& pattern, int width,
                 int channels, PanningTally* tallies) {
    out.clear();
    if (!pattern.events) return;
    bool anything = false;
    int rows = pattern.lastRow + 1;
    for (int row = 0; row < rows; ++row) {
        const PatternEvent* events = pattern.events + static_cast<size_t>(row) * song.patternWidth;
        for (int track = 0; track < width; ++track) {
            const PatternEvent& event = events[track];
            size_t before = out.size();
            PackEvent(out, event);
            if (out.size() - before > 1) anything = true;
            if (event.instrument != 0 && event.instrument <= song.instrumentCount) {
                tallies[event.instrument].sum += song.initialPanning[track];
                tallies[event.instrument].count += 1;
            }
        }
        for (int track = width; track < channels; ++track) out.push_back(kPackedFlag);
    }
    if (!anything) out.clear();
}

// The reader gives every pattern a grid of the written channel count.
bool FitsPatternBudget(const Song& song, int channels) {
    PatternBudget budget;
    for (int i = 0; i < song.patternCount; ++i)
        if (!budget.Take(channels, song.patterns[i].lastRow + 1)) return false;
    return true;
}

}  // namespace

int WriteXmModule(ByteWriter& file, Song* song) {
    // Tracks from 32 on are never played and XM has no room for them.
    int width = std::min<int>(song->patternWidth, kMaxTracks);
    int channels = (width + 1) & ~1;
    if (!FitsPatternBudget(*song, channels)) return Fail(LoadNotSupported);
    if (song->trackCount > width) conversionLosses.structure += static_cast<uint32_t>(song->trackCount - width);
    // The format holds 128 instruments; a reader stops at a larger count.
    const int instruments = std::min<int>(song->instrumentCount, kXmMaxInstruments);
    if (song->instrumentCount > instruments)
        conversionLosses.structure += static_cast<uint32_t>(song->instrumentCount - instruments);
    CountVoiceLosses(*song, instruments, kXmMaxSamples, std::min(song->trackCount, width));

    // Orders naming a pattern the byte-wide order table cannot hold are left out.
    std::vector<uint8_t> orders;
    for (int i = 0; i < song->orderCount; ++i) {
        uint16_t pattern = song->orders[i].pattern;
        if (pattern <= 255 && orders.size() < kOrderTableSize) orders.push_back(static_cast<uint8_t>(pattern));
        else ++conversionLosses.structure;
    }
    if (orders.empty()) orders.push_back(0);

    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, kId, kIdSize);
    std::memcpy(header + 17, song->name, strnlen(song->name, kModuleNameSize));
    header[37] = 0x1A;
    std::memcpy(header + 38, kProgramName, sizeof kProgramName - 1);
    PutLE16(header + 58, kVersion);
    PutLE32(header + kHeaderSizeFieldOffset, kSongHeaderSize);
    PutLE16(header + 64, static_cast<uint16_t>(orders.size()));
    PutLE16(header + 68, static_cast<uint16_t>(channels));
    PutLE16(header + 70, song->patternCount);
    PutLE16(header + 72, static_cast<uint16_t>(instruments));
    PutLE16(header + 74, static_cast<uint16_t>(song->flags & SongLinearFrequencies));
    PutLE16(header + 76, static_cast<uint16_t>(song->initialSpeed));
    PutLE16(header + 78, static_cast<uint16_t>(song->initialTempo));
    std::memcpy(header + kOrderTableOffset, orders.data(), orders.size());
    file.Bytes(header, sizeof header);

    std::vector<PanningTally> tallies(256);
    std::vector<uint8_t> packed;
    packed.reserve(kMaxPackedSize);
    for (int i = 0; i < song->patternCount; ++i) {
        const Pattern& pattern = song->patterns[i];
        int rows = pattern.lastRow + 1;
        PackPattern(packed, *song, pattern, width, channels, tallies.data());
        // Neither can be stated in the pattern header without becoming another pattern.
        if (rows > kMaxRows || packed.size() > kMaxPackedSize) return Fail(LoadNotSupported);
        uint8_t patternHeader[kPatternHeaderSize] = {};
        PutLE32(patternHeader, kPatternHeaderSize);
        PutLE16(patternHeader + 5, static_cast<uint16_t>(rows));
        PutLE16(patternHeader + 7, static_cast<uint16_t>(packed.size()));
        file.Bytes(patternHeader, sizeof patternHeader);
        file.Bytes(packed.data(), packed.size());
    }

    for (int i = 0; i < instruments; ++i) {
        const PanningTally& tally = tallies[i + 1];
        int average = tally.count ? static_cast<int>(tally.sum / tally.count) : 0;
        if (WriteXmInstrument(file, song->instruments[i], average) != 0) return LoadError;
    }
    if (!file.Flush()) return Fail(LoadCannotWrite);
    return Fail(LoadOk);
}
