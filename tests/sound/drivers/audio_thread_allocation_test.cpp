// The audio thread never allocates: a minute of real-time playback through
// the emulated card, converted to a host format other than the card's, is
// produced on a thread of its own while every allocation made there - by
// our code through operator new, by SDL through its memory functions - is
// counted.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/terminal_player.h"
#include "platform/sdl_audio.h"
#include "sb_card_fixture.h"
#include "sound/render_fixture.h"
#include "test_support.h"

namespace {

thread_local bool countingThisThread = false;
std::atomic<long> allocationsCounted{0};

void CountIfWatched() {
    if (countingThisThread) allocationsCounted.fetch_add(1, std::memory_order_relaxed);
}

SDL_malloc_func sdlMalloc;
SDL_calloc_func sdlCalloc;
SDL_realloc_func sdlRealloc;
SDL_free_func sdlFree;

void* SDLCALL CountingMalloc(size_t size) {
    CountIfWatched();
    return sdlMalloc(size);
}
void* SDLCALL CountingCalloc(size_t count, size_t size) {
    CountIfWatched();
    return sdlCalloc(count, size);
}
void* SDLCALL CountingRealloc(void* memory, size_t size) {
    CountIfWatched();
    return sdlRealloc(memory, size);
}

}  // namespace

// Replaced for the whole test program; they only count on a watched thread.
// GCC sees the frees below pair with the allocations it knows as new's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) {
    CountIfWatched();
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    CountIfWatched();
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

Song* BusySong() {
    Song* song = MakeRenderSong(8, 4, 64);  // four tracks
    AddSawInstrument(song);
    for (int pattern = 0; pattern < 4; ++pattern)
        for (int row = 0; row < 64; ++row) {
            PatternEvent& event = EventAt(song, pattern, row, row % 4);
            event.note = static_cast<uint8_t>(30 + (row * 7 + pattern * 5) % 60);
            event.instrument = 1;
        }
    return song;
}

class AudioThreadAllocation : public SbCardTest {
protected:
    std::string directory = MakeTempDirectory();

    void SetUp() override {
        SbCardTest::SetUp();
        SDL_GetMemoryFunctions(&sdlMalloc, &sdlCalloc, &sdlRealloc, &sdlFree);
        SDL_SetMemoryFunctions(CountingMalloc, CountingCalloc, CountingRealloc, sdlFree);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (directory + "/host.raw").c_str(), 1);
        platform::SetHostAudioPumpedByCaller(true);
    }
    void TearDown() override {
        SbCardTest::TearDown();
        platform::DetachSoundBlasterCard();
        platform::SetHostAudioPumpedByCaller(false);
        SDL_SetMemoryFunctions(sdlMalloc, sdlCalloc, sdlRealloc, sdlFree);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        std::remove((directory + "/host.raw").c_str());
        rmdir(directory.c_str());
        delete currentSong;
        currentSong = nullptr;
    }
};

TEST_F(AudioThreadAllocation, AMinuteOfConvertedPlaybackAllocatesNothing) {
    setenv("BLASTER", "A220 I5 D1 H5 T6", 1);
    setenv("VEXO_SB_DSP", "4.05", 1);
    // The host takes 44.1 kHz; the card plays 16-bit stereo at 45 kHz.
    platform::SetHostAudioRequest({44100, 16, 2, 512});
    currentSong = BusySong();
    if (VXAInit(1) != 0 || !platform::HostAudioOpen()) GTEST_SKIP() << "no disk audio: " << VXAGetErrorMessage();
    PlaybackSettings settings;
    settings.rate = 45000;
    settings.loop = true;
    StartRealTimePlayback(currentSong, settings);
    ASSERT_TRUE(platform::GetHostAudioStats().converting);

    std::thread audio([] {
        std::vector<uint8_t> request(2048);
        countingThisThread = true;
        for (uint32_t frames = 0; frames < 60u * 44100u; frames += 512) {
            platform::PumpHostAudio(request.data(), static_cast<uint32_t>(request.size()));
        }
        countingThisThread = false;
    });
    audio.join();
    StopRealTimePlayback(currentSong);
    unsetenv("VEXO_SB_DSP");

    EXPECT_EQ(allocationsCounted.load(), 0);
    EXPECT_GT(platform::GetHostAudioStats().callbacks, 5000u);
}

}  // namespace
