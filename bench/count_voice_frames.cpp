// How much sound a rendering mixes: renders each song as `vexo --render`
// does (44.1 kHz, 16-bit stereo, into memory instead of a file) and counts
// the output frames and the voice-frames that are really mixed (a voice is
// counted over a piece between two ticks when it is active and not moved
// on silently at volume 0, as at the piece's start). bench/render_profile.py
// divides the mixing routines' instructions by the voice-frames.
//
//   count_voice_frames [none|linear|ramp|crossfade] SONG...
//
// prints "frames voice-frames song" per line.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render/disk_writer.h"
#include "song/formats/module_loader.h"
#include "song/song.h"
#include "sound/mixer.h"
#include "sound/mixer_routines.h"

namespace {

struct CountingSink {
    RenderSink sink;
    std::vector<uint8_t> scratch;
    uint64_t voiceFrames = 0;
};

uint32_t SoundingVoices() {
    uint32_t sounding = 0;
    for (const Voice& voice : mixerVoices)
        if (voice.active && voice.routine && !MixesSilence(voice)) ++sounding;
    return sounding;
}

bool CountAndMix(void* context, uint32_t frames) {
    auto& counting = *static_cast<CountingSink*>(context);
    // The tick due before the piece has run: the voices are those mixed.
    counting.voiceFrames += uint64_t{SoundingVoices()} * frames;
    MixBuffer(counting.scratch.data(), frames * 4);
    counting.sink.stored += frames;
    return true;
}

bool Finish(void*) { return true; }

int32_t ModeNamed(const char* name) {
    if (std::strcmp(name, "none") == 0) return InterpolationNone;
    if (std::strcmp(name, "linear") == 0) return InterpolationLinear;
    if (std::strcmp(name, "ramp") == 0) return InterpolationRamping;
    if (std::strcmp(name, "crossfade") == 0) return InterpolationCrossfade;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    RenderSettings settings;  // 44100 Hz, 16 bits, stereo, crossfading
    if (argc > 1 && ModeNamed(argv[1]) >= 0) settings.interpolation = ModeNamed(argv[first++]);
    if (first >= argc) {
        std::fprintf(stderr, "usage: count_voice_frames [none|linear|ramp|crossfade] SONG...\n");
        return 2;
    }
    int status = 0;
    for (int i = first; i < argc; ++i) {
        Song* song = LoadModule(argv[i]);
        if (!song) {
            std::fprintf(stderr, "count_voice_frames: %s: does not load\n", argv[i]);
            status = 1;
            continue;
        }
        currentSong = song;
        const RenderSettings checked = CheckedRenderSettings(settings, song);
        CountingSink counting;
        counting.sink.context = &counting;
        counting.sink.take = CountAndMix;
        counting.sink.finish = Finish;
        counting.scratch.resize(kRenderBlockBytes);
        BorrowedDevice saved;
        BorrowMixer(saved, checked);
        const uint64_t frames = RenderIntoSink(song, checked, counting.sink, nullptr);
        ReturnMixer(saved);
        std::printf("%" PRIu64 " %" PRIu64 " %s\n", frames, counting.voiceFrames, argv[i]);
        currentSong = nullptr;
        delete song;
    }
    return status;
}
