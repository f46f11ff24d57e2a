// The real-time path through SDL's disk audio driver produces the bytes a
// rendering of the same song and settings produces, whatever the ring and
// the host's request sizes: the ticks fall at the same output frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/terminal_player.h"
#include "platform/sdl_audio.h"
#include "player/sequencer.h"
#include "sb_card_fixture.h"
#include "render/disk_writer.h"
#include "sound/render_fixture.h"
#include "test_support.h"

namespace {

// A short song with notes on every track, a tempo change and an end.
Song* MakeSong() {
    Song* song = MakeRenderSong(3, 2, 16);
    AddSawInstrument(song);
    for (int pattern = 0; pattern < 2; ++pattern)
        for (int row = 0; row < 16; row += 2) {
            PatternEvent& event = EventAt(song, pattern, row, row / 2 % 4);
            event.note = static_cast<uint8_t>(36 + (row * 5 + pattern * 7) % 40);
            event.instrument = 1;
        }
    EventAt(song, 1, 4, 1).leftCommand = 15;  // tempo 150 from here
    EventAt(song, 1, 4, 1).leftParameter = 150;
    return song;
}

struct Case {
    uint16_t version;
    int bits, channels;
    uint16_t ringBytes;
    uint32_t requestBytes;  // what the host asks for at a time
};

class SbPlaybackTest : public SbCardTest, public ::testing::WithParamInterface<Case> {
protected:
    std::string directory = MakeTempDirectory();

    void SetUp() override {
        SbCardTest::SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (directory + "/host.raw").c_str(), 1);
        platform::SetHostAudioPumpedByCaller(true);
    }
    void TearDown() override {
        SbCardTest::TearDown();
        platform::DetachSoundBlasterCard();
        platform::SetHostAudioPumpedByCaller(false);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("VEXO_SB_DSP");
        std::remove((directory + "/host.raw").c_str());
        std::remove((directory + "/render.wav").c_str());
        rmdir(directory.c_str());
        delete currentSong;
        currentSong = nullptr;
    }

    std::vector<uint8_t> Render(const PlaybackSettings& settings) {
        RenderSettings render;
        render.rate = settings.rate;
        render.bits = settings.bits;
        render.channels = settings.channels;
        render.volume = settings.volume;
        const std::string path = directory + "/render.wav";
        EXPECT_EQ(WriteSoundFile(path.c_str(), render), RenderOk);
        const std::vector<uint8_t> file = ReadWholeFile(path);
        const uint32_t bytes = GetLE32(file.data() + 40);
        return std::vector<uint8_t>(file.begin() + 44, file.begin() + 44 + bytes);
    }
};

TEST_P(SbPlaybackTest, HostReceivesTheRenderedBytes) {
    const Case c = GetParam();
    setenv("BLASTER", "A220 I5 D1 H5 T6", 1);
    setenv("VEXO_SB_DSP", c.version >= 0x400 ? "4.05" : "3.02", 1);
    platform::SetHostAudioRequest({44100, c.bits, c.channels, 512});
    currentSong = MakeSong();

    soundHardware.ringBytes = c.ringBytes;
    if (VXAInit(1) != 0 || !platform::HostAudioOpen()) GTEST_SKIP() << "no disk audio: " << VXAGetErrorMessage();
    PlaybackSettings settings;
    settings.bits = c.bits;
    settings.channels = c.channels;
    settings.rate = 44100;
    // Older cards run at what their time constant allows; the rendering is
    // made at that rate.
    VXA.SetStereo(c.channels == 2);
    VXA.SetMixingFrequency(settings.rate);
    settings.rate = VXA.GetMixingFrequency();
    VXA.Stop();
    const std::vector<uint8_t> expected = Render(settings);
    ASSERT_GT(expected.size(), 100000u);

    StartRealTimePlayback(currentSong, settings);
    std::vector<uint8_t> heard;
    std::vector<uint8_t> request(c.requestBytes);
    // Beyond the rendering's end by a ring and a tick, where the end is seen.
    while (heard.size() < expected.size() + c.ringBytes + 16384) {
        platform::PumpHostAudio(request.data(), c.requestBytes);
        heard.insert(heard.end(), request.begin(), request.end());
    }
    StopRealTimePlayback(currentSong);
    EXPECT_TRUE(RealTimePlaybackEnded());

    // The first turn of the ring is the silence the start put there.
    const uint8_t silence = c.bits == 16 ? 0 : 0x80;
    const size_t offset = platform::GetHostAudioStats().converting ? 0 : c.ringBytes;
    ASSERT_FALSE(platform::GetHostAudioStats().converting);
    ASSERT_GE(heard.size(), offset + expected.size());
    EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + offset, [&](uint8_t b) { return b == silence; }));
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), heard.begin() + offset);
    EXPECT_EQ(mismatch.first - expected.begin(), static_cast<ptrdiff_t>(expected.size()));
}

INSTANTIATE_TEST_SUITE_P(RingsAndRequests, SbPlaybackTest,
                         ::testing::Values(Case{0x405, 16, 2, 256, 4096}, Case{0x405, 16, 2, 2048, 256},
                                           Case{0x405, 16, 2, 32768, 4100}, Case{0x405, 8, 1, 256, 1000},
                                           Case{0x405, 8, 2, 2048, 4096}));

}  // namespace
