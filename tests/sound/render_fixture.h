// Small songs for renderings: one pattern per order position, 64 rows by
// default, an optional instrument with a looped saw wave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/sample_memory.h"
#include "song/song.h"
#include "sound/sound_device.h"

// Builds small songs for rendering tests: MakeRenderSong gives each order position a pattern and
// allocates empty patterns of a fixed row count, EventAt then addresses single events in them, and
// AddSawInstrument fills in the song's only instrument. ReadWholeFile returns a file's bytes.
// EventAt and AddSawInstrument work on a song that MakeRenderSong has set up.
inline Song* MakeRenderSong(int orderCount, int patternCount = 1, int rows = 64) {
    Song* song = new Song();
    song->initialSpeed = 6;
    song->initialTempo = 125;
    song->patternWidth = 4;
    song->trackCount = 4;
    song->orderCount = static_cast<uint16_t>(orderCount);
    song->orders = new OrderEntry[orderCount];
    // Orders cycle through the patterns: 5 orders over 2 patterns play patterns 0, 1, 0, 1, 0.
    for (int i = 0; i < orderCount; ++i) song->orders[i].pattern = static_cast<uint16_t>(i % patternCount);
    song->patternCount = static_cast<uint16_t>(patternCount);
    song->patterns = new Pattern[patternCount];
    for (int p = 0; p < patternCount; ++p) {
        // lastRow is the last row's index, so 64 rows store 63.
        song->patterns[p].lastRow = static_cast<uint16_t>(rows - 1);
        song->patterns[p].events = AllocatePatternEvents(song->patternWidth, rows);
    }
    return song;
}

inline PatternEvent& EventAt(Song* song, int pattern, int row, int track) {
    // Events are stored row by row, patternWidth per row: row 2, track 1 at width 4 is event 9.
    return song->patterns[pattern].events[row * song->patternWidth + track];
}

// One instrument whose one sample is a looped 8-bit saw of 64 bytes.
inline void AddSawInstrument(Song* song) {
    song->instrumentCount = 1;
    song->instruments = new Instrument[1];
    Instrument& instrument = song->instruments[0];
    InitInstrument(instrument);
    SetSampleCount(instrument, 1);
    Sample& sample = instrument.samples[0];
    InitSample(sample);
    std::vector<uint8_t> bytes(64);
    // Values rise by 4 per byte, from -128 to 124 read as signed, one saw period over the 64-byte
    // loop.
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(i * 4 - 128);
    sample.length = 64;
    sample.loopType = LoopForward;
    sample.loopStart = 0;
    sample.loopEnd = 64;
    AllocateSampleData(&sample, 64);
    ByteReader reader(bytes.data(), bytes.size());
    LoadSampleData(reader, &sample, SampleDataSigned);
}

inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    platform::DosFile file;
    std::vector<uint8_t> bytes;
    // A file that can't be opened gives an empty vector, just as an empty file does.
    if (!platform::DosOpen(file, path.c_str())) return bytes;
    bytes.resize(static_cast<size_t>(platform::DosFileLength(file)));
    platform::DosRead(file, bytes.data(), bytes.size());
    platform::DosClose(file);
    return bytes;
}
