// The disk writer: renders the current song from a start through an end
// order position into a RIFF/WAVE file of uncompressed PCM. For the
// duration it replaces the whole device table with the software mixer and
// drives the player by mixing from the main program as fast as the disk
// takes the data; afterwards the table, the mixer settings and playback
// are restored.
//
// A rendering always ends: when the song leaves the end position, when it
// comes back to a row it has already played (it loops), at a length limit,
// when the progress window closes ("Stop") or when the disk is full.
#pragma once

#include <cstdint>

#include "platform/dos_file.h"
#include "sound/mixer.h"

struct Song;

// The program's title as the ISFT text. Of even length, so the LIST chunk
// needs no pad byte.
constexpr char kSoundFileTitle[] = "Vexo Tracker 1.0";
static_assert((sizeof kSoundFileTitle - 1) % 2 == 0, "the ISFT text must have an even length");

constexpr uint32_t kRenderBlockBytes = 8192;
constexpr uint32_t kSoundFileHeaderBytes = 44;
constexpr uint32_t kDefaultRenderLimitSeconds = 2 * 60 * 60;

struct RenderSettings {
    int32_t startPosition = 0;
    int32_t endPosition = -1;  // -1: the song's last order position
    int32_t bits = 16;         // 8 or 16
    int32_t channels = 2;      // 1 or 2
    int32_t rate = 44100;      // 4000..48000
    int32_t volume = 16;       // 1..64; amplification = volume x 8
    // For stereo renderings; mono ones use neither interpolation nor ramping.
    int32_t interpolation = InterpolationRamping;
    uint32_t limitSeconds = kDefaultRenderLimitSeconds;
};

enum RenderResult : int {
    RenderOk = 0,
    RenderCannotOpen = 1,
    RenderDiskFull = 2,
    RenderNoSong = 3,
};

// What the rendering shows while it runs; the dialog's progress window or
// the command line's progress bar. Every hook may be left empty.
struct RenderProgressHooks {
    void (*open)() = nullptr;
    // Whether the progress window is still the top window ("Stop" closes it).
    bool (*stillOpen)() = nullptr;
    // Called after every block with the data bytes rendered so far.
    void (*handlePendingInput)(uint64_t bytesWritten) = nullptr;
    void (*close)() = nullptr;
    // "Unable to open the file." and "Disk full."
    void (*showError)(const char* message) = nullptr;
};
void SetRenderProgressHooks(const RenderProgressHooks& hooks);

// The whole rendering of currentSong into fileName (the file is replaced).
int WriteSoundFile(const char* fileName, const RenderSettings& settings);

// The rendering loop, with the mixer already in place: writes blocks at the
// file's position and returns the number of data bytes written (whole
// frames only). diskFull is set when a write was short.
uint32_t RenderSong(platform::DosFile& file, Song* song, const RenderSettings& settings, bool* diskFull = nullptr);

// Output frames a rendering of the song with these settings would produce,
// found by running the player without mixing. Uses and restores the device
// table as WriteSoundFile does.
uint64_t MeasureRendering(Song* song, const RenderSettings& settings);

// The 44 header bytes and the LIST chunk, as they stand in the file.
void BuildSoundFileHeader(uint8_t out[kSoundFileHeaderBytes], const RenderSettings& settings, uint32_t dataBytes,
                          uint32_t riffSize);
uint32_t SoundFileListChunkBytes();
void BuildSoundFileListChunk(uint8_t* out);
