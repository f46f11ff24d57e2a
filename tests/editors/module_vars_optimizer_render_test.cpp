// The optimizer on the demo song grown with things it removes: the
// rendering of the optimised song equals the original's byte for byte, and
// the optimizer and "Sub" run between mixed blocks of a playing song
// (under the address sanitizer nothing freed is read).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "../player/recording_device.h"
#include "edit/edit_history.h"
#include "edit/instrument_list_edits.h"
#include "editors/optimizer.h"
#include "editors/order_edits.h"
#include "lists_window_fixture.h"
#include "platform/dos_file.h"
#include "player/sequencer.h"
#include "render/disk_writer.h"
#include "song/formats/byte_io.h"
#include "song/formats/module_loader.h"
#include "song/sample_memory.h"
#include "sound/mixer.h"
#include "sound/sound_device.h"
#include "test_support.h"

namespace {

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

// A sampled instrument appended to the song (data through the device table).
void AppendSampledInstrument(Song& song, const char* name) {
    auto* instruments = new Instrument[song.instrumentCount + 1];
    std::copy_n(song.instruments, song.instrumentCount, instruments);
    delete[] song.instruments;
    song.instruments = instruments;
    Instrument& instrument = instruments[song.instrumentCount++];
    InitInstrument(instrument);
    std::snprintf(instrument.name, kNameSize, "%s", name);
    ASSERT_TRUE(SetSampleCount(instrument, 1));
    Sample& sample = instrument.samples[0];
    InitSample(sample);
    std::vector<uint8_t> bytes(512);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    sample.length = static_cast<uint32_t>(bytes.size());
    ComputeSampleTuning(sample);
    ASSERT_EQ(AllocateSampleData(&sample, sample.length), 0);
    ByteReader reader(bytes.data(), bytes.size());
    LoadSampleData(reader, &sample, SampleDataSigned);
}

void AppendEmptyInstrument(Song& song, const char* name) {
    ASSERT_TRUE(AddInstrument(song));
    std::snprintf(song.instruments[song.instrumentCount - 1].name, kNameSize, "%s", name);
}

// The demo song with: an unplayed pattern using a sampled instrument only it
// names, an unused empty instrument, and an empty instrument that an event
// of a played pattern names.
Song* GrownDemoSong() {
    Song* song = LoadModule(DemoSongPath().c_str());
    if (!song) return nullptr;
    const int demoInstruments = song->instrumentCount;
    AppendSampledInstrument(*song, "only in an unplayed pattern");
    AppendEmptyInstrument(*song, "unused and empty");
    AppendEmptyInstrument(*song, "empty, named by an event");
    // The unplayed pattern: a copy of the last position's pattern, the
    // order entry then removed again.
    const int last = song->orderCount - 1;
    CopyOrder(*song, last);
    const int unplayed = song->patternCount - 1;
    int position = last + 1;
    DeleteOrder(*song, position);
    Pattern& pattern = song->patterns[unplayed];
    pattern.events[0] = Note(48, demoInstruments + 1);
    // The named empty instrument, on the first played pattern's last row.
    Pattern& played = song->patterns[song->orders[0].pattern];
    played.events[played.lastRow * song->patternWidth + 0].instrument = static_cast<uint8_t>(demoInstruments + 3);
    return song;
}

class OptimizerRender : public ::testing::Test {
protected:
    std::string directory = MakeTempDirectory();
    std::string path = directory + "/out.wav";

    void SetUp() override {
        ASSERT_FALSE(directory.empty());
        ASSERT_EQ(VXAInit(0), 0);
        ResetPlayerTables();
    }
    void TearDown() override {
        editHistory.Clear();  // what "Sub" and "Clear" replaced goes with the song
        delete currentSong;
        currentSong = nullptr;
        std::remove(path.c_str());
        rmdir(directory.c_str());
        VXAClose();
    }
    std::vector<uint8_t> Render() {
        RenderSettings settings;
        EXPECT_EQ(WriteSoundFile(path.c_str(), settings), RenderOk);
        return ReadFileBytes(path);
    }
};

TEST_F(OptimizerRender, OptimisedSongRendersIdentically) {
    currentSong = GrownDemoSong();
    ASSERT_NE(currentSong, nullptr) << "the demo song is missing: build the demo_song target";
    const int instruments = currentSong->instrumentCount;
    const int patterns = currentSong->patternCount;
    const std::vector<uint8_t> before = Render();
    ASSERT_GT(before.size(), 100000u);

    songModified = 0;
    ASSERT_TRUE(ApplyOptimizer(*currentSong, OptimizerOptions{}));
    EXPECT_EQ(songModified, 1);
    EXPECT_EQ(currentSong->patternCount, patterns - 1);
    EXPECT_EQ(currentSong->instrumentCount, instruments - 2);
    EXPECT_STREQ(currentSong->instruments[instruments - 3].name, "empty, named by an event");

    const std::vector<uint8_t> after = Render();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before);
}

// The song plays through the software mixer with volume ramping (voices
// keep fading the sample they played last) while instruments and patterns
// move and are freed between blocks.
TEST_F(OptimizerRender, EditsBetweenMixedBlocksOfAPlayingSong) {
    InstallDefaultDeviceTable();
    mixer = MixerSettings{};
    OverrideMixerOutputOptions(OutputStereo | Output16Bit);
    InstallMixer();
    ASSERT_EQ(MixerInit(), 0);
    SetMixingFrequency(44100);
    VXA.SetAmplification(128);
    VXA.SetVoiceCount(32);
    SetInterpolationMode(InterpolationRamping);
    currentSong = GrownDemoSong();
    ASSERT_NE(currentSong, nullptr);
    // A long volume envelope: its voices read their instrument every tick.
    Envelope& envelope = currentSong->instruments[0].volumeEnvelope;
    envelope.pointCount = 2;
    envelope.points[0] = {0, 64};
    envelope.points[1] = {2000, 32};
    envelope.flags = EnvelopeOn;
    ASSERT_EQ(BuildEnvelopeTable(envelope), 0);
    PrepareSong(currentSong);
    currentSong->Play();
    std::vector<int16_t> block(2 * 1024);
    auto mix = [&](int blocks) {
        for (int i = 0; i < blocks; ++i) MixBuffer(block.data(), static_cast<uint32_t>(block.size() * 2));
    };
    mix(40);
    // Previews of the instruments about to move, on tracks beyond the song's.
    PlayNote(20, &currentSong->instruments[0], 48);
    PlayNote(31, &currentSong->instruments[currentSong->instrumentCount - 3], 48);
    mix(3);
    ASSERT_TRUE(ApplyOptimizer(*currentSong, OptimizerOptions{}));
    SetPosition(GetPosition());
    mix(20);
    for (int round = 0; round < 3; ++round) {
        PlayNote(30, &currentSong->instruments[currentSong->instrumentCount - 1], 50);
        mix(2);
        ASSERT_TRUE(SubInstrument(*currentSong));
        mix(10);
        int position = GetPosition();
        CopyOrder(*currentSong, position);
        mix(5);
        DeleteOrder(*currentSong, position);
        SetPosition(static_cast<uint16_t>(position));
        mix(5);
    }
    ASSERT_TRUE(ClearInstrument(*currentSong, 1));
    mix(20);
    currentSong->Stop();
    OverrideMixerOutputOptions(-1);
}

}  // namespace
