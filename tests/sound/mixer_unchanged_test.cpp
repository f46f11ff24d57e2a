// Forward-looped and unlooped voices give exactly the output they gave
// before the mixer learnt ping-pong loops and before silent voices were
// skipped: whole sessions in every output format and mode, with many voices
// at volume 0, are compared with checksums recorded from the earlier mixer.
#include <gtest/gtest.h>

#include <random>

#include "mixer_fixture.h"
#include "sound/mixer_routines.h"

namespace {

// This is 32-bit FNV-1a: each byte is xored into the hash, which is then multiplied by the FNV
// prime modulo 2^32. The recorded checksums hold only for this exact formula and starting value.
uint32_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint32_t hash = 2166136261u;
    for (uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
    return hash;
}

// Voices start, stop, change volume (often to 0), pitch, panning and
// surround between requests of varied lengths, with ticks in between.
std::vector<uint8_t> Session(uint32_t outputOptions, int mode, uint32_t seed) {
    // A fixed seed makes the whole session, and so its checksum, the same on every run and on both
    // paths.
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<TestSample> samples;
    samples.reserve(8);
    for (int i = 0; i < 8; ++i) {
        // Odd-numbered samples are 16-bit. Loop bounds are in bytes, and loopEnd lies at least one
        // frame past loopStart.
        const bool sixteen = i % 2 == 1;
        const int frames = pick(20, 4000);
        std::vector<int8_t> bytes(static_cast<size_t>(frames) * (sixteen ? 2 : 1));
        for (int8_t& b : bytes) b = static_cast<int8_t>(pick(-128, 127));
        const uint32_t unit = sixteen ? 2 : 1;
        const uint32_t loopStart = static_cast<uint32_t>(pick(0, frames - 1)) * unit;
        const uint32_t loopEnd = static_cast<uint32_t>(pick(static_cast<int>(loopStart / unit) + 1, frames)) * unit;
        // Samples 0 to 4 loop forward and samples 5 to 7 are unlooped, so no ping-pong loop ever
        // plays.
        samples.emplace_back(bytes, i < 5 ? LoopForward : LoopOff, loopStart, loopEnd, sixteen);
    }
    const int voices = 16;
    ResetMixer(outputOptions, mode, voices, 8 * pick(1, 64));
    // Ticks fall every 100 to 900 frames, so they land inside the requests.
    mixer.samplesPerTick = static_cast<uint32_t>(pick(100, 900));
    mixer.samplesUntilTick = 0;
    std::vector<uint8_t> all;
    for (int request = 0; request < 24; ++request) {
        for (int voice = 0; voice < voices; ++voice) {
            switch (pick(0, 7)) {
            case 0:
                VXA.StartVoice(voice, &samples[static_cast<size_t>(pick(0, 7))].sample);
                break;
            case 1:
            case 2:
                // Two of the eight choices set the volume, and two thirds of those set it to 0, so
                // many voices are silent.
                VXA.SetVoiceVolume(voice, pick(0, 2) == 0 ? pick(0, 16384) : 0);
                break;
            case 3:
                VXA.SetVoiceFrequency(voice, pick(100, 150000));
                break;
            case 4:
                VXA.SetVoicePanning(voice, pick(-64, 64));
                break;
            case 5:
                if (pick(0, 3) == 0) VXA.SetVoiceActive(voice, pick(0, 1));
                break;
            case 6:
                if (pick(0, 5) == 0) VXA.SetVoiceSurround(voice, 1);
                break;
            default:
                if (pick(0, 3) == 0) VXA.SetVoicePosition(voice, static_cast<uint32_t>(pick(0, 5000)));
                break;
            }
        }
        // The byte count is rounded down to a multiple of 4, so a pick of 1 to 3 gives 0, an empty
        // request.
        const std::vector<uint8_t> out = Mix(static_cast<uint32_t>(pick(1, 9000)) & ~3u);
        all.insert(all.end(), out.begin(), out.end());
    }
    return all;
}

struct UnchangedCase {
    uint32_t options;
    int mode;
    uint32_t checksum;
};

TEST(MixerUnchanged, ForwardAndUnloopedOutputKeepsItsBytes) {
    // These are the checksums of the seed-7 session for each format and mode, and any changed byte
    // changes them.
    const UnchangedCase cases[] = {
        {OutputStereo | Output16Bit, InterpolationNone, 1303172500u},
        {OutputStereo | Output16Bit, InterpolationLinear, 3456987336u},
        {OutputStereo | Output16Bit, InterpolationRamping, 3294891297u},
        {OutputStereo, InterpolationNone, 1267526735u},
        {OutputStereo, InterpolationLinear, 32842829u},
        {OutputStereo, InterpolationRamping, 3683905346u},
        {Output16Bit, InterpolationLinear, 2067852261u},
        {0, InterpolationRamping, 1425832714u},
    };
    // The plain and vector paths must both match the same checksum. The vector path is skipped
    // where it is not available.
    for (bool vector : {false, true}) {
        if (vector && !VectorMixingAvailable()) continue;
        UseVectorMixing(vector);
        for (const UnchangedCase& c : cases) {
            const uint32_t checksum = Fnv1a(Session(c.options, c.mode, 7));
            EXPECT_EQ(checksum, c.checksum) << "options " << c.options << " mode " << c.mode << " vector " << vector;
        }
    }
    // Leaves vector mixing on for the tests that follow.
    UseVectorMixing(true);
}

}  // namespace
