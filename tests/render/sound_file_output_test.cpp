// Renderings through the sound file service: every width and container
// carries the same samples as the program's own 16-bit WAV file, stems add
// up to the whole rendering, a stopped rendering leaves a file that
// decodes, and unwritable settings are refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_file.h"
#include "platform/sound_file.h"
#include "player/sequencer.h"
#include "render/disk_writer.h"
#include "render/render_format.h"
#include "render/sound_file_output.h"
#include "render/stem_names.h"
#include "song/formats/byte_io.h"
#include "song/formats/module_loader.h"
#include "song/song.h"
#include "sound/render_fixture.h"
#include "test_support.h"

namespace {

std::string DemoSong() {
    const char* build = std::getenv("VEXO_BUILD_DIR");
    return std::string(build ? build : "build") + "/data/demo.qzm";
}

// The interleaved values of the program's own 16-bit WAV file.
std::vector<int32_t> WaveValues(const std::string& path) {
    const std::vector<uint8_t> file = ReadWholeFile(path);
    std::vector<int32_t> values;
    if (file.size() < kSoundFileHeaderBytes) return values;
    const uint32_t data = GetLE32(file.data() + 40);
    for (uint32_t i = 0; i + 1 < data && kSoundFileHeaderBytes + i + 1 < file.size(); i += 2)
        values.push_back(static_cast<int16_t>(GetLE16(file.data() + kSoundFileHeaderBytes + i)));
    return values;
}

struct Decoded {
    platform::SoundFileInfo info;
    std::vector<int32_t> values;  // 32-bit, most significant bit at 31
    std::vector<float> floats;
    bool ok = false;
};

Decoded Decode(const std::string& path, bool asFloat = false) {
    Decoded decoded;
    platform::SoundFileReader* reader = platform::OpenSoundFileForRead(path.c_str(), decoded.info);
    if (!reader) return decoded;
    const int64_t channels = decoded.info.channels;
    std::vector<int32_t> block(4096 * channels);
    std::vector<float> floats(4096 * channels);
    for (;;) {
        const int64_t got = asFloat ? platform::ReadSoundFrames(reader, floats.data(), 4096)
                                    : platform::ReadSoundFrames(reader, block.data(), 4096);
        if (got <= 0) {
            decoded.ok = got == 0;
            break;
        }
        if (asFloat)
            decoded.floats.insert(decoded.floats.end(), floats.begin(), floats.begin() + got * channels);
        else
            decoded.values.insert(decoded.values.end(), block.begin(), block.begin() + got * channels);
    }
    platform::CloseSoundFileReader(reader);
    return decoded;
}

std::vector<std::string> shownErrors;
void RecordError(const char* message) { shownErrors.push_back(message); }

class SoundFileOutputTest : public ::testing::Test {
protected:
    std::string directory = MakeTempDirectory();

    void SetUp() override {
        ASSERT_FALSE(directory.empty());
        ASSERT_EQ(VXAInit(0), 0);
        ResetPlayerTables();
    }
    void TearDown() override {
        delete currentSong;
        currentSong = nullptr;
        SetRenderProgressHooks(RenderProgressHooks{});
        VXAClose();
        std::string command = "rm -rf '" + directory + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << directory;
    }

    bool Use(const std::string& path) {
        delete currentSong;
        currentSong = LoadModule(path.c_str());
        return currentSong != nullptr;
    }

    std::string Render(const std::string& name, RenderSettings settings) {
        const std::string path = directory + "/" + name;
        std::string error;
        EXPECT_TRUE(RenderContainerOf(path, settings.container)) << name;
        EXPECT_TRUE(CheckRenderFormat(settings, error)) << error;
        EXPECT_EQ(WriteSoundFile(path.c_str(), settings), RenderOk) << name;
        return path;
    }

    // 16-bit WAV, FLAC at 16 and 24 bits, 24-bit WAV, float WAV: all hold the
    // 16-bit samples, the wider ones only adding what lies below its step.
    void ExpectEveryWidthAgrees(const RenderSettings& base) {
        const std::vector<int32_t> wave = WaveValues(Render("ref.wav", base));
        ASSERT_FALSE(wave.empty());
        RenderSettings wide = base;
        const Decoded flac = Decode(Render("out.flac", base));
        ASSERT_TRUE(flac.ok);
        ASSERT_EQ(flac.values.size(), wave.size());
        for (size_t i = 0; i < wave.size(); ++i) ASSERT_EQ(flac.values[i] >> 16, wave[i]) << "FLAC value " << i;

        wide.bits = 24;
        for (const char* name : {"out24.wav", "out24.flac"}) {
            const Decoded decoded = Decode(Render(name, wide));
            ASSERT_TRUE(decoded.ok);
            ASSERT_EQ(decoded.values.size(), wave.size()) << name;
            bool finer = false;
            for (size_t i = 0; i < wave.size(); ++i) {
                ASSERT_EQ(decoded.values[i] >> 16, wave[i]) << name << " value " << i;
                finer = finer || (decoded.values[i] & 0xFF00) != 0;
            }
            EXPECT_TRUE(finer) << name << " holds nothing below the 16-bit step";
        }

        wide.bits = 32;
        const Decoded floats = Decode(Render("outf.wav", wide), true);
        ASSERT_TRUE(floats.ok);
        ASSERT_EQ(floats.floats.size(), wave.size());
        // Within the 16-bit step, give or take the float's own rounding.
        for (size_t i = 0; i < wave.size(); ++i) {
            const double scaled = static_cast<double>(floats.floats[i]) * 32768.0;
            if (scaled >= 32767 || scaled < -32768) continue;  // the 16-bit file clips there, float does not
            ASSERT_GE(scaled, wave[i] - 1e-3) << "float value " << i;
            ASSERT_LE(scaled, wave[i] + 1 + 1e-3) << "float value " << i;
        }
    }
};

TEST_F(SoundFileOutputTest, EveryWidthCarriesTheSixteenBitSamplesOfTheDemoSong) {
    ASSERT_TRUE(Use(DemoSong()));
    RenderSettings settings;
    settings.endPosition = 1;
    ExpectEveryWidthAgrees(settings);
}

TEST_F(SoundFileOutputTest, EveryWidthCarriesTheSixteenBitSamplesOfACorpusSong) {
    const std::string corpus = CorpusDirectory();
    if (corpus.empty()) GTEST_SKIP() << "VEXO_CORPUS is unset";
    ASSERT_TRUE(Use(corpus + "/s3m/gl-117-data__winner.s3m"));
    RenderSettings settings;
    settings.endPosition = 2;
    ExpectEveryWidthAgrees(settings);
}

// Each stem is one track's sum cut to 16 bits, so the stems add up to the
// whole rendering within one step per stem, wherever the whole does not clip.
TEST_F(SoundFileOutputTest, StemsAddUpToTheWholeRenderingOfACorpusSong) {
    const std::string corpus = CorpusDirectory();
    if (corpus.empty()) GTEST_SKIP() << "VEXO_CORPUS is unset";
    ASSERT_TRUE(Use(corpus + "/mod/ironseed-data__COMBAT.MOD"));
    ASSERT_GE(currentSong->trackCount, 8);
    RenderSettings settings;
    settings.endPosition = 1;
    const std::vector<int32_t> whole = WaveValues(Render("whole.wav", settings));
    ASSERT_FALSE(whole.empty());
    settings.stems = true;
    Render("song.wav", settings);
    const int tracks = currentSong->trackCount;
    std::vector<int64_t> sum(whole.size(), 0);
    int stems = 0;
    for (int track = 0; track < tracks; ++track) {
        const std::string name = StemFileName(directory + "/song.wav", track, currentSong->trackNames[track]);
        if (access(name.c_str(), F_OK) != 0) continue;
        const Decoded stem = Decode(name);
        ASSERT_TRUE(stem.ok) << name;
        ASSERT_EQ(stem.values.size(), whole.size()) << name;
        for (size_t i = 0; i < whole.size(); ++i) sum[i] += stem.values[i] >> 16;
        ++stems;
    }
    EXPECT_EQ(stems, LastStemFileCount());
    EXPECT_GE(stems, 4);
    for (size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] >= 32767 || whole[i] <= -32768) continue;
        ASSERT_LE(std::llabs(sum[i] - whole[i]), stems) << "value " << i;
    }
}

// A small song of four tracks, two of which sound: two stem files, named
// after the tracks, adding up to the whole.
TEST_F(SoundFileOutputTest, OnlyTracksThatSoundGetAStem) {
    Song* song = MakeRenderSong(1);
    AddSawInstrument(song);
    for (int row = 0; row < 64; row += 16) {
        for (int track : {0, 2}) {
            PatternEvent& event = EventAt(song, 0, row, track);
            event.note = static_cast<uint8_t>(40 + row / 4 + track);
            event.instrument = 1;
        }
    }
    std::snprintf(song->trackNames[2], kTrackNameSize, "Lead/Solo");
    delete currentSong;
    currentSong = song;
    RenderSettings settings;
    settings.rate = 11025;
    settings.stems = true;
    Render("song.flac", settings);
    EXPECT_EQ(LastStemFileCount(), 2);
    EXPECT_EQ(access((directory + "/song-01.flac").c_str(), F_OK), 0);
    EXPECT_NE(access((directory + "/song-02.flac").c_str(), F_OK), 0);
    EXPECT_EQ(access((directory + "/song-03-Lead_Solo.flac").c_str(), F_OK), 0);
    EXPECT_NE(access((directory + "/song.flac").c_str(), F_OK), 0);
}

// Stems of a song where no track sounds: no file, and an error that says
// why, never a rendering that looks done.
TEST_F(SoundFileOutputTest, StemsOfASilentSongAreAnError) {
    currentSong = MakeRenderSong(1);
    RenderSettings settings;
    settings.rate = 11025;
    settings.stems = true;
    settings.container = platform::SoundContainer::Flac;
    shownErrors.clear();
    RenderProgressHooks hooks;
    hooks.showError = RecordError;
    SetRenderProgressHooks(hooks);
    EXPECT_EQ(WriteSoundFile((directory + "/quiet.flac").c_str(), settings), RenderNothingSounds);
    EXPECT_EQ(shownErrors, std::vector<std::string>{kNothingSounds});
    EXPECT_EQ(LastStemFileCount(), 0);
    EXPECT_EQ(access((directory + "/quiet-01.flac").c_str(), F_OK), -1);
}

// A song of 8 rows at speed 6 and tempo 125 on one position: a loud note
// on track 0 at row 0 (volume 0 from row 4), a quiet one (volume 4) on
// track 1 at the last row.
// It plays 48 ticks, then comes back to row 0: a rendering holds exactly
// 48 ticks of 882 frames at 44100 Hz (42336 frames, not a whole number of
// blocks), and its last tick is the quiet note alone, never the loud note
// of the restart.
Song* MakeLoopEndSong() {
    Song* song = MakeRenderSong(1, 1, 8);
    AddSawInstrument(song);
    PatternEvent& loud = EventAt(song, 0, 0, 0);
    loud.note = 48;
    loud.instrument = 1;
    EventAt(song, 0, 4, 0).leftCommand = 12;  // silenced before the end
    PatternEvent& quiet = EventAt(song, 0, 7, 1);
    quiet.note = 60;
    quiet.instrument = 1;
    quiet.leftCommand = 12;  // set volume
    quiet.leftParameter = 4;
    return song;
}

constexpr uint64_t kLoopEndTicks = 8 * 6;
constexpr uint64_t kFramesPerTick = 44100 * 60 / 125 / 24;

float PeakOf(const std::vector<float>& values, size_t from, size_t to) {
    float peak = 0;
    for (size_t i = from; i < to && i < values.size(); ++i) peak = std::max(peak, std::fabs(values[i]));
    return peak;
}

// Every width and container, whole or in stems, and the measuring that
// --info and the progress bar use, end on the tick where the song loops.
TEST_F(SoundFileOutputTest, EveryFormatEndsOnTheTickWhereTheSongLoops) {
    struct Case {
        const char* name;
        int bits, channels;
        bool stems;
    } cases[] = {{"own16.wav", 16, 2, false}, {"own8.wav", 8, 1, false}, {"w24.wav", 24, 2, false},
                 {"wf.wav", 32, 2, false},    {"s.flac", 16, 2, false}, {"s.aiff", 16, 1, false},
                 {"stem.flac", 16, 2, true}};
    delete currentSong;
    currentSong = MakeLoopEndSong();
    const uint64_t frames = kLoopEndTicks * kFramesPerTick;
    for (const Case& c : cases) {
        RenderSettings settings;
        settings.bits = c.bits;
        settings.channels = c.channels;
        settings.stems = c.stems;
        EXPECT_EQ(MeasureRendering(currentSong, settings), frames) << c.name;
        const std::string path = Render(c.name, settings);
        // The stems: track 0 holds the loud note, track 1 the quiet one.
        const std::string loudFile = c.stems ? StemFileName(path, 0, "") : path;
        const std::string quietFile = c.stems ? StemFileName(path, 1, "") : path;
        const Decoded loud = Decode(loudFile, true);
        const Decoded quiet = Decode(quietFile, true);
        ASSERT_TRUE(loud.ok && quiet.ok) << c.name;
        const size_t values = static_cast<size_t>(frames) * static_cast<size_t>(c.channels);
        ASSERT_EQ(loud.floats.size(), values) << c.name;
        ASSERT_EQ(quiet.floats.size(), values) << c.name;
        const size_t lastTick = values - static_cast<size_t>(kFramesPerTick) * static_cast<size_t>(c.channels);
        const float loudPeak = PeakOf(loud.floats, 0, static_cast<size_t>(kFramesPerTick) * c.channels);
        const float quietPeak = PeakOf(quiet.floats, lastTick, values);
        EXPECT_GT(quietPeak, 0.0f) << c.name << ": the last row's note is missing";
        EXPECT_LT(quietPeak, loudPeak / 4) << c.name << ": the restart's note sounds at the end";
        if (c.stems) {
            EXPECT_EQ(PeakOf(loud.floats, lastTick, values), 0.0f) << c.name;
        }
    }
}

// A FIFO with a reader that collects whatever is written into it. The
// test holds a writer of its own open, so the reader sees the end only
// once the rendering has closed the FIFO and Collected() closes that one.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) {
        if (mkfifo(path.c_str(), 0600) != 0) return;
        reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        writer_ = open(path.c_str(), O_WRONLY);
        if (reader_ < 0 || writer_ < 0) return;
        fcntl(reader_, F_SETFL, fcntl(reader_, F_GETFL) & ~O_NONBLOCK);
        thread_ = std::thread([this] {
            uint8_t buffer[65536];
            ssize_t got;
            while ((got = read(reader_, buffer, sizeof buffer)) > 0) bytes_.insert(bytes_.end(), buffer, buffer + got);
        });
    }
    ~FifoReader() { Collected(); }
    bool Ready() const { return thread_.joinable(); }
    const std::vector<uint8_t>& Collected() {
        if (writer_ >= 0) close(writer_);
        writer_ = -1;
        if (thread_.joinable()) thread_.join();
        if (reader_ >= 0) close(reader_);
        reader_ = -1;
        return bytes_;
    }

private:
    int reader_ = -1, writer_ = -1;
    std::thread thread_;
    std::vector<uint8_t> bytes_;
};

std::string lastRenderError;
void KeepRenderError(const char* message) { lastRenderError = message; }

// Into a pipe (vexo --render=/dev/stdout | player): 8- and 16-bit WAV
// streams, with a header whose sizes are unknown before the sound and
// nothing after it; FLAC, Ogg, Opus and MP3 need no seek; WAV of 24 or 32
// bits and AIFF, whose header is completed last, are refused before
// anything is written, saying why.
TEST_F(SoundFileOutputTest, PipesTakeTheFormatsThatNeedNoSeek) {
    delete currentSong;
    currentSong = MakeLoopEndSong();
    RenderProgressHooks hooks;
    hooks.showError = KeepRenderError;
    SetRenderProgressHooks(hooks);
    const uint64_t frames = kLoopEndTicks * kFramesPerTick;
    RenderSettings settings;
    const std::vector<int32_t> whole = WaveValues(Render("whole.wav", settings));
    ASSERT_EQ(whole.size(), frames * 2);

    struct Case {
        const char* name;
        int bits;
        bool taken;
    } cases[] = {{"pipe.wav", 16, true},   {"pipe8.wav", 8, true},  {"pipe.flac", 16, true},
                 {"pipe24.wav", 24, false}, {"pipef.wav", 32, false}, {"pipe.aiff", 16, false}};
    for (const Case& c : cases) {
        const std::string path = directory + "/" + c.name;
        FifoReader fifo(path);
        ASSERT_TRUE(fifo.Ready()) << c.name;
        settings.bits = c.bits;
        ASSERT_TRUE(RenderContainerOf(path, settings.container));
        lastRenderError.clear();
        EXPECT_EQ(WriteSoundFile(path.c_str(), settings), c.taken ? RenderOk : RenderCannotOpen) << c.name;
        const std::vector<uint8_t> bytes = fifo.Collected();
        if (!c.taken) {
            EXPECT_TRUE(bytes.empty()) << c.name;
            EXPECT_NE(lastRenderError.find("pipe"), std::string::npos) << c.name << ": " << lastRenderError;
            continue;
        }
        EXPECT_EQ(lastRenderError, "") << c.name;
        if (settings.container != platform::SoundContainer::Wav) {
            const std::string copy = directory + "/copy.flac";
            std::FILE* out = std::fopen(copy.c_str(), "wb");
            ASSERT_TRUE(out);
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
            const Decoded decoded = Decode(copy);
            ASSERT_TRUE(decoded.ok) << c.name;
            ASSERT_EQ(decoded.values.size(), whole.size()) << c.name;
            for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(decoded.values[i] >> 16, whole[i]) << c.name;
            continue;
        }
        const uint32_t frameBytes = c.bits == 8 ? 2 : 4;
        ASSERT_EQ(bytes.size(), kSoundFileHeaderBytes + frames * frameBytes) << c.name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        EXPECT_EQ(GetLE32(bytes.data() + 4), kStreamedSize);
        EXPECT_EQ(GetLE16(bytes.data() + 34), c.bits);
        EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
        EXPECT_EQ(GetLE32(bytes.data() + 40), kStreamedSize);
        if (c.bits == 16) {
            for (size_t i = 0; i < whole.size(); ++i)
                ASSERT_EQ(static_cast<int16_t>(GetLE16(bytes.data() + kSoundFileHeaderBytes + 2 * i)), whole[i]);
        }
    }
}

int blocksLeft = 0;
bool StopAfterSomeBlocks() { return blocksLeft-- > 0; }

// Stopped part-way ("Stop", Ctrl+C), every container is complete and
// decodes to the frames rendered so far.
TEST_F(SoundFileOutputTest, AStoppedRenderingLeavesACompleteFile) {
    ASSERT_TRUE(Use(DemoSong()));
    RenderProgressHooks hooks;
    hooks.stillOpen = StopAfterSomeBlocks;
    SetRenderProgressHooks(hooks);
    RenderSettings settings;
    for (const char* name : {"stop.flac", "stop.ogg", "stop.aiff", "stop24.wav"}) {
        blocksLeft = 10;
        settings.bits = std::string(name) == "stop24.wav" ? 24 : 16;
        const Decoded decoded = Decode(Render(name, settings), true);
        EXPECT_TRUE(decoded.ok) << name;
        const size_t expected = 10u * RenderBlockFrames(settings) * 2;
        if (std::string(name) == "stop.ogg")
            EXPECT_NEAR(static_cast<double>(decoded.floats.size()), static_cast<double>(expected), 4096.0) << name;
        else
            EXPECT_EQ(decoded.floats.size(), expected) << name;
    }
}

// A full disk (/dev/full: every write fails) is "Disk full." in every
// container, MP3 too, whose encoder neither reports a failed write nor
// writes its last frames before the file closes.
TEST_F(SoundFileOutputTest, AFullDiskFailsEveryContainer) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    currentSong = MakeRenderSong(1);
    AddSawInstrument(currentSong);
    EventAt(currentSong, 0, 0, 0).note = 48;
    EventAt(currentSong, 0, 0, 0).instrument = 1;
    const struct {
        platform::SoundContainer container;
        int32_t bits;
        int32_t rate;
    } cases[] = {
        {platform::SoundContainer::Mp3, 16, 44100},  {platform::SoundContainer::Flac, 16, 44100},
        {platform::SoundContainer::Ogg, 16, 44100},  {platform::SoundContainer::Opus, 16, 48000},
        {platform::SoundContainer::Wav, 24, 44100},  {platform::SoundContainer::Aiff, 16, 44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(RenderExtensionOf(c.container));
        RenderSettings settings;
        settings.container = c.container;
        settings.bits = c.bits;
        settings.rate = c.rate;
        std::string error;
        if (!CheckRenderFormat(settings, error)) continue;  // a library without that encoder
        shownErrors.clear();
        RenderProgressHooks hooks;
        hooks.showError = RecordError;
        SetRenderProgressHooks(hooks);
        const int result = WriteSoundFile("/dev/full", settings);
        // WAV and AIFF write their header as the file opens, which fails
        // there already.
        const bool headerFirst = c.container == platform::SoundContainer::Wav || c.container == platform::SoundContainer::Aiff;
        EXPECT_EQ(result, headerFirst ? RenderCannotOpen : RenderDiskFull);
        EXPECT_EQ(shownErrors.size(), 1u);
    }
}

TEST_F(SoundFileOutputTest, AFailedOpenKeepsNothingAndSaysSo) {
    currentSong = MakeRenderSong(1);
    RenderSettings settings;
    settings.container = platform::SoundContainer::Flac;
    const std::string missing = directory + "/no/such/dir.flac";
    EXPECT_EQ(WriteSoundFile(missing.c_str(), settings), RenderCannotOpen);
}

TEST(RenderFormat, ExtensionsAndWhatEachContainerTakes) {
    platform::SoundContainer container{};
    EXPECT_TRUE(RenderContainerOf("a/b.FLAC", container));
    EXPECT_EQ(container, platform::SoundContainer::Flac);
    EXPECT_TRUE(RenderContainerOf("x.aif", container));
    EXPECT_EQ(container, platform::SoundContainer::Aiff);
    for (const char* refused : {"x.xyz", "x", "x.wav.txt", "flac"}) EXPECT_FALSE(RenderContainerOf(refused, container));

    const struct {
        platform::SoundContainer container;
        int32_t bits, rate;
        bool ok;
    } cases[] = {
        {platform::SoundContainer::Wav, 24, 192000, true},  {platform::SoundContainer::Wav, 32, 44100, true},
        {platform::SoundContainer::Aiff, 32, 96000, true},  {platform::SoundContainer::Flac, 24, 96000, true},
        {platform::SoundContainer::Flac, 32, 44100, false}, {platform::SoundContainer::Opus, 16, 44100, false},
        {platform::SoundContainer::Opus, 16, 48000, true},  {platform::SoundContainer::Ogg, 16, 22050, true},
        {platform::SoundContainer::Mp3, 16, 48000, true},   {platform::SoundContainer::Mp3, 16, 22050, true},
        {platform::SoundContainer::Mp3, 16, 96000, false},  {platform::SoundContainer::Mp3, 16, 40000, false},
    };
    for (const auto& c : cases) {
        RenderSettings settings;
        settings.container = c.container;
        settings.bits = c.bits;
        settings.rate = c.rate;
        std::string error;
        if (!RenderContainerOf(std::string("x") + RenderExtensionOf(c.container), container)) continue;
        EXPECT_EQ(CheckRenderFormat(settings, error), c.ok) << RenderExtensionOf(c.container) << " " << c.bits << " "
                                                           << c.rate << ": " << error;
        // A refused rate is named, never an open that fails later.
        if (!c.ok && c.container == platform::SoundContainer::Mp3) {
            EXPECT_NE(error.find("not " + std::to_string(c.rate)), std::string::npos) << error;
        }
    }
}

TEST(StemNames, NumberAndTrackName) {
    const struct {
        const char* output;
        int track;
        const char* name;
        const char* expected;
    } cases[] = {
        {"out/song.flac", 0, "", "out/song-01.flac"},
        {"song.flac", 11, "Bass", "song-12-Bass.flac"},
        {"a.b/song", 1, nullptr, "a.b/song-02"},
        {"s.wav", 2, "  Lead/Solo  ", "s-03-Lead_Solo.wav"},
        {"s.wav", 3, "   ", "s-04.wav"},
        {".hidden", 0, "x", ".hidden-01-x"},
    };
    for (const auto& c : cases) EXPECT_EQ(StemFileName(c.output, c.track, c.name), c.expected);

    // A long output name is cut before the track's number and name, which
    // keep the stems apart; names are code page 437, file names UTF-8.
    const std::string longName = "out/" + std::string(250, 's') + ".flac";
    const std::string stem = StemFileName(longName, 1, "Bass \x82");
    EXPECT_EQ(stem, "out/" + std::string(255 - 16, 's') + "-02-Bass \xC3\xA9.flac");
}

}  // namespace
