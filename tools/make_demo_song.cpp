// Builds the demo song shipped with the program: "First Light", a short
// piece in A minor for six tracks (kick, snare and hats, bass, lead, two
// pad voices) whose instruments are synthesised here, note by note in code.
//
//   make_demo_song OUT.qzm
//
// Everything is computed with fixed seeds, so the file is the same on every
// build.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "song/sample_memory.h"
#include "song/song.h"
#include "write_song_file.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kDrumRate = 22050;
// Single-cycle waves of 64 frames sound C-4 (261.63 Hz) at this rate.
constexpr uint32_t kCycleRate = 16744;
constexpr int kCycle = 64;
// Every pattern is 64 rows by six tracks, and At lays its events out row by row with kTracks
// events per row.
constexpr int kRows = 64;
constexpr int kTracks = 6;

// Instrument numbers start at 1 because AddInstrument stores number N at index N - 1 and events
// use 0 for no instrument, as the slides in WriteBass and WriteLead do.
enum Instruments { Kick = 1, Snare, Hat, Bass, Lead, Pad };
// The track order here is the column order in each pattern and the order of the panning table in
// Compose.
enum Tracks { KickTrack, DrumTrack, BassTrack, LeadTrack, PadTrack, PadHighTrack };

// A small deterministic noise source.
struct Noise {
    // A linear congruential step with a fixed seed. Next keeps the top 24 bits (0 to 16777215),
    // divides by 2^23 to get 0 up to just under 2, then subtracts 1, so values lie in [-1, 1).
    uint32_t state = 0x12345678;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
};

// Values are clipped to [-1, 1] and scaled to 30000 rather than 32767, which leaves a little
// headroom. For example, 1.1 clips to 1.0 and becomes 30000.
int16_t ToSample(double value) {
    const double clipped = value > 1.0 ? 1.0 : (value < -1.0 ? -1.0 : value);
    return static_cast<int16_t>(std::lround(clipped * 30000.0));
}

// 22050 * 35 / 100 gives 7717 frames, about 0.35 s. The pitch falls from 178 Hz toward 48 Hz.
// Phase is summed frame by frame so the falling pitch has no jumps. The 1.1 gain lets the first
// peaks clip.
std::vector<int16_t> SynthesiseKick() {
    std::vector<int16_t> frames(kDrumRate * 35 / 100);
    double phase = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const double t = static_cast<double>(i) / kDrumRate;
        const double frequency = 48.0 + 130.0 * std::exp(-t * 28.0);
        phase += 2 * kPi * frequency / kDrumRate;
        frames[i] = ToSample(std::sin(phase) * std::exp(-t * 7.0) * 1.1);
    }
    return frames;
}

// 22050 / 4 gives 5512 frames. A 185 Hz tone dies away fast (exp(-30t)) under noise that fades
// more slowly (exp(-16t)).
std::vector<int16_t> SynthesiseSnare() {
    std::vector<int16_t> frames(kDrumRate / 4);
    Noise noise;
    for (size_t i = 0; i < frames.size(); ++i) {
        const double t = static_cast<double>(i) / kDrumRate;
        const double body = std::sin(2 * kPi * 185.0 * t) * std::exp(-t * 30.0) * 0.55;
        const double rattle = noise.Next() * std::exp(-t * 16.0) * 0.6;
        frames[i] = ToSample(body + rattle);
    }
    return frames;
}

// 22050 * 9 / 100 gives 1984 frames. The hat uses its own seed, so its noise differs from the
// snare's.
std::vector<int16_t> SynthesiseHat() {
    std::vector<int16_t> frames(kDrumRate * 9 / 100);
    Noise noise;
    noise.state = 0xCAFE1234;
    double previous = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const double t = static_cast<double>(i) / kDrumRate;
        const double white = noise.Next();
        // The difference of successive values keeps the bright part.
        frames[i] = ToSample((white - previous) * 0.45 * std::exp(-t * 55.0));
        previous = white;
    }
    return frames;
}

// Four cycles of a wave given per phase 0..1, to loop whole.
template <typename Wave>
std::vector<int16_t> SynthesiseCycles(Wave wave) {
    // The phase restarts every kCycle frames, so the 256 frames hold four identical periods.
    std::vector<int16_t> frames(4 * kCycle);
    for (size_t i = 0; i < frames.size(); ++i) {
        const double phase = static_cast<double>(i % kCycle) / kCycle;
        frames[i] = ToSample(wave(phase));
    }
    return frames;
}

// A falling ramp from 1 at p = 0 to -1 at p = 1, mixed with a sine of the same period.
double BassWave(double p) { return 0.55 * (1.0 - 2.0 * p) + 0.45 * std::sin(2 * kPi * p); }

double LeadWave(double p) {
    // A pulse of 30 % width, softened by its fundamental and octave.
    const double pulse = p < 0.3 ? 1.0 : -0.43;
    return 0.6 * pulse + 0.25 * std::sin(2 * kPi * p) + 0.1 * std::sin(4 * kPi * p);
}

double PadWave(double p) {
    // Rises from -1 at p = 0 to 1 at p = 0.5, then falls back to -1 at p = 1.
    const double triangle = p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    return 0.7 * triangle + 0.25 * std::sin(4 * kPi * p) + 0.1 * std::sin(6 * kPi * p);
}

// Fills instrument `number` with one 16-bit sample. Length and loop end are the byte count, frames
// * 2, so a looped sample loops from its start to its end. Base note 48 is N(4, C), the note
// kCycleRate is tuned to. The frames go into a little-endian byte buffer and pass through
// LoadSampleData as signed 16-bit data. Any failure returns false, which Compose reports as out of
// memory.
bool AddInstrument(Song& song, int number, const char* name, const std::vector<int16_t>& frames, uint32_t rate,
                   bool looped, int volume) {
    Instrument& instrument = song.instruments[number - 1];
    InitInstrument(instrument);
    std::snprintf(instrument.name, sizeof instrument.name, "%s", name);
    if (!SetSampleCount(instrument, 1)) return false;
    Sample& sample = instrument.samples[0];
    InitSample(sample);
    std::snprintf(sample.name, sizeof sample.name, "%s", name);
    sample.flags = Sample16Bit;
    sample.length = static_cast<uint32_t>(frames.size() * 2);
    sample.loopType = looped ? LoopForward : LoopOff;
    sample.loopStart = 0;
    sample.loopEnd = looped ? sample.length : 0;
    sample.frequency = rate;
    sample.baseNote = 48;
    sample.defaultVolume = volume;
    ComputeSampleTuning(sample);
    std::vector<uint8_t> bytes(sample.length);
    // Casting to uint16_t keeps the two's-complement bits, so a negative frame keeps its value as
    // signed 16-bit data.
    for (size_t i = 0; i < frames.size(); ++i) PutLE16(&bytes[2 * i], static_cast<uint16_t>(frames[i]));
    if (AllocateSampleData(&sample, sample.length) != 0) return false;
    ByteReader reader(bytes.data(), bytes.size());
    return LoadSampleData(reader, &sample, SampleDataSigned | SampleData16Bit) == 0;
}

// ---- The score ----

constexpr int N(int octave, int semitone) { return octave * 12 + semitone; }
// Semitones within an octave; for example N(5, A) = 5 * 12 + 9 = 69.
constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11;

struct Chord {
    int root;      // semitone
    bool minor;
};
// Am, F, C, G: one chord for each quarter of a pattern.
const Chord kProgression[4] = {{A, true}, {F, false}, {C, false}, {G, false}};

// For example, row 10 on track 3 is event 10 * 6 + 3 = 63.
PatternEvent& At(Pattern& pattern, int row, int track) { return pattern.events[row * kTracks + track]; }

// Put sets the note, the instrument and the left command. Effect writes only the right command, so
// a row can carry two commands.
void Put(Pattern& pattern, int row, int track, int note, int instrument, int command = 0, int parameter = 0) {
    PatternEvent& event = At(pattern, row, track);
    event.note = static_cast<uint8_t>(note);
    event.instrument = static_cast<uint8_t>(instrument);
    event.leftCommand = static_cast<uint8_t>(command);
    event.leftParameter = static_cast<uint8_t>(parameter);
}

void Effect(Pattern& pattern, int row, int track, int command, int parameter) {
    PatternEvent& event = At(pattern, row, track);
    event.rightCommand = static_cast<uint8_t>(command);
    event.rightParameter = static_cast<uint8_t>(parameter);
}

// The kick plays every four rows (16 hits) and the hats on rows 2, 6, … 62. With `full`, a snare
// lands on rows 4, 12, … 60. The fill writes a snare on every row from 56 to 63, with the
// parameter going 20, 26 … 62. It replaces the hats on rows 58 and 62 and the snare on row 60,
// which share its track.
void WriteDrums(Pattern& pattern, bool full, bool fill) {
    for (int row = 0; row < kRows; row += 4) Put(pattern, row, KickTrack, N(4, C), Kick);
    // An extra kick on row 30, between the regular hits on rows 28 and 32.
    if (full) Put(pattern, 30, KickTrack, N(4, C), Kick, 12, 40);
    for (int row = 2; row < kRows; row += 4) Put(pattern, row, DrumTrack, N(4, C), Hat, 12, 24);
    if (full)
        for (int row = 4; row < kRows; row += 8) Put(pattern, row, DrumTrack, N(4, C), Snare);
    if (fill) {
        // A snare roll that swells into the next pattern.
        for (int row = 56; row < kRows; ++row) Put(pattern, row, DrumTrack, N(4, C), Snare, 12, 20 + (row - 56) * 6);
    }
}

// Eight notes per quarter, two rows apart, alternating octaves 2 and 3 of the chord root. Even
// steps get parameter 56 and odd steps 40. For example, quarter 1 (F) plays on rows 16, 18, … 30.
void WriteBass(Pattern& pattern) {
    for (int quarter = 0; quarter < 4; ++quarter) {
        const int root = kProgression[quarter].root;
        for (int step = 0; step < 8; ++step) {
            const int row = quarter * 16 + step * 2;
            const int octave = step % 2 == 0 ? 2 : 3;
            Put(pattern, row, BassTrack, N(octave, root), Bass, 12, step % 2 == 0 ? 56 : 40);
        }
    }
    // A slide into the next chord's root at the end of the second quarter.
    Put(pattern, 31, BassTrack, N(2, C), 0, 3, 0x20);
}

// The offsets 0x37 (3 and 7 semitones) give a minor triad and 0x47 (4 and 7) a major one. The high
// voice plays the root on row 0 and the third on row 8. On row 12 it gets the same command 10 used
// by the ending's fade, with parameter 0x02.
void WritePads(Pattern& pattern) {
    for (int quarter = 0; quarter < 4; ++quarter) {
        const Chord chord = kProgression[quarter];
        const int row = quarter * 16;
        // Arpeggio over the chord: root, third, fifth on every tick.
        Put(pattern, row, PadTrack, N(4, chord.root), Pad, 0, chord.minor ? 0x37 : 0x47);
        Effect(pattern, row, PadTrack, 12, 26);
        // Rows 1 to 15 of each quarter repeat the arpeggio with EventNone as the note and no
        // instrument, so the chord keeps sounding.
        for (int r = row + 1; r < row + 16; ++r) Put(pattern, r, PadTrack, EventNone, 0, 0, chord.minor ? 0x37 : 0x47);
        Put(pattern, row, PadHighTrack, N(5, chord.root), Pad, 12, 18);
        Put(pattern, row + 8, PadHighTrack, N(5, chord.root + (chord.minor ? 3 : 4)), Pad, 12, 14);
        Effect(pattern, row + 12, PadHighTrack, 10, 0x02);
    }
}

struct MelodyNote {
    int row, note;
};

// A note lasts until the next note's row, or until row 64 for the last one. For example,
// kMelodyA's first note spans rows 0 to 5: it gets vibrato on row 2 and command 4 with parameter 0
// on rows 3 to 5. The two-row note at row 6 gets neither. With `ending`, row 60 gets a slide with
// no instrument, and rows 61 to 63 have their right command changed from 4 to 10.
void WriteLead(Pattern& pattern, const MelodyNote* notes, int count, bool ending) {
    for (int i = 0; i < count; ++i) {
        Put(pattern, notes[i].row, LeadTrack, notes[i].note, Lead, 12, 44);
        // Long notes get a slow vibrato a little after they start.
        const int next = i + 1 < count ? notes[i + 1].row : kRows;
        if (next - notes[i].row >= 4) Effect(pattern, notes[i].row + 2, LeadTrack, 4, 0x46);
        for (int r = notes[i].row + 3; r < next; ++r) Effect(pattern, r, LeadTrack, 4, 0);
    }
    if (ending) {
        // Glide up to the tonic, then fade out.
        Put(pattern, 60, LeadTrack, N(5, A), 0, 3, 0x18);
        for (int r = 61; r < kRows; ++r) Effect(pattern, r, LeadTrack, 10, 0x04);
    }
}

const MelodyNote kMelodyA[] = {
    {0, N(5, A)}, {6, N(5, G)}, {8, N(5, E)}, {12, N(5, D)}, {16, N(5, C)}, {22, N(5, D)}, {24, N(5, E)},
    {28, N(5, G)}, {32, N(5, E)}, {38, N(5, G)}, {40, N(6, C)}, {44, N(5, B)}, {48, N(6, D)}, {54, N(5, B)},
    {56, N(5, G)},
};
const MelodyNote kMelodyB[] = {
    {0, N(6, C)}, {2, N(5, B)}, {4, N(5, A)}, {8, N(5, E)}, {14, N(5, A)}, {16, N(6, C)}, {20, N(5, A)},
    {24, N(6, F)}, {28, N(6, E)}, {32, N(6, G)}, {36, N(6, E)}, {40, N(6, C)}, {44, N(5, G)}, {48, N(5, B)},
    {52, N(6, D)}, {56, N(5, G)},
};

// Each pattern ends at row 63. Patterns allocated before a failure stay in song.patterns.
bool AllocatePatterns(Song& song, int count) {
    song.patternCount = static_cast<uint16_t>(count);
    song.patterns = new Pattern[count];
    for (int p = 0; p < count; ++p) {
        song.patterns[p].lastRow = kRows - 1;
        song.patterns[p].events = AllocatePatternEvents(kTracks, kRows);
        if (!song.patterns[p].events) return false;
    }
    return true;
}

bool Compose(Song& song) {
    std::snprintf(song.name, sizeof song.name, "First Light");
    std::snprintf(song.composer, sizeof song.composer, "Vexo Tracker demo");
    // Tempo 125 at speed 6.
    song.initialTempo = 125;
    song.initialSpeed = 6;
    song.patternWidth = kTracks;
    song.trackCount = kTracks;
    const int8_t panning[kTracks] = {0, -12, 0, 18, -36, 36};
    for (int t = 0; t < kTracks; ++t) song.initialPanning[t] = panning[t];

    song.instrumentCount = 6;
    song.instruments = new Instrument[6];
    if (!AddInstrument(song, Kick, "Kick", SynthesiseKick(), kDrumRate, false, 64) ||
        !AddInstrument(song, Snare, "Snare", SynthesiseSnare(), kDrumRate, false, 48) ||
        !AddInstrument(song, Hat, "Hat", SynthesiseHat(), kDrumRate, false, 40) ||
        !AddInstrument(song, Bass, "Bass", SynthesiseCycles(BassWave), kCycleRate, true, 56) ||
        !AddInstrument(song, Lead, "Lead", SynthesiseCycles(LeadWave), kCycleRate, true, 44) ||
        !AddInstrument(song, Pad, "Pad", SynthesiseCycles(PadWave), kCycleRate, true, 24))
        return false;

    // 0 intro (drums, bass), 1 pads join, 2 and 3 the two halves of the tune.
    if (!AllocatePatterns(song, 4)) return false;
    WriteDrums(song.patterns[0], false, false);
    WriteBass(song.patterns[0]);
    WriteDrums(song.patterns[1], true, true);
    WriteBass(song.patterns[1]);
    WritePads(song.patterns[1]);
    for (int p = 2; p < 4; ++p) {
        // Only pattern 3 ends with the snare fill.
        WriteDrums(song.patterns[p], true, p == 3);
        WriteBass(song.patterns[p]);
        WritePads(song.patterns[p]);
    }
    // The counts come from the array sizes: 15 notes in kMelodyA and 16 in kMelodyB.
    WriteLead(song.patterns[2], kMelodyA, sizeof kMelodyA / sizeof kMelodyA[0], false);
    WriteLead(song.patterns[3], kMelodyB, sizeof kMelodyB / sizeof kMelodyB[0], true);

    // Six entries: the intro, the pads pattern, then the tune's two halves twice.
    const uint16_t orders[] = {0, 1, 2, 3, 2, 3};
    song.orderCount = sizeof orders / sizeof orders[0];
    song.orders = new OrderEntry[song.orderCount];
    for (int i = 0; i < song.orderCount; ++i) song.orders[i].pattern = orders[i];
    return true;
}

}  // namespace

// Exit status 2 for wrong arguments, 1 if composing fails, otherwise whatever WriteSongFile
// returns.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_song OUT.qzm\n");
        return 2;
    }
    Song* song = new Song();
    if (!Compose(*song)) {
        std::fprintf(stderr, "make_demo_song: out of memory\n");
        return 1;
    }
    const int status = WriteSongFile(song, argv[1], "make_demo_song");
    delete song;
    return status;
}
