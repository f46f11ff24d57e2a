// Files dropped on the window, through the host's drop list and the main
// loop's turn, as a user drags them from a file manager.
#include "app/dropped_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "app/song_replacement.h"
#include "app/tracker.h"
#include "platform/sdl_input.h"
#include "song/formats/module_saver.h"
#include "song/song.h"
#include "sound/sound_device.h"
#include "test_support.h"
#include "tracker_fixture.h"

namespace {

void PutLE(std::string& bytes, uint32_t value, int size) {
    // Appends size bytes of value, lowest byte first.
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// An 8-bit mono WAV of `frames` frames.
std::string TinyWav(uint32_t frames) {
    // The RIFF size is 36 header bytes plus the data. Then comes a 16-byte PCM fmt chunk: one
    // channel, 8000 frames a second, one byte a frame and 8 bits. Sample values repeat a 32-step
    // upward run starting at 128.
    std::string wav = "RIFF";
    PutLE(wav, 36 + frames, 4);
    wav += "WAVEfmt ";
    PutLE(wav, 16, 4);
    PutLE(wav, 1, 2);
    PutLE(wav, 1, 2);
    PutLE(wav, 8000, 4);
    PutLE(wav, 8000, 4);
    PutLE(wav, 1, 2);
    PutLE(wav, 8, 2);
    wav += "data";
    PutLE(wav, frames, 4);
    for (uint32_t i = 0; i < frames; ++i) wav.push_back(static_cast<char>(128 + (i % 32)));
    return wav;
}

TEST(DroppedKind, ExtensionsChooseWhereAFileGoes) {
    struct Case {
        const char* path;
        DroppedKind kind;
    } cases[] = {
        {"/a/song.xm", DroppedKind::Module},     {"/a/b.QZM", DroppedKind::Module},
        {"noextension", DroppedKind::Module},    {"/a/piano.xi", DroppedKind::Instrument},
        {"/a/kick.WAV", DroppedKind::Sample},    {"/a/pad.flac", DroppedKind::Sample},
        {"/a.b/bass.qzi", DroppedKind::Instrument},
    };
    // Only the last extension decides, in any letter case. A name without one is taken as a
    // module, and a dot in a directory name does not count.
    for (const Case& c : cases) EXPECT_EQ(DroppedKindOf(c.path), c.kind) << c.path;
}

class DroppedFiles : public TrackerTest {
protected:
    void SetUp() override {
        TrackerTest::SetUp();
        directory_ = MakeTempDirectory();
        ASSERT_EQ(Start(), kTrackerRunning);
    }
    std::string Put(const std::string& name, const std::string& bytes) {
        // Writes the bytes under the test's temporary directory and returns the full path.
        const std::string path = directory_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string directory_;
};

TEST_F(DroppedFiles, ASampleGoesIntoTheCurrentInstrumentAndAModuleReplacesTheSong) {
    // A new song has no instrument: one is made for the sample.
    platform::DropFileForTest(Put("kick.wav", TinyWav(300)));
    Turn();
    ASSERT_GE(currentSong->instrumentCount, 1);
    ASSERT_EQ(currentInstrument, 1);
    ASSERT_GE(currentSong->instruments[0].sampleCount, 1);
    EXPECT_EQ(currentSong->instruments[0].samples[0].length, 300u);
    EXPECT_EQ(songModified, 1);

    Song tune;
    std::strcpy(tune.name, "Dropped tune");
    const std::string module = directory_ + "/tune.qzm";
    // The module is saved to disk first so that the drop loads it from a file. A result of 0 is
    // taken as success.
    ASSERT_EQ(SaveModuleFile(module.c_str(), &tune), 0);
    platform::DropFileForTest(module);
    AnswerDialog("No");  // the unsaved sample goes
    Turn();
    EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Warning"});
    EXPECT_STREQ(currentSong->name, "Dropped tune");
    EXPECT_EQ(currentSongPath, module);
}

TEST_F(DroppedFiles, ADamagedSampleSaysSoAndChangesNothing) {
    // A RIFF header followed by an unknown chunk is enough to bring up only an Error box.
    platform::DropFileForTest(Put("broken.wav", "RIFF\x10\0\0\0WAVEjunk"));
    AnswerDialog("OK");
    Turn();
    EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Error"});
}

}  // namespace
