// The disk writer: renders the current song from a start through an end
// order position into a RIFF/WAVE file of uncompressed PCM (8 or 16 bits,
// its own writer), or, through the sound file service, into WAV or AIFF
// of 24 bits or float, FLAC, Ogg Vorbis, Opus or MP3, whole or one file
// per track (sound_file_output.h, stems.h). For the
// duration it replaces the whole device table with the software mixer and
// drives the player by mixing from the main program as fast as the disk
// takes the data; afterwards the table, the mixer settings and playback
// are restored.
//
// A rendering always ends: when the song leaves the end position, when it
// comes back to a row it has already played (it loops), at a length limit,
// when the progress window closes ("Stop") or when the disk is full. The
// song's end is looked for at every tick, so a rendering ends on the frame
// where the tick that would leave or repeat begins, with nothing of what
// that tick starts.
#pragma once

#include <cstdint>

#include "platform/dos_file.h"
#include "platform/sound_file.h"
#include "render/mix_settings.h"
#include "sound/mixer.h"

struct Song;

// The program's title as the ISFT text. Of even length, so the LIST chunk
// needs no pad byte.
constexpr char kSoundFileTitle[] = "Vexo Tracker 1.0";
static_assert((sizeof kSoundFileTitle - 1) % 2 == 0, "the ISFT text must have an even length");

constexpr uint32_t kRenderBlockBytes = 8192;
constexpr uint32_t kSoundFileHeaderBytes = 44;
// The RIFF and data sizes of a WAV file written into a pipe: unknown.
constexpr uint32_t kStreamedSize = 0xFFFFFFFF;
constexpr uint32_t kDefaultRenderLimitSeconds = 2 * 60 * 60;
constexpr int32_t kLowestRenderRate = 4000;
constexpr int32_t kHighestRenderRate = 192000;

// How the song is mixed (rate, width, channels, volume, interpolation), and
// what only a rendering has: the part of the song, the file's container
// and encoding.
struct RenderSettings : MixSettings {
    int32_t startPosition = 0;
    int32_t endPosition = -1;  // -1: the song's last order position
    platform::SoundContainer container = platform::SoundContainer::Wav;
    int32_t quality = 7;       // 0..10, the lossy containers' encoding quality
    bool stems = false;        // one file per sounding track instead of one
    uint32_t limitSeconds = kDefaultRenderLimitSeconds;
};

enum RenderResult : int {
    RenderOk = 0,
    RenderCannotOpen = 1,
    RenderDiskFull = 2,
    RenderNoSong = 3,
    RenderNothingSounds = 4,  // stems of a song where no track sounds: no file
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
    // "Unable to open the file.", "Disk full." and, for stems of a song
    // where no track sounds, kNothingSounds.
    void (*showError)(const char* message) = nullptr;
};
void SetRenderProgressHooks(const RenderProgressHooks& hooks);

constexpr char kNothingSounds[] = "No track sounds: no stem was written.";

// The whole rendering of currentSong into fileName (the file is replaced),
// or its stems beside it (stems.h).
int WriteSoundFile(const char* fileName, const RenderSettings& settings);

// Settings from a caller (a dialog, the command line) kept to what the
// mixer takes: width, rate, volume, positions within the song.
RenderSettings CheckedRenderSettings(RenderSettings settings, const Song* song);

// Frames per block: 8192 bytes of 8- or 16-bit output. Wider output mixes
// as many frames per block as 16-bit output, so "Stop" ends every width on
// the same frame.
uint32_t RenderBlockFrames(const RenderSettings& settings);
// Bytes a frame of 8- or 16-bit output takes (what the progress counts).
uint32_t RenderFrameBytes(const RenderSettings& settings);

// Where a rendering's frames go. take mixes `frames` frames (through the
// mixer; at most a block, never across a tick) and stores them, false when
// storing failed; finish stores what is still held. `stored` counts the
// frames kept so far.
struct RenderSink {
    void* context = nullptr;
    bool (*take)(void* context, uint32_t frames) = nullptr;
    bool (*finish)(void* context) = nullptr;
    uint64_t stored = 0;
};

// What a rendering replaces and puts back: the device table and the mixer
// settings. Borrowing stops the current device and installs the mixer with
// the rendering's format; returning restores both and starts the device.
struct BorrowedDevice {
    SoundDeviceAPI table;
    MixerSettings settings;
};
void BorrowMixer(BorrowedDevice& saved, const RenderSettings& settings);
void ReturnMixer(const BorrowedDevice& saved);

// Starts the song at an order position with everything the previous
// playback left behind (voices, effect memories, the tick phase, the rows
// the loop watch noted) starting afresh, so that the same song and
// settings always give the same bytes: a rendering, and the command line's
// real-time playback, which ends where a rendering would.
void StartSongAfresh(Song* song, int32_t position);

// The rendering loop with the mixer borrowed: runs the song from scratch
// into the sink through the progress hooks until it ends. Returns the
// frames stored; failed is set when the sink failed ("Disk full." shown).
uint64_t RenderIntoSink(Song* song, const RenderSettings& settings, RenderSink& sink, bool* failed);
// Shows a message through the progress hooks' showError.
void ReportRenderError(const char* message);

// The rendering loop, with the mixer already in place: writes blocks at the
// file's position and returns the number of data bytes written (whole
// frames only). diskFull is set when a write was short.
uint32_t RenderSong(platform::DosFile& file, Song* song, const RenderSettings& settings, bool* diskFull = nullptr);

// Output frames a rendering of the song with these settings would produce,
// found by running the player without mixing. Uses and restores the device
// table as WriteSoundFile does.
uint64_t MeasureRendering(Song* song, const RenderSettings& settings);
// The same for the current song, which WriteSoundFile renders.
uint64_t MeasureSoundFile(const RenderSettings& settings);

// The 44 header bytes and the LIST chunk, as they stand in the file.
void BuildSoundFileHeader(uint8_t out[kSoundFileHeaderBytes], const RenderSettings& settings, uint32_t dataBytes,
                          uint32_t riffSize);
uint32_t SoundFileListChunkBytes();
void BuildSoundFileListChunk(uint8_t* out);
