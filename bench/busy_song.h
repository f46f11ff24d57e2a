// The song both whole-song benchmarks play: 32 channels, a note on every
// channel every 8 rows, volume slides and vibrato in between, so every
// voice is always sounding.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/sample_memory.h"
#include "song/song.h"
#include "sound/sound_device.h"

namespace bench {

// kChannels is both the pattern width and the track count, and events are indexed as row *
// kChannels + track, so changing it changes the whole grid.
constexpr int kChannels = 32;

inline void AddSample(Instrument& instrument, bool sixteen, int seed) {
    InitInstrument(instrument);
    SetSampleCount(instrument, 1);
    Sample& sample = instrument.samples[0];
    InitSample(sample);
    // A seed gives each sample its own length and pitch: seed 3 makes 4300 frames, and 8600 bytes
    // when sixteen.
    const uint32_t frames = 4000 + seed * 100;
    std::vector<uint8_t> bytes(frames * (sixteen ? 2 : 1));
    for (uint32_t i = 0; i < frames; ++i) {
        // Peaks reach 0.7 + 0.1 = 0.8, so scaling by 32767 or 127 never leaves the signed range.
        const double value = std::sin(i * (0.03 + seed * 0.004)) * 0.7 + std::sin(i * 0.21) * 0.1;
        if (sixteen)
            PutLE16(&bytes[2 * i], static_cast<uint16_t>(static_cast<int16_t>(value * 32767)));
        else
            bytes[i] = static_cast<uint8_t>(static_cast<int8_t>(value * 127));
    }
    sample.flags = sixteen ? Sample16Bit : 0;
    sample.length = static_cast<uint32_t>(bytes.size());
    sample.loopType = LoopForward;
    // Division binds tighter than &, so the loop start is a quarter of the bytes rounded down to a
    // multiple of 4, e.g. 8200 / 4 = 2050 becomes 2048, which keeps 16-bit frames whole.
    sample.loopStart = sample.length / 4 & ~3u;
    sample.loopEnd = sample.length;
    ComputeSampleTuning(sample);
    // The data must be allocated before LoadSampleData fills it from the reader as signed bytes.
    AllocateSampleData(&sample, sample.length);
    ByteReader reader(bytes.data(), bytes.size());
    LoadSampleData(reader, &sample, SampleDataSigned | (sixteen ? SampleData16Bit : 0));
}

// The caller owns the returned Song and deletes it.
inline Song* MakeBusySong() {
    Song* song = new Song();
    song->patternWidth = kChannels;
    song->trackCount = kChannels;
    song->instrumentCount = 8;
    song->instruments = new Instrument[8];
    // Odd instruments are 16-bit and even ones 8-bit.
    for (int i = 0; i < 8; ++i) AddSample(song->instruments[i], i % 2 == 1, i);
    song->patternCount = 1;
    song->patterns = new Pattern[1];
    song->patterns[0].lastRow = 63;
    song->patterns[0].events = AllocatePatternEvents(kChannels, 64);
    for (int row = 0; row < 64; ++row) {
        for (int track = 0; track < kChannels; ++track) {
            PatternEvent& event = song->patterns[0].events[row * kChannels + track];
            // Each track gets a note every 8 rows, staggered by track: track 3 plays at rows 5, 13
            // and so on, with note 36 + (5*7 + 3*5) % 36 = 50 at row 5, always within 36..71.
            if ((row + track) % 8 == 0) {
                event.note = static_cast<uint8_t>(36 + (row * 7 + track * 5) % 36);
                event.instrument = static_cast<uint8_t>(1 + track % 8);
            } else if (row % 8 == 4) {
                event.leftCommand = 10;  // volume slide down
                event.leftParameter = 0x01;
            } else {
                event.leftCommand = 4;  // vibrato
                event.leftParameter = 0x34;
            }
        }
    }
    song->orderCount = 8;
    song->orders = new OrderEntry[8];
    return song;
}

}  // namespace bench
