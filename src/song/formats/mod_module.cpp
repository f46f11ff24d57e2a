#include "song/formats/mod_module.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "song/effect_command.h"
#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_data_reader.h"
#include "song/formats/stored_sample_data.h"
#include "song/formats/voice_losses.h"
#include "song/formats/xm_effects.h"
#include "song/play_behaviour.h"
#include "song/sample_memory.h"
#include "song/song.h"

const uint16_t PeriodTable[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

const uint32_t ModFinetuneFrequency[16] = {
    8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757,
    7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280,
};

namespace {

constexpr size_t kHeaderSize = 1084;
constexpr size_t kTitleSize = 20;
constexpr size_t kSampleNameSize = 22;
constexpr size_t kSampleHeadersStart = 20;
constexpr size_t kSampleHeaderSize = 30;
constexpr size_t kOrderTableSize = 128;
constexpr size_t kSignatureOffset = 1080;
constexpr size_t kLegacyPatternStart = 600;
constexpr int kRows = 64;
constexpr size_t kCellSize = 4;
constexpr int kMaxChannels = 32;
constexpr int kFullInstrumentCount = 31;
constexpr int kLegacyInstrumentCount = 15;
// A sample's length is a 16-bit count of words.
constexpr uint32_t kMaxSampleBytes = 131070;
constexpr uint16_t kMaxPeriod = 0x0FFF;

// Where the format's playing rules differ from this program's own.
constexpr uint32_t kModPlayRules = PlayBehaviourOffsetNeedsNote | PlayBehaviourArpeggioFromBase | PlayBehaviourWavesPlainFirstTick |
                                     PlayBehaviourVibratoStartsDown | PlayBehaviourWavesRestartOnNote |
                                     PlayBehaviourAmigaClock |
        PlayBehaviourTremoloAroundVolume |
        PlayBehaviourQuickVolumeRamps;

// The cell holds the classic commands 0..15, numbered as the song's commands.
constexpr uint8_t kCellCommandCount = 16;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Signatures of other trackers that name their channel count in a fixed
// word: Octalyser's, Digital Tracker's and one of four channels.
struct NamedSignature {
    char text[5];
    int width;
};
constexpr NamedSignature kNamedSignatures[] = {
    {"CD61", 6}, {"CD81", 8}, {"FA04", 4}, {"FA06", 6}, {"FA08", 8}, {"FEST", 4},
};

// Channel count of a 31-sample signature: 0 when there is no signature (a
// 15-sample module), -1 when the signature names no usable count.
int SignatureWidth(const uint8_t* signature) {
    for (const NamedSignature& named : kNamedSignatures)
        if (std::memcmp(signature, named.text, 4) == 0) return named.width;
    int width = -1;
    if (std::memcmp(signature + 1, "CHN", 3) == 0) {
        if (IsDigit(signature[0])) width = signature[0] - '0';
    } else if (std::memcmp(signature + 2, "CH", 2) == 0) {
        if (IsDigit(signature[0]) && IsDigit(signature[1]))
            width = (signature[0] - '0') * 10 + (signature[1] - '0');
    } else if (std::memcmp(signature, "FLT", 3) == 0) {
        if (IsDigit(signature[3])) width = signature[3] - '0';
    } else {
        return std::memcmp(signature, "M.K.", 4) == 0 ? 4 : 0;
    }
    return width > 0 ? width : -1;
}

// The Amiga's sides, left, right, right, left, for every four channels.
void SetInitialPanning(Song& song, int width) {
    for (int track = 0; track < width; ++track) {
        const bool left = track % 4 == 0 || track % 4 == 3;
        song.initialPanning[track] = static_cast<int8_t>(left ? -kDefaultPanningSeparation : kDefaultPanningSeparation);
    }
}

// Fills one instrument from a 30-byte sample header; returns false when a
// value is out of the format's range.
bool ReadSampleHeader(const uint8_t* header, Instrument& instrument) {
    InitInstrument(instrument);
    std::memcpy(instrument.name, header, kSampleNameSize);
    instrument.name[kSampleNameSize] = '\0';
    uint32_t words = (header[22] << 8) | header[23];
    uint8_t finetune = header[24];
    uint8_t volume = header[25];
    uint32_t repeatStart = (header[26] << 8) | header[27];
    uint32_t repeatLength = (header[28] << 8) | header[29];
    if (words == 0) return true;
    if (volume > 64 || finetune > 15) return false;
    if (!SetSampleCount(instrument, 1)) return false;
    Sample& sample = instrument.samples[0];
    std::memcpy(sample.name, instrument.name, sizeof sample.name);
    sample.defaultVolume = volume;
    sample.length = 2 * words;
    sample.loopType = repeatLength > 1 ? LoopForward : LoopOff;
    sample.loopStart = 2 * repeatStart;
    sample.loopEnd = 2 * (repeatStart + repeatLength);
    sample.frequency = ModFinetuneFrequency[finetune];
    sample.baseNote = 48;
    ComputeSampleTuning(sample);
    NormaliseLoop(sample);
    return true;
}

PatternEvent ConvertCell(const uint8_t* cell) {
    PatternEvent event;
    event.instrument = static_cast<uint8_t>((cell[0] & 0xF0) | (cell[2] >> 4));
    int period = ((cell[0] & 0x0F) << 8) | cell[1];
    event.note = ModNoteOfPeriod(period);
    uint8_t command = cell[2] & 0x0F;
    uint8_t parameter = cell[3];
    if (parameter == 0) {
        // Without a parameter these commands would only reuse a memory the
        // format does not have; the slide variants keep their main effect.
        if (command == CommandPortaUp || command == CommandPortaDown || command == CommandVolumeSlide) command = 0;
        else if (command == CommandTonePortamentoVolumeSlide) command = CommandTonePortamento;
        else if (command == CommandVibratoVolumeSlide) command = CommandVibrato;
    }
    // Fine slides of 0 would recall a memory the format does not have either.
    if (command == CommandExtended && (parameter & 0x0F) == 0 &&
        ((parameter >> 4) == ExtendedFinePortaUpCommand || (parameter >> 4) == ExtendedFinePortaDownCommand ||
         (parameter >> 4) == ExtendedFineVolumeUpCommand || (parameter >> 4) == ExtendedFineVolumeDownCommand)) {
        command = 0;
        parameter = 0;
    }
    event.rightCommand = command;
    event.rightParameter = parameter;
    return event;
}

// A failure sets the load error (and where) and gives no song.
constexpr auto Fail = NothingLoaded;
constexpr auto FailAt = NothingLoadedAt;

}  // namespace

uint8_t ModNoteOfPeriod(int period) {
    if (period <= 0) return EventNone;
    int octave = 36;
    while (period > PeriodTable[0] && octave > 0) {
        period /= 2;
        octave -= 12;
    }
    while (period < PeriodTable[35]) {
        period *= 2;
        octave += 12;
    }
    int best = 0;
    int bestDistance = std::abs(period - PeriodTable[0]);
    for (int i = 1; i < 36; ++i) {
        int distance = std::abs(period - PeriodTable[i]);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    int note = octave + best;
    return note < kNoteCount ? static_cast<uint8_t>(note) : EventNone;
}

uint16_t ModPeriodOfNote(int note) {
    if (note < 0 || note >= kNoteCount) return 0;
    int index = note - 36;
    int shift = 4;
    while (index < 0) {
        index += 12;
        shift -= 1;
    }
    while (index > 35) {
        index -= 12;
        shift += 1;
    }
    // The lowest notes have periods beyond the cell's 12 bits; they are
    // written an octave (or two) higher rather than as a wrong note.
    while (shift < 4 && (PeriodTable[index] * 16) >> shift > kMaxPeriod) shift += 1;
    // Rounded, so that the short periods of high notes still lie nearest to
    // their own note when read back.
    int half = shift > 0 ? 1 << (shift - 1) : 0;
    return static_cast<uint16_t>((PeriodTable[index] * 16 + half) >> shift);
}

Song* ReadModModule(ByteReader& file) {
    uint64_t start = file.Tell();
    uint8_t header[kHeaderSize];
    if (!file.Bytes(header, sizeof header)) return Fail(LoadHeaderTruncated);

    std::unique_ptr<Song> song(new (std::nothrow) Song);
    if (!song) return Fail(LoadNoConventionalMemory);
    std::memcpy(song->name, header, kTitleSize);
    song->name[kTitleSize] = '\0';
    song->flags = 0;
    song->playBehaviour = kModPlayRules;

    int width = SignatureWidth(header + kSignatureOffset);
    int instrumentCount = kFullInstrumentCount;
    size_t patternStart = kHeaderSize;
    if (width == 0) {
        width = 4;
        instrumentCount = kLegacyInstrumentCount;
        patternStart = kLegacyPatternStart;
    }
    if (width < 1 || width > kMaxChannels) return Fail(LoadBadFormat);
    song->patternWidth = static_cast<uint8_t>(width);
    SetInitialPanning(*song, width);

    song->instruments = new (std::nothrow) Instrument[instrumentCount];
    if (!song->instruments) return Fail(LoadNoConventionalMemory);
    song->instrumentCount = static_cast<uint8_t>(instrumentCount);
    for (int i = 0; i < instrumentCount; ++i) {
        if (!ReadSampleHeader(header + kSampleHeadersStart + i * kSampleHeaderSize, song->instruments[i]))
            return FailAt(LoadBadFormat, "MOD: sample volume or finetune out of range");
    }

    const uint8_t* orderInfo = header + kSampleHeadersStart + instrumentCount * kSampleHeaderSize;
    int songLength = orderInfo[0];
    const uint8_t* orderTable = orderInfo + 2;
    if (songLength > static_cast<int>(kOrderTableSize)) return FailAt(LoadBadFormat, "MOD: song length above 128");
    size_t patternBytes = static_cast<size_t>(width) * kRows * kCellSize;
    int patternCount = 1 + *std::max_element(orderTable, orderTable + kOrderTableSize);
    // Some early files leave stale pattern numbers after the song's end; when
    // the file cannot hold the patterns they name, only the played ones count.
    uint64_t fileSize = file.Size();
    if (songLength > 0 && start + patternStart + patternCount * patternBytes > fileSize) {
        int played = 1 + *std::max_element(orderTable, orderTable + songLength);
        patternCount = std::min(patternCount, played);
    }

    song->orders = new (std::nothrow) OrderEntry[songLength > 0 ? songLength : 1];
    if (!song->orders) return Fail(LoadNoConventionalMemory);
    song->orderCount = static_cast<uint16_t>(songLength);
    for (int i = 0; i < songLength; ++i) song->orders[i].pattern = orderTable[i];

    song->patterns = new (std::nothrow) Pattern[patternCount];
    if (!song->patterns) return Fail(LoadNoConventionalMemory);
    song->patternCount = static_cast<uint16_t>(patternCount);
    song->trackCount = width;
    std::vector<uint8_t> cells(patternBytes);
    if (!file.Seek(start + patternStart)) return FailAt(LoadHeaderTruncated, "MOD: pattern data truncated");
    for (int p = 0; p < patternCount; ++p) {
        Pattern& pattern = song->patterns[p];
        pattern.lastRow = kRows - 1;
        pattern.events = AllocatePatternEvents(width, kRows);
        if (!pattern.events) return Fail(LoadNoConventionalMemory);
        if (!file.Bytes(cells.data(), patternBytes)) return FailAt(LoadHeaderTruncated, "MOD: pattern data truncated");
        for (size_t cell = 0; cell < static_cast<size_t>(width) * kRows; ++cell)
            pattern.events[cell] = ConvertCell(&cells[cell * kCellSize]);
    }

    LoadError = LoadOk;
    for (int i = 0; i < instrumentCount; ++i) {
        Instrument& instrument = song->instruments[i];
        if (instrument.sampleCount == 0) continue;
        switch (ReadSampleData(file, instrument.samples[0], SampleDataSigned)) {
        case SampleDataResult::Loaded: break;
        case SampleDataResult::Truncated: FailLoadAt(LoadSamplesTruncated, "MOD: sample data truncated"); break;
        case SampleDataResult::NoMemory: return Fail(LoadNoSampleMemory);
        case SampleDataResult::DeviceError: return Fail(LoadNoConventionalMemory);
        }
    }
    return song.release();
}

namespace {

// What the file states for one sample, cut to what the format holds: 8-bit
// frames, at most 131070 of them, a forward loop inside them.
struct ModSampleImage {
    const Sample* sample = nullptr;
    uint32_t frames = 0;  // even
    uint32_t repeatStart = 0;   // words
    uint32_t repeatLength = 0;  // words
    uint8_t volume = 0;
    uint8_t finetune = 0;
};

// Offset of a tuning from C-4 at 8363 Hz in linear period units (64 to the
// semitone), as the player derives it from the sample's rate and base note.
int TuningOffset(const Sample& sample) {
    return static_cast<int>(sample.linearPeriod) - (64 * (sample.baseNote - 48) + 7680);
}

// The finetune nibble whose table rate comes nearest to the sample's tuning.
// The table's rates are not even steps (nibble 8 is a whole semitone flat), so
// the nearest entry is searched rather than computed; a sample tuned beyond
// the table's reach keeps only its tuning within the semitone, as the format
// has no base note.
uint8_t FinetuneNibble(const Sample& sample) {
    static const auto offsets = [] {
        std::array<int, 16> table{};
        for (int nibble = 0; nibble < 16; ++nibble) {
            Sample probe;
            InitSample(probe);
            probe.frequency = ModFinetuneFrequency[nibble];
            ComputeSampleTuning(probe);
            table[nibble] = TuningOffset(probe);
        }
        return table;
    }();
    int n = TuningOffset(sample);
    if (n < -72 || n > 80) {
        while (n < -32) n += 64;
        while (n >= 32) n -= 64;
    }
    int best = 0;
    for (int nibble = 1; nibble < 16; ++nibble)
        if (std::abs(n - offsets[nibble]) < std::abs(n - offsets[best])) best = nibble;
    return static_cast<uint8_t>(best);
}

ModSampleImage MakeSampleImage(const Instrument& instrument) {
    ModSampleImage image;
    if (instrument.sampleCount == 0 || !instrument.samples) return image;
    const Sample& sample = instrument.samples[0];
    image.sample = &sample;
    image.volume = static_cast<uint8_t>(std::clamp(sample.defaultVolume, 0, 64));
    image.finetune = FinetuneNibble(sample);
    if (!sample.data) return image;
    uint32_t frameBytes = (sample.flags & Sample16Bit) ? 2 : 1;
    image.frames = std::min(sample.length / frameBytes, kMaxSampleBytes) & ~1u;
    if (frameBytes == 2 || image.frames * frameBytes < sample.length || instrument.sampleCount > 1)
        ++conversionLosses.samples;
    const SampleLoop loop = SingleLoopOf(sample);
    if (loop.type != LoopOff) {
        uint32_t loopStart = std::min(loop.start / frameBytes, image.frames);
        uint32_t loopEnd = std::min(loop.end / frameBytes, image.frames);
        if (loopEnd > loopStart) {
            image.repeatStart = loopStart / 2;
            image.repeatLength = (loopEnd - loopStart) / 2;
        }
    }
    return image;
}

void WriteSampleHeader(ByteWriter& file, const Instrument* instrument, const ModSampleImage& image) {
    file.Text(instrument ? instrument->name : "", kSampleNameSize);
    file.U16BE(static_cast<uint16_t>(image.frames / 2));
    file.U8(image.finetune);
    file.U8(image.volume);
    file.U16BE(static_cast<uint16_t>(image.repeatStart));
    file.U16BE(static_cast<uint16_t>(image.repeatLength));
}

void WriteSampleFrames(ByteWriter& file, const ModSampleImage& image) {
    if (!image.sample || image.frames == 0) return;
    std::vector<uint8_t> data = StoredSampleData(*image.sample);
    if (!(image.sample->flags & Sample16Bit)) {
        file.Bytes(data.data(), image.frames);
        return;
    }
    // The format holds 8 bits: keep the high byte of each little-endian frame.
    std::vector<uint8_t> bytes(image.frames);
    for (uint32_t i = 0; i < image.frames; ++i) bytes[i] = data[2 * i + 1];
    file.Bytes(bytes.data(), bytes.size());
}

// The right column as the cell holds it: commands of the classic set pass;
// the scaled-module variants become their classic forms; the rest cannot be
// stored and are dropped rather than written as a different command. Both
// count as lost, as does a left column, which the cell has no room for.
void CellCommand(const PatternEvent& event, uint8_t& command, uint8_t& parameter) {
    command = event.rightCommand;
    parameter = event.rightParameter;
    conversionLosses.features |= VoiceCommandFeature(event.leftCommand) | VoiceCommandFeature(command);
    if (event.leftCommand != 0 || event.leftParameter != 0) ++conversionLosses.commands;
    if (command < kCellCommandCount) return;
    CommandPair converted = CommandToXmEffect({command, parameter});
    if (converted.command >= kCellCommandCount) {
        converted = {};
        ++conversionLosses.commands;
    } else if (XmEffectChangesCommand({command, parameter})) {
        ++conversionLosses.commands;
    }
    command = converted.command;
    parameter = converted.parameter;
}

void EncodeCell(const PatternEvent& event, int instrumentLimit, uint8_t* cell) {
    uint16_t period = (event.note == EventNone || event.note == EventKeyOff) ? 0 : ModPeriodOfNote(event.note);
    uint8_t instrument = event.instrument <= instrumentLimit ? event.instrument : 0;
    uint8_t command, parameter;
    CellCommand(event, command, parameter);
    cell[0] = static_cast<uint8_t>((instrument & 0xF0) | ((period >> 8) & 0x0F));
    cell[1] = static_cast<uint8_t>(period & 0xFF);
    cell[2] = static_cast<uint8_t>(((instrument & 0x0F) << 4) | (command & 0x0F));
    cell[3] = parameter;
}

// Tracks, instruments, orders and rows the format has no room for, and
// orders whose pattern number does not fit the order table's bytes.
void CountStructureLosses(const Song& song, int tracks, int instruments, int songLength) {
    uint32_t& lost = conversionLosses.structure;
    lost += static_cast<uint32_t>(song.trackCount - std::min(song.trackCount, tracks));
    lost += static_cast<uint32_t>(song.instrumentCount - instruments);
    lost += static_cast<uint32_t>(song.orderCount - songLength);
    for (int i = 0; i < songLength; ++i)
        if (song.orders[i].pattern > 255) ++lost;
    for (int p = 0; p < song.patternCount; ++p)
        if (song.patterns[p].events && song.patterns[p].lastRow + 1 > kRows) ++lost;
}

int WriteFailed() {
    LoadError = LoadCannotWrite;
    return LoadError;
}

}  // namespace

int WriteModModule(ByteWriter& file, Song* song) {
    int tracks = std::clamp(song->trackCount, 1, std::min<int>(kMaxChannels, std::max<int>(song->patternWidth, 1)));
    int channels = (tracks + 1) & ~1;
    int instruments = std::min<int>(song->instrumentCount, kFullInstrumentCount);
    int songLength = std::min<int>(song->orderCount, kOrderTableSize);
    CountStructureLosses(*song, tracks, instruments, songLength);
    CountVoiceLosses(*song, instruments, 1, tracks);

    file.Text(song->name, kTitleSize);
    ModSampleImage images[kFullInstrumentCount];
    for (int i = 0; i < kFullInstrumentCount; ++i) {
        const Instrument* instrument = i < instruments ? &song->instruments[i] : nullptr;
        if (instrument) images[i] = MakeSampleImage(*instrument);
        WriteSampleHeader(file, instrument, images[i]);
    }
    uint8_t orderTable[kOrderTableSize] = {};
    for (int i = 0; i < songLength; ++i) orderTable[i] = static_cast<uint8_t>(song->orders[i].pattern);
    int patternCount = 1 + *std::max_element(orderTable, orderTable + kOrderTableSize);
    file.U8(static_cast<uint8_t>(songLength));
    file.U8(0);
    file.Bytes(orderTable, sizeof orderTable);
    char signature[4] = {'M', '.', 'K', '.'};
    if (channels >= 10) {
        signature[0] = static_cast<char>('0' + channels / 10);
        signature[1] = static_cast<char>('0' + channels % 10);
        signature[2] = 'C';
        signature[3] = 'H';
    } else if (channels != 4) {
        signature[0] = static_cast<char>('0' + channels);
        std::memcpy(signature + 1, "CHN", 3);
    }
    file.Bytes(signature, 4);
    if (!file.Ok()) return WriteFailed();

    std::vector<uint8_t> cells(static_cast<size_t>(channels) * kRows * kCellSize);
    for (int p = 0; p < patternCount; ++p) {
        std::fill(cells.begin(), cells.end(), 0);
        const Pattern* pattern = p < song->patternCount ? &song->patterns[p] : nullptr;
        if (pattern && pattern->events) {
            int rows = std::min<int>(pattern->lastRow + 1, kRows);
            for (int row = 0; row < rows; ++row)
                for (int track = 0; track < tracks; ++track)
                    EncodeCell(pattern->events[row * song->patternWidth + track], instruments,
                               &cells[(row * channels + track) * kCellSize]);
        }
        file.Bytes(cells.data(), cells.size());
        if (!file.Ok()) return WriteFailed();
    }

    for (int i = 0; i < instruments; ++i) WriteSampleFrames(file, images[i]);
    if (!file.Flush()) return WriteFailed();
    LoadError = LoadOk;
    return LoadOk;
}
