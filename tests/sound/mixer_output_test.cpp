// Exact output values of the mixer: gain, panning, clipping, the volume and
// step arithmetic, and the tick called in step with the output.
#include <gtest/gtest.h>

#include "mixer_fixture.h"
#include "sound/mixer_routines.h"

namespace {

TEST(MixerTables, GainIsKeptWithinThirtyTwoBitsWhateverTheVoiceCount) {
    struct Case {
        int voices;
        int amplification;
        int shift;
        int unit;
    } cases[] = {
        {8, 128, 18, 8},
        {1, 128, 21, 64},
        {1, 8, 24, 32},
        {32, 512, 14, 2},
    };
    for (const Case& c : cases) {
        ResetMixer(OutputStereo | Output16Bit, 0, c.voices, c.amplification);
        EXPECT_EQ(mixer.shift, c.shift) << c.voices << " voices, amplification " << c.amplification;
        EXPECT_EQ(mixer.unit, c.unit) << c.voices << " voices, amplification " << c.amplification;
    }
    ResetMixer(0, 0, 8, 128);
    // c = 2048: A holds value x volume x c, B the low byte's share / 256.
    EXPECT_EQ(volumeTableA[64][64], 64 * 64 * 2048);
    EXPECT_EQ(volumeTableA[64][0xFF], -1 * 64 * 2048);
    EXPECT_EQ(volumeTableB[3][0xFF], 255 * 3 * 2048 / 256);
}

TEST(MixerOutput, OneVoiceAtFullVolumeWithEightVoicesSet) {
    TestSample sample = TestSample::Constant8(64, 1000, true);
    ResetMixer(0, 0, 8);
    Play(0, &sample.sample, 64, 44100);
    for (uint8_t byte : Mix(16)) EXPECT_EQ(byte, 160);

    ResetMixer(OutputStereo, 0, 8);
    Play(0, &sample.sample, 64, 44100);
    for (uint8_t byte : Mix(16)) EXPECT_EQ(byte, 144);
}

TEST(MixerOutput, HardLeftSixteenBitOutput) {
    TestSample sample = TestSample::Constant8(100, 1000, true);
    ResetMixer(OutputStereo | Output16Bit, 0, 1);
    Play(0, &sample.sample, 64, 44100, -64);
    std::vector<int16_t> out = Mix16(8);
    for (size_t i = 0; i < out.size(); i += 2) {
        EXPECT_EQ(out[i], 12800);
        EXPECT_EQ(out[i + 1], 0);
    }
}

// 8-bit output with one voice and the lowest gain works at shift 24, where
// adding the 128 offset before the shift would overflow 32 bits.
TEST(MixerOutput, EightBitOutputAtTheLargestShift) {
    TestSample sample = TestSample::Constant8(64, 1000, true);
    ResetMixer(0, 0, 1, 8);
    ASSERT_EQ(mixer.shift, 24);
    Play(0, &sample.sample, 64, 44100);
    // 64 x 8 / 256 = 2 above the centre.
    for (uint8_t byte : Mix(8)) EXPECT_EQ(byte, 130);
}

TEST(MixerOutput, SumsBeyondTheRangeClip) {
    TestSample loud = TestSample::Constant8(127, 1000, true);
    TestSample quiet = TestSample::Constant8(-128, 1000, true);
    struct Case {
        Sample* sample;
        uint32_t options;
        int expected;
    } cases[] = {
        {&loud.sample, 0, 255},
        {&quiet.sample, 0, 0},
        {&loud.sample, Output16Bit, 32767},
        {&quiet.sample, Output16Bit, -32768},
    };
    for (const Case& c : cases) {
        ResetMixer(c.options, 0, 4, 512);
        for (int voice = 0; voice < 4; ++voice) Play(voice, c.sample, 64, 44100);
        if (c.options & Output16Bit) {
            for (int16_t value : Mix16(4)) EXPECT_EQ(value, c.expected);
        } else {
            for (uint8_t value : Mix(4)) EXPECT_EQ(value, c.expected);
        }
    }
}

TEST(MixerVoices, PlainVolumeRoundsToTheSixtyFourScale) {
    ResetMixer(OutputStereo, 0, 1);
    const struct {
        int32_t in;
        int32_t out;
    } cases[] = {{127, 0}, {128, 1}, {16384, 64}, {-500, 0}, {40000, 64}};
    for (const auto& c : cases) {
        VXA.SetVoiceVolume(0, c.in);
        EXPECT_EQ(VXA.GetVoiceVolume(0), c.out) << c.in;
    }
    VXA.SetVoiceVolume(0, 64 * 256);
    VXA.SetVoicePanning(0, -64);
    EXPECT_EQ(mixerVoices[0].leftVolume, 64);
    EXPECT_EQ(mixerVoices[0].rightVolume, 0);
    VXA.SetVoicePanning(0, 0);
    EXPECT_EQ(mixerVoices[0].leftVolume, 32);
    EXPECT_EQ(mixerVoices[0].rightVolume, 32);
}

TEST(MixerVoices, StepAndTickArithmetic) {
    ResetMixer(OutputStereo, 0, 1, 128, 24000);
    VXA.SetVoiceFrequency(0, 8363);
    EXPECT_EQ(mixerVoices[0].step, 22832u);
    EXPECT_EQ(mixerVoices[0].stepInteger, 0u);
    VXA.SetTempo(125);
    EXPECT_EQ(mixer.samplesPerTick, 480u);
    SetMixingFrequency(44100);
    EXPECT_EQ(mixer.samplesPerTick, 882u);
    // A tempo of 0 is "not set": it leaves the tick rate alone.
    VXA.SetTempo(0);
    EXPECT_EQ(mixer.samplesPerTick, 882u);
}

// hz x 4096 would overflow 32 bits from 1048576 Hz on; such frequencies
// play at the highest one that does not.
TEST(MixerVoices, FrequenciesAreClampedBeforeTheStepOverflows) {
    ResetMixer(OutputStereo, 0, 1, 128, 4000);
    VXA.SetVoiceFrequency(0, kMaxVoiceFrequency);
    const uint32_t highest = mixerVoices[0].step;
    EXPECT_EQ(highest, (1048575u * 4096u / 4000u) * 16u);
    VXA.SetVoiceFrequency(0, 5000000);
    EXPECT_EQ(mixerVoices[0].step, highest);
    VXA.SetVoiceFrequency(0, -20);
    EXPECT_EQ(mixerVoices[0].step, 0u);
}

TEST(MixerVoices, SurroundInStereoWithoutInterpolation) {
    TestSample sample = TestSample::Constant8(64, 1000, true);
    ResetMixer(OutputStereo | Output16Bit, 0, 1);
    Play(0, &sample.sample, 64, 44100);
    VXA.SetVoiceSurround(0, 1);
    EXPECT_EQ(VXA.GetVoicePanning(0), -128);
    std::vector<int16_t> out = Mix16(4);
    EXPECT_EQ(out[0], 64 * 64 * 16384 >> 13);
    EXPECT_EQ(out[1], -out[0]);
    // With interpolation the same voice is an ordinary centred one.
    SetInterpolationMode(InterpolationLinear);
    out = Mix16(4);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_GT(out[0], 0);
}

TEST(MixerVoices, RampingModeInMonoUsesThePlainOperations) {
    ResetMixer(0, InterpolationRamping, 2);
    EXPECT_EQ(VXA.SetVoiceVolume, PlainSetVoiceVolume);
    EXPECT_EQ(VXA.StartVoice, PlainStartVoice);
    EXPECT_EQ(mixerVoices[0].routine, MixMono8);
    ResetMixer(OutputStereo, InterpolationRamping, 2);
    EXPECT_EQ(VXA.SetVoiceVolume, RampSetVoiceVolume);
    EXPECT_EQ(VXA.StartVoice, RampStartVoice);
    EXPECT_EQ(mixerVoices[0].routine, MixRamping8);
}

// MixerInit clears every voice record, routines included; the routines are
// there again for any output format before the first output.
TEST(MixerVoices, MixerInitSelectsEveryRoutineAgain) {
    for (uint32_t options : {0u, unsigned{Output16Bit}, unsigned{OutputStereo}}) {
        ResetMixer(options, 0, 4);
        for (int voice = 0; voice < kMixerVoices; ++voice) ASSERT_NE(mixerVoices[voice].routine, nullptr);
    }
}

// After a switch from the ramping variant, the volume field holds 0..16384
// until the player sets the volume again; mixing must not index the tables
// with it.
TEST(MixerVoices, SwitchFromRampingKeepsTableIndicesInRange) {
    TestSample sample = TestSample::Constant8(64, 1000, true);
    ResetMixer(OutputStereo, InterpolationRamping, 1);
    Play(0, &sample.sample, 64, 44100);
    EXPECT_EQ(mixerVoices[0].volume, 16384);
    OverrideMixerOutputOptions(0);
    ReselectAllRoutines();
    VXA.SetVoiceSurround(0, 1);
    std::vector<uint8_t> out = Mix(8);
    EXPECT_EQ(out[0], 128 + 32);
}

std::vector<int> tickFrames;
uint32_t framesMixed = 0;

void RecordTick() { tickFrames.push_back(static_cast<int>(framesMixed)); }

TEST(MixerTicks, TheTickRunsBetweenChunksInStepWithTheOutput) {
    ResetMixer(OutputStereo | Output16Bit, 0, 1);
    mixer.samplesPerTick = 100;
    mixer.samplesUntilTick = 0;
    tickFrames.clear();
    VXA.SetTickCallback(RecordTick);
    // 280 frames in calls of 70: ticks before frames 0, 100 and 200, inside
    // the calls that start at 0, 70 and 140; the next one is 20 frames away.
    for (framesMixed = 0; framesMixed < 250; framesMixed += 70) Mix16(2 * 70);
    EXPECT_EQ(tickFrames, (std::vector<int>{0, 70, 140}));
    EXPECT_EQ(mixer.samplesUntilTick, 20u);
}

TestSample* tickSample = nullptr;
int tickCount = 0;

// A note started inside a tick sounds from the tick's exact frame.
void StartNoteOnSecondTick() {
    if (++tickCount == 2) Play(0, &tickSample->sample, 64, 44100, -64);
}

TEST(MixerTicks, VoiceChangesInATickTakeEffectAtItsFrame) {
    TestSample sample = TestSample::Constant8(100, 1000, true);
    tickSample = &sample;
    tickCount = 0;
    ResetMixer(OutputStereo | Output16Bit, 0, 1);
    mixer.samplesPerTick = 7;
    mixer.samplesUntilTick = 0;
    VXA.SetTickCallback(StartNoteOnSecondTick);
    std::vector<int16_t> out = Mix16(2 * 20);
    for (int frame = 0; frame < 20; ++frame) EXPECT_EQ(out[2 * frame], frame < 7 ? 0 : 12800) << frame;
    VXA.SetTickCallback(nullptr);
}

// Requests longer than the accumulation buffer give the same output as the
// same frames asked for in small requests.
TEST(MixerOutput, LongRequestsAreServedInPieces) {
    std::vector<int8_t> wave(3000);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int8_t>((i * 37) % 251 - 125);
    TestSample sample(wave, LoopForward, 100, 3000);
    auto render = [&](uint32_t request) {
        ResetMixer(OutputStereo | Output16Bit, InterpolationRamping, 1);
        mixer.samplesPerTick = 1000;
        mixer.samplesUntilTick = 0;
        Play(0, &sample.sample, 50, 30000, 20);
        std::vector<uint8_t> out;
        for (uint32_t done = 0; done < 96000; done += request) {
            std::vector<uint8_t> piece = Mix(request);
            out.insert(out.end(), piece.begin(), piece.end());
        }
        return out;
    };
    EXPECT_EQ(render(96000), render(4000));
}

}  // namespace
