// Voices that outlive their note, on the mixer's side: crossfading restarts
// (on time, without a click), voices moved to spare voices without a
// break, the stems they follow, sustain loops and the resonant filter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mixer_fixture.h"
#include "sound/mixer_routines.h"

namespace {

constexpr uint32_t kTickFrames = 256;

// Left channel only.
std::vector<int> Left(uint32_t frames) {
    const std::vector<int16_t> out = Mix16(2 * frames);
    std::vector<int> left;
    for (uint32_t i = 0; i < frames; ++i) left.push_back(out[2 * i]);
    return left;
}

// A constant sample: 8-bit value 64 or 16-bit value 8192, which at one
// voice and amplification 128 come out as twice or once the ramp's current.
TestSample Constant(bool sixteen, int32_t loopType, int16_t value = 8192) {
    const uint32_t frames = 4000;
    if (sixteen) return TestSample::From16(std::vector<int16_t>(frames, value), loopType, 0, loopType ? frames : 0);
    const int8_t byte = static_cast<int8_t>(value / 128);
    return TestSample(std::vector<int8_t>(frames, byte), loopType, 0, loopType ? frames : 0);
}

Sample* restruck = nullptr;
int ticks = 0;

// The player's side: the note restarted on the third tick, then the volume
// on every tick as the voice update sets it.
void RestrikeOnTheThirdTick() {
    if (++ticks == 3) VXA.StartVoice(0, restruck);
    VXA.SetVoiceVolume(0, 64 * 256);
}

// Plays `first` on voice 0 and restarts it with `second` on the third tick
// (frame 2 x 256): the left channel of four ticks.
std::vector<int> Restrike(Sample* first, Sample* second) {
    Play(0, first, 64, 44100);
    ticks = 0;
    restruck = second;
    mixer.samplesPerTick = kTickFrames;
    mixer.samplesUntilTick = 0;
    VXA.SetTickCallback(RestrikeOnTheThirdTick);
    std::vector<int> out = Left(4 * kTickFrames);
    VXA.SetTickCallback(nullptr);
    return out;
}

// A re-struck note starts on the very frame its tick governs, while the
// note it replaces fades out beside it over exactly the ramp's frames; two
// equal notes sum to the same level throughout, so nothing clicks. For 8-
// and 16-bit data, unlooped, looped and ping-pong samples.
TEST(MixerCrossfade, ARestruckNoteStartsOnItsTickAndTheOldOneFadesOverTheRamp) {
    for (bool sixteen : {false, true}) {
        for (int32_t loop : {LoopOff, LoopForward, LoopPingPong}) {
            SCOPED_TRACE(testing::Message() << "16-bit " << sixteen << " loop " << loop);
            ResetMixer(OutputStereo | Output16Bit, InterpolationCrossfade, 1);
            const int32_t ramp = CrossfadeFrames();
            ASSERT_EQ(ramp, 32);
            TestSample sound = Constant(sixteen, loop);
            TestSample silence = Constant(sixteen, loop, 0);
            const int full = sixteen ? 2048 : 4096;
            const uint32_t restart = 2 * kTickFrames;

            const std::vector<int> starts = Restrike(&silence.sample, &sound.sample);
            EXPECT_EQ(starts[restart - 1], 0);
            EXPECT_EQ(starts[restart], full / ramp) << "sounds on its tick's first frame";
            EXPECT_EQ(starts[restart + ramp - 1], full);
            EXPECT_EQ(mixerVoices[0].data, sound.sample.data);

            ResetMixer(OutputStereo | Output16Bit, InterpolationCrossfade, 1);
            const std::vector<int> fades = Restrike(&sound.sample, &silence.sample);
            EXPECT_EQ(fades[restart - 1], full);
            for (int k = 0; k < ramp; ++k) EXPECT_EQ(fades[restart + k], full * (ramp - 1 - k) / ramp) << k;
            EXPECT_EQ(fades[restart + ramp], 0);

            ResetMixer(OutputStereo | Output16Bit, InterpolationCrossfade, 1);
            const std::vector<int> same = Restrike(&sound.sample, &sound.sample);
            for (uint32_t frame = kTickFrames; frame < 4 * kTickFrames; ++frame)
                ASSERT_EQ(same[frame], full) << "frame " << frame;
            // The fading voice has ended with its fade.
            for (int voice = kFirstFadeVoice; voice < kMixerVoices; ++voice) EXPECT_FALSE(VXA.IsVoiceActive(voice));
        }
    }
}

// Volume and panning changes reach their target in the ramp's frames,
// exactly, whatever the distance; a voice switched off fades out in them
// and then ends.
TEST(MixerCrossfade, ChangesRampOverTheRampsFramesExactly) {
    ResetMixer(OutputStereo | Output16Bit, InterpolationCrossfade, 1);
    TestSample sound = Constant(true, LoopForward);
    Play(0, &sound.sample, 64, 44100);
    Left(100);
    for (int volume : {13, 64, 0, 37}) {
        SCOPED_TRACE(volume);
        VXA.SetVoiceVolume(0, volume * 256);
        const std::vector<int> out = Left(64);
        const int target = ((volume * 256 * 64) >> 8) * 64 / 128;
        EXPECT_NE(out[30], target);
        EXPECT_EQ(out[31], target);
        EXPECT_EQ(out[63], target);
    }
    VXA.SetVoiceActive(0, 0);
    EXPECT_TRUE(VXA.IsVoiceActive(0));
    Left(31);
    EXPECT_TRUE(VXA.IsVoiceActive(0));
    Left(1);
    EXPECT_FALSE(VXA.IsVoiceActive(0));
}

// With every fading voice still fading, the quietest is taken.
TEST(MixerCrossfade, FadingVoicesAreReusedAndStolen) {
    ResetMixer(OutputStereo | Output16Bit, InterpolationCrossfade, 8);
    TestSample sound = Constant(true, LoopForward);
    const uint32_t stolen = CrossfadeSteals();
    // Rounds of starts of the 8 voices, a frame apart: the first finds them
    // silent, each later one hands 8 notes to fading voices.
    for (int restart = 0; restart < 8 + kFadeVoices + 3; ++restart) {
        Play(restart % 8, &sound.sample, 64, 44100);
        if (restart % 8 == 7) Mix16(2);
    }
    EXPECT_EQ(CrossfadeSteals() - stolen, 3u);
    Mix16(2 * 64);
    for (int voice = kFirstFadeVoice; voice < kMixerVoices; ++voice) EXPECT_FALSE(VXA.IsVoiceActive(voice));
    // Fading voices belong to the crossfading mode: leaving it ends them.
    Play(0, &sound.sample, 64, 44100);
    int fading = 0;
    for (int voice = kFirstFadeVoice; voice < kMixerVoices; ++voice) fading += VXA.IsVoiceActive(voice);
    EXPECT_EQ(fading, 1);
    SetInterpolationMode(InterpolationLinear);
    for (int voice = kFirstFadeVoice; voice < kMixerVoices; ++voice) EXPECT_FALSE(VXA.IsVoiceActive(voice));
}

// Moving a voice to a spare one changes nothing in the sound, in every mode,
// a ramping voice's pending note included; a rendering of stems sends the
// moved voice's sound to the track it came from.
TEST(MixerVoices, AMovedVoiceGoesOnWithoutABreak) {
    std::vector<int8_t> bytes(3000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<int8_t>((i * 37) % 251 - 125);
    for (int mode : {InterpolationNone, InterpolationLinear, InterpolationRamping, InterpolationCrossfade}) {
        for (bool sixteen : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " 16-bit " << sixteen);
            TestSample first(bytes, LoopForward, 100, 2000, sixteen);
            TestSample second(bytes, LoopPingPong, 500, 3000, sixteen);
            auto session = [&](bool move) {
                ResetMixer(OutputStereo | Output16Bit, mode, 4);
                Play(0, &first.sample, 50, 30000, -20);
                std::vector<int16_t> out = Mix16(2 * 700);
                VXA.StartVoice(0, &second.sample);
                VXA.SetVoiceVolume(0, 40 * 256);
                const std::vector<int16_t> during = Mix16(2 * 3);
                out.insert(out.end(), during.begin(), during.end());
                if (move) VXA.MoveVoice(0, 40);
                const std::vector<int16_t> after = Mix16(2 * 3000);
                out.insert(out.end(), after.begin(), after.end());
                return out;
            };
            const std::vector<int16_t> still = session(false);
            const std::vector<int16_t> moved = session(true);
            EXPECT_EQ(still, moved);
            EXPECT_FALSE(VXA.IsVoiceActive(0));
            EXPECT_TRUE(VXA.IsVoiceActive(40));
        }
    }
    // Stems: every voice but track 1's into one sum, track 1's into another.
    ResetMixer(OutputStereo | Output16Bit, InterpolationLinear, 4);
    TestSample sound = Constant(true, LoopForward);
    Play(1, &sound.sample, 64, 44100);
    VXA.MoveVoice(1, 40);
    std::vector<int32_t> others(2 * 16, 0), track(2 * 16, 0);
    int32_t* outs[kMixerVoices];
    for (int32_t*& out : outs) out = others.data();
    outs[1] = track.data();
    MixVoicesInto(outs, 16);
    EXPECT_NE(track[0], 0);
    EXPECT_EQ(others[0], 0);
}

// Spare voices are mixed whatever the voice count; voices between the
// count and the first spare voice belong to no track and are not.
TEST(MixerVoices, SpareVoicesAreMixedOnTheTracksScale) {
    ResetMixer(OutputStereo | Output16Bit, InterpolationLinear, 2);
    EXPECT_EQ(MixerGetSpareVoices().first, kTrackVoices);
    EXPECT_EQ(MixerGetSpareVoices().end, kFirstFadeVoice);
    TestSample sound = Constant(true, LoopForward);
    Play(0, &sound.sample, 64, 44100);
    const int alone = Left(4)[3];
    Play(40, &sound.sample, 64, 44100);
    EXPECT_EQ(Left(4)[3], 2 * alone);
    VXA.EndVoice(40);
    Play(5, &sound.sample, 64, 44100);
    EXPECT_EQ(Left(4)[3], alone);
}

// 16-bit values: 1000 before and in the sustain loop (frames 20..39), 2000
// between it and the loop (40..59), 3000 in the loop (60..99). Played at one
// frame per output frame, linearly interpolated, so each frame's output is
// its value scaled.
TestSample SustainedSample(int32_t sustainType, int32_t loopType) {
    std::vector<int16_t> values(100);
    for (size_t i = 0; i < values.size(); ++i) values[i] = i < 40 ? 1000 : i < 60 ? 2000 : 3000;
    TestSample sample = TestSample::From16(values, loopType, 60, loopType ? 100 : 0);
    sample.sample.sustainLoopType = sustainType;
    sample.sample.sustainLoopStart = 2 * 20;
    sample.sample.sustainLoopEnd = 2 * 40;
    return sample;
}

// Held, a note plays its sustain loop; released, it goes on into the loop,
// or to the end, where it stops.
TEST(MixerVoices, SustainLoopsHoldUntilTheRelease) {
    struct Case {
        int32_t sustainType, loopType;
    } cases[] = {{LoopForward, LoopForward}, {LoopPingPong, LoopForward}, {LoopForward, LoopOff},
                 {LoopPingPong, LoopPingPong}};
    for (int mode : {InterpolationNone, InterpolationLinear, InterpolationCrossfade}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " sustain " << c.sustainType << " loop " << c.loopType);
            ResetMixer(OutputStereo | Output16Bit, mode, 1);
            TestSample sample = SustainedSample(c.sustainType, c.loopType);
            Play(0, &sample.sample, 64, 44100);
            const std::vector<int> held = Left(500);
            const int level = held[200];
            ASSERT_GT(level, 0);
            for (size_t frame = 100; frame < held.size(); ++frame) ASSERT_EQ(held[frame], level) << frame;
            EXPECT_GE(mixerVoices[0].position, 20u);
            EXPECT_LT(mixerVoices[0].position, 40u);
            VXA.ReleaseVoiceLoop(0);
            const std::vector<int> released = Left(500);
            if (c.loopType == LoopOff) {
                EXPECT_FALSE(VXA.IsVoiceActive(0));
                continue;
            }
            EXPECT_TRUE(VXA.IsVoiceActive(0));
            for (size_t frame = 200; frame < released.size(); ++frame) ASSERT_EQ(released[frame], 3 * level) << frame;
        }
    }
}

// The frame after a forward sustain loop's last one is the loop's first:
// the value past the loop's end (here a spike) is never heard, whatever the
// step or the mode.
TEST(MixerVoices, InterpolationWrapsASustainLoopToItsStart) {
    std::vector<int16_t> values(200, 1000);
    values[40] = 30000;
    values[41] = 30000;
    for (int mode : {InterpolationLinear, InterpolationRamping, InterpolationCrossfade}) {
        for (int32_t hz : {44100 / 2, 44100 / 7, 44100 * 3 / 2}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " hz " << hz);
            ResetMixer(OutputStereo | Output16Bit, mode, 1);
            TestSample sample = TestSample::From16(values);
            sample.sample.sustainLoopType = LoopForward;
            sample.sample.sustainLoopStart = 2 * 20;
            sample.sample.sustainLoopEnd = 2 * 40;
            Play(0, &sample.sample, 64, hz);
            const std::vector<int> out = Left(3000);
            const int level = out[2999];
            ASSERT_GT(level, 0);
            for (size_t frame = 1000; frame < out.size(); ++frame) ASSERT_EQ(out[frame], level) << frame;
        }
    }
}

// A looped sine of 64 frames, 689 Hz at a step of 1.
TestSample Sine() {
    std::vector<int16_t> values(64);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * static_cast<double>(i) / 64)));
    return TestSample::From16(values, LoopForward, 0, 64);
}

double Rms(const std::vector<int>& values, size_t from) {
    double sum = 0;
    for (size_t i = from; i < values.size(); ++i) sum += static_cast<double>(values[i]) * values[i];
    return std::sqrt(sum / static_cast<double>(values.size() - from));
}

// The filter passes what lies well below its cutoff, holds back what lies
// well above, and resonance lifts what lies at it; a full cutoff without
// resonance is no filter at all. In every mode.
TEST(MixerVoices, TheFilterPassesLowHoldsBackHighAndResonates) {
    struct Case {
        const char* name;
        int32_t cutoff, resonance;
        double sineHz;
        double lowest, highest;
    } cases[] = {
        {"off", 254, 0, 5512, 1.0, 1.0},
        {"far below", 200, 0, 345, 0.9, 1.1},
        {"far above", 200, 0, 11025, 0.0, 0.1},
        {"above a low cutoff", 100, 0, 2756, 0.0, 0.1},
        {"resonating", 100, 127, 554, 2.0, 20.0},
    };
    TestSample sine = Sine();
    for (int mode : {InterpolationNone, InterpolationLinear, InterpolationRamping, InterpolationCrossfade}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " " << c.name);
            const int32_t hz = static_cast<int32_t>(std::lround(c.sineHz * 64));
            ResetMixer(OutputStereo | Output16Bit, mode, 1);
            Play(0, &sine.sample, 32, hz);
            const double plain = Rms(Left(6000), 2000);
            ResetMixer(OutputStereo | Output16Bit, mode, 1);
            Play(0, &sine.sample, 32, hz);
            VXA.SetVoiceFilter(0, c.cutoff, c.resonance);
            EXPECT_EQ(mixerVoices[0].filtered != 0, c.cutoff < 254 || c.resonance > 0);
            const double filtered = Rms(Left(6000), 2000);
            ASSERT_GT(plain, 0);
            EXPECT_GE(filtered / plain, c.lowest);
            EXPECT_LE(filtered / plain, c.highest);
        }
    }
    // A voice ended at once has no filter left.
    ResetMixer(OutputStereo | Output16Bit, InterpolationLinear, 1);
    Play(0, &sine.sample, 32, 44100);
    VXA.SetVoiceFilter(0, 100, 0);
    VXA.EndVoice(0);
    EXPECT_EQ(mixerVoices[0].filtered, 0);
    EXPECT_EQ(mixerVoices[0].routine, MixInterpolated16);
    // Mono output filters too.
    ResetMixer(Output16Bit, InterpolationLinear, 1);
    Play(0, &sine.sample, 32, 2756 * 64);
    VXA.SetVoiceFilter(0, 100, 0);
    const std::vector<int16_t> mono = Mix16(6000);
    const std::vector<int> values(mono.begin(), mono.end());
    EXPECT_LT(Rms(values, 2000), 0.1 * 16000 * 32 / 64);
}

}  // namespace
