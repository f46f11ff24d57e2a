// The disk writer's file layout, where renderings end, and that the same
// song always renders to the same bytes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "player/sequencer.h"
#include "sound/render_fixture.h"
#include "song/formats/byte_io.h"
#include "render/disk_writer.h"
#include "sound/mixer.h"
#include "test_support.h"

namespace {

constexpr uint32_t kTitleBytes = sizeof kSoundFileTitle - 1;

TEST(SoundFileLayout, HeaderFields) {
    struct Case {
        int bits, channels, rate;
        uint32_t bytesPerSecond;
        uint16_t align;
    } cases[] = {{16, 2, 44100, 176400, 4}, {8, 1, 8000, 8000, 1}, {16, 1, 22050, 44100, 2}};
    for (const Case& c : cases) {
        RenderSettings settings;
        settings.bits = c.bits;
        settings.channels = c.channels;
        settings.rate = c.rate;
        uint8_t header[kSoundFileHeaderBytes];
        BuildSoundFileHeader(header, settings, 8192, 1234);
        EXPECT_EQ(std::memcmp(header, "RIFF", 4), 0);
        EXPECT_EQ(GetLE32(header + 4), 1234u);
        EXPECT_EQ(std::memcmp(header + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(GetLE32(header + 16), 16u);
        EXPECT_EQ(GetLE16(header + 20), 1);
        EXPECT_EQ(GetLE16(header + 22), c.channels);
        EXPECT_EQ(GetLE32(header + 24), static_cast<uint32_t>(c.rate));
        EXPECT_EQ(GetLE32(header + 28), c.bytesPerSecond);
        EXPECT_EQ(GetLE16(header + 32), c.align);
        EXPECT_EQ(GetLE16(header + 34), c.bits);
        EXPECT_EQ(std::memcmp(header + 36, "data", 4), 0);
        EXPECT_EQ(GetLE32(header + 40), 8192u);
    }
}

TEST(SoundFileLayout, ListChunkHasNoPadByte) {
    ASSERT_EQ(kTitleBytes % 2, 0u);
    std::vector<uint8_t> list(SoundFileListChunkBytes());
    BuildSoundFileListChunk(list.data());
    EXPECT_EQ(list.size(), 36 + kTitleBytes);
    EXPECT_EQ(std::memcmp(list.data(), "LIST", 4), 0);
    EXPECT_EQ(GetLE32(list.data() + 4), 28 + kTitleBytes);
    EXPECT_EQ(std::memcmp(list.data() + 8, "INFOISFT", 8), 0);
    EXPECT_EQ(GetLE32(list.data() + 16), 16 + kTitleBytes);
    EXPECT_EQ(std::memcmp(list.data() + 20, "File created by ", 16), 0);
    EXPECT_EQ(std::memcmp(list.data() + 36, kSoundFileTitle, kTitleBytes), 0);
}

class DiskWriterTest : public ::testing::Test {
protected:
    std::string directory = MakeTempDirectory();
    std::string path = directory + "/out.wav";

    void SetUp() override {
        ASSERT_FALSE(directory.empty());
        ASSERT_EQ(VXAInit(0), 0);
        ResetPlayerTables();
    }
    void TearDown() override {
        if (currentSong) delete currentSong;
        currentSong = nullptr;
        platform::DosDelete(path.c_str());
        rmdir(directory.c_str());
        SetRenderProgressHooks(RenderProgressHooks{});
        VXAClose();
    }

    // Data bytes of a rendering, after checking the file's layout.
    uint32_t Render(Song* song, const RenderSettings& settings = {}) {
        if (currentSong != song) delete currentSong;
        currentSong = song;
        EXPECT_EQ(WriteSoundFile(path.c_str(), settings), RenderOk);
        std::vector<uint8_t> file = ReadWholeFile(path);
        EXPECT_GE(file.size(), kSoundFileHeaderBytes + SoundFileListChunkBytes());
        if (file.size() < kSoundFileHeaderBytes) return 0;
        const uint32_t data = GetLE32(file.data() + 40);
        EXPECT_EQ(file.size(), kSoundFileHeaderBytes + data + SoundFileListChunkBytes());
        EXPECT_EQ(GetLE32(file.data() + 4), 36 + data + 8 + 28 + kTitleBytes);
        EXPECT_EQ(std::memcmp(file.data() + kSoundFileHeaderBytes + data, "LIST", 4), 0);
        return data;
    }
};

// speed 6 x 64 rows x 882 frames per tick = 338688 frames a position, of
// 4 bytes. The song leaves the last position (back to 0) at frame 677376,
// inside a block of 2048 frames: the file ends on that frame.
constexpr uint32_t kPositionBytes = 338688u * 4;

TEST_F(DiskWriterTest, TwoPositionsAtSpeedSixTempo125) { EXPECT_EQ(Render(MakeRenderSong(2)), 2 * kPositionBytes); }

TEST_F(DiskWriterTest, StartAndEndAtTheLastPosition) {
    RenderSettings settings;
    settings.startPosition = 1;
    settings.endPosition = 1;
    EXPECT_EQ(Render(MakeRenderSong(3), settings), kPositionBytes);
}

// Songs that never leave their end position still end: once they come back
// to a row already played.
TEST_F(DiskWriterTest, LoopingSongsEnd) {
    // One position, end 0: the wrap to position 0 is a loop.
    EXPECT_EQ(Render(MakeRenderSong(1)), kPositionBytes);

    // Position 1 jumps back to 0 (command 11, position jump); the end
    // position 2 is never reached.
    Song* song = MakeRenderSong(3, 3);
    EventAt(song, 1, 63, 0).leftCommand = 11;
    EventAt(song, 1, 63, 0).leftParameter = 0;
    EXPECT_EQ(Render(song), 2 * kPositionBytes);
}

// A pattern loop plays rows again without the song looping.
TEST_F(DiskWriterTest, PatternLoopsAreNotSongLoops) {
    Song* song = MakeRenderSong(1);
    // Rows 0..31 twice (E60 at row 0, E61 at row 31): 96 rows of 6 ticks.
    EventAt(song, 0, 0, 0).leftCommand = 14;
    EventAt(song, 0, 0, 0).leftParameter = 0x60;
    EventAt(song, 0, 31, 0).leftCommand = 14;
    EventAt(song, 0, 31, 0).leftParameter = 0x61;
    // 96 x 6 x 882 = 508032 frames.
    EXPECT_EQ(Render(song), 508032u * 4);
}

// Loops that never let the song come back to a row by a position load still
// end, on the row where every loop stands as it stood before: here the
// second loop end has no start of its own and goes back to the first
// loop's, whose count is used up by then, so the song plays rows 0..16,
// 0..16, 17..32 and then goes round 0..32 for ever. Back at row 0 with the
// count of the second pass, it ends: 50 rows.
TEST_F(DiskWriterTest, LoopsThatGoRoundForEverEnd) {
    Song* song = MakeRenderSong(1);
    EventAt(song, 0, 0, 0).leftCommand = 14;
    EventAt(song, 0, 0, 0).leftParameter = 0x60;
    EventAt(song, 0, 16, 0).leftCommand = 14;
    EventAt(song, 0, 16, 0).leftParameter = 0x61;
    EventAt(song, 0, 32, 0).leftCommand = 14;
    EventAt(song, 0, 32, 0).leftParameter = 0x61;
    RenderSettings settings;
    settings.rate = 8000;
    settings.bits = 8;
    settings.channels = 1;
    // Rows of 6 ticks of 160 frames at 8000 Hz.
    EXPECT_EQ(Render(song, settings), 50u * 6 * 160);
}

// The state the song comes back to was first met on a row then played for
// the first time (such rows' states are kept later than they are met, in
// one pass). Both loop ends on the channel go back to row 0: row 9 (E62)
// plays rows 0..9 three times, row 36 (E63) sets a count of three and goes
// back to row 0; at row 9 that count, taken down to two, stands where row
// 9's first visit left it. 30 + 27 + 9 rows.
TEST_F(DiskWriterTest, LoopsEndOnAStateFirstMetOnANewRow) {
    Song* song = MakeRenderSong(1);
    EventAt(song, 0, 9, 0).leftCommand = 14;
    EventAt(song, 0, 9, 0).leftParameter = 0x62;
    EventAt(song, 0, 36, 0).leftCommand = 14;
    EventAt(song, 0, 36, 0).leftParameter = 0x63;
    RenderSettings settings;
    settings.rate = 8000;
    settings.bits = 8;
    settings.channels = 1;
    // Rows of 6 ticks of 160 frames at 8000 Hz.
    EXPECT_EQ(Render(song, settings), 66u * 6 * 160);
}

bool stopAtOnce() { return false; }

TEST_F(DiskWriterTest, StopAtOnceLeavesACompleteFile) {
    RenderProgressHooks hooks;
    hooks.stillOpen = stopAtOnce;
    SetRenderProgressHooks(hooks);
    EXPECT_EQ(Render(MakeRenderSong(2)), 0u);
}

TEST_F(DiskWriterTest, LimitEndsASongThatNeverRepeatsARow) {
    RenderSettings settings;
    settings.limitSeconds = 1;
    settings.rate = 8192;
    settings.bits = 8;
    settings.channels = 1;
    EXPECT_EQ(Render(MakeRenderSong(40), settings), kRenderBlockBytes);
    // A limit within a block ends on its frame.
    settings.rate = 8000;
    EXPECT_EQ(Render(MakeRenderSong(40), settings), 8000u);
}

TEST_F(DiskWriterTest, UnwritableFileIsReported) {
    currentSong = MakeRenderSong(1);
    const std::string missing = directory + "/no/such/dir.wav";
    EXPECT_EQ(WriteSoundFile(missing.c_str(), RenderSettings{}), RenderCannotOpen);
}

// Whatever the previous playback left (effect memories, voices, the tick
// phase, a rendering of another part), the same settings give the same bytes.
TEST_F(DiskWriterTest, RenderingsAreDeterministic) {
    Song* song = MakeRenderSong(2, 2);
    AddSawInstrument(song);
    for (int row = 0; row < 64; row += 8) {
        PatternEvent& event = EventAt(song, row < 32 ? 0 : 1, row, row / 8 % 4);
        event.note = static_cast<uint8_t>(36 + row / 2);
        event.instrument = 1;
        event.rightCommand = 4;  // vibrato: its speed and depth are remembered
        event.rightParameter = row == 0 ? 0x48 : 0;
    }
    RenderSettings whole;
    whole.rate = 11025;
    RenderSettings other = whole;
    other.startPosition = 1;
    other.bits = 8;
    currentSong = song;
    Render(song, whole);
    const std::vector<uint8_t> first = ReadWholeFile(path);
    Render(song, other);
    Render(song, whole);
    EXPECT_EQ(ReadWholeFile(path), first);
    // The rendering is not silence.
    bool sound = false;
    for (size_t i = kSoundFileHeaderBytes; i < first.size() - SoundFileListChunkBytes(); i += 2)
        sound = sound || GetLE16(first.data() + i) != 0;
    EXPECT_TRUE(sound);
}

// A disk that fills up mid-way: a child process renders under a file-size
// limit (writes beyond it fail as on a full disk, with the signal ignored).
// The rendering reports "Disk full." and any file it leaves under the name
// is consistent: a header that agrees with the whole frames that reached
// the disk and with the file's length.
TEST_F(DiskWriterTest, FullDiskIsReportedAndLeavesNoBrokenFile) {
    constexpr rlim_t kLimit = 100003;  // not a whole number of frames
    currentSong = MakeRenderSong(2);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kLimit, kLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
        _exit(WriteSoundFile(path.c_str(), RenderSettings{}));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), RenderDiskFull);
    if (!platform::DosFileExists(path.c_str())) return;
    const std::vector<uint8_t> file = ReadWholeFile(path);
    ASSERT_GE(file.size(), kSoundFileHeaderBytes);
    EXPECT_LE(file.size(), kLimit);
    const uint32_t data = GetLE32(file.data() + 40);
    EXPECT_GT(data, 0u);
    EXPECT_EQ(data % 4, 0u);
    EXPECT_LE(kSoundFileHeaderBytes + data, file.size());
    EXPECT_GT(kSoundFileHeaderBytes + data + 4, kLimit - 4);  // every whole frame that fitted
    EXPECT_EQ(GetLE32(file.data() + 4) + 8, file.size());
}

TEST_F(DiskWriterTest, MeasuringAgreesWithTheRendering) {
    Song* song = MakeRenderSong(2);
    currentSong = song;
    RenderSettings settings;
    EXPECT_EQ(MeasureRendering(song, settings) * 4, Render(song, settings));
}

}  // namespace
