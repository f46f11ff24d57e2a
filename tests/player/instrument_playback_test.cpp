/*
 * Checks how samples are tuned and how notes reach the recording device: period and frequency math
 * in both frequency modes, the per-tick voice update (volume scaling, envelopes, fadeout, auto
 * vibrato, panning), and the bytes sent to a MIDI port. PlayerTest supplies the song, channels and
 * recorded device; VoiceUpdateTest adds one instrument and prepares the song, and MidiPlaybackTest
 * builds on it by installing a MIDIOutput over a byte-recording port through the global
 * midiOutput. Because previews update voices every tick while the song is stopped, each PlayerTick
 * yields one device volume, frequency or panning to compare.
 */
#include <gtest/gtest.h>

#include <vector>

#include "midi/midi_output.h"
#include "player/frequency_tables.h"
#include "player/instrument_playback.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "recording_device.h"

// Spot checks at the first index, the last index read (767) and two points inside; the values fall
// as the index grows.
TEST(FrequencyTables, LinearTableEnds) {
    EXPECT_EQ(linearFrequencies[0], 8363);
    EXPECT_EQ(linearFrequencies[384], 5913);
    EXPECT_EQ(linearFrequencies[767], 4185);
    EXPECT_EQ(linearFrequencies[462], 5511);
}

TEST(FrequencyTables, SampleTuning) {
    struct Case {
        uint32_t frequency;
        int baseNote;
        int note;
        int32_t linearPeriod;  // of the note
        int32_t linearHz;
        int32_t periodicPeriod;
        int32_t periodicHz;
    } cases[] = {
        {8363, 48, 48, 4608, 8363, 1712, 8363},
        {8363, 48, 60, 3840, 16726, 856, 16726},
        {44100, 48, 48, 2766, 44088, 324, 44191},
        {8363, 60, 60, 4608, 8363, 1712, 8363},
        // A low-rate sample's lowest note: its periodic period needs more
        // than 16 bits to keep its pitch.
        {1000, 48, 0, 7680 + 3 * 768 + 49, 62, 229079, 62},
    };
    // Worked pair from the table: at 8363 Hz and base 48, note 48 has linear period 4608, and note
    // 60, an octave up, is 768 lower (3840) at twice the rate, 16726 Hz; its periodic period
    // halves from 1712 to 856.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz, base " << c.baseNote << ", note " << c.note);
        Sample sample;
        sample.frequency = c.frequency;
        sample.baseNote = c.baseNote;
        // A return of 0 means success; the period queries read the tuning that this call stores in
        // the sample, so it must come first.
        ASSERT_EQ(ComputeSampleTuning(sample), 0);
        EXPECT_EQ(LinearPeriodOfNote(&sample, c.note), c.linearPeriod);
        EXPECT_EQ(LinearFrequencyOfPeriod(c.linearPeriod), c.linearHz);
        EXPECT_EQ(PeriodicPeriodOfNote(&sample, c.note), c.periodicPeriod);
        EXPECT_EQ(PeriodicFrequencyOfPeriod(c.periodicPeriod), c.periodicHz);
    }
}

// A zero frequency returns 1 and still sets linearPeriod from baseNote alone (50 gives 7680 + 2 ×
// 64), but it leaves amigaPeriods as they were.
TEST(FrequencyTables, ZeroFrequencyFailsAndKeepsThePeriodicTable) {
    Sample sample;
    sample.amigaPeriods[5] = 1234;
    sample.frequency = 0;
    sample.baseNote = 50;
    EXPECT_EQ(ComputeSampleTuning(sample), 1);
    EXPECT_EQ(sample.linearPeriod, 7680 + 2 * 64);
    EXPECT_EQ(sample.amigaPeriods[5], 1234u);
}

TEST(FrequencyTables, ExtremeTuningAndPeriodsStayDefined) {
    // Every mix of huge, negative and ordinary base notes with the smallest and largest rates must
    // still succeed.
    for (int baseNote : {-1000000000, -5000, 0, 119, 5000, 1000000000}) {
        for (uint32_t frequency : {1u, 8363u, 4000000000u}) {
            Sample sample;
            sample.frequency = frequency;
            sample.baseNote = baseNote;
            EXPECT_EQ(ComputeSampleTuning(sample), 0);
        }
    }
    // The device takes at most 1,048,575 Hz; tiny periodic periods are held there.
    EXPECT_EQ(PeriodicFrequencyOfPeriod(4), kMaxVoiceFrequency);
    EXPECT_EQ(PeriodicFrequencyOfPeriod(13), kMaxVoiceFrequency);
    // 14 is the smallest period below the cap; 13 would pass 1,048,575 Hz, so it is clamped.
    EXPECT_EQ(PeriodicFrequencyOfPeriod(14), 1022727);
    // Period 0 gives 0 Hz in both modes, and so does the out-of-range linear period 65535.
    EXPECT_EQ(PeriodicFrequencyOfPeriod(0), 0);
    EXPECT_EQ(LinearFrequencyOfPeriod(0), 0);
    EXPECT_EQ(LinearFrequencyOfPeriod(65535), 0);
    // A null sample gives period 0 rather than failing.
    EXPECT_EQ(LinearPeriodOfNote(nullptr, 48), 0);
    EXPECT_EQ(PeriodicPeriodOfNote(nullptr, 48), 0);
    Sample sample;
    ComputeSampleTuning(sample);
    // Notes 120 and up give no periodic period.
    EXPECT_EQ(PeriodicPeriodOfNote(&sample, 120), 0);
    EXPECT_EQ(PeriodicPeriodOfNote(&sample, 254), 0);
}

TEST_F(PlayerTest, NotesReachTheDeviceAtTheirFrequencyInBothModes) {
    struct Case {
        uint32_t frequency;
        int note;
        int32_t hz;
    } cases[] = {{8363, 48, 8363}, {8363, 60, 16726}, {44100, 48, 44088}};
    for (int32_t flags : {int32_t{SongLinearFrequencies}, int32_t{0}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << ", " << c.frequency << " Hz note " << c.note);
            // Each case rebuilds the fixture so that the flags and the added instrument do not
            // carry over from the previous case.
            TearDown();
            SetUp();
            song->flags = flags;
            int instrument = AddInstrument(c.frequency);
            PrepareSong(song);
            PlayNote(0, &InstrumentAt(instrument), c.note);
            int32_t expected = c.hz;
            // The periodic mode rounds its own way: 14,318,182 / period.
            if (flags == 0) expected = PeriodicFrequencyOfPeriod(PeriodicPeriodOfNote(&SampleOf(instrument), c.note));
            EXPECT_EQ(device.LastFrequency(0), expected);
            // Both modes must land within 1% of the nominal rate.
            EXPECT_NEAR(device.LastFrequency(0), c.hz, c.hz / 100);
            // A tick without commands leaves the frequency where the note set it.
            Tick(1);
            EXPECT_EQ(device.LastFrequency(0), expected);
        }
    }
}

// Previews run the voice update on every tick while the song is stopped,
// which is how envelopes are watched here, one device volume per tick.
class VoiceUpdateTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        instrument = AddInstrument();
        PrepareSong(song);
    }
    Instrument& Played() { return InstrumentAt(instrument); }
    void Start() {
        PlayNote(0, &Played(), 48);
        // Clearing here keeps only the calls made by the ticks that follow.
        device.Clear();
    }
    // The envelope value behind each tick's device volume (full scale 128).
    std::vector<int64_t> EnvelopeValues(int ticks) {
        std::vector<int64_t> values;
        for (int i = 0; i < ticks; ++i) {
            device.Clear();
            PlayerTick();
            // Device volume is the envelope value times 128, so 128 × 128 = 16384 is full volume.
            values.push_back(device.LastVolume(0) / 128);
        }
        return values;
    }
    int instrument = 0;
};

TEST_F(VoiceUpdateTest, VolumeWithoutEnvelopeScalesWithGlobalTrackAndBaseVolume) {
    struct Case {
        int global, track, base, volume;
        int64_t device;
    } cases[] = {{64, 64, 64, 64, 16384}, {32, 64, 64, 64, 8192}, {64, 32, 64, 32, 4096},
                 {64, 64, 16, 64, 4096}, {0, 64, 64, 64, 0}};
    for (const Case& c : cases) {
        SampleOf(instrument).baseVolume = c.base;
        channels[0].trackVolume = c.track;
        PlayNoteWithVolume(0, &Played(), 48, static_cast<uint8_t>(c.volume));
        playState.globalVolume = c.global;
        PlayerTick();
        EXPECT_EQ(device.LastVolume(0), c.device);
    }
}

TEST_F(VoiceUpdateTest, EnvelopeTableIsPlayedTickByTick) {
    SetEnvelope(Played().volumeEnvelope, {{0, 0}, {4, 128}});
    Start();
    // The points rise 128 over x 4, so each tick adds 32, and the value holds at 128 past the last
    // point.
    EXPECT_EQ(EnvelopeValues(6), (std::vector<int64_t>{0, 32, 64, 96, 128, 128}));
}

TEST_F(VoiceUpdateTest, SustainHoldsUntilKeyOff) {
    SetEnvelope(Played().volumeEnvelope, {{0, 0}, {2, 64}, {4, 0}}, EnvelopeOn | EnvelopeSustain, 1);
    Start();
    // Sustain point 1 (x 2, value 64) holds the value at 64; after key off the envelope resumes
    // its slope down to 0 at x 4.
    EXPECT_EQ(EnvelopeValues(5), (std::vector<int64_t>{0, 32, 64, 64, 64}));
    KeyOffChannel(0);
    EXPECT_EQ(EnvelopeValues(3), (std::vector<int64_t>{64, 32, 0}));
}

TEST_F(VoiceUpdateTest, LoopJumpsBackBeforeItsEndValueIsUsed) {
    // Loop from x 2 to x 4, released or not; the value at x 4 is never heard.
    SetEnvelope(Played().volumeEnvelope, {{0, 0}, {2, 64}, {4, 128}, {8, 128}}, EnvelopeOn | EnvelopeLoop, 0, 1, 2);
    Start();
    EXPECT_EQ(EnvelopeValues(7), (std::vector<int64_t>{0, 32, 64, 96, 64, 96, 64}));
    KeyOffChannel(0);
    std::vector<int64_t> released = EnvelopeValues(2);
    // A release does not leave the loop: the step after 64 at x 2 is 96 again.
    EXPECT_EQ(released[0], 96);
}

TEST_F(VoiceUpdateTest, FadeoutOf4096EndsTheVoiceIn16Ticks) {
    SetEnvelope(Played().volumeEnvelope, {{0, 128}, {50, 128}});
    // 16 × 4096 = 65536, so the fade runs out on the sixteenth tick after key off.
    Played().fadeout = 4096;
    Start();
    PlayerTick();
    KeyOffChannel(0);
    int64_t previous = 16384;
    for (int tick = 1; tick <= 16; ++tick) {
        SCOPED_TRACE(tick);
        ASSERT_NE(GetVoiceInstrument(0), nullptr);
        device.Clear();
        PlayerTick();
        // The first faded tick may be at most full volume (16384); after that each tick must be
        // strictly quieter.
        EXPECT_LT(device.LastVolume(0), tick == 1 ? 16385 : previous);
        previous = device.LastVolume(0);
    }
    EXPECT_EQ(GetVoiceInstrument(0), nullptr);
    // When the voice ends, the device's active slot is set to 0.
    EXPECT_EQ(device.Last(SlotSetVoiceActive, 0), 0);
}

TEST_F(VoiceUpdateTest, AutoVibratoDepthGrowsOverTheSweep) {
    // Square wave at rate 0: the offset is 128 x depth / 16 = 8 x depth.
    Played().vibratoType = 1;
    Played().vibratoDepth = 64;  // voice depth 16
    Played().vibratoSweep = 10;
    Start();
    for (int tick = 0; tick < 12; ++tick) {
        SCOPED_TRACE(tick);
        PlayerTick();
        // The depth ramps in integer steps over the 10-tick sweep; at tick 5 it is 8, so the
        // period drops by 64.
        int depth = tick < 10 ? 16 * tick / 10 : 16;
        EXPECT_EQ(device.LastFrequency(0), LinearFrequencyOfPeriod(4608 - 8 * depth));
    }
}

TEST_F(VoiceUpdateTest, PanningEnvelopeSwingShrinksTowardTheSides) {
    struct Case {
        int32_t pan;  // -64..64 as the channels window sets it
        int envelope;
        int64_t device;
    } cases[] = {{-64, 64, -64}, {0, 64, 64}, {0, -64, -64}, {32, 32, 32 * 64 / 128 + 32}, {64, -64, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan * 1000 + c.envelope);
        SetEnvelope(Played().panningEnvelope, {{0, c.envelope}, {10, c.envelope}});
        SetVoicePan(0, c.pan);
        Start();
        PlayerTick();
        EXPECT_EQ(device.LastPanning(0), c.device);
        // Stopping the channel lets each case start a fresh voice.
        StopChannel(0);
    }
}

namespace {

class RecordingPort : public MIDIInterface {
public:
    // Each byte the output writes is kept in order for Sent to search.
    void WriteData(uint8_t byte) override { bytes.push_back(byte); }
    std::vector<uint8_t> bytes;
};

// Finds a three-byte message in the stream.
bool Sent(const std::vector<uint8_t>& bytes, std::vector<uint8_t> message) {
    // The window slides over every start position; any length matches, such as the two-byte
    // program change, and a message longer than the stream is never found.
    for (size_t i = 0; i + message.size() <= bytes.size(); ++i) {
        if (std::equal(message.begin(), message.end(), bytes.begin() + i)) return true;
    }
    return false;
}

}  // namespace

class MidiPlaybackTest : public VoiceUpdateTest {
protected:
    void SetUp() override {
        VoiceUpdateTest::SetUp();
        output = new MIDIOutput(&port);
        // The player reaches the output through this global, so it must be set before any note
        // plays.
        midiOutput = output;
        Played().midiEnabled = 1;
        Played().midiChannel = 3;
        Played().midiProgram = 5;
    }
    void TearDown() override {
        // The base teardown runs while the output still exists, and the global is cleared before
        // the delete so that it never points at freed memory.
        VoiceUpdateTest::TearDown();
        midiOutput = nullptr;
        delete output;
    }
    RecordingPort port;
    MIDIOutput* output = nullptr;
};

TEST_F(MidiPlaybackTest, NoteStartSendsProgramNoteAndBendRange) {
    PlayNoteWithVolume(0, &Played(), 48, 40);
    // Instrument channel 3 appears as 2 in the status byte's low nibble.
    EXPECT_TRUE(Sent(port.bytes, {0xC2, 5}));
    // The key velocity is the note volume doubled, so 40 becomes 80.
    EXPECT_TRUE(Sent(port.bytes, {0x92, 48, 80}));
    EXPECT_TRUE(Sent(port.bytes, {0xB2, 6, 2}));
    EXPECT_TRUE(Sent(port.bytes, {0xB2, 7, 127}));  // 40 x 127 x 2 / 80
    port.bytes.clear();
    SetChannelVoiceVolume(0, 20);
    // Volume 20 gives 127 / 2, truncated to 63.
    EXPECT_TRUE(Sent(port.bytes, {0xB2, 7, 63}));
    port.bytes.clear();
    StopChannel(0);
    // The note is ended by a note-on with velocity 0.
    EXPECT_TRUE(Sent(port.bytes, {0x92, 48, 0}));
}

TEST_F(MidiPlaybackTest, KeysStayWithinTheMidiRange) {
    struct Case {
        int note;
        int transpose;
        uint8_t key;
    } cases[] = {{60, 12, 72}, {119, 48, 127}, {100, 40, 127}, {0, -48, 0}, {10, -20, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note * 1000 + c.transpose);
        Played().midiTranspose = c.transpose;
        port.bytes.clear();
        PlayNote(0, &Played(), c.note);
        EXPECT_TRUE(Sent(port.bytes, {0x92, c.key, 127}));
        StopChannel(0);
    }
}

TEST_F(MidiPlaybackTest, VelocityZeroStartsNoMidiNote) {
    PlayNoteWithVolume(0, &Played(), 48, 0);
    EXPECT_FALSE(Sent(port.bytes, {0x92, 48, 0}));
    // No MIDI note is started, so the channel keeps no MIDI output.
    EXPECT_EQ(channels[0].midiOut, nullptr);
}

TEST_F(MidiPlaybackTest, BendBeyondItsRangeRestrikesTheKey) {
    PlayNote(0, &Played(), 48);
    port.bytes.clear();
    // Three semitones up with a range of 2: the key moves by 2, the bend
    // covers the remaining semitone.
    SetChannelPeriod(0, channels[0].period - 3 * 64);
    // The old key is released before the new one is struck two semitones higher.
    EXPECT_TRUE(Sent(port.bytes, {0x92, 48, 0}));
    EXPECT_TRUE(Sent(port.bytes, {0x92, 50, 127}));
    EXPECT_TRUE(Sent(port.bytes, {0xE2, 0, 0x60}));  // +4096
}
