// Ping-pong loops: the voice runs forward to the loop's last frame, back to
// its first and forward again, in every mixing mode, with the same bytes on
// the vector and plain paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "mixer_fixture.h"
#include "sound/mixer_model.h"
#include "sound/mixer_routines.h"
#include "sound/sample_store.h"

namespace {

// The destructor switches vector mixing back on, so the next test starts on the vector path even
// when an ASSERT ends this test early.
struct VectorMixingGuard {
    ~VectorMixingGuard() { UseVectorMixing(true); }
};

// A rising ramp of values 8 x (frame + 1) looped ping-pong over frames
// 4..11, played at one frame per output frame: after frame 11 the frames
// run back to 4, then forward again, each turning frame played once.
TEST(MixerPingPong, FramesRunBackAfterTheLoopEnd) {
    for (int mode : {InterpolationNone, InterpolationLinear}) {
        for (bool sixteen : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " 16-bit " << sixteen);
            std::vector<int16_t> values(16);
            for (int i = 0; i < 16; ++i) values[static_cast<size_t>(i)] = static_cast<int16_t>(8 * (i + 1));
            std::vector<int8_t> bytes(values.begin(), values.end());
            TestSample sample = sixteen ? TestSample::From16(values, LoopPingPong, 4, 12)
                                        : TestSample(bytes, LoopPingPong, 4, 12);
            ResetMixer(OutputStereo | Output16Bit, mode, 1, 128, 44100);
            Play(0, &sample.sample, 64, 44100);
            // Stereo output gives two values a frame, and only the left one, at even indices, is
            // compared.
            const std::vector<int16_t> out = Mix16(2 * 60);
            for (size_t frame = 0; frame < 60; ++frame) {
                // Past frame 11 the path repeats every 14 frames: 7 steps back from 11 to 4, then
                // 7 forward again. j is the place within that cycle.
                const size_t j = frame <= 11 ? 0 : (frame - 11) % 14;
                // The folded frame is 4 + |7 - j|. Frame 12 (j = 1) replays frame 10, frame 18 (j
                // = 7) replays frame 4, and frame 25 (j = 0) replays frame 11. Comparing with the
                // first pass needs no knowledge of the output scale.
                const size_t expectedFrame = frame <= 11 ? frame : 4 + (j > 7 ? j - 7 : 7 - j);
                ASSERT_EQ(out[2 * frame], out[2 * expectedFrame]) << "frame " << frame;
            }
            // The output must peak at the loop's last frame, above both its neighbours, rather
            // than keep climbing the ramp.
            EXPECT_LT(out[2 * 10], out[2 * 11]);
            EXPECT_GT(out[2 * 11], out[2 * 12]);  // running back
        }
    }
}

// ---- A frame-by-frame model: the path unfolded ----

struct PingPongModel {
    Voice v;             // ramp state and volumes
    // It is in 16.16 fixed point: the top bits count frames and the low 16 bits are the fraction.
    // It only grows, by the voice's step each frame.
    uint64_t travelled;  // 48-bit distance along the unfolded path
    // These are the loop start and the loop's last frame (loop end minus one), in the same 16.16
    // form as travelled.
    uint64_t start, last;
};

// Where on the sample the unfolded distance lies, and whether running back.
uint64_t Fold(const PingPongModel& m, uint64_t u, bool* backward) {
    *backward = false;
    // Until the distance reaches the loop's last frame it is the sample position itself, even
    // before the loop start.
    if (u < m.last) return u;
    // half is one leg of the loop. The random test keeps loops two frames or longer, so half is
    // never 0 and the modulo below is defined.
    const uint64_t half = m.last - m.start;
    const uint64_t w = (u - m.start) % (2 * half);
    *backward = w >= half;
    // For example, start 4 and last 11 give half 7, and u = 12 gives w = 8, so the voice is
    // running back at 4 + 14 - 8 = 10. When u equals last, w = half, so the turning frame already
    // counts as running back.
    return w < half ? m.start + w : m.start + 2 * half - w;
}

// Reads the given frame as a signed value. A 16-bit frame is two bytes in native order, and memcpy
// reads it without needing data to be aligned.
int32_t Value(const Voice& v, uint64_t index) {
    if (v.is16Bit) {
        int16_t value;
        std::memcpy(&value, v.data + 2 * index, 2);
        return value;
    }
    return v.data[index];
}

// Feeds the shared frame-by-frame model the ping-pong path. Each call of the lambda returns the
// frame at the folded position, the next-higher frame and the 16-bit fraction, then moves
// travelled on one step.
void ModelMix(PingPongModel& m, int32_t* out, uint32_t frames, int mode) {
    ::ModelMix(m.v, out, frames, mode, [&] {
        bool backward;
        const uint64_t position = Fold(m, m.travelled, &backward);
        // The neighbour is always index + 1, also when running back. At the loop's last frame it
        // is the first frame past the loop end.
        const ModelFrame frame{Value(m.v, position >> 16), Value(m.v, (position >> 16) + 1),
                               static_cast<int32_t>(position & 0xFFFF)};
        m.travelled += m.v.step;
        return frame;
    });
}

TEST(MixerPingPong, ChunksMatchTheFrameByFrameModelOnBothPaths) {
    VectorMixingGuard guard;
    for (bool vector : {false, true}) {
        if (vector && !VectorMixingAvailable()) continue;
        UseVectorMixing(vector);
        // The generator is seeded afresh for each path, so the plain and vector paths mix the same
        // 300 rounds.
        std::mt19937 random(4321);
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        for (int round = 0; round < 300; ++round) {
            const int mode = round % 3;
            const bool sixteen = pick(0, 1) == 1;
            const int frames = pick(3, 400);
            std::vector<int8_t> bytes(static_cast<size_t>(frames) * (sixteen ? 2 : 1));
            for (int8_t& b : bytes) b = static_cast<int8_t>(pick(-128, 127));
            // Together these bounds keep the loop two frames or longer and inside the sample. They
            // are passed in bytes, hence the unit.
            const int loopStart = pick(0, frames - 2);
            const int loopEnd = pick(loopStart + 2, frames);
            const uint32_t unit = sixteen ? 2 : 1;
            TestSample sample(bytes, LoopPingPong, static_cast<uint32_t>(loopStart) * unit,
                              static_cast<uint32_t>(loopEnd) * unit, sixteen);
            ResetMixer(OutputStereo | Output16Bit, mode, 1, 8 * pick(1, 64));
            // Steps from far below one frame to far beyond the loop.
            const int hz = pick(0, 3) == 0 ? pick(100000, 1000000) : pick(100, 100000);
            Play(0, &sample.sample, pick(1, 64), hz, pick(-64, 64));
            // The model starts from the voice as Play set it, at distance 0 on the unfolded path.
            PingPongModel model{mixerVoices[0], 0, uint64_t(loopStart) << 16, uint64_t(loopEnd - 1) << 16};
            SCOPED_TRACE(testing::Message() << "round " << round << " vector " << vector);
            for (int call = 0; call < 5; ++call) {
                // On the third call, half the time, the voice jumps to an offset that may lie past
                // the loop or even the sample. The model restarts its distance there, and Fold
                // reads it straight below the loop's last frame and folds it beyond.
                if (call == 2 && pick(0, 1) == 0) {
                    const uint32_t offset = static_cast<uint32_t>(pick(0, frames + 50));
                    VXA.SetVoicePosition(0, offset);
                    model.travelled = uint64_t{offset} << 16;
                }
                // In ramping mode a volume change on the fourth call sets new ramp targets, and
                // the model takes them by copying the voice again.
                if (mode == InterpolationRamping && call == 3) {
                    VXA.SetVoiceVolume(0, pick(0, 16384));
                    model.v = mixerVoices[0];
                }
                const uint32_t length = static_cast<uint32_t>(pick(1, 1500));
                std::vector<int32_t> expected(2 * length, 0);
                ModelMix(model, expected.data(), length, mode);
                const std::vector<int16_t> out = Mix16(2 * length);
                for (uint32_t i = 0; i < 2 * length; ++i) {
                    // The expected 16-bit value is the model's sum shifted right by shift - 8 and
                    // clipped to the 16-bit range.
                    const int32_t value = std::clamp(expected[i] >> (mixer.shift - 8), -32768, 32767);
                    ASSERT_EQ(out[i], value) << "call " << call << " value " << i;
                }
                bool backward;
                // After each call the voice must stand where the model's folded distance lies: the
                // frame in the top bits, the fraction in the low 16 bits, and the same direction.
                const uint64_t position = Fold(model, model.travelled, &backward);
                ASSERT_TRUE(VXA.IsVoiceActive(0));
                ASSERT_EQ(mixerVoices[0].position, position >> 16) << "call " << call;
                ASSERT_EQ(mixerVoices[0].fraction, position & 0xFFFF) << "call " << call;
                ASSERT_EQ(mixerVoices[0].backward != 0, backward) << "call " << call;
            }
        }
    }
}

// The loop tail of a ping-pong loop continues the path back from the
// frame before the last, so a read past the turning frame meets the
// neighbour it would meet running back.
TEST(MixerPingPong, SampleStoreTailRunsBack) {
    struct TailCase {
        bool sixteen;
        uint32_t loopStart, loopEnd;  // frames
        std::vector<int> firstTailFrames;
    };
    // With loop 2..6 the last frame is 5, so the tail runs back 4, 3, 2, then forward 3, 4, 5 and
    // back to 4. A one-frame loop has nowhere to turn and repeats its frame.
    const TailCase cases[] = {
        {false, 2, 6, {4, 3, 2, 3, 4, 5, 4}},
        {true, 2, 6, {4, 3, 2, 3, 4, 5, 4}},
        {false, 0, 2, {0, 1, 0, 1}},
        {false, 3, 4, {3, 3, 3}},  // one frame: repeats
    };
    for (const TailCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "16-bit " << c.sixteen << " loop " << c.loopStart << ".." << c.loopEnd);
        const uint32_t unit = c.sixteen ? 2 : 1;
        Sample sample;
        sample.flags = c.sixteen ? Sample16Bit : 0;
        sample.length = 8 * unit;
        // AllocateSampleData returns 0 on success, and the test stops otherwise.
        ASSERT_EQ(AllocateSampleData(&sample, sample.length), 0);
        // Each frame's low byte equals its index, and a 16-bit frame's high byte is 100 + index. A
        // tail byte therefore shows which frame it came from, and both bytes of a 16-bit frame are
        // checked.
        for (uint32_t i = 0; i < 8; ++i) {
            if (c.sixteen) {
                sample.data[2 * i] = static_cast<int8_t>(i);
                sample.data[2 * i + 1] = static_cast<int8_t>(100 + i);
            } else {
                sample.data[i] = static_cast<int8_t>(i);
            }
        }
        sample.loopType = LoopPingPong;
        sample.loopStart = c.loopStart * unit;
        sample.loopEnd = c.loopEnd * unit;
        PrepareLoopTail(&sample);
        for (size_t k = 0; k < c.firstTailFrames.size(); ++k) {
            // Tail frame k begins at byte (loopEnd + k) x unit.
            const size_t at = (c.loopEnd + k) * unit;
            EXPECT_EQ(sample.data[at], c.firstTailFrames[k]) << "tail frame " << k;
            if (c.sixteen) {
                EXPECT_EQ(sample.data[at + 1], 100 + c.firstTailFrames[k]) << "tail frame " << k;
            }
        }
        RestoreLoopTail(&sample);
        // After the restore, the first frame past the loop end again holds its own index.
        EXPECT_EQ(sample.data[c.loopEnd * unit], static_cast<int8_t>(c.loopEnd));
        FreeSampleData(&sample);
    }
}

}  // namespace
