// Songs for format tests: a seeded generator of varied songs and a comparison
// that names the first difference.
//
//   Song* song = MakeFixtureSong(seed);            // caller deletes it
//   Song* song = MakeFixtureSong(seed, options);   // shaped for a format
//   EXPECT_TRUE(SongsEqual(*saved, *loaded));
//   EXPECT_TRUE(SongsEqual(*saved, *loaded, relaxed));  // what a format cannot store
//   LoadFixtureSampleData(sample, bytes, flags);   // data through the sample store
//
// The generator builds everything through the model's helpers (InitInstrument,
// SetSampleCount, InitSample, BuildEnvelopeTable, ComputeSampleTuning,
// NormaliseLoop) and loads sample data through VXA slots 24 and 25, so a song
// looks like one an editor or a loader made. The same seed and options always
// give the same song.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "song/song.h"

struct SongFixtureOptions {
    int minTracks = 1;
    int maxTracks = kMaxTracks;
    // Some songs get a patternWidth above trackCount, with events stored in
    // the hidden tracks too (a format writes only the first trackCount).
    bool widerPatterns = true;
    int maxOrders = 8;
    int maxPatterns = 4;
    int minRows = 1;
    int maxRows = 128;           // a row count of exactly maxRows appears often
    bool patternsWithoutEvents = true;
    int maxInstruments = 4;
    int maxSamplesPerInstrument = 3;
    uint32_t maxSampleFrames = 2000;
    bool samples16Bit = true;
    bool oddLengths = true;      // 16-bit samples of odd byte length too
    bool midi = true;            // varied MIDI fields (otherwise the defaults)
    int commandLimit = 41;       // commands 0..commandLimit-1 in both columns
    bool leftColumn = true;      // otherwise left command and parameter stay 0
    bool keyOff = true;
    // Varied new-note actions, duplicate checks, random variation, filter
    // values, pitch and filter envelopes, sample sustain loops and tracks
    // starting in surround (otherwise all off, as in songs made before them).
    bool voiceFields = false;
    // Last say over every generated event (restrict it to what a format maps).
    std::function<void(PatternEvent&)> shapeEvent;
};

// A new song; delete it when done (the song releases its samples).
Song* MakeFixtureSong(uint32_t seed, const SongFixtureOptions& options = {});

// Gives the sample `bytes` of data: sets length (the sample's flags decide
// 8 or 16 bits), clamps the loop and loads the data from memory into the
// song's sample memory. formatFlags as LoadSampleData's (SampleDataSigned by
// default). Returns false when there was no memory.
bool LoadFixtureSampleData(Sample& sample, const std::vector<uint8_t>& bytes,
                           int formatFlags = 1 /* SampleDataSigned */);

struct SongCompareOptions {
    // Names of the song, its instruments and samples are compared up to this
    // many characters (0 ignores them).
    size_t nameLength = 32;
    bool composer = true;
    bool sourceFileName = true;
    bool trackNames = true;      // the first trackCount names
    bool patternNames = true;
    bool songSettings = true;    // flags, tempo, speed, initial panning and surround
    // Map, flags, envelopes, fadeout, vibrato, new-note action, duplicate
    // check, random variation, filter.
    bool instrumentSettings = true;
    bool midi = true;
    bool sampleVolumes = true;   // defaultVolume, baseVolume, panning
    bool sustainLoops = true;
    // Tuning: exact frequency and base note when negative, otherwise the rate
    // of note 48 may differ by this many cents.
    int tuningCents = -1;
};

// Compares everything a song file stores: orders, pattern lengths and the
// events of tracks below trackCount (a pattern without events equals an empty
// one), instruments and samples with data. patternWidth itself is not compared.
::testing::AssertionResult SongsEqual(const Song& expected, const Song& actual,
                                      const SongCompareOptions& options = {});
::testing::AssertionResult InstrumentsEqual(const Instrument& expected, const Instrument& actual,
                                            const SongCompareOptions& options = {});
::testing::AssertionResult SamplesEqual(const Sample& expected, const Sample& actual,
                                        const SongCompareOptions& options = {});

// A test with a fresh temporary directory for files the code under test opens
// by name; the directory is removed afterwards.
class TempFileTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes the bytes to `name` in the directory and returns the file's path.
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes);
    std::string directory_;
};
