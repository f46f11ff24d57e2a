// "New" and song replacement without a screen: what the player and the song
// are left with.
#include "app/song_replacement.h"

#include <gtest/gtest.h>

#include <string>

#include "../player/recording_device.h"
#include "song/formats/module_saver.h"
#include "song/sample_memory.h"
#include "sound/sound_device.h"
#include "test_support.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"

namespace {

class SongReplacement : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        AddPattern(64, {{0, 0, Note(48, 1)}});
        SetOrders({0});
        AddInstrument();
        currentSong = song;
        PrepareSong(song);
        songModified = 1;
    }
    void TearDown() override {
        // The fixture deletes the song it made; a replaced one is ours.
        if (currentSong != song) {
            delete currentSong;
        }
        currentSong = nullptr;
        PlayerTest::TearDown();
    }
    // A note previewed on a track beyond the song's width, as the
    // keyboard does.
    void PreviewOnTrack(int track) { PlayNote(track, &InstrumentAt(1), 48); }
};

TEST_F(SongReplacement, NewModuleSilencesEveryTrackBeforeFreeingInstruments) {
    Play();
    Tick(2);
    PreviewOnTrack(9);
    ASSERT_NE(voices[9].instrument, nullptr);
    uint32_t generation = songGeneration;
    Song* old = song;

    ASSERT_TRUE(NewModule());
    song = nullptr;  // deleted by the replacement

    EXPECT_NE(currentSong, old);
    for (int voice = 0; voice < kPlayerVoices; ++voice) {
        EXPECT_EQ(voices[voice].instrument, nullptr) << "voice " << voice;
        EXPECT_EQ(voices[voice].sample, nullptr) << "voice " << voice;
    }
    EXPECT_EQ(GetAttachedSong(), currentSong);
    EXPECT_EQ(songGeneration, generation + 1);
    EXPECT_EQ(songModified, 0);
    // One empty instrument, current: typed notes have it, and its editor
    // can load a sample into it.
    EXPECT_EQ(currentSong->instrumentCount, 1);
    EXPECT_EQ(currentSong->instruments[0].sampleCount, 0);
    EXPECT_EQ(currentInstrument, 1);
    EXPECT_EQ(currentSong->orderCount, 1) << "prepared: a first position";
    // Ticks after the replacement touch only the new song.
    currentSong->Play();
    for (int i = 0; i < 10; ++i) PlayerTick();
}

TEST_F(SongReplacement, NewSongKeepsInstrumentsAndClearsPatterns) {
    AddPattern(32);
    SetOrders({0, 1, 0});
    PrepareSong(song);
    Play();
    Tick(3);
    uint32_t generation = songGeneration;

    ASSERT_TRUE(NewSong());

    EXPECT_EQ(currentSong, song);
    EXPECT_EQ(song->playing, 0);
    EXPECT_EQ(song->instrumentCount, 1);
    EXPECT_EQ(song->orderCount, 1);
    EXPECT_EQ(song->patternCount, 1);
    EXPECT_EQ(song->orders[0].pattern, 0);
    EXPECT_EQ(song->patterns[0].events[0].note, EventNone) << "an empty pattern";
    EXPECT_EQ(songGeneration, generation + 1);
    EXPECT_EQ(songModified, 0);
}

TEST_F(SongReplacement, NewInstrumentsNeedsInstruments) {
    PreviewOnTrack(2);
    uint32_t generation = songGeneration;
    ASSERT_TRUE(NewInstruments());
    EXPECT_EQ(song->instrumentCount, 0);
    EXPECT_EQ(song->instruments, nullptr);
    EXPECT_EQ(voices[2].instrument, nullptr);
    EXPECT_EQ(songGeneration, generation + 1);

    songModified = 0;
    EXPECT_FALSE(NewInstruments()) << "nothing left to delete";
    EXPECT_EQ(songGeneration, generation + 1);
    EXPECT_EQ(songModified, 0);
}

// Notes typed after a load sound: the first instrument with samples is the
// current one, not an empty first instrument.
TEST_F(SongReplacement, ALoadedSongMakesItsFirstInstrumentWithSamplesCurrent) {
    const SoundDeviceAPI recording = VXA;
    InstallDefaultDeviceTable();  // sample data through the real sample store
    const std::string directory = MakeTempDirectory();
    // Instruments by what their samples hold: "n" no sample, "e" one
    // sample of length 0, "s" one with sound.
    struct Case {
        const char* instruments;
        int current;
    };
    const Case cases[] = {{"nss", 2}, {"eens", 4}, {"enes", 4}, {"ee", 1}, {"s", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instruments);
        const std::string path = directory + "/" + c.instruments + ".qzm";
        {
            // Freed while the real sample store is the device's.
            Song tune;
            const int count = static_cast<int>(std::string(c.instruments).size());
            tune.instruments = new Instrument[count];
            tune.instrumentCount = static_cast<uint8_t>(count);
            for (int i = 0; i < count; ++i) {
                InitInstrument(tune.instruments[i]);
                if (c.instruments[i] == 'n') continue;
                ASSERT_TRUE(SetSampleCount(tune.instruments[i], 1));
                if (c.instruments[i] == 'e') continue;
                Sample& sample = tune.instruments[i].samples[0];
                ASSERT_EQ(AllocateSampleData(&sample, 64), 0);
                sample.length = 64;
            }
            ASSERT_EQ(SaveModuleFile(path.c_str(), &tune), 0);
        }
        currentInstrument = 0;
        // The fixture's song shares a buffer the real store did not make.
        if (currentSong == song) currentSong = new Song;
        ASSERT_TRUE(LoadModuleByName(path));
        EXPECT_EQ(currentInstrument, c.current);
    }
    ReplaceCurrentSong(new Song);
    VXA = recording;
}

}  // namespace
