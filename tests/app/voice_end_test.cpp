// Freeing what voices play while the real mixer runs with volume ramping:
// a fading voice keeps reading its sample, so everything that frees sample
// memory must end the voices at once. Under the address sanitizer a read of
// freed memory here is a failure.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../sound/mixer_fixture.h"
#include "app/song_replacement.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"

namespace {

constexpr uint32_t kFrames = 20000;
constexpr int kTracks = 4;

// A song whose every track plays a long looped sample, its data allocated
// through the device as a loaded module's is.
Song* LoudSong() {
    Song* song = new Song;
    song->patternWidth = kTracks;
    song->trackCount = kTracks;
    song->instruments = new Instrument[1];
    song->instrumentCount = 1;
    Instrument& instrument = song->instruments[0];
    InitInstrument(instrument);
    EXPECT_TRUE(SetSampleCount(instrument, 1));
    Sample& sample = instrument.samples[0];
    InitSample(sample);
    EXPECT_EQ(AllocateSampleData(&sample, kFrames), 0);
    sample.length = kFrames;
    for (uint32_t i = 0; i < kFrames; ++i) sample.data[i] = static_cast<int8_t>((i * 7) & 0x7f);
    sample.loopType = LoopForward;
    sample.loopStart = 0;
    sample.loopEnd = kFrames;
    PrepareLoopTail(&sample);
    ComputeSampleTuning(sample);

    song->patterns = new Pattern[1];
    song->patternCount = 1;
    song->patterns[0].lastRow = 63;
    song->patterns[0].events = AllocatePatternEvents(kTracks, 64);
    for (int track = 0; track < kTracks; ++track) {
        PatternEvent& event = song->patterns[0].events[track];
        event.note = static_cast<uint8_t>(48 + track);
        event.instrument = 1;
    }
    song->orders = new OrderEntry[1];
    song->orders[0].pattern = 0;
    song->orderCount = 1;
    return song;
}

class VoiceEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMixer(OutputStereo | Output16Bit, InterpolationRamping, kTracks);
        ResetPlayerTables();
        currentSong = LoudSong();
        PrepareSong(currentSong);
        mixer.samplesPerTick = 441;
        mixer.samplesUntilTick = 0;
        VXA.SetTickCallback(PlayerTick);
        currentSong->Play();
        Mix(4096);
        for (int voice = 0; voice < kTracks; ++voice) ASSERT_TRUE(VXA.IsVoiceActive(voice)) << voice;
    }
    void TearDown() override {
        delete currentSong;
        currentSong = nullptr;
        ResetPlayerTables();
        InstallDefaultDeviceTable();
    }
};

TEST_F(VoiceEnd, ReplacingTheSongLeavesNoVoiceReadingItsSamples) {
    ReplaceCurrentSong(new Song);
    for (int voice = 0; voice < kMixerVoices; ++voice) EXPECT_FALSE(VXA.IsVoiceActive(voice)) << voice;
    Mix(8192);  // a fading voice would read the freed sample here
}

TEST_F(VoiceEnd, StoppingAnInstrumentOrASampleEndsItsVoicesWithoutAFade) {
    Sample& sample = currentSong->instruments[0].samples[0];
    currentSong->Stop();
    StopSample(&sample);
    for (int voice = 0; voice < kTracks; ++voice) EXPECT_FALSE(VXA.IsVoiceActive(voice)) << voice;
    FreeSampleData(&sample);
    Mix(8192);

    // The same for a whole instrument, on a note still fading in.
    ASSERT_EQ(AllocateSampleData(&sample, kFrames), 0);
    std::memset(sample.data, 1, kFrames);
    PlayNote(0, &currentSong->instruments[0], 48);
    Mix(64);
    ASSERT_TRUE(VXA.IsVoiceActive(0));
    StopInstrument(&currentSong->instruments[0]);
    EXPECT_FALSE(VXA.IsVoiceActive(0));
    FreeSampleData(&sample);
    Mix(8192);
}

TEST_F(VoiceEnd, OrdinaryNoteStopsStillFade) {
    StopChannel(0);
    EXPECT_TRUE(VXA.IsVoiceActive(0)) << "a ramped stop fades out over the next frames";
}

TEST_F(VoiceEnd, AnEndedVoiceSwitchedOnAgainReadsNothing) {
    currentSong->Stop();
    EndChannelAtOnce(1);
    VXA.SetVoiceActive(1, 1);
    Mix16(2048);
    EXPECT_FALSE(VXA.IsVoiceActive(1));
}

}  // namespace
