#include "song/formats/s3m_module.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "song/effect_command.h"
#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/load_error.h"
#include "song/formats/order_list.h"
#include "song/formats/pattern_budget.h"
#include "song/formats/s3i_sample.h"
#include "song/play_behaviour.h"
#include "song/song.h"

namespace {

constexpr size_t kHeaderSize = 96;
constexpr size_t kTitleSize = 28;
constexpr size_t kTypeOffset = 29;
constexpr uint8_t kModuleType = 16;
constexpr size_t kTagOffset = 44;
constexpr size_t kChannelSettingsOffset = 64;
constexpr int kChannels = 32;
constexpr uint8_t kDefaultPanningPresent = 0xFC;
constexpr uint8_t kOrderSkip = 254;
constexpr uint8_t kOrderEnd = 255;
constexpr uint16_t kSignedSamples = 1;
constexpr int kRows = 64;
// What, note, instrument, volume, effect letter and parameter.
constexpr size_t kLongestEvent = 6;
// The most bytes 64 rows of 32 channels' events take.
constexpr size_t kLongestPattern = kRows * (32 * kLongestEvent + 1);

enum : uint8_t {
    kHasNoteAndInstrument = 0x20,
    kHasVolume = 0x40,
    kHasEffect = 0x80,
    kChannelMask = 0x1F,
};

// Where the format's playing rules differ from this program's own.
constexpr uint32_t kS3mPlayRules = PlayBehaviourOffsetNeedsNote | PlayBehaviourArpeggioFromBase | PlayBehaviourWavesWaitFirstTick |
                                     PlayBehaviourVibratoStartsDown | PlayBehaviourWavesRestartOnNote |
        PlayBehaviourTremorPlusOne |
        PlayBehaviourLoopStartMovesOn | PlayBehaviourLoopStartPerPattern |
        PlayBehaviourDelayHoldsEvent |
        PlayBehaviourQuickVolumeRamps;

// A failure sets the load error and gives no song.
constexpr auto Fail = NothingLoaded;

uint8_t ConvertNote(uint8_t note) {
    if (note == EventKeyOff || note == EventNone) return note;
    int converted = (note >> 4) * 12 + (note & 0x0F);
    return converted < kNoteCount ? static_cast<uint8_t>(converted) : EventNone;
}

// An S command that has no counterpart: no command, counted as lost.
void LoseCommand(uint8_t& command, uint8_t& commandParameter, uint32_t feature = 0) {
    command = 0;
    commandParameter = 0;
    ++conversionLosses.commands;
    conversionLosses.features |= feature;
}

// The S command by its meaning: S1..S4 and SB are extended commands of
// other numbers, S8 and SC..SE those of the same numbers, S90/S91 the
// surround switch; SA (stereo control) and S0 (filter) do nothing here; the
// later trackers' S5 (panbrello wave), S6 (fine pattern delay), S7 (note
// actions and envelopes), the other S9 sound controls and SF have nothing
// to become.
void ConvertSpecial(uint8_t parameter, uint8_t& command, uint8_t& commandParameter) {
    const uint8_t y = parameter & 0x0F;
    command = CommandExtended;
    commandParameter = parameter;
    switch (parameter >> 4) {
    case 0x0: commandParameter = y; break;
    case 0x1: commandParameter = ExtendedParameter(ExtendedGlissandoCommand, y); break;
    case 0x2: commandParameter = ExtendedParameter(ExtendedFinetuneCommand, y); break;
    case 0x3: commandParameter = ExtendedParameter(ExtendedVibratoWaveCommand, y); break;
    case 0x4: commandParameter = ExtendedParameter(ExtendedTremoloWaveCommand, y); break;
    case 0x5: LoseCommand(command, commandParameter, LostPanbrello); break;
    case 0x6: LoseCommand(command, commandParameter); break;
    case 0x7: LoseCommand(command, commandParameter, LostEnvelopeControl); break;
    case 0x9:
        if (y <= 1) {
            command = CommandSurround;
            commandParameter = y;
        } else {
            LoseCommand(command, commandParameter, LostSurround);
        }
        break;
    case 0xA: commandParameter = y; break;  // stereo control: nothing here
    case 0xB: commandParameter = ExtendedParameter(ExtendedPatternLoopCommand, y); break;
    case 0xF: LoseCommand(command, commandParameter); break;
    default: break;  // S8, SC, SD, SE
    }
}

// Decodes one packed pattern into events of `width` tracks: its rows run
// to the 64th row's end, also past the length the pattern states, as
// players read them (writers state lengths short by the length field's two
// bytes, or by a few rows' worth). Anything after the 64th row is ignored.
// Returns false when an event runs past every byte there is.
bool DecodePattern(const std::vector<uint8_t>& packed, PatternEvent* events, int width, int& trackCount) {
    size_t position = 0;
    auto next = [&](uint8_t& value) {
        if (position >= packed.size()) return false;
        value = packed[position++];
        return true;
    };
    for (int row = 0; row < kRows && position < packed.size();) {
        uint8_t what = packed[position++];
        if (what == 0) {
            ++row;
            continue;
        }
        int channel = what & kChannelMask;
        PatternEvent event;
        if (what & kHasNoteAndInstrument) {
            uint8_t note, instrument;
            if (!next(note) || !next(instrument)) return false;
            event.note = ConvertNote(note);
            event.instrument = instrument;
        }
        if (what & kHasVolume) {
            uint8_t volume;
            if (!next(volume)) return false;
            event.leftCommand = CommandSetVolume;
            event.leftParameter = volume;
        }
        if (what & kHasEffect) {
            uint8_t letter, parameter;
            if (!next(letter) || !next(parameter)) return false;
            ConvertS3mEffect(letter, parameter, event.rightCommand, event.rightParameter);
        }
        if (channel >= width) continue;
        trackCount = std::max(trackCount, channel + 1);
        events[row * width + channel] = event;
    }
    return true;
}

}  // namespace

void ConvertS3mEffect(uint8_t letter, uint8_t parameter, uint8_t& command, uint8_t& commandParameter) {
    static const uint8_t kCommandOfLetter[27] = {
        0,   // no effect
        CommandScaledSetSpeed,            // A set speed
        CommandPositionJump,              // B position jump
        CommandPatternBreak,              // C pattern break
        CommandScaledVolumeSlide,         // D volume slide
        CommandScaledPortaDown,           // E porta down
        CommandScaledPortaUp,             // F porta up
        CommandTonePortamento,            // G tone portamento
        CommandVibrato,                   // H vibrato
        CommandTremor,                    // I tremor
        CommandArpeggio,                  // J arpeggio
        CommandScaledVibratoVolumeSlide,  // K vibrato + volume slide
        CommandTonePortamentoVolumeSlide, // L tone portamento + volume slide
        0, 0,
        CommandSampleOffset,              // O sample offset
        0,
        CommandMultiRetrigger,            // Q retrigger + volume slide
        CommandTremolo,                   // R tremolo
        CommandExtended,                  // S extended
        CommandSpeedTempo,                // T tempo
        CommandFineVibrato,               // U fine vibrato
        CommandGlobalVolume,              // V global volume
        0,
        CommandFinePan,                   // X panning
        0, 0,
    };
    static const bool kHasCommand[27] = {
        false, true, true, true, true, true, true, true, true, true, true, true, true, false,
        false, true, false, true, true, true, true, true, true, false, true, false, false,
    };
    command = 0;
    commandParameter = 0;
    if (letter >= 27 || !kHasCommand[letter]) return;
    command = kCommandOfLetter[letter];
    commandParameter = parameter;
    switch (letter) {
    case 17:  // Q: without a volume change it is a plain retrigger
        if ((parameter >> 4) == 0) {
            command = CommandExtended;
            commandParameter = ExtendedParameter(ExtendedRetriggerCommand, parameter);
        }
        break;
    case 19: ConvertSpecial(parameter, command, commandParameter); break;
    default: break;
    }
}

constexpr int kMaxS3mInstruments = 255;

namespace {

// What the module header says beyond what goes straight into the song, and
// what the later steps find on the way.
struct S3mLayout {
    uint64_t start = 0;
    uint16_t orderBytes = 0;
    uint16_t instrumentPointers = 0;
    uint16_t patternPointers = 0;
    uint16_t sampleFormat = 0;
    uint8_t defaultPanning = 0;
    int width = 0;
    std::vector<uint16_t> instrumentOffsets;
    std::vector<uint16_t> patternOffsets;
    std::vector<S3mSampleHeader> sampleHeaders;
    std::vector<uint16_t> fileOrders;  // up to the end marker
};

// The steps return LoadOk or the code they failed with, LoadError set.
constexpr auto Failed = SetLoadError;

// Title, speed and tempo, and the channels in use with their sides.
void ApplyHeader(const uint8_t (&header)[kHeaderSize], Song& song, S3mLayout& layout) {
    std::memcpy(song.name, header, kTitleSize);
    song.name[kTitleSize] = '\0';
    song.flags = 0;
    song.playBehaviour = kS3mPlayRules;
    layout.orderBytes = GetLE16(header + 32);
    layout.instrumentPointers = GetLE16(header + 34);
    layout.patternPointers = GetLE16(header + 36);
    layout.sampleFormat = GetLE16(header + 42);
    song.initialSpeed = header[49];
    song.initialTempo = header[50];
    layout.defaultPanning = header[53];

    for (int channel = 0; channel < kChannels; ++channel) {
        uint8_t setting = header[kChannelSettingsOffset + channel];
        if (setting >= 16) continue;
        song.patternWidth = static_cast<uint8_t>(channel);
        song.initialPanning[channel] =
            static_cast<int8_t>(setting < 8 ? -kDefaultPanningSeparation : kDefaultPanningSeparation);
    }
    song.patternWidth += 1;
    layout.width = song.patternWidth;
}

// The order list ends at the first end marker; the song's list is made once
// the patterns are read (SettleOrders).
uint8_t ReadOrders(ByteReader& file, S3mLayout& layout) {
    std::vector<uint8_t> orderList(layout.orderBytes);
    if (!file.Bytes(orderList.data(), orderList.size())) return Failed(LoadHeaderTruncated);
    for (uint8_t entry : orderList) {
        if (entry == kOrderEnd) break;
        layout.fileOrders.push_back(entry);
    }
    return LoadOk;
}

// Skip markers and entries naming patterns the header does not count are
// left out, as players pass over them.
uint8_t SettleOrders(Song& song, const S3mLayout& layout) {
    if (!SettleOrderList(song, layout.fileOrders, layout.patternPointers, kOrderSkip))
        return Failed(LoadNoConventionalMemory);
    return LoadOk;
}

// The instrument and pattern pointers, then the default panning table when
// the header says one follows.
uint8_t ReadPointers(ByteReader& file, Song& song, S3mLayout& layout) {
    layout.instrumentOffsets.resize(layout.instrumentPointers);
    layout.patternOffsets.resize(layout.patternPointers);
    for (uint16_t& pointer : layout.instrumentOffsets) pointer = file.U16();
    for (uint16_t& pointer : layout.patternOffsets) pointer = file.U16();
    if (!file.Ok()) return Failed(LoadHeaderTruncated);
    if (layout.defaultPanning == kDefaultPanningPresent) {
        uint8_t panning[kChannels];
        if (!file.Bytes(panning, sizeof panning)) return Failed(LoadHeaderTruncated);
        for (int channel = 0; channel < kChannels; ++channel) {
            if (panning[channel] & 0x20)
                song.initialPanning[channel] = static_cast<int8_t>((panning[channel] & 0x0F) * 128 / 15 - 64);
        }
    }
    return LoadOk;
}

// One instrument per pointer (at most 255), each a digital sample or empty;
// the sample headers are kept for the sample data read last.
uint8_t ReadInstruments(ByteReader& file, Song& song, S3mLayout& layout) {
    // A song holds at most 255 instruments: the first 255 of a larger count
    // are read and the load reported as damaged.
    int instrumentCount = std::min<int>(layout.instrumentPointers, kMaxS3mInstruments);
    layout.sampleHeaders.resize(instrumentCount);
    if (instrumentCount > 0) {
        song.instruments = new (std::nothrow) Instrument[instrumentCount];
        if (!song.instruments) return Failed(LoadNoConventionalMemory);
        song.instrumentCount = static_cast<uint8_t>(instrumentCount);
    }
    for (int i = 0; i < instrumentCount; ++i) {
        Instrument& instrument = song.instruments[i];
        InitInstrument(instrument);
        uint8_t bytes[kS3mSampleHeaderSize];
        if (!file.Seek(layout.start + 16u * layout.instrumentOffsets[i]) || !file.Bytes(bytes, sizeof bytes))
            return FailLoadAt(LoadHeaderTruncated, "S3M: instrument header truncated");
        S3mSampleHeader& sampleHeader = layout.sampleHeaders[i];
        sampleHeader = ParseS3mSampleHeader(bytes);
        std::memcpy(instrument.name, sampleHeader.name, sizeof sampleHeader.name);
        if (sampleHeader.type == S3mSampleEmpty) continue;
        if (sampleHeader.type != S3mSampleDigital || !sampleHeader.tagged) return FailLoadAt(LoadNotSupported, "S3M: instrument of a type other than a digital sample");
        if (sampleHeader.length == 0) continue;
        if (!SetSampleCount(instrument, 1)) return Failed(LoadNoConventionalMemory);
        ApplyS3mSampleHeader(sampleHeader, instrument.samples[0]);
    }
    return LoadOk;
}

// Every pattern a pointer names; the song's track count becomes the highest
// channel the events use.
uint8_t ReadPatterns(ByteReader& file, Song& song, const S3mLayout& layout) {
    if (layout.patternPointers > 0) {
        song.patterns = new (std::nothrow) Pattern[layout.patternPointers];
        if (!song.patterns) return Failed(LoadNoConventionalMemory);
        song.patternCount = layout.patternPointers;
    }
    song.trackCount = 0;
    std::vector<uint8_t> packed;
    // Many pointers may name the same few bytes, each giving a whole grid.
    PatternBudget budget;
    for (int p = 0; p < layout.patternPointers; ++p) {
        if (layout.patternOffsets[p] == 0) continue;
        if (!file.Seek(layout.start + 16u * layout.patternOffsets[p])) return FailLoadAt(LoadHeaderTruncated, "S3M: pattern data truncated");
        uint16_t packedLength = file.U16();
        if (!file.Ok()) return FailLoadAt(LoadHeaderTruncated, "S3M: pattern data truncated");
        // The stated length counts its own two bytes.
        if (packedLength < 2) continue;
        song.patternCount = static_cast<uint16_t>(p + 1);
        size_t stated = packedLength - 2u;
        if (stated > file.Remaining()) return FailLoadAt(LoadHeaderTruncated, "S3M: pattern data truncated");
        packed.resize(static_cast<size_t>(std::min<uint64_t>(std::max(stated, kLongestPattern), file.Remaining())));
        file.Bytes(packed.data(), packed.size());
        Pattern& pattern = song.patterns[p];
        pattern.lastRow = kRows - 1;
        if (!budget.Take(layout.width, kRows)) return FailLoadAt(LoadCorrupted, "S3M: more pattern data than a module can hold");
        pattern.events = AllocatePatternEvents(layout.width, kRows);
        if (!pattern.events) return Failed(LoadNoConventionalMemory);
        if (!DecodePattern(packed, pattern.events, layout.width, song.trackCount))
            return FailLoadAt(LoadCorrupted, "S3M: pattern data corrupted");
    }
    // A module whose patterns name no channel still shows its channels.
    if (song.trackCount == 0) song.trackCount = layout.width;
    return LoadOk;
}

// The sample data of every instrument with a sample. Data cut short by the
// file's end is kept as far as it goes (the song loads, with the code
// saying so); only a lack of memory fails.
uint8_t ReadSamples(ByteReader& file, Song& song, const S3mLayout& layout) {
    bool signedData = layout.sampleFormat == kSignedSamples;
    for (int i = 0; i < song.instrumentCount; ++i) {
        Instrument& instrument = song.instruments[i];
        if (instrument.sampleCount == 0) continue;
        Sample& sample = instrument.samples[0];
        SampleDataResult result = SampleDataResult::Truncated;
        file.ClearError();
        if (file.Seek(layout.start + layout.sampleHeaders[i].dataOffset)) {
            result = ReadS3mSampleData(file, sample, layout.sampleHeaders[i], signedData);
        } else {
            sample.length = 0;
            NormaliseLoop(sample);
        }
        switch (result) {
        case SampleDataResult::Loaded: break;
        case SampleDataResult::Truncated: FailLoadAt(LoadSamplesTruncated, "S3M: sample data truncated"); break;
        case SampleDataResult::NoMemory: return Failed(LoadNoSampleMemory);
        case SampleDataResult::DeviceError: return Failed(LoadNoConventionalMemory);
        }
    }
    return LoadOk;
}

}  // namespace

Song* ReadS3mModule(ByteReader& file) {
    S3mLayout layout;
    layout.start = file.Tell();
    uint8_t header[kHeaderSize];
    if (!file.Bytes(header, sizeof header)) return Fail(LoadHeaderTruncated);
    if (std::memcmp(header + kTagOffset, "SCRM", 4) != 0 || header[kTypeOffset] != kModuleType)
        return Fail(LoadBadFormat);

    std::unique_ptr<Song> song(new (std::nothrow) Song);
    if (!song) return Fail(LoadNoConventionalMemory);
    ApplyHeader(header, *song, layout);
    if (ReadOrders(file, layout) != LoadOk || ReadPointers(file, *song, layout) != LoadOk ||
        ReadInstruments(file, *song, layout) != LoadOk || ReadPatterns(file, *song, layout) != LoadOk ||
        SettleOrders(*song, layout) != LoadOk)
        return nullptr;
    LoadError = LoadOk;
    if (ReadSamples(file, *song, layout) != LoadOk) return nullptr;
    if (layout.instrumentPointers > kMaxS3mInstruments && LoadError == LoadOk)
        FailLoadAt(LoadCorrupted, "S3M: more than 255 instruments");
    return song.release();
}
