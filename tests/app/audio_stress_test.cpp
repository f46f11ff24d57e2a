// The real mixer with volume ramping (waiting and crossfading) runs on a
// thread of its own, as the audio callback does (mixing holding the
// interrupt lock), while the foreground replaces songs, adds and removes
// instruments, resizes patterns, reallocates sample data and writes event
// bytes through the door the editors use (tests/editors/edit_stress_test.cpp
// runs the windows' own operations). The song's notes outlive their
// track's next ones on spare voices (held, fading, released from sustain
// loops), some filtered. Under the address sanitizer nothing may read
// freed memory; under the race detector nothing may race.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "../sound/mixer_fixture.h"
#include "app/song_replacement.h"
#include "edit/song_door.h"
#include "editors/pattern_grid.h"
#include "platform/interrupt_lock.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/effect_command.h"
#include "song/song.h"
#include "sound/sample_store.h"

namespace {

constexpr int kTracks = 8;
constexpr int kRounds = 600;

bool FillSample(Sample& sample, uint32_t frames, int seed) {
    InitSample(sample);
    if (AllocateSampleData(&sample, frames) != 0) return false;
    sample.length = frames;
    for (uint32_t i = 0; i < frames; ++i) sample.data[i] = static_cast<int8_t>((i * (seed + 3)) & 0x7f);
    sample.loopType = LoopForward;
    sample.loopStart = frames / 4;
    sample.loopEnd = frames;
    PrepareLoopTail(&sample);
    ComputeSampleTuning(sample);
    return true;
}

// By the seed: notes that go on held, fade out, or are released from their
// sample's sustain loop, with a duplicate check and a filter, or are cut.
void InitToneInstrument(Instrument& instrument, int seed) {
    InitInstrument(instrument);
    EXPECT_TRUE(SetSampleCount(instrument, 1));
    Sample& sample = instrument.samples[0];
    EXPECT_TRUE(FillSample(sample, 4000 + 977 * static_cast<uint32_t>(seed % 7), seed));
    switch (seed % 4) {
    case 0: instrument.newNoteAction = NewNoteContinue; break;
    case 1:
        instrument.newNoteAction = NewNoteFade;
        instrument.fadeout = 2048;
        break;
    case 2:
        instrument.newNoteAction = NewNoteOff;
        instrument.duplicateCheckType = DuplicateCheckInstrument;
        instrument.duplicateCheckAction = DuplicateNoteFade;
        instrument.filterCutoff = kFilterValueSet | static_cast<uint8_t>(40 + seed % 60);
        instrument.filterResonance = kFilterValueSet | 64;
        sample.sustainLoopType = LoopPingPong;
        sample.sustainLoopStart = 100;
        sample.sustainLoopEnd = 900;
        break;
    default: break;
    }
}

Song* BusySong(int seed) {
    Song* song = new Song;
    song->patternWidth = kTracks;
    song->trackCount = kTracks;
    song->initialSpeed = 1;
    song->instrumentCount = 3;
    song->instruments = new Instrument[3];
    for (int i = 0; i < 3; ++i) InitToneInstrument(song->instruments[i], seed + i);
    song->patternCount = 1;
    song->patterns = new Pattern[1];
    song->patterns[0].lastRow = 15;
    song->patterns[0].events = AllocatePatternEvents(kTracks, 16);
    for (int row = 0; row < 16; ++row) {
        PatternEvent& event = song->patterns[0].events[row * kTracks + row % kTracks];
        event.note = static_cast<uint8_t>(36 + (row * 5 + seed) % 48);
        event.instrument = static_cast<uint8_t>(1 + row % 3);
        // Key offs release the notes; past-note cuts end the track's others.
        PatternEvent& after = song->patterns[0].events[((row + 3) % 16) * kTracks + row % kTracks];
        if (row % 4 == 1) after.note = EventKeyOff;
        if (row % 5 == 2) after.rightCommand = CommandNoteAction, after.rightParameter = NoteActionPastCut;
    }
    song->orderCount = 1;
    song->orders = new OrderEntry[1];
    song->orders[0].pattern = 0;
    return song;
}

// Each change goes through the door, as the windows' edits do.
void AddInstrument(Song& song, int seed) {
    Instrument added;
    InitToneInstrument(added, seed);
    if (!door::AppendInstrument(song, added)) ReleaseInstrument(added);
}

void RemoveLastInstrument(Song& song) {
    if (song.instrumentCount <= 1) return;
    Instrument taken;
    if (door::TakeLastInstrument(song, taken)) ReleaseInstrument(taken);
}

void ResizePattern(Song& song, int rows) {
    Pattern& pattern = song.patterns[0];
    Pattern fresh;
    fresh.events = AllocatePatternEvents(song.patternWidth, rows);
    ASSERT_NE(fresh.events, nullptr);
    fresh.lastRow = static_cast<uint16_t>(rows - 1);
    const int kept = std::min(rows, pattern.lastRow + 1);
    std::memcpy(fresh.events, pattern.events, sizeof(PatternEvent) * song.patternWidth * kept);
    door::ExchangePatternGrid(song, 0, fresh);
    delete[] fresh.events;
}

void ReallocateSample(Instrument& owner, uint32_t frames, int seed) {
    Sample replacement;
    ASSERT_TRUE(FillSample(replacement, frames, seed));
    door::ExchangeSampleRecord(owner, 0, replacement);
    FreeSample(replacement);
}

// "Clear" or a loaded instrument: a whole new record in place of the old.
void ReplaceInstrument(Song& song, int number, int seed) {
    Instrument replacement;
    InitToneInstrument(replacement, seed);
    door::ExchangeInstrumentRecord(song, number, replacement);
    ReleaseInstrument(replacement);
}

// A typed note, stored as the pattern editor stores it.
void TouchEvents(Song& song, int round) {
    const int row = round * 3 % (song.patterns[0].lastRow + 1);
    PatternEvent event = song.patterns[0].events[row * song.patternWidth + round % kTracks];
    event.note = static_cast<uint8_t>(24 + round % 60);
    event.instrument = static_cast<uint8_t>(1 + round % 3);
    StoreEvent(song, 0, row, round % kTracks, event);
}

class AudioStress : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        ResetMixer(OutputStereo | Output16Bit, GetParam(), kTracks);
        ResetPlayerTables();
        currentSong = BusySong(0);
        PrepareSong(currentSong);
        mixer.samplesPerTick = 64;
        mixer.samplesUntilTick = 0;
        VXA.SetTickCallback(PlayerTick);
        currentSong->Play();
    }
    void TearDown() override {
        delete currentSong;
        currentSong = nullptr;
        ResetPlayerTables();
        InstallDefaultDeviceTable();
    }
};

TEST_P(AudioStress, EditingWhileTheMixerRunsOnItsOwnThread) {
    std::atomic<bool> stop{false};
    std::atomic<long> buffers{0};
    std::thread audio([&] {
        std::vector<uint8_t> out(2048);
        while (!stop.load(std::memory_order_relaxed)) {
            {
                platform::InterruptGuard guard;
                MixBuffer(out.data(), static_cast<uint32_t>(out.size()));
                buffers.fetch_add(1, std::memory_order_relaxed);
            }
            std::this_thread::yield();
        }
    });

    for (int round = 0; round < kRounds; ++round) {
        // Each edit lands between two buffers the mixer made.
        const long seen = buffers.load();
        while (buffers.load() == seen) std::this_thread::yield();
        Song& song = *currentSong;
        switch (round % 6) {
            case 0:
                if (round % 60 == 0) {
                    ReplaceCurrentSong(BusySong(round));
                    currentSong->Play();
                } else {
                    AddInstrument(song, round);
                }
                break;
            case 1: RemoveLastInstrument(song); break;
            case 2: ResizePattern(song, 8 + round % 120); break;
            case 3:
                ReallocateSample(song.instruments[round % song.instrumentCount], 1000 + round * 13 % 9000, round);
                break;
            case 4: TouchEvents(song, round); break;
            case 5: ReplaceInstrument(song, 1 + round % song.instrumentCount, round); break;
        }
    }
    stop = true;
    audio.join();
    EXPECT_GT(buffers.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(AudioStressModes, AudioStress,
                         ::testing::Values(InterpolationRamping, InterpolationCrossfade));

}  // namespace
