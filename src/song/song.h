// The in-memory song: order list, patterns of events, instruments with their
// samples and envelopes. Plain records owned through raw pointers and counts;
// the arrays are single blocks reallocated when their counts change. Sample
// data is the song's sample memory (sample_memory.h), allocated, finished and
// freed only through it.
// Every array the song owns (instruments, samples, orders, patterns, events,
// envelope tables) is allocated with new[] and freed with delete[].
#pragma once

#include <cstdint>

constexpr int kMaxTracks = 32;
constexpr int kNoteCount = 120;
constexpr int kMaxEnvelopePoints = 12;
constexpr int kNameSize = 33;        // 32 characters and the terminator
constexpr int kTrackNameSize = 16;
constexpr int kMaxRows = 999;
constexpr int kDefaultPatternRows = 64;
constexpr int kDefaultPanningSeparation = 48;

constexpr uint8_t EventKeyOff = 254;
constexpr uint8_t EventNone = 255;

struct PatternEvent {
    uint8_t note = EventNone;
    uint8_t instrument = 0;
    uint8_t rightCommand = 0;
    uint8_t leftCommand = 0;
    uint8_t rightParameter = 0;
    uint8_t leftParameter = 0;
};
static_assert(sizeof(PatternEvent) == 6);

struct OrderEntry {
    uint16_t pattern = 0;
    // Elapsed play time when reached; never stored in files. 64 bits like
    // the player's elapsed time, so positions entered after half an hour keep
    // their time.
    int64_t timeStamp = 0;
};

struct Pattern {
    uint16_t lastRow = kDefaultPatternRows - 1;  // rows - 1
    PatternEvent* events = nullptr;              // (lastRow + 1) * patternWidth, or none
    char name[kNameSize] = {};
    // Which version of the pattern this is, for the undo history: the door
    // gives every change a new one (edit/edit_versions.h). Never stored.
    uint32_t editVersion = 0;
};

struct EnvelopePoint {
    int32_t x = 0;
    int32_t y = 0;
};

enum EnvelopeFlags : uint16_t {
    EnvelopeOn = 1,
    EnvelopeSustain = 2,
    EnvelopeLoop = 4,
    // The pitch envelope's points steer the voice's filter cutoff instead
    // of its pitch.
    EnvelopeFilter = 8,
};

struct Envelope {
    uint16_t pointCount = 0;
    EnvelopePoint points[kMaxEnvelopePoints] = {};
    int32_t sustainPoint = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    uint16_t flags = 0;
    // One value per tick position 0..largest x; built by BuildEnvelopeTable.
    // The volume envelope stores 0..128 (read it as unsigned), the panning
    // envelope -64..64 and the pitch envelope -32..32 (read them as signed).
    int8_t* table = nullptr;
    int32_t tableSize = 0;
};

enum SampleFlags : int32_t {
    Sample16Bit = 2,
    SampleStereo = 16,  // only between loading a stereo file and its reduction
};

enum LoopType : int32_t {
    LoopOff = 0,
    LoopForward = 1,
    LoopPingPong = 2,
};

struct Sample {
    int8_t* data = nullptr;  // the song's sample memory (sample_memory.h)
    int32_t onDevice = 0;
    int32_t registryIndex = 0;
    int32_t roughness = 0;
    int32_t reduction = 0;
    char name[kNameSize] = {};
    int32_t defaultVolume = 64;
    int32_t baseVolume = 64;
    int32_t loopType = LoopOff;
    int32_t flags = 0;
    uint32_t length = 0;  // bytes
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t frequency = 8363;
    int32_t baseNote = 48;
    uint16_t linearPeriod = 0;
    int32_t panning = 0;
    // Periodic-table period of every note. 32 bits wide: four times the
    // Amiga period of the lowest notes of a low-rate sample exceeds 16 bits.
    uint32_t amigaPeriods[kNoteCount] = {};
    uint8_t* savedLoopTail = nullptr;
    uint32_t savedTailPosition = 0;
    int32_t editorFlags = 0;
    // A second loop, played while the note is held; at key-off playback
    // goes on to the loop above, or to the end. Bytes, like the loop.
    int32_t sustainLoopType = LoopOff;
    uint32_t sustainLoopStart = 0;
    uint32_t sustainLoopEnd = 0;
    // As Pattern::editVersion, for the record and its data.
    uint32_t editVersion = 0;
};

enum InstrumentFlags : uint16_t {
    UseSamplePanning = 1,
};

// What happens to a sounding note when the next note starts on its track:
// it is ended (with a short fade), or goes on sounding on a voice of its
// own, held, released or fading out.
enum NewNoteAction : uint8_t {
    NewNoteCut = 0,
    NewNoteContinue = 1,
    NewNoteOff = 2,
    NewNoteFade = 3,
};

// Which of the track's earlier notes a new note replaces however their
// instrument's new-note action says: those of the same note, the same
// sample or the same instrument.
enum DuplicateCheckType : uint8_t {
    DuplicateCheckOff = 0,
    DuplicateCheckNote = 1,
    DuplicateCheckSample = 2,
    DuplicateCheckInstrument = 3,
};

enum DuplicateCheckAction : uint8_t {
    DuplicateCut = 0,
    DuplicateNoteOff = 1,
    DuplicateNoteFade = 2,
};

// Bit 7 of filterCutoff and filterResonance: the value is set.
constexpr uint8_t kFilterValueSet = 0x80;

struct Instrument {
    char name[kNameSize] = {};
    uint8_t sampleMap[kNoteCount] = {};
    Sample* samples = nullptr;
    uint8_t sampleCount = 0;
    uint16_t flags = 0;
    Envelope volumeEnvelope;
    Envelope panningEnvelope;
    int32_t fadeout = 0;
    int32_t vibratoType = 0;
    int32_t vibratoDepth = 0;
    int32_t vibratoSweep = 0;
    int32_t vibratoRate = 0;
    uint8_t usedInPattern = 0;
    int32_t midiReserved = 0;
    int32_t midiChannel = 1;
    int32_t midiProgram = 0;
    uint8_t midiEnabled = 0;
    uint8_t muteSample = 0;
    int32_t midiTranspose = 0;
    int32_t benderRange = 2;
    uint8_t volumeAsVelocity = 1;
    int32_t midiVolume = 127;
    uint8_t newNoteAction = NewNoteCut;
    uint8_t duplicateCheckType = DuplicateCheckOff;
    uint8_t duplicateCheckAction = DuplicateCut;
    // How far each note's volume (percent, 0..100) and panning (0..64) may
    // stray at random from what the song says.
    uint8_t randomVolume = 0;
    uint8_t randomPanning = 0;
    // The voice's resonant low-pass filter: 0..127 with kFilterValueSet;
    // without it the voice is not filtered unless a command sets a value.
    uint8_t filterCutoff = 0;
    uint8_t filterResonance = 0;
    // Off (no points, flags 0) unless the instrument uses it; EnvelopeFilter
    // in its flags makes it the filter envelope.
    Envelope pitchEnvelope;
    // As Pattern::editVersion, for the instrument's own properties and its
    // list of samples (each sample has its own).
    uint32_t editVersion = 0;
};

enum SongFlags : int32_t {
    SongLinearFrequencies = 1,
};

struct Song {
    int32_t flags = SongLinearFrequencies;
    int32_t initialTempo = 125;
    int32_t initialSpeed = 6;
    char name[kNameSize] = {};
    char composer[kNameSize] = {};
    char sourceFileName[kNameSize] = {};
    uint8_t patternWidth = 4;
    int32_t trackCount = 4;
    uint8_t instrumentCount = 0;
    Instrument* instruments = nullptr;
    uint16_t orderCount = 0;
    OrderEntry* orders = nullptr;
    uint16_t patternCount = 0;
    Pattern* patterns = nullptr;
    int8_t initialPanning[kMaxTracks] = {};
    // Bit t: track t starts in surround.
    uint32_t initialSurround = 0;
    // PlayBehaviour bits (song/play_behaviour.h): the rules of the format a
    // song was imported from where they differ from this program's own.
    // Zero for songs made here.
    uint32_t playBehaviour = 0;
    char trackNames[kMaxTracks][kTrackNameSize] = {};
    uint8_t playing = 0;

    Song();
    ~Song();
    Song(const Song&) = delete;
    Song& operator=(const Song&) = delete;

    // The song's own part of a new track count: widens the pattern grids
    // as needed and sets trackCount (clamped to 1..kMaxTracks, never past
    // the grids' width).
    void ResizeTracks(int count);

    // Implemented by the sequencer: the track count (playing the song on
    // from where it was when it plays), the frequency table and transport.
    void SetTrackCount(int count);
    void SetFrequencyTable(int32_t newFlags);
    void Play();
    void Stop();
};

// Called with each song as it is destroyed, before its memory goes. The
// player installs it when it takes a song, so that it never plays a song
// that no longer exists; a song itself knows nothing of who plays it.
using SongEndHook = void (*)(Song* song);
void SetSongEndHook(SongEndHook hook);

// The application's one song, its unsaved-changes flag, and a counter that
// changes whenever the song is replaced.
extern Song* currentSong;
extern uint8_t songModified;
extern uint32_t songGeneration;
// 1-based instrument selected in the instrument list and control bar; 0 = none.
extern int currentInstrument;

void InitInstrument(Instrument& instrument);
void ReleaseInstrument(Instrument& instrument);
// Releases any samples the instrument still has, then gives it count zeroed
// sample records (baseVolume 64). Returns false when memory is exhausted.
bool SetSampleCount(Instrument& instrument, int count);

void InitSample(Sample& sample);
void FreeSample(Sample& sample);
// Puts the ends of the loop and of the sustain loop in order and inside
// the data.
void NormaliseLoop(Sample& sample);
// Derives linearPeriod and amigaPeriods; returns 1 for a zero frequency.
int ComputeSampleTuning(Sample& sample);

// Returns 0, or -1 when memory is exhausted (the table stays absent).
int BuildEnvelopeTable(Envelope& envelope);
void FreeEnvelopeTable(Envelope& envelope);
// Clamps a loaded envelope to what the player can use (point count, strictly
// increasing x, point indices); returns true when something was changed.
bool SanitiseEnvelope(Envelope& envelope);
// Table value at a tick position (clamped to the table; 0 without a table):
// the volume envelope's bytes read unsigned (0..128), the panning
// envelope's signed (-64..64).
int EnvelopeVolumeAt(const Envelope& envelope, int32_t position);
int EnvelopePanningAt(const Envelope& envelope, int32_t position);

PatternEvent* AllocatePatternEvents(int width, int rows);
void ClearPatternEvents(PatternEvent* events, int width, int rows);
