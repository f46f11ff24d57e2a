// What an instrument and a track may add to a note: the pitch envelope, the
// filter (instrument default, filter command, filter envelope), random
// variation of volume and panning, surround, a sustain loop's release, and
// the tempo slide.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "player/frequency_tables.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/effect_command.h"
#include "recording_device.h"

namespace {

// Notes played as previews: the voice update runs on every tick while the
// song is stopped.
class NoteFeaturesTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        instrument = AddInstrument();
    }
    Instrument& Played() { return InstrumentAt(instrument); }
    void Start(int note = 48) {
        PrepareSong(song);
        PlayNote(0, &Played(), note);
    }
    // The last filter the device was told for voice 0: {cutoff, resonance}.
    std::pair<int64_t, int64_t> LastFilter() const {
        const std::vector<DeviceCall> calls = device.CallsTo(SlotSetVoiceFilter, 0);
        if (calls.empty()) return {-1, -1};
        return {calls.back().value, calls.back().second};
    }
    int instrument = 0;
};

// Values -32..32 are half-semitones in both frequency modes.
TEST_F(NoteFeaturesTest, ThePitchEnvelopeMovesThePitchByHalfSemitones) {
    struct Case {
        int value;
        double ratio;
    } cases[] = {{0, 1.0}, {24, 2.0}, {-24, 0.5}, {2, std::pow(2.0, 1 / 12.0)}, {32, std::pow(2.0, 16 / 12.0)}};
    for (int32_t flags : {int32_t{SongLinearFrequencies}, int32_t{0}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << ", value " << c.value);
            TearDown();
            SetUp();
            song->flags = flags;
            SetEnvelope(Played().pitchEnvelope, {{0, c.value}, {8, c.value}});
            Start();
            const int64_t plain = device.LastFrequency(0);
            Tick(1);
            EXPECT_NEAR(device.LastFrequency(0) / static_cast<double>(plain), c.ratio, 0.01);
        }
    }
}

// As the filter envelope its values scale the cutoff from 0 (at -32) to
// twice the cutoff (at 32); the device is told only changes.
TEST_F(NoteFeaturesTest, TheFilterEnvelopeScalesTheCutoff) {
    Played().filterCutoff = kFilterValueSet | 100;
    Played().filterResonance = kFilterValueSet | 10;
    SetEnvelope(Played().pitchEnvelope, {{0, 32}, {2, 0}, {4, -32}}, EnvelopeOn | EnvelopeFilter);
    Start();
    EXPECT_EQ(LastFilter(), (std::pair<int64_t, int64_t>{200, 10}));
    const int64_t frequency = device.LastFrequency(0);
    Tick(2);
    EXPECT_EQ(LastFilter(), (std::pair<int64_t, int64_t>{150, 10}));
    Tick(1);
    EXPECT_EQ(LastFilter(), (std::pair<int64_t, int64_t>{100, 10}));
    Tick(2);
    EXPECT_EQ(LastFilter(), (std::pair<int64_t, int64_t>{0, 10}));
    EXPECT_EQ(device.LastFrequency(0), frequency) << "the filter envelope leaves the pitch alone";
    device.Clear();
    Tick(3);
    EXPECT_EQ(device.CountOf(SlotSetVoiceFilter), 0) << "at rest at its end: nothing to tell";
}

// The track keeps its cutoff and resonance for its next notes unless the
// instrument sets its own; a full cutoff without resonance is no filter.
TEST_F(NoteFeaturesTest, TheFilterCommandAndTheInstrumentSetTheFilter) {
    const int plain = instrument;
    const int filtered = AddInstrument();
    InstrumentAt(filtered).filterCutoff = kFilterValueSet | 20;
    AddPattern(64, {{0, 0, NoteWith(48, plain, CommandFilter, 0x40)},
                    {1, 0, Command(CommandFilter, 0x84)},
                    {2, 0, Note(50, plain)},
                    {3, 0, Note(50, filtered)},
                    {4, 0, Command(CommandFilter, 0x7F)},
                    {5, 0, Command(CommandFilter, 0x80)},
                    {6, 0, Command(CommandFilter, 0x90)}});
    SetOrders({0});
    const std::pair<int64_t, int64_t> expected[] = {{128, 0}, {128, 32}, {128, 32}, {40, 32},
                                                     {254, 32}, {254, 0}, {254, 0}};
    Play();
    Tick(1);
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(LastFilter(), expected[row]);
        Tick(6);
    }
}

// A filtered note tells the device its filter at every start (the device
// may have ended the voice, and its filter, since); notes without a filter
// tell it nothing, unless the voice had one.
TEST_F(NoteFeaturesTest, EveryFilteredNoteTellsTheDeviceItsFilter) {
    Start();
    Start();
    EXPECT_EQ(device.CountOf(SlotSetVoiceFilter), 0);
    Played().filterCutoff = kFilterValueSet | 50;
    Start();
    EndChannelAtOnce(0);
    Start();
    EXPECT_EQ(device.CountOf(SlotSetVoiceFilter), 2);
    Played().filterCutoff = kFilterValueSet | 127;
    Start();
    Start();
    EXPECT_EQ(device.CountOf(SlotSetVoiceFilter), 3);
    EXPECT_EQ(LastFilter(), (std::pair<int64_t, int64_t>{254, 0}));
}

// The variation stays within the instrument's bounds, varies from note to
// note, and repeats when the song starts again.
TEST_F(NoteFeaturesTest, RandomVariationIsBoundedAndRepeatable) {
    Played().randomVolume = 50;
    Played().randomPanning = 16;
    auto notes = [&]() {
        PrepareSong(song);
        std::vector<std::pair<int32_t, int32_t>> swings;
        for (int i = 0; i < 40; ++i) {
            PlayNote(0, &Played(), 48);
            swings.push_back({VoiceOf(0).volumeSwing, VoiceOf(0).panningSwing});
        }
        return swings;
    };
    const auto first = notes();
    const auto again = notes();
    EXPECT_EQ(first, again);
    int32_t lowVolume = 0, highVolume = 0, lowPanning = 0, highPanning = 0;
    for (const auto& [volume, panning] : first) {
        lowVolume = std::min(lowVolume, volume);
        highVolume = std::max(highVolume, volume);
        lowPanning = std::min(lowPanning, panning);
        highPanning = std::max(highPanning, panning);
    }
    EXPECT_GE(lowVolume, -32);
    EXPECT_LE(highVolume, 32);
    EXPECT_GE(lowPanning, -32);
    EXPECT_LE(highPanning, 32);
    EXPECT_LT(lowVolume, -8);
    EXPECT_GT(highVolume, 8);
    EXPECT_LT(lowPanning, -8);
    EXPECT_GT(highPanning, 8);
    // The device hears the panning moved by the swing.
    VoiceOf(0).panning = 0;
    PlayNote(0, &Played(), 48);
    EXPECT_EQ(device.LastPanning(0), VoiceOf(0).panningSwing / 2);
}

// A track may start in surround; the surround command switches it on and
// off, and a panning command takes the track out of it. Notes of a track in
// surround leave the device's surround alone.
TEST_F(NoteFeaturesTest, SurroundTracks) {
    Played().flags |= UseSamplePanning;
    song->initialSurround = 1u << 1;
    AddPattern(64, {{0, 1, Note(48, instrument)},
                    {1, 0, Command(CommandSurround, 1)},
                    {2, 0, Command(CommandSurround, 0)},
                    {3, 1, Command(CommandExtended, ExtendedParameter(ExtendedPanningCommand, 3))},
                    {4, 1, Note(48, instrument)}});
    SetOrders({0});
    PrepareSong(song);
    EXPECT_EQ(device.CountOf(SlotSetVoiceSurround, 1), 1);
    EXPECT_EQ(device.CountOf(SlotSetVoiceSurround, 0), 0);
    device.Clear();
    Play();
    Tick(1);
    EXPECT_EQ(device.CountOf(SlotSetVoicePanning, 1), 0) << "the note leaves the surround on";
    Tick(6);
    EXPECT_EQ(device.Last(SlotSetVoiceSurround, 0), 1);
    device.Clear();
    Tick(6);
    EXPECT_EQ(device.CountOf(SlotSetVoicePanning, 0), 1) << "back to its panning";
    Tick(12);
    EXPECT_EQ(channels[1].surround, 0);
    EXPECT_GT(device.CountOf(SlotSetVoicePanning, 1), 0) << "the next note has its sample's panning";
}

// A key off takes a note out of its sample's sustain loop. Without a volume
// envelope a note with such a loop goes on, fading by the fadeout, where one
// without is ended.
TEST_F(NoteFeaturesTest, KeyOffReleasesTheSustainLoop) {
    struct Case {
        const char* name;
        bool sustainLoop, envelope;
        bool releasesLoop, goesOn;
    } cases[] = {{"sustain loop", true, false, true, true},
                 {"sustain loop and envelope", true, true, true, true},
                 {"envelope", false, true, false, true},
                 {"neither", false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Played().fadeout = 8192;
        if (c.sustainLoop) {
            SampleOf(instrument).sustainLoopType = LoopForward;
            SampleOf(instrument).sustainLoopStart = 8;
            SampleOf(instrument).sustainLoopEnd = 32;
        }
        if (c.envelope) SetEnvelope(Played().volumeEnvelope, {{0, 64}, {4, 64}}, EnvelopeOn | EnvelopeSustain, 0);
        Start();
        Tick(2);
        device.Clear();
        KeyOffChannel(0);
        EXPECT_EQ(device.CountOf(SlotReleaseVoiceLoop, 0), c.releasesLoop ? 1 : 0);
        EXPECT_EQ(device.voiceActive[0], c.goesOn);
        if (!c.goesOn) continue;
        std::vector<int64_t> volumes;
        for (int tick = 0; tick < 9; ++tick) {
            Tick(1);
            volumes.push_back(device.LastVolume(0));
        }
        EXPECT_GT(volumes[0], volumes[4]) << "the fadeout runs";
        EXPECT_FALSE(device.voiceActive[0]) << "and ends the note";
    }
}

// 0y slows down by y on every tick but the row's first, 1y speeds up; a y
// of 0 repeats the column's last slide; the tempo stays within 32..255.
TEST_F(NoteFeaturesTest, TempoSlides) {
    struct Case {
        int initialTempo;
        uint8_t first, second;
        int afterFirst, afterSecond;
    } cases[] = {{125, 0x03, 0x00, 110, 95},
                 {125, 0x12, 0x10, 135, 145},
                 {40, 0x05, 0x05, 32, 32},
                 {250, 0x1F, 0x00, 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.initialTempo << " " << int{c.first});
        TearDown();
        SetUp();
        song->initialTempo = c.initialTempo;
        AddPattern(64, {{0, 0, Command(CommandTempoSlide, c.first)}, {1, 0, Command(CommandTempoSlide, c.second)}});
        SetOrders({0});
        Play();
        Tick(1);
        EXPECT_EQ(GetPlayTempo(), c.initialTempo) << "not on the row's first tick";
        Tick(5);
        EXPECT_EQ(GetPlayTempo(), c.afterFirst);
        EXPECT_EQ(device.tempo, c.afterFirst);
        Tick(6);
        EXPECT_EQ(GetPlayTempo(), c.afterSecond);
        Tick(6);
        EXPECT_EQ(GetPlayTempo(), c.afterSecond) << "the slide ends with its row";
    }
}

}  // namespace
