/*
 * Builds random songs from a seed and compares songs field by field for the format tests.
 * FixtureRandom draws every value in a fixed order, so one seed always gives the same song;
 * moving, adding or dropping a draw changes every fixture made after it. MakeFixtureSong fills the
 * instruments first, then the patterns and then the orders, with SongFixtureOptions deciding
 * ranges and which fields get values. The Compare functions share one Difference, which keeps only
 * the first mismatch and its path and makes every later check a no-op. TempFileTest gives each
 * test a fresh directory to write files into.
 */
#include "song_fixtures.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "song/formats/byte_io.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"
#include "test_support.h"

namespace {

// splitmix64: the same numbers on every platform and standard library.
class FixtureRandom {
public:
    // The seed is offset by one before the multiply, so seed 0 starts from the constant itself
    // rather than from a zero state.
    explicit FixtureRandom(uint32_t seed) : state_(0x9E3779B97F4A7C15ull * (seed + 1)) {}
    // Adds the constant to the state, then mixes the sum with two xor-shift-and-multiply rounds
    // and a final xor-shift.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in lo..hi inclusive.
    int Range(int lo, int hi) {
        // An empty or reversed range gives lo: Range(5, 5) and Range(0, -1) return 5 and 0.
        if (hi <= lo) return lo;
        // The span is hi - lo + 1 values. For Range(2, 4), Next() % 3 gives 0..2, and adding 2
        // gives 2..4.
        return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1));
    }
    // Percent 0 never succeeds and 100 always does, so a pattern density of 100 fills every cell.
    bool Chance(int percent) { return Range(0, 99) < percent; }
    // Keeps the low eight bits of the next number.
    uint8_t Byte() { return static_cast<uint8_t>(Next()); }

private:
    uint64_t state_;
};

// Fills all size bytes, so size must be at least 1. About 15% of names use the full size - 1
// characters. The rest get a random length from 0 up to that.
void RandomName(FixtureRandom& random, char* out, size_t size) {
    // Holds 68 characters. The sizeof includes the terminator, so the last usable index is sizeof
    // - 2, which is 67.
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -_.!#";
    size_t maxLength = size - 1;
    size_t length = random.Chance(15) ? maxLength : static_cast<size_t>(random.Range(0, static_cast<int>(maxLength)));
    for (size_t i = 0; i < length; ++i) out[i] = letters[random.Range(0, sizeof letters - 2)];
    // Zeroes the rest of the field, so the name is always terminated and its padding is zero. This
    // lets strncmp-based comparisons of written and read names agree.
    std::memset(out + length, 0, size - length);
}

// Returns EventNone in 30% of cases and EventKeyOff in 4% when key-offs are allowed. Otherwise it
// returns a note in 0..kNoteCount-1; without key-offs, that 4% also becomes notes.
uint8_t RandomNote(FixtureRandom& random, const SongFixtureOptions& options) {
    int pick = random.Range(0, 99);
    if (pick < 30) return EventNone;
    if (pick < 34 && options.keyOff) return EventKeyOff;
    return static_cast<uint8_t>(random.Range(0, kNoteCount - 1));
}

// Each column is drawn on its own chance, so an event may have a note only, or a command without
// an instrument.
PatternEvent RandomEvent(FixtureRandom& random, const SongFixtureOptions& options, int instrumentCount) {
    PatternEvent event;
    event.note = RandomNote(random, options);
    // The range includes both 0 and instrumentCount. With no instruments, any byte value 0..255
    // can appear.
    if (random.Chance(60)) event.instrument = static_cast<uint8_t>(random.Range(0, instrumentCount > 0 ? instrumentCount : 255));
    // A commandLimit of 0 or less leaves only command 0.
    int commands = options.commandLimit > 0 ? options.commandLimit : 1;
    if (random.Chance(40)) {
        event.rightCommand = static_cast<uint8_t>(random.Range(0, commands - 1));
        event.rightParameter = random.Byte();
    }
    if (options.leftColumn && random.Chance(30)) {
        event.leftCommand = static_cast<uint8_t>(random.Range(0, commands - 1));
        event.leftParameter = random.Byte();
    }
    // shapeEvent runs last, so it sees the finished random event and can adjust or clear any
    // field.
    if (options.shapeEvent) options.shapeEvent(event);
    return event;
}

// Draws the name, the row count, an optional empty pattern and a density, in that order. The
// density is a percentage from 0 to 100, drawn once per pattern and applied to each cell.
void FillPattern(FixtureRandom& random, const SongFixtureOptions& options, const Song& song, Pattern& pattern) {
    RandomName(random, pattern.name, sizeof pattern.name);
    // 30% of patterns take maxRows exactly, so the largest size is always exercised.
    int rows = random.Chance(30) ? options.maxRows : random.Range(options.minRows, options.maxRows);
    // lastRow holds the index of the last row: 64 rows are stored as 63.
    pattern.lastRow = static_cast<uint16_t>(rows - 1);
    // The pattern is left with no event array, which EventAt in the comparison treats as all empty
    // events.
    if (options.patternsWithoutEvents && random.Chance(15)) return;
    // Sized by patternWidth rather than trackCount, so the columns past the tracks exist and can
    // be filled too.
    pattern.events = AllocatePatternEvents(song.patternWidth, rows);
    int density = random.Range(0, 100);
    for (int row = 0; row < rows; ++row) {
        for (int track = 0; track < song.patternWidth; ++track) {
            if (!random.Chance(density)) continue;
            pattern.events[row * song.patternWidth + track] = RandomEvent(random, options, song.instrumentCount);
        }
    }
}

// Point x values start at 0..3 and rise by 1..40 each step, so they strictly increase. Points past
// pointCount are zeroed, so stale values cannot differ between songs.
void FillEnvelope(FixtureRandom& random, Envelope& envelope, int minY, int maxY) {
    envelope.pointCount = static_cast<uint16_t>(random.Range(0, kMaxEnvelopePoints));
    int x = random.Range(0, 3);
    for (int i = 0; i < envelope.pointCount; ++i) {
        envelope.points[i].x = x;
        envelope.points[i].y = random.Range(minY, maxY);
        x += random.Range(1, 40);
    }
    for (int i = envelope.pointCount; i < kMaxEnvelopePoints; ++i) envelope.points[i] = EnvelopePoint{};
    // With no points, last is 0, so sustainPoint, loopStart and loopEnd all become 0.
    int last = envelope.pointCount > 0 ? envelope.pointCount - 1 : 0;
    envelope.sustainPoint = random.Range(0, last);
    envelope.loopStart = random.Range(0, last);
    // Drawing loopEnd from loopStart upward keeps loopEnd >= loopStart.
    envelope.loopEnd = random.Range(envelope.loopStart, last);
    envelope.flags = static_cast<uint16_t>(random.Range(0, 7));
    // Called after the points and flags are set, since the table is built from them.
    BuildEnvelopeTable(envelope);
}

// InitSample comes first so that fields not drawn here have their starting values.
// ComputeSampleTuning runs after frequency and baseNote are set.
void FillSample(FixtureRandom& random, const SongFixtureOptions& options, Sample& sample) {
    InitSample(sample);
    RandomName(random, sample.name, sizeof sample.name);
    sample.defaultVolume = random.Range(0, 64);
    sample.baseVolume = random.Range(0, 64);
    sample.panning = random.Range(-64, 63);
    sample.frequency = static_cast<uint32_t>(random.Range(1000, 48000));
    sample.baseNote = random.Range(24, 84);
    ComputeSampleTuning(sample);
    bool sixteen = options.samples16Bit && random.Chance(50);
    sample.flags = sixteen ? Sample16Bit : 0;
    // About 10% of samples have no frames, to cover empty sample data.
    uint32_t frames = random.Chance(10) ? 0 : static_cast<uint32_t>(random.Range(1, static_cast<int>(options.maxSampleFrames)));
    // 16-bit data takes two bytes per frame. With oddLengths, a stray trailing byte can then make
    // the byte length odd, for example 5 frames gives 11 bytes.
    uint32_t length = sixteen ? frames * 2 : frames;
    if (sixteen && options.oddLengths && length > 0 && random.Chance(40)) length += 1;
    sample.loopType = length > 0 ? random.Range(LoopOff, LoopPingPong) : LoopOff;
    if (length > 0) {
        // Start and end are drawn independently in 0..length, so the end may come before the
        // start. They go to LoadFixtureSampleData as drawn, and it calls NormaliseLoop.
        sample.loopStart = static_cast<uint32_t>(random.Range(0, static_cast<int>(length)));
        sample.loopEnd = static_cast<uint32_t>(random.Range(0, static_cast<int>(length)));
        if (sixteen) {
            // Loop points of 16-bit data fall on whole frames.
            sample.loopStart &= ~1u;
            // Clearing the low bit rounds down to an even byte offset, for example 7 becomes 6.
            sample.loopEnd &= ~1u;
        }
    }
    // Sustain loops are drawn only with voiceFields and only for non-empty data, and get the same
    // whole-frame rounding.
    if (options.voiceFields && length > 0 && random.Chance(50)) {
        sample.sustainLoopType = random.Range(LoopOff, LoopPingPong);
        sample.sustainLoopStart = static_cast<uint32_t>(random.Range(0, static_cast<int>(length)));
        sample.sustainLoopEnd = static_cast<uint32_t>(random.Range(0, static_cast<int>(length)));
        if (sixteen) {
            sample.sustainLoopStart &= ~1u;
            sample.sustainLoopEnd &= ~1u;
        }
    }
    // Most bytes come from (i * 7) ^ (i >> 3). For i = 10 that is 70 ^ 1 = 71. One byte in ten is
    // random instead.
    std::vector<uint8_t> bytes(length);
    // A smooth wave with noise: delta coding must survive large and small steps.
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = random.Chance(10) ? random.Byte() : static_cast<uint8_t>((i * 7) ^ (i >> 3));
    // Non-empty data is allocated and read through the loader. Empty data only gets its length set
    // and its loop normalised, and no buffer.
    if (length > 0) {
        LoadFixtureSampleData(sample, bytes);
    } else {
        sample.length = 0;
        NormaliseLoop(sample);
    }
}

// Draws the name, the samples, the sample map, flags, envelopes and vibrato, then the MIDI and
// voice fields only when their options are set. Fields not drawn keep what InitInstrument gave
// them.
void FillInstrument(FixtureRandom& random, const SongFixtureOptions& options, Instrument& instrument) {
    InitInstrument(instrument);
    RandomName(random, instrument.name, sizeof instrument.name);
    int samples = random.Range(0, options.maxSamplesPerInstrument);
    if (samples > 0) {
        // SetSampleCount must come before FillSample, which writes into instrument.samples[i].
        SetSampleCount(instrument, samples);
        for (int i = 0; i < samples; ++i) FillSample(random, options, instrument.samples[i]);
    }
    for (int note = 0; note < kNoteCount; ++note)
        instrument.sampleMap[note] = static_cast<uint8_t>(samples > 0 ? random.Range(0, samples - 1) : 0);
    instrument.flags = static_cast<uint16_t>(random.Range(0, 1));
    // In 20% of instruments, neither envelope is drawn and both keep their initial contents.
    if (random.Chance(80)) {
        FillEnvelope(random, instrument.volumeEnvelope, 0, 64);
        FillEnvelope(random, instrument.panningEnvelope, -32, 32);
    }
    instrument.fadeout = random.Range(0, 4095);
    instrument.vibratoType = random.Range(0, 3);
    instrument.vibratoDepth = random.Range(0, 15);
    instrument.vibratoSweep = random.Range(0, 127);
    instrument.vibratoRate = random.Range(0, 63);
    if (options.midi) {
        instrument.midiReserved = random.Range(0, 9);
        instrument.midiChannel = random.Range(1, 16);
        instrument.midiProgram = random.Range(0, 127);
        instrument.midiEnabled = static_cast<uint8_t>(random.Range(0, 1));
        instrument.muteSample = static_cast<uint8_t>(random.Range(0, 1));
        instrument.midiTranspose = random.Range(-48, 48);
        instrument.benderRange = random.Range(1, 48);
        instrument.volumeAsVelocity = static_cast<uint8_t>(random.Range(0, 1));
        instrument.midiVolume = random.Range(1, 127);
    }
    if (options.voiceFields) {
        instrument.newNoteAction = static_cast<uint8_t>(random.Range(NewNoteCut, NewNoteFade));
        instrument.duplicateCheckType = static_cast<uint8_t>(random.Range(DuplicateCheckOff, DuplicateCheckInstrument));
        instrument.duplicateCheckAction = static_cast<uint8_t>(random.Range(DuplicateCut, DuplicateNoteFade));
        instrument.randomVolume = static_cast<uint8_t>(random.Range(0, 100));
        instrument.randomPanning = static_cast<uint8_t>(random.Range(0, 64));
        // The cutoff and resonance carry kFilterValueSet only when drawn. In the other 30% they
        // keep their initial values.
        if (random.Chance(70)) instrument.filterCutoff = static_cast<uint8_t>(kFilterValueSet | random.Range(0, 127));
        if (random.Chance(70)) instrument.filterResonance = static_cast<uint8_t>(kFilterValueSet | random.Range(0, 127));
        if (random.Chance(80)) {
            FillEnvelope(random, instrument.pitchEnvelope, -32, 32);
            if (random.Chance(50)) instrument.pitchEnvelope.flags |= EnvelopeFilter;
        }
    }
}

}  // namespace

// FreeSample first drops any earlier data, so a sample can be reloaded. The loop is normalised
// against the new length before the buffer is allocated.
bool LoadFixtureSampleData(Sample& sample, const std::vector<uint8_t>& bytes, int formatFlags) {
    FreeSample(sample);
    sample.length = static_cast<uint32_t>(bytes.size());
    NormaliseLoop(sample);
    // Empty bytes count as success and leave the sample without data.
    if (bytes.empty()) return true;
    if (AllocateSampleData(&sample, sample.length) != 0) return false;
    ByteReader reader(bytes.data(), bytes.size());
    // The 16-bit read flag comes from the sample's own flag and is added to the caller's flags.
    // The result is true only when LoadSampleData returns 0.
    return LoadSampleData(reader, &sample, formatFlags | ((sample.flags & Sample16Bit) ? SampleData16Bit : 0)) == 0;
}

// Returns a Song allocated with new, together with its instrument, pattern and order arrays.
Song* MakeFixtureSong(uint32_t seed, const SongFixtureOptions& options) {
    FixtureRandom random(seed);
    auto* song = new Song;
    RandomName(random, song->name, sizeof song->name);
    RandomName(random, song->composer, sizeof song->composer);
    RandomName(random, song->sourceFileName, sizeof song->sourceFileName);
    song->flags = random.Range(0, 1);
    song->initialTempo = random.Range(32, 255);
    song->initialSpeed = random.Range(1, 31);
    // 20% of songs take maxTracks exactly. The rest get a track count from minTracks to maxTracks.
    int tracks = random.Chance(20) ? options.maxTracks : random.Range(options.minTracks, options.maxTracks);
    song->trackCount = tracks;
    // With widerPatterns, 30% of songs get a patternWidth from trackCount up to kMaxTracks. The
    // width is never smaller than the track count.
    song->patternWidth = static_cast<uint8_t>(options.widerPatterns && random.Chance(30) ? random.Range(tracks, kMaxTracks) : tracks);
    for (int t = 0; t < kMaxTracks; ++t) {
        song->initialPanning[t] = static_cast<int8_t>(random.Range(-64, 63));
        // Passing 15 as the size allows names of up to 14 characters plus the terminator.
        if (random.Chance(40)) RandomName(random, song->trackNames[t], 15);
    }
    // Keeps the low 32 bits of one draw.
    if (options.voiceFields) song->initialSurround = static_cast<uint32_t>(random.Next());

    // Instruments are filled before the patterns because RandomEvent draws instrument numbers from
    // song.instrumentCount.
    song->instrumentCount = static_cast<uint8_t>(random.Range(0, options.maxInstruments));
    if (song->instrumentCount > 0) {
        song->instruments = new Instrument[song->instrumentCount];
        for (int i = 0; i < song->instrumentCount; ++i) FillInstrument(random, options, song->instruments[i]);
    }

    // There is always at least one pattern and one order, and each order names an existing pattern
    // index.
    song->patternCount = static_cast<uint16_t>(random.Range(1, options.maxPatterns));
    song->patterns = new Pattern[song->patternCount];
    for (int p = 0; p < song->patternCount; ++p) FillPattern(random, options, *song, song->patterns[p]);

    song->orderCount = static_cast<uint16_t>(random.Range(1, options.maxOrders));
    song->orders = new OrderEntry[song->orderCount];
    for (int o = 0; o < song->orderCount; ++o)
        song->orders[o].pattern = static_cast<uint16_t>(random.Range(0, song->patternCount - 1));
    return song;
}

namespace {

// Collects the first difference with the path that leads to it.
class Difference {
public:
    // Once a difference is found, this returns false without comparing. Unary + promotes
    // character-sized integers, so a uint8_t 65 prints as 65, not as A.
    template <typename T, typename U>
    bool Check(const std::string& what, const T& expected, const U& actual) {
        // Returns true only when no difference has been recorded, including this one.
        if (found_ || expected == actual) return !found_;
        std::ostringstream text;
        text << what << ": expected " << +expected << ", got " << +actual;
        message_ = text.str();
        found_ = true;
        return false;
    }
    // Compares at most limit bytes, so fields without terminators can be compared. A limit of 0
    // skips the check.
    bool Text(const std::string& what, const char* expected, const char* actual, size_t limit) {
        if (found_ || limit == 0) return !found_;
        if (std::strncmp(expected, actual, limit) == 0) return true;
        // strnlen caps each printed name at limit bytes, so a field that fills its limit without a
        // terminator prints only those bytes.
        message_ = what + ": expected \"" + std::string(expected, strnlen(expected, limit)) + "\", got \"" +
                   std::string(actual, strnlen(actual, limit)) + "\"";
        found_ = true;
        return false;
    }
    // The first failure wins. Later calls do not replace its message.
    void Fail(const std::string& text) {
        if (found_) return;
        message_ = text;
        found_ = true;
    }
    bool Found() const { return found_; }
    ::testing::AssertionResult Result() const {
        return found_ ? ::testing::AssertionFailure() << message_ : ::testing::AssertionSuccess();
    }

private:
    bool found_ = false;
    std::string message_;
};

// Joins the path prefix and the field name. The prefix carries its own trailing space.
std::string At(const std::string& prefix, const char* field) { return prefix + field; }

void CompareEnvelopes(Difference& diff, const std::string& where, const Envelope& a, const Envelope& b) {
    diff.Check(where + "pointCount", a.pointCount, b.pointCount);
    // Points are compared up to a's pointCount, capped at the array size. A count mismatch is
    // already recorded above, so it is reported first.
    int count = a.pointCount < kMaxEnvelopePoints ? a.pointCount : kMaxEnvelopePoints;
    for (int i = 0; i < count; ++i) {
        diff.Check(where + "point " + std::to_string(i) + " x", a.points[i].x, b.points[i].x);
        diff.Check(where + "point " + std::to_string(i) + " y", a.points[i].y, b.points[i].y);
    }
    diff.Check(where + "sustainPoint", a.sustainPoint, b.sustainPoint);
    diff.Check(where + "loopStart", a.loopStart, b.loopStart);
    diff.Check(where + "loopEnd", a.loopEnd, b.loopEnd);
    diff.Check(where + "flags", a.flags, b.flags);
}

// A byte of the sample as it is, not as the mixer's loop tail shows it: the
// tail overwrites the bytes after the loop end and keeps them aside.
int8_t TrueByte(const Sample& sample, uint32_t i) {
    // The saved copy covers kSampleGuard bytes starting at savedTailPosition. With position 6,
    // byte 6 reads savedLoopTail[0] and byte 5 reads data[5].
    if (sample.savedLoopTail && i >= sample.savedTailPosition && i - sample.savedTailPosition < kSampleGuard)
        return static_cast<int8_t>(sample.savedLoopTail[i - sample.savedTailPosition]);
    return sample.data[i];
}

double RateOfMiddleC(const Sample& sample) {
    // The frequency is scaled by 2^((48 - baseNote) / 12). For frequency 44100 with baseNote 60
    // this gives 22050. This lets frequency and baseNote pairs that tune the same compare equal.
    return sample.frequency * std::pow(2.0, (48 - sample.baseNote) / 12.0);
}

void CompareSamples(Difference& diff, const std::string& where, const Sample& a, const Sample& b,
                    const SongCompareOptions& options) {
    diff.Text(At(where, "name"), a.name, b.name, options.nameLength);
    diff.Check(At(where, "length"), a.length, b.length);
    diff.Check(At(where, "16-bit"), a.flags & Sample16Bit, b.flags & Sample16Bit);
    diff.Check(At(where, "loopType"), a.loopType, b.loopType);
    // Loop points are compared only while the expected sample loops.
    if (a.loopType != LoopOff) {
        diff.Check(At(where, "loopStart"), a.loopStart, b.loopStart);
        diff.Check(At(where, "loopEnd"), a.loopEnd, b.loopEnd);
    }
    if (options.sustainLoops) {
        diff.Check(At(where, "sustainLoopType"), a.sustainLoopType, b.sustainLoopType);
        diff.Check(At(where, "sustainLoopStart"), a.sustainLoopStart, b.sustainLoopStart);
        diff.Check(At(where, "sustainLoopEnd"), a.sustainLoopEnd, b.sustainLoopEnd);
    }
    if (options.sampleVolumes) {
        diff.Check(At(where, "defaultVolume"), a.defaultVolume, b.defaultVolume);
        diff.Check(At(where, "baseVolume"), a.baseVolume, b.baseVolume);
        diff.Check(At(where, "panning"), a.panning, b.panning);
    }
    // A negative tolerance asks for frequency and baseNote to match exactly. Otherwise the two
    // samples' rates are compared in cents, where 1200 cents is a ratio of 2.
    if (options.tuningCents < 0) {
        diff.Check(At(where, "frequency"), a.frequency, b.frequency);
        diff.Check(At(where, "baseNote"), a.baseNote, b.baseNote);
    } else if (!diff.Found() && a.frequency > 0 && b.frequency > 0) {
        double cents = 1200.0 * std::log2(RateOfMiddleC(b) / RateOfMiddleC(a));
        if (std::fabs(cents) > options.tuningCents)
            diff.Fail(where + "tuning differs by " + std::to_string(cents) + " cents");
    }
    // The bytes are compared only while everything else matched and the expected sample has data.
    if (diff.Found() || a.length == 0) return;
    if (!a.data || !b.data) {
        // The message names which side lacks its data.
        diff.Fail(where + (a.data ? "data missing" : "unexpected data"));
        return;
    }
    // Reads through TrueByte on both sides, so a sample whose loop tail is in place matches one
    // without it. Only the first differing byte is reported.
    for (uint32_t i = 0; i < a.length; ++i) {
        int8_t expected = TrueByte(a, i);
        int8_t actual = TrueByte(b, i);
        if (expected != actual) {
            diff.Check(where + "data byte " + std::to_string(i), expected, actual);
            return;
        }
    }
}

void CompareInstruments(Difference& diff, const std::string& where, const Instrument& a, const Instrument& b,
                        const SongCompareOptions& options) {
    diff.Text(At(where, "name"), a.name, b.name, options.nameLength);
    // The sample arrays are indexed by a.sampleCount below, which is reached only when this check
    // has passed.
    diff.Check(At(where, "sampleCount"), a.sampleCount, b.sampleCount);
    if (options.instrumentSettings) {
        for (int note = 0; note < kNoteCount; ++note)
            diff.Check(where + "sampleMap[" + std::to_string(note) + "]", a.sampleMap[note], b.sampleMap[note]);
        diff.Check(At(where, "flags"), a.flags, b.flags);
        CompareEnvelopes(diff, where + "volume envelope ", a.volumeEnvelope, b.volumeEnvelope);
        CompareEnvelopes(diff, where + "panning envelope ", a.panningEnvelope, b.panningEnvelope);
        diff.Check(At(where, "fadeout"), a.fadeout, b.fadeout);
        diff.Check(At(where, "vibratoType"), a.vibratoType, b.vibratoType);
        diff.Check(At(where, "vibratoDepth"), a.vibratoDepth, b.vibratoDepth);
        diff.Check(At(where, "vibratoSweep"), a.vibratoSweep, b.vibratoSweep);
        diff.Check(At(where, "vibratoRate"), a.vibratoRate, b.vibratoRate);
        diff.Check(At(where, "newNoteAction"), a.newNoteAction, b.newNoteAction);
        diff.Check(At(where, "duplicateCheckType"), a.duplicateCheckType, b.duplicateCheckType);
        diff.Check(At(where, "duplicateCheckAction"), a.duplicateCheckAction, b.duplicateCheckAction);
        diff.Check(At(where, "randomVolume"), a.randomVolume, b.randomVolume);
        diff.Check(At(where, "randomPanning"), a.randomPanning, b.randomPanning);
        diff.Check(At(where, "filterCutoff"), a.filterCutoff, b.filterCutoff);
        diff.Check(At(where, "filterResonance"), a.filterResonance, b.filterResonance);
        CompareEnvelopes(diff, where + "pitch envelope ", a.pitchEnvelope, b.pitchEnvelope);
    }
    if (options.midi) {
        diff.Check(At(where, "midiReserved"), a.midiReserved, b.midiReserved);
        diff.Check(At(where, "midiChannel"), a.midiChannel, b.midiChannel);
        diff.Check(At(where, "midiProgram"), a.midiProgram, b.midiProgram);
        diff.Check(At(where, "midiEnabled"), a.midiEnabled, b.midiEnabled);
        diff.Check(At(where, "muteSample"), a.muteSample, b.muteSample);
        diff.Check(At(where, "midiTranspose"), a.midiTranspose, b.midiTranspose);
        diff.Check(At(where, "benderRange"), a.benderRange, b.benderRange);
        diff.Check(At(where, "volumeAsVelocity"), a.volumeAsVelocity, b.volumeAsVelocity);
        diff.Check(At(where, "midiVolume"), a.midiVolume, b.midiVolume);
    }
    // A song whose instrument lacks a sample array is not compared further here.
    if (diff.Found() || !a.samples || !b.samples) return;
    for (int s = 0; s < a.sampleCount; ++s)
        CompareSamples(diff, where + "sample " + std::to_string(s) + " ", a.samples[s], b.samples[s], options);
}

// Returns a shared empty event for a pattern without events or for a track past the pattern's
// width. Such a pattern then compares equal to one whose events are all empty.
const PatternEvent& EventAt(const Pattern& pattern, int width, int row, int track) {
    static const PatternEvent empty;
    // Only track is checked against the width. Row is used as given.
    if (!pattern.events || track >= width) return empty;
    return pattern.events[row * width + track];
}

void ComparePatterns(Difference& diff, const std::string& where, const Song& a, const Song& b, int index,
                     const SongCompareOptions& options) {
    const Pattern& pa = a.patterns[index];
    const Pattern& pb = b.patterns[index];
    if (options.patternNames) diff.Text(At(where, "name"), pa.name, pb.name, 32);
    diff.Check(At(where, "lastRow"), pa.lastRow, pb.lastRow);
    // Stops on a lastRow mismatch, so the row loop below never reads past the shorter pattern.
    if (diff.Found()) return;
    for (int row = 0; row <= pa.lastRow; ++row) {
        // Covers a's tracks only, each song indexed by its own patternWidth, so songs stored with
        // different widths can still compare equal.
        for (int track = 0; track < a.trackCount; ++track) {
            const PatternEvent& ea = EventAt(pa, a.patternWidth, row, track);
            const PatternEvent& eb = EventAt(pb, b.patternWidth, row, track);
            // The whole event is compared at once. The message then lists note, instrument, right
            // command, left command and their two parameters, in that order.
            if (std::memcmp(&ea, &eb, sizeof ea) == 0) continue;
            std::ostringstream text;
            text << where << "row " << row << " track " << track << ": expected {"
                 << +ea.note << "," << +ea.instrument << "," << +ea.rightCommand << "," << +ea.leftCommand << ","
                 << +ea.rightParameter << "," << +ea.leftParameter << "}, got {" << +eb.note << "," << +eb.instrument
                 << "," << +eb.rightCommand << "," << +eb.leftCommand << "," << +eb.rightParameter << ","
                 << +eb.leftParameter << "}";
            diff.Fail(text.str());
            return;
        }
    }
}

}  // namespace

::testing::AssertionResult SamplesEqual(const Sample& expected, const Sample& actual, const SongCompareOptions& options) {
    // Each of these entry points starts a fresh Difference, so every call reports at most one
    // mismatch.
    Difference diff;
    CompareSamples(diff, "sample ", expected, actual, options);
    return diff.Result();
}

::testing::AssertionResult InstrumentsEqual(const Instrument& expected, const Instrument& actual,
                                            const SongCompareOptions& options) {
    Difference diff;
    CompareInstruments(diff, "instrument ", expected, actual, options);
    return diff.Result();
}

::testing::AssertionResult SongsEqual(const Song& a, const Song& b, const SongCompareOptions& options) {
    Difference diff;
    // The song name uses the configured length. Composer, source file name and pattern names
    // always compare 32 bytes.
    diff.Text("song name", a.name, b.name, options.nameLength);
    if (options.composer) diff.Text("composer", a.composer, b.composer, 32);
    if (options.sourceFileName) diff.Text("sourceFileName", a.sourceFileName, b.sourceFileName, 32);
    diff.Check("trackCount", a.trackCount, b.trackCount);
    if (options.songSettings) {
        // Only the linear-frequency bit of the flags is compared.
        diff.Check("flags", a.flags & SongLinearFrequencies, b.flags & SongLinearFrequencies);
        diff.Check("initialTempo", a.initialTempo, b.initialTempo);
        diff.Check("initialSpeed", a.initialSpeed, b.initialSpeed);
        for (int t = 0; t < kMaxTracks; ++t)
            diff.Check("initialPanning[" + std::to_string(t) + "]", a.initialPanning[t], b.initialPanning[t]);
        diff.Check("initialSurround", a.initialSurround, b.initialSurround);
    }
    if (options.trackNames) {
        // Track names are compared only for a's tracks, capped at kMaxTracks.
        for (int t = 0; t < a.trackCount && t < kMaxTracks; ++t)
            diff.Text("trackNames[" + std::to_string(t) + "]", a.trackNames[t], b.trackNames[t], kTrackNameSize);
    }
    diff.Check("orderCount", a.orderCount, b.orderCount);
    // The !Found() guard stops the loop as soon as orderCount differs, so b's shorter array is
    // never indexed. The pattern and instrument loops below work the same way.
    for (int o = 0; o < a.orderCount && !diff.Found(); ++o)
        diff.Check("order " + std::to_string(o), a.orders[o].pattern, b.orders[o].pattern);
    diff.Check("patternCount", a.patternCount, b.patternCount);
    for (int p = 0; p < a.patternCount && !diff.Found(); ++p)
        ComparePatterns(diff, "pattern " + std::to_string(p) + " ", a, b, p, options);
    diff.Check("instrumentCount", a.instrumentCount, b.instrumentCount);
    // Instruments are labelled from 1 in messages while being indexed from 0.
    for (int i = 0; i < a.instrumentCount && !diff.Found(); ++i)
        CompareInstruments(diff, "instrument " + std::to_string(i + 1) + " ", a.instruments[i], b.instruments[i],
                           options);
    return diff.Result();
}

void TempFileTest::SetUp() { directory_ = MakeTempDirectory(); }

// Removes the directory with everything written into it through a shell command.
void TempFileTest::TearDown() { std::system(("rm -rf " + directory_).c_str()); }

std::string TempFileTest::Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = directory_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}
