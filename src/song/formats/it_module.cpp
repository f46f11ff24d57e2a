#include "song/formats/it_module.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "song/effect_command.h"
#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/it_effects.h"
#include "song/formats/it_instrument.h"
#include "song/formats/it_sample.h"
#include "song/formats/load_error.h"
#include "song/formats/order_list.h"
#include "song/formats/pattern_budget.h"
#include "song/formats/sample_data_reader.h"
#include "song/formats/stored_sample_data.h"
#include "song/play_behaviour.h"
#include "song/name_text.h"
#include "song/sample_memory.h"
#include "song/song.h"

namespace {

constexpr size_t kHeaderSize = 0xC0;
constexpr size_t kTitleSize = 26;
constexpr int kChannels = 64;
constexpr uint8_t kOrderSkip = 254;
constexpr uint8_t kOrderEnd = 255;
constexpr int kMaxInstruments = 255;
constexpr uint16_t kFirstNewInstrumentVersion = 0x200;
constexpr size_t kPatternHeaderSize = 8;
constexpr int kDefaultRows = 64;
constexpr int kFullGlobalVolume = 128;
constexpr int kFullChannelVolume = 64;
constexpr int kCentrePan = 32;
constexpr uint8_t kSurroundPan = 100;
constexpr uint8_t kChannelMuted = 0x80;
constexpr int kLowestTempo = 32;
constexpr int kDefaultSpeed = 6;

// Where the format's playing rules differ from this program's own.
constexpr uint32_t kItPlayRules = PlayBehaviourOffsetNeedsNote | PlayBehaviourArpeggioFromBase | PlayBehaviourWavesRestartOnNote |
        PlayBehaviourTremorZeroIsOne | PlayBehaviourAutoVibratoFine |
        PlayBehaviourLoopStartMovesOn |
        PlayBehaviourDelayHoldsEvent | PlayBehaviourKeyOffReleasesOnly | PlayBehaviourInstrumentReplaysNote |
        PlayBehaviourRetriggerCountsOn |
        PlayBehaviourQuickVolumeRamps;

enum ItFlags : uint16_t {
    ItStereo = 1,
    ItInstruments = 4,
    ItLinearSlides = 8,
    ItOldEffects = 16,
};

// The module's note values beside notes 0..119.
constexpr uint8_t kItNoteOff = 255;
constexpr uint8_t kItNoteCut = 254;

enum : uint8_t {
    kMaskNote = 1,
    kMaskInstrument = 2,
    kMaskVolume = 4,
    kMaskEffect = 8,
    kMaskLastNote = 16,
    kMaskLastInstrument = 32,
    kMaskLastVolume = 64,
    kMaskLastEffect = 128,
};

Song* Fail(uint8_t code) {
    LoadError = code;
    return nullptr;
}

Song* FailAt(uint8_t code, const char* where) {
    FailLoadAt(code, where);
    return nullptr;
}

// One event of a packed pattern as the module holds it.
struct ItCell {
    uint16_t row = 0;
    uint8_t channel = 0;
    uint8_t mask = 0;  // which fields the event has (the "last value" bits folded in)
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, parameter = 0;
};

struct ItPattern {
    int rows = kDefaultRows;
    bool present = false;
    std::vector<ItCell> cells;
    // Another pattern at the same offset, whose cells this one repeats
    // (decoded once); -1 when the cells are its own.
    int repeats = -1;
};

// The channel state of the packing: each channel's last mask and values.
struct PackingMemory {
    uint8_t mask[kChannels] = {};
    ItCell last[kChannels];
};

// Decodes the packed rows. Returns false when an event runs past the data.
// A channel named twice in a row keeps its last event, as the grid would:
// a pattern holds at most a cell per channel and row, however long its rows.
bool UnpackPattern(const std::vector<uint8_t>& packed, ItPattern& pattern) {
    PackingMemory memory;
    constexpr size_t kNoCell = SIZE_MAX;
    size_t cellOfChannel[kChannels];
    std::fill(std::begin(cellOfChannel), std::end(cellOfChannel), kNoCell);
    size_t position = 0;
    auto next = [&](uint8_t& value) {
        if (position >= packed.size()) return false;
        value = packed[position++];
        return true;
    };
    int row = 0;
    while (row < pattern.rows && position < packed.size()) {
        const uint8_t what = packed[position++];
        if (what == 0) {
            ++row;
            std::fill(std::begin(cellOfChannel), std::end(cellOfChannel), kNoCell);
            continue;
        }
        const int channel = (what - 1) & (kChannels - 1);
        if (what & 0x80) {
            if (!next(memory.mask[channel])) return false;
        }
        const uint8_t mask = memory.mask[channel];
        ItCell& last = memory.last[channel];
        if ((mask & kMaskNote) && !next(last.note)) return false;
        if ((mask & kMaskInstrument) && !next(last.instrument)) return false;
        if ((mask & kMaskVolume) && !next(last.volume)) return false;
        if ((mask & kMaskEffect) && (!next(last.effect) || !next(last.parameter))) return false;
        ItCell cell = last;
        cell.row = static_cast<uint16_t>(row);
        cell.channel = static_cast<uint8_t>(channel);
        cell.mask = static_cast<uint8_t>((mask | (mask >> 4)) & 0x0F);
        if (cellOfChannel[channel] != kNoCell) {
            pattern.cells[cellOfChannel[channel]] = cell;
        } else {
            cellOfChannel[channel] = pattern.cells.size();
            pattern.cells.push_back(cell);
        }
    }
    return true;
}

// The note of an event: notes an octave down, or key off; a cut is marked
// for the command columns.
uint8_t ConvertNote(uint8_t note, bool& cut) {
    cut = false;
    if (note == kItNoteOff) return EventKeyOff;
    if (note == kItNoteCut) {
        cut = true;
        return EventNone;
    }
    if (note >= kNoteCount) {
        // A note fade: the nearest the player has is a release.
        conversionLosses.features |= LostNoteFade;
        ++conversionLosses.notes;
        return EventKeyOff;
    }
    if (note < kItNoteShift) {
        ++conversionLosses.notes;
        return EventNone;
    }
    return static_cast<uint8_t>(note - kItNoteShift);
}

PatternEvent ConvertCell(const ItCell& cell, const ItEffectRules& rules) {
    PatternEvent event;
    bool cut = false;
    if (cell.mask & kMaskNote) event.note = ConvertNote(cell.note, cut);
    if (cell.mask & kMaskInstrument) event.instrument = cell.instrument;
    CommandPair left;
    CommandPair right;
    if (cell.mask & kMaskVolume) left = ItVolumeToCommand(cell.volume, rules);
    if (cell.mask & kMaskEffect) right = ItEffectToCommand(cell.effect, cell.parameter, rules);
    if (cut) {
        // The cut takes a free column; with none free the volume column's
        // command gives way, since the cut silences what it would change.
        if (right.command == 0 && right.parameter == 0) {
            right = ItNoteCutCommand();
        } else {
            if (left.command != 0 || left.parameter != 0) ++conversionLosses.commands;
            left = ItNoteCutCommand();
        }
    }
    event.leftCommand = left.command;
    event.leftParameter = left.parameter;
    event.rightCommand = right.command;
    event.rightParameter = right.parameter;
    return event;
}

struct ItHeader {
    char title[kTitleSize + 1] = {};
    uint16_t orderCount = 0, instrumentCount = 0, sampleCount = 0, patternCount = 0;
    uint16_t compatibleVersion = 0;
    uint16_t flags = 0;
    uint8_t globalVolume = 128, speed = 6, tempo = 125, separation = 128;
    uint8_t pan[kChannels] = {};
    uint8_t volume[kChannels] = {};
};

ItHeader ParseHeader(const uint8_t* bytes) {
    ItHeader header;
    CopyTextField(header.title, sizeof header.title, bytes + 4, kTitleSize);
    header.orderCount = GetLE16(bytes + 0x20);
    header.instrumentCount = GetLE16(bytes + 0x22);
    header.sampleCount = GetLE16(bytes + 0x24);
    header.patternCount = GetLE16(bytes + 0x26);
    header.compatibleVersion = GetLE16(bytes + 0x2A);
    header.flags = GetLE16(bytes + 0x2C);
    header.globalVolume = bytes[0x30];
    header.speed = bytes[0x32];
    header.tempo = bytes[0x33];
    header.separation = bytes[0x34];
    std::memcpy(header.pan, bytes + 0x40, kChannels);
    std::memcpy(header.volume, bytes + 0x80, kChannels);
    return header;
}

bool ChannelMuted(const ItHeader& header, int channel) { return header.pan[channel] & kChannelMuted; }

// The tracks a pattern's own events need (at least one): the song's grids
// are at least that wide.
int OwnWidth(const ItPattern& pattern, const ItHeader& header) {
    int width = 1;
    for (const ItCell& cell : pattern.cells)
        if (cell.channel < kMaxTracks && !ChannelMuted(header, cell.channel)) width = std::max(width, cell.channel + 1);
    return width;
}

// -64..63 from the module's 0..64, its separation and its stereo switch.
int8_t InitialPanning(const ItHeader& header, int channel) {
    const uint8_t pan = header.pan[channel] & ~kChannelMuted;
    if (!(header.flags & ItStereo) || pan > 64) return 0;
    const int separation = std::min<int>(header.separation, 128);
    const int centred = (pan - kCentrePan) * 2 * separation / 128;
    return static_cast<int8_t>(std::clamp(centred, -64, 63));
}

// Reads the table of 32-bit offsets that follows the orders.
bool ReadOffsets(ByteReader& file, uint16_t count, std::vector<uint32_t>& offsets) {
    if (static_cast<uint64_t>(count) * 4 > file.Remaining()) return false;
    offsets.resize(count);
    for (uint32_t& offset : offsets) offset = file.U32();
    return file.Ok();
}

bool ReadBlock(ByteReader& file, uint64_t start, uint32_t offset, uint8_t* out, size_t size) {
    return file.Seek(start + offset) && file.Bytes(out, size);
}

// Whether any event sets or slides the global volume.
bool ChangesGlobalVolume(const std::vector<ItPattern>& patterns) {
    for (const ItPattern& pattern : patterns)
        for (const ItCell& cell : pattern.cells)
            if ((cell.mask & kMaskEffect) && (cell.effect == 22 || cell.effect == 23)) return true;
    return false;
}

// Everything the reader gathers before the song is complete.
struct ItLoad {
    ByteReader* file = nullptr;
    uint64_t start = 0;
    ItHeader header;
    ItEffectRules rules;
    std::unique_ptr<Song> song;
    std::vector<uint32_t> instrumentOffsets, sampleOffsets, patternOffsets;
    std::vector<ItSampleHeader> samples;
    std::vector<ItInstrumentHeader> instruments;
    std::vector<ItPattern> patterns;
    std::vector<std::vector<ItSampleUse>> uses;  // per instrument: what each of its samples is made from
    std::vector<uint16_t> fileOrders;             // up to the end marker
};

void SetUpSong(ItLoad& load) {
    Song& song = *load.song;
    std::memcpy(song.name, load.header.title, sizeof load.header.title);
    song.flags = (load.header.flags & ItLinearSlides) ? SongLinearFrequencies : 0;
    song.playBehaviour = kItPlayRules;
    song.initialSpeed = load.header.speed ? load.header.speed : kDefaultSpeed;
    song.initialTempo = std::max<int>(load.header.tempo, kLowestTempo);
    load.rules.oldEffects = load.header.flags & ItOldEffects;
    for (int channel = 0; channel < kMaxTracks; ++channel) {
        song.initialPanning[channel] = InitialPanning(load.header, channel);
        // A surround channel starts centred, in surround; a mono module
        // plays everything centred.
        const bool surround = (load.header.pan[channel] & ~kChannelMuted) == kSurroundPan;
        if (surround && (load.header.flags & ItStereo)) song.initialSurround |= 1u << channel;
    }
}

bool ReadOrders(ItLoad& load) {
    std::vector<uint8_t> list(load.header.orderCount);
    if (list.size() > load.file->Remaining() || !load.file->Bytes(list.data(), list.size())) {
        FailLoadAt(LoadHeaderTruncated, "IT: order list truncated");
        return false;
    }
    std::vector<uint16_t> orders;
    for (uint8_t entry : list) {
        if (entry == kOrderEnd) break;
        load.fileOrders.push_back(entry);
        if (entry != kOrderSkip) orders.push_back(entry);
    }
    Song& song = *load.song;
    song.orders = new (std::nothrow) OrderEntry[orders.empty() ? 1 : orders.size()];
    if (!song.orders) {
        Fail(LoadNoConventionalMemory);
        return false;
    }
    song.orderCount = static_cast<uint16_t>(orders.size());
    for (size_t i = 0; i < orders.size(); ++i) song.orders[i].pattern = orders[i];
    return true;
}

// Events and keyboards name instruments and samples in a byte: headers
// beyond the 255th are never played, and are counted, not read.
void DropUnreachable(std::vector<uint32_t>& offsets) {
    if (offsets.size() <= static_cast<size_t>(kMaxInstruments)) return;
    conversionLosses.structure += static_cast<uint32_t>(offsets.size() - kMaxInstruments);
    offsets.resize(kMaxInstruments);
}

bool ReadSampleHeaders(ItLoad& load) {
    DropUnreachable(load.sampleOffsets);
    for (uint32_t offset : load.sampleOffsets) {
        uint8_t bytes[kItSampleHeaderSize];
        if (!ReadBlock(*load.file, load.start, offset, bytes, sizeof bytes)) {
            FailLoadAt(LoadHeaderTruncated, "IT: sample header truncated");
            return false;
        }
        load.samples.push_back(ParseItSampleHeader(bytes));
        if (!load.samples.back().tagged) {
            FailLoadAt(LoadCorrupted, "IT: sample header without its tag");
            return false;
        }
    }
    return true;
}

bool ReadInstrumentHeaders(ItLoad& load) {
    if (!(load.header.flags & ItInstruments)) return true;
    const bool oldFormat = load.header.compatibleVersion < kFirstNewInstrumentVersion;
    DropUnreachable(load.instrumentOffsets);
    for (uint32_t offset : load.instrumentOffsets) {
        uint8_t bytes[kItInstrumentSize];
        if (!ReadBlock(*load.file, load.start, offset, bytes, sizeof bytes)) {
            FailLoadAt(LoadHeaderTruncated, "IT: instrument header truncated");
            return false;
        }
        load.instruments.push_back(ParseItInstrumentHeader(bytes, oldFormat));
        if (!load.instruments.back().tagged) {
            FailLoadAt(LoadCorrupted, "IT: instrument header without its tag");
            return false;
        }
    }
    return true;
}

// What reading the patterns may cost, checked before each is decoded: the
// grids, each counted at the width of its own events (the song's width is
// at least that), against the pattern budget; and the packed bytes read.
// Patterns at one offset are decoded once. Distinct patterns lie apart in
// a file, so their packed bytes add up to less than its size; offsets that
// enter the same bytes again and again are refused long before the reader
// has copied them thousands of times.
struct PatternReading {
    PatternBudget budget;
    uint64_t bytesLeft = 0;
    std::unordered_map<uint32_t, size_t> byOffset;
};

constexpr char kBeyondBudget[] = "IT: more pattern data than a module can hold";

bool ReadPattern(ItLoad& load, size_t p, PatternReading& reading, std::vector<uint8_t>& packed) {
    ItPattern& pattern = load.patterns[p];
    const uint32_t offset = load.patternOffsets[p];
    // A pattern without offset is 64 empty rows.
    if (offset == 0) {
        if (reading.budget.Take(1, pattern.rows)) return true;
        FailLoadAt(LoadCorrupted, kBeyondBudget);
        return false;
    }
    const auto known = reading.byOffset.find(offset);
    if (known != reading.byOffset.end()) {
        const ItPattern& first = load.patterns[known->second];
        pattern.rows = first.rows;
        pattern.present = true;
        pattern.repeats = static_cast<int>(known->second);
        if (reading.budget.Take(OwnWidth(first, load.header), first.rows)) return true;
        FailLoadAt(LoadCorrupted, kBeyondBudget);
        return false;
    }
    uint8_t head[kPatternHeaderSize];
    if (!ReadBlock(*load.file, load.start, offset, head, sizeof head)) {
        FailLoadAt(LoadHeaderTruncated, "IT: pattern data truncated");
        return false;
    }
    const uint16_t length = GetLE16(head);
    const int rows = GetLE16(head + 2);
    if (rows < 1 || rows > kMaxRows) {
        FailLoadAt(LoadCorrupted, "IT: pattern with an impossible number of rows");
        return false;
    }
    if (length > load.file->Remaining()) {
        FailLoadAt(LoadHeaderTruncated, "IT: pattern data truncated");
        return false;
    }
    if (length > reading.bytesLeft) {
        FailLoadAt(LoadCorrupted, "IT: patterns overlap one another");
        return false;
    }
    reading.bytesLeft -= length;
    packed.resize(length);
    load.file->Bytes(packed.data(), packed.size());
    pattern.rows = rows;
    pattern.present = true;
    if (!UnpackPattern(packed, pattern)) {
        FailLoadAt(LoadCorrupted, "IT: pattern data corrupted");
        return false;
    }
    if (!reading.budget.Take(OwnWidth(pattern, load.header), rows)) {
        FailLoadAt(LoadCorrupted, kBeyondBudget);
        return false;
    }
    reading.byOffset.emplace(offset, p);
    return true;
}

bool ReadPatterns(ItLoad& load) {
    std::vector<uint8_t> packed;
    PatternReading reading;
    reading.bytesLeft = 2 * load.file->Size();
    load.patterns.resize(load.patternOffsets.size());
    for (size_t p = 0; p < load.patternOffsets.size(); ++p)
        if (!ReadPattern(load, p, reading, packed)) return false;
    return true;
}

constexpr uint8_t kSpecialLetter = 19;  // S

// S00 repeats the last S command of its channel. The player has no such
// memory (each S command becomes a command of its own), so the reader
// writes the command S00 stands for: the last one before it in the order
// the song plays its patterns, each pattern taken the first time the order
// list reaches it (patterns it never reaches on their own).
void ResolveRepeatedSpecials(ItLoad& load) {
    std::vector<bool> done(load.patterns.size(), false);
    uint8_t memory[kChannels] = {};
    auto resolve = [&](ItPattern& pattern) {
        for (ItCell& cell : pattern.cells) {
            if (!(cell.mask & kMaskEffect) || cell.effect != kSpecialLetter) continue;
            if (cell.parameter != 0) {
                memory[cell.channel] = cell.parameter;
            } else {
                cell.parameter = memory[cell.channel];
            }
        }
    };
    const Song& song = *load.song;
    for (int i = 0; i < song.orderCount; ++i) {
        const size_t p = song.orders[i].pattern;
        if (p >= load.patterns.size() || done[p]) continue;
        done[p] = true;
        resolve(load.patterns[p]);
    }
    for (size_t p = 0; p < load.patterns.size(); ++p) {
        if (done[p]) continue;
        std::fill(std::begin(memory), std::end(memory), uint8_t{0});
        resolve(load.patterns[p]);
    }
}

// A muted channel plays nothing but its commands still act (speed, tempo,
// breaks, jumps, loops, global volume): of its events only the command
// columns are kept.
bool KeptOfMutedChannel(const ItCell& cell) { return (cell.mask & (kMaskVolume | kMaskEffect)) != 0; }

// The tracks the song keeps: every channel up to the last one with
// events, at most the player's 32.
int CountTracks(ItLoad& load) {
    int width = 0;
    uint64_t dropped = 0;
    for (const ItPattern& pattern : load.patterns) {
        for (const ItCell& cell : pattern.cells) {
            if (ChannelMuted(load.header, cell.channel) && !KeptOfMutedChannel(cell)) continue;
            if (cell.channel >= kMaxTracks) {
                if (!(dropped & (1ull << cell.channel))) ++conversionLosses.structure;
                dropped |= 1ull << cell.channel;
                conversionLosses.features |= LostChannelsBeyondTracks;
                continue;
            }
            width = std::max(width, cell.channel + 1);
        }
    }
    for (int channel = 0; channel < width; ++channel)
        if (load.header.volume[channel] != kFullChannelVolume && !ChannelMuted(load.header, channel))
            conversionLosses.features |= LostChannelVolume;
    return std::max(width, 1);
}

bool BuildPatterns(ItLoad& load) {
    Song& song = *load.song;
    const int width = CountTracks(load);
    song.patternWidth = static_cast<uint8_t>(width);
    song.trackCount = width;
    if (load.patterns.empty()) return true;
    song.patterns = new (std::nothrow) Pattern[load.patterns.size()];
    if (!song.patterns) {
        Fail(LoadNoConventionalMemory);
        return false;
    }
    song.patternCount = static_cast<uint16_t>(load.patterns.size());
    PatternBudget budget;
    for (size_t p = 0; p < load.patterns.size(); ++p) {
        const ItPattern& own = load.patterns[p];
        const ItPattern& source = own.repeats >= 0 ? load.patterns[static_cast<size_t>(own.repeats)] : own;
        Pattern& pattern = song.patterns[p];
        pattern.lastRow = static_cast<uint16_t>(source.rows - 1);
        if (!budget.Take(width, source.rows)) {
            FailLoadAt(LoadCorrupted, "IT: more pattern data than a module can hold");
            return false;
        }
        pattern.events = AllocatePatternEvents(width, source.rows);
        if (!pattern.events) {
            Fail(LoadNoConventionalMemory);
            return false;
        }
        for (const ItCell& cell : source.cells) {
            if (cell.channel >= width) continue;
            PatternEvent& event = pattern.events[cell.row * width + cell.channel];
            event = ConvertCell(cell, load.rules);
            if (ChannelMuted(load.header, cell.channel)) {
                event.note = EventNone;
                event.instrument = 0;
            }
        }
    }
    return true;
}

bool BuildInstruments(ItLoad& load) {
    const bool instrumentMode = load.header.flags & ItInstruments;
    const size_t stated = instrumentMode ? load.instruments.size() : load.samples.size();
    const int count = static_cast<int>(std::min<size_t>(stated, kMaxInstruments));
    if (stated > static_cast<size_t>(count)) conversionLosses.structure += static_cast<uint32_t>(stated - count);
    load.uses.resize(static_cast<size_t>(count));
    if (count == 0) return true;
    Song& song = *load.song;
    song.instruments = new (std::nothrow) Instrument[static_cast<size_t>(count)];
    if (!song.instruments) {
        Fail(LoadNoConventionalMemory);
        return false;
    }
    song.instrumentCount = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        Instrument& instrument = song.instruments[i];
        InitInstrument(instrument);
        bool built = false;
        if (instrumentMode) {
            built = BuildItInstrument(load.instruments[static_cast<size_t>(i)], load.samples, instrument,
                                      load.uses[static_cast<size_t>(i)]);
        } else {
            built = BuildItSampleInstrument(load.samples[static_cast<size_t>(i)], instrument);
            if (instrument.sampleCount > 0) load.uses[static_cast<size_t>(i)].push_back({i, 0});
        }
        if (!built) {
            Fail(LoadNoConventionalMemory);
            return false;
        }
    }
    return true;
}

// Without commands that change it, the module's global volume scales
// every sample as the player's base volume does.
void FoldGlobalVolume(ItLoad& load) {
    const int global = std::min<int>(load.header.globalVolume, kFullGlobalVolume);
    if (global == kFullGlobalVolume) return;
    if (ChangesGlobalVolume(load.patterns)) {
        conversionLosses.features |= LostGlobalVolume;
        return;
    }
    Song& song = *load.song;
    for (int i = 0; i < song.instrumentCount; ++i) {
        Instrument& instrument = song.instruments[i];
        for (int s = 0; s < instrument.sampleCount; ++s) {
            Sample& sample = instrument.samples[s];
            sample.baseVolume = (sample.baseVolume * global + kFullGlobalVolume / 2) / kFullGlobalVolume;
        }
    }
}

std::vector<Sample*> CopiesOf(ItLoad& load, int sample) {
    std::vector<Sample*> copies;
    for (size_t i = 0; i < load.uses.size(); ++i) {
        const std::vector<ItSampleUse>& uses = load.uses[i];
        for (size_t u = 0; u < uses.size(); ++u)
            if (uses[u].sample == sample) copies.push_back(&load.song->instruments[i].samples[u]);
    }
    return copies;
}


// A file that ends within the sample data: a warning, which does not hide
// one of damaged data.
void WarnOfTruncation() {
    if (LoadError != LoadCorrupted) FailLoadAt(LoadSamplesTruncated, "IT: sample data truncated");
}

// Returns false when the load must stop (no memory); a short file only
// marks the load truncated.
bool Loaded(SampleDataResult result) {
    switch (result) {
    case SampleDataResult::Loaded: return true;
    case SampleDataResult::Truncated: WarnOfTruncation(); return true;
    case SampleDataResult::NoMemory: Fail(LoadNoSampleMemory); return false;
    case SampleDataResult::DeviceError: Fail(LoadNoConventionalMemory); return false;
    }
    return false;
}

// The other instrument samples made from one sample of the module (at
// other keyboard shifts) share the first one's data, with its length and
// loops, which a file that ends early may have cut: a drum kit of one
// sample on every key holds its data once.
void ShareWithCopies(const std::vector<Sample*>& copies) {
    const Sample& first = *copies.front();
    for (size_t i = 1; i < copies.size(); ++i) {
        Sample& other = *copies[i];
        other.length = first.length;
        other.loopType = first.loopType;
        other.loopStart = first.loopStart;
        other.loopEnd = first.loopEnd;
        other.sustainLoopType = first.sustainLoopType;
        other.sustainLoopStart = first.sustainLoopStart;
        other.sustainLoopEnd = first.sustainLoopEnd;
        if (first.data) ShareSampleData(&first, &other);
    }
}

// Plain data goes straight into the first instrument sample made from it,
// as the other readers load theirs.
bool LoadDirectly(ItLoad& load, const ItSampleHeader& header, const std::vector<Sample*>& copies) {
    Sample& first = *copies.front();
    load.file->ClearError();
    if (!load.file->Seek(load.start + header.dataOffset)) {
        first.length = 0;
        NormaliseLoop(first);
        WarnOfTruncation();
    } else if (!Loaded(ReadSampleData(*load.file, first, ItSampleStoreFormat(header)))) {
        return false;
    }
    ShareWithCopies(copies);
    return true;
}

// Damaged compressed data keeps what decoded before the damage, silent
// after it, as other players keep it: the song loads, with a warning that
// names the sample and a sample counted as lost.
void WarnOfDamage(const ItSampleHeader& header, size_t index, uint32_t intactFrames) {
    static char where[160];
    const std::string name = TerminalText(NameToUtf8(header.name, sizeof header.name));
    std::snprintf(where, sizeof where, "IT: sample %zu \"%.60s\" damaged: silent after %u of %u frames", index + 1,
                  name.c_str(), intactFrames, header.length);
    FailLoadAt(LoadCorrupted, where);
    ++conversionLosses.samples;
}

// Other data is decoded into a buffer, then loaded into the first.
bool LoadDecoded(ItLoad& load, size_t index, const std::vector<Sample*>& copies, std::vector<uint8_t>& data) {
    const ItSampleHeader& header = load.samples[index];
    load.file->ClearError();
    ItSampleDataResult read = ItSampleDataResult::Truncated;
    data.clear();
    uint32_t intact = 0;
    if (load.file->Seek(load.start + header.dataOffset)) read = ReadItSampleData(*load.file, header, data, &intact);
    if (read == ItSampleDataResult::Damaged) WarnOfDamage(header, index, intact);
    if (read == ItSampleDataResult::Truncated) WarnOfTruncation();
    Sample& first = *copies.front();
    const int flags = SampleDataSigned | ((first.flags & Sample16Bit) ? SampleData16Bit : 0);
    if (!Loaded(LoadSampleBytes(data.data(), static_cast<uint32_t>(data.size()), first, flags))) return false;
    ShareWithCopies(copies);
    return true;
}

// Compressed data is decoded into the first instrument sample made from it.
bool LoadInPlace(ItLoad& load, size_t index, const std::vector<Sample*>& copies) {
    const ItSampleHeader& header = load.samples[index];
    load.file->ClearError();
    Sample& first = *copies.front();
    ItSampleDataResult read = ItSampleDataResult::Truncated;
    SampleDataResult stored = SampleDataResult::Loaded;
    uint32_t intact = 0;
    if (load.file->Seek(load.start + header.dataOffset)) {
        read = DecodeItSampleInPlace(*load.file, header, first, stored, &intact);
    } else {
        first.length = 0;
        NormaliseLoop(first);
    }
    if (read == ItSampleDataResult::Damaged) WarnOfDamage(header, index, intact);
    if (read == ItSampleDataResult::Truncated) WarnOfTruncation();
    if (!Loaded(stored)) return false;
    ShareWithCopies(copies);
    return true;
}

bool LoadSampleData(ItLoad& load) {
    std::vector<uint8_t> data;
    for (size_t s = 0; s < load.samples.size(); ++s) {
        const std::vector<Sample*> copies = CopiesOf(load, static_cast<int>(s));
        if (copies.empty()) continue;
        const ItSampleHeader& header = load.samples[s];
        const bool loaded = ItSampleLoadsDirectly(header)    ? LoadDirectly(load, header, copies)
                            : ItSampleDecodesInPlace(header) ? LoadInPlace(load, s, copies)
                                                             : LoadDecoded(load, s, copies, data);
        if (!loaded) return false;
    }
    return true;
}

Song* ReadLoad(ItLoad& load) {
    uint8_t bytes[kHeaderSize];
    if (!load.file->Bytes(bytes, sizeof bytes)) return Fail(LoadHeaderTruncated);
    if (std::memcmp(bytes, "IMPM", 4) != 0) return Fail(LoadBadFormat);
    load.header = ParseHeader(bytes);
    load.song.reset(new (std::nothrow) Song);
    if (!load.song) return Fail(LoadNoConventionalMemory);
    ResetConversionLosses();
    SetUpSong(load);
    if (!ReadOrders(load)) return nullptr;
    if (!ReadOffsets(*load.file, load.header.instrumentCount, load.instrumentOffsets) ||
        !ReadOffsets(*load.file, load.header.sampleCount, load.sampleOffsets) ||
        !ReadOffsets(*load.file, load.header.patternCount, load.patternOffsets))
        return FailAt(LoadHeaderTruncated, "IT: offset tables truncated");
    if (!ReadSampleHeaders(load)) return nullptr;
    if (!ReadInstrumentHeaders(load)) return nullptr;
    if (!ReadPatterns(load)) return nullptr;
    ResolveRepeatedSpecials(load);
    if (!BuildPatterns(load)) return nullptr;
    // Skip markers and entries naming patterns the header does not count
    // are left out, as players pass over them.
    if (!SettleOrderList(*load.song, load.fileOrders, static_cast<int>(load.patternOffsets.size()), kOrderSkip))
        return Fail(LoadNoConventionalMemory);
    if (!BuildInstruments(load)) return nullptr;
    FoldGlobalVolume(load);
    LoadError = LoadOk;
    if (!LoadSampleData(load)) return nullptr;
    return load.song.release();
}

}  // namespace

Song* ReadItModule(ByteReader& file) {
    // Every allocation is bounded by the file or a budget; should the heap
    // still refuse one, the reader fails as it does without memory, and
    // what it built goes with the load.
    try {
        ItLoad load;
        load.file = &file;
        load.start = file.Tell();
        return ReadLoad(load);
    } catch (const std::bad_alloc&) {
        return Fail(LoadNoConventionalMemory);
    }
}
