#include "sound/disk_writer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/safe_file.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/formats/byte_io.h"
#include "song/song.h"
#include "sound/mixer.h"
#include "sound/song_loop_watch.h"
#include "sound/sound_device.h"

namespace {

RenderProgressHooks progressHooks;

void DoNothing() {}

// While the mixer is borrowed, the player's tick reaches it through the
// loop watch.
void RenderSetTickCallback(TickCallback callback) {
    SetWatchedTickCallback(callback);
    mixer.tickCallback = callback ? WatchedTick : nullptr;
}

uint32_t OutputOptionsOf(const RenderSettings& settings) {
    return (settings.channels == 2 ? OutputStereo : 0u) | (settings.bits == 16 ? Output16Bit : 0u);
}

uint32_t BytesPerFrame(const RenderSettings& settings) { return OutputFrameBytes(OutputOptionsOf(settings)); }

// Settings from a caller (a dialog, the command line) kept to what the
// file format and the mixer take.
RenderSettings Checked(RenderSettings settings, const Song* song) {
    const int32_t last = song && song->orderCount > 0 ? song->orderCount - 1 : 0;
    settings.bits = settings.bits == 8 ? 8 : 16;
    settings.channels = settings.channels == 1 ? 1 : 2;
    settings.rate = std::clamp(settings.rate, 4000, 48000);
    settings.volume = std::clamp(settings.volume, 1, 64);
    settings.interpolation = std::clamp<int32_t>(settings.interpolation, InterpolationNone, InterpolationRamping);
    settings.startPosition = std::clamp(settings.startPosition, 0, last);
    settings.endPosition = settings.endPosition < 0 ? last : std::clamp(settings.endPosition, 0, last);
    return settings;
}

// What the rendering replaces and puts back.
struct BorrowedDevice {
    SoundDeviceAPI table;
    MixerSettings settings;
};

void BorrowMixer(BorrowedDevice& saved, const RenderSettings& settings) {
    VXA.Stop();
    saved.table = VXA;
    saved.settings = mixer;
    InstallMixer();
    VXA.Start = DoNothing;
    VXA.Stop = DoNothing;
    VXA.SetTickCallback = RenderSetTickCallback;
    MixerInit();
    OverrideMixerOutputOptions(static_cast<int32_t>(OutputOptionsOf(settings)));
    SetMixingFrequency(settings.rate);
    VXA.SetAmplification(settings.volume * 8);
    // Mono renderings use neither interpolation nor ramping, whatever the
    // mode: the mixer's mono routines have none.
    SetInterpolationMode(settings.interpolation);
}

void ReturnMixer(const BorrowedDevice& saved) {
    VXA = saved.table;
    OverrideMixerOutputOptions(-1);
    MixerInit();
    mixer.tickCallback = saved.settings.tickCallback;
    mixer.tempo = saved.settings.tempo;
    mixer.samplesUntilTick = saved.settings.samplesUntilTick;
    mixer.voiceCount = saved.settings.voiceCount;
    mixer.amplification = saved.settings.amplification;
    BuildVolumeTables();
    SetMixingFrequency(saved.settings.mixingFrequency);
    SetInterpolationMode(saved.settings.interpolationMode);
    VXA.Start();
}

// The same song and settings always give the same bytes: everything the
// previous playback left behind (voices, effect memories, the tick phase)
// starts afresh. The channel switches and the repeat switch are the user's
// and stay.
void StartFromScratch(Song* song, const RenderSettings& settings) {
    uint8_t enabled[kPlayerChannels];
    for (int channel = 0; channel < kPlayerChannels; ++channel) enabled[channel] = channels[channel].enabled;
    const uint8_t repeat = playState.repeatPattern;
    ResetPlayerTables();
    for (int channel = 0; channel < kPlayerChannels; ++channel) channels[channel].enabled = enabled[channel];
    playState.repeatPattern = repeat;
    for (VoiceSettings& voice : voiceSettings) voice = VoiceSettings{};
    MixerInit();
    mixer.samplesUntilTick = 0;
    PrepareSong(song);
    ResetSongLoopWatch(*song);
    SetPosition(static_cast<uint16_t>(settings.startPosition));
    song->Play();
}

// Blocks are mixed one by one, as the end-of-song tests need, but written
// many at a time: one system call per 64 blocks.
constexpr uint32_t kBlocksPerWrite = 64;

struct RenderTarget {
    platform::DosFile* file = nullptr;  // null: measure only, nothing mixed
    uint8_t* blocks = nullptr;          // kBlocksPerWrite blocks
};

// Writes the blocks gathered so far. A short write keeps whole frames only
// and takes what was not written off the total; false then.
bool WriteGathered(const RenderTarget& target, uint32_t& gathered, uint32_t frameBytes, uint64_t& total) {
    if (gathered == 0) return true;
    const size_t written = platform::DosWrite(*target.file, target.blocks, gathered);
    const uint32_t kept = static_cast<uint32_t>(std::min<size_t>(written, gathered));
    const uint32_t whole = kept - kept % frameBytes;
    const bool complete = whole == gathered;
    total -= gathered - whole;
    gathered = 0;
    return complete;
}

// The rendering loop shared by writing and measuring. Returns data bytes.
uint64_t RunRendering(Song* song, const RenderSettings& settings, const RenderTarget& target, bool* diskFull) {
    StartFromScratch(song, settings);
    const uint32_t frameBytes = BytesPerFrame(settings);
    const uint64_t limitBytes = uint64_t{settings.limitSeconds} * static_cast<uint32_t>(settings.rate) * frameBytes;
    bool reached = false;
    bool full = false;
    uint32_t gathered = 0;
    uint64_t total = 0;
    while (!progressHooks.stillOpen || progressHooks.stillOpen()) {
        if (reached && GetPosition() != settings.endPosition) break;
        if (full) break;
        if (SongHasLooped() || total >= limitBytes) break;
        if (GetPosition() == settings.endPosition) reached = true;
        if (target.file) {
            MixBuffer(target.blocks + gathered, kRenderBlockBytes);
            gathered += kRenderBlockBytes;
            total += kRenderBlockBytes;
            if (gathered == kBlocksPerWrite * kRenderBlockBytes)
                full = !WriteGathered(target, gathered, frameBytes, total);
        } else {
            AdvanceWithoutMixing(kRenderBlockBytes / frameBytes);
            total += kRenderBlockBytes;
        }
        if (progressHooks.handlePendingInput) progressHooks.handlePendingInput(total);
    }
    // Whatever ended the rendering (its end, "Stop", Ctrl+C), what was
    // mixed goes to the file.
    if (target.file && !WriteGathered(target, gathered, frameBytes, total)) full = true;
    song->Stop();
    if (diskFull) *diskFull = full;
    return total;
}

void ShowError(const char* message) {
    if (progressHooks.showError) progressHooks.showError(message);
}

}  // namespace

void SetRenderProgressHooks(const RenderProgressHooks& hooks) { progressHooks = hooks; }

uint32_t SoundFileListChunkBytes() { return 36 + (sizeof kSoundFileTitle - 1); }

void BuildSoundFileListChunk(uint8_t* out) {
    const uint32_t titleBytes = sizeof kSoundFileTitle - 1;
    ByteWriter writer;
    writer.Bytes("LIST", 4);
    writer.U32(28 + titleBytes);
    writer.Bytes("INFO", 4);
    writer.Bytes("ISFT", 4);
    writer.U32(16 + titleBytes);
    writer.Bytes("File created by ", 16);
    writer.Bytes(kSoundFileTitle, titleBytes);
    std::memcpy(out, writer.Data().data(), writer.Data().size());
}

void BuildSoundFileHeader(uint8_t out[kSoundFileHeaderBytes], const RenderSettings& settings, uint32_t dataBytes,
                          uint32_t riffSize) {
    const uint32_t channelCount = settings.channels == 1 ? 1 : 2;
    const uint32_t bits = settings.bits == 8 ? 8 : 16;
    const uint32_t rate = static_cast<uint32_t>(settings.rate);
    ByteWriter writer;
    writer.Bytes("RIFF", 4);
    writer.U32(riffSize);
    writer.Bytes("WAVEfmt ", 8);
    writer.U32(16);
    writer.U16(1);
    writer.U16(static_cast<uint16_t>(channelCount));
    writer.U32(rate);
    writer.U32(channelCount * rate * bits / 8);
    writer.U16(static_cast<uint16_t>(channelCount * bits / 8));
    writer.U16(static_cast<uint16_t>(bits));
    writer.Bytes("data", 4);
    writer.U32(dataBytes);
    std::memcpy(out, writer.Data().data(), kSoundFileHeaderBytes);
}

uint32_t RenderSong(platform::DosFile& file, Song* song, const RenderSettings& settings, bool* diskFull) {
    if (diskFull) *diskFull = false;
    if (progressHooks.open) progressHooks.open();
    uint8_t* blocks = new (std::nothrow) uint8_t[kBlocksPerWrite * kRenderBlockBytes];
    uint64_t total = 0;
    if (blocks && song) {
        RenderTarget target{&file, blocks};
        total = RunRendering(song, settings, target, diskFull);
    }
    delete[] blocks;
    if (progressHooks.close) progressHooks.close();
    if (diskFull && *diskFull) ShowError("Disk full.");
    return static_cast<uint32_t>(total);
}

uint64_t MeasureRendering(Song* song, const RenderSettings& requested) {
    if (!song) return 0;
    const RenderSettings settings = Checked(requested, song);
    const RenderProgressHooks hooks = progressHooks;
    progressHooks = RenderProgressHooks{};
    BorrowedDevice saved;
    BorrowMixer(saved, settings);
    const uint64_t bytes = RunRendering(song, settings, RenderTarget{}, nullptr);
    ReturnMixer(saved);
    progressHooks = hooks;
    return bytes / BytesPerFrame(settings);
}

namespace {

// The rendering into a newly created file; RenderOk, or why it failed.
int RenderIntoFile(const char* fileName, Song* song, const RenderSettings& settings) {
    platform::DosFile file;
    if (!platform::DosCreate(file, fileName)) return RenderCannotOpen;
    const bool wasPlaying = song->playing != 0;
    if (wasPlaying) song->Stop();
    BorrowedDevice saved;
    BorrowMixer(saved, settings);

    platform::DosSeek(file, kSoundFileHeaderBytes, platform::SeekFrom::Start);
    bool diskFull = false;
    const uint32_t dataBytes = RenderSong(file, song, settings, &diskFull);

    // The LIST chunk follows the last whole frame, over any part of a frame
    // a short write left.
    uint8_t list[128];
    const uint32_t listBytes = SoundFileListChunkBytes();
    BuildSoundFileListChunk(list);
    platform::DosSeek(file, int64_t{kSoundFileHeaderBytes} + dataBytes, platform::SeekFrom::Start);
    if (platform::DosWrite(file, list, listBytes) != listBytes) diskFull = true;
    const int64_t length = platform::DosFileLength(file);
    uint8_t header[kSoundFileHeaderBytes];
    BuildSoundFileHeader(header, settings, dataBytes, static_cast<uint32_t>(length > 8 ? length - 8 : 0));
    platform::DosSeek(file, 0, platform::SeekFrom::Start);
    if (platform::DosWrite(file, header, sizeof header) != sizeof header) diskFull = true;
    platform::DosClose(file);

    ReturnMixer(saved);
    if (wasPlaying) song->Play();
    return diskFull ? RenderDiskFull : RenderOk;
}

}  // namespace

// A file of that name is replaced only by a complete rendering: when the
// disk fills up, the old file stays as it was (a rendering stopped by the
// user is complete, only shorter).
int WriteSoundFile(const char* fileName, const RenderSettings& requested) {
    Song* song = currentSong;
    if (!song) return RenderNoSong;
    const RenderSettings settings = Checked(requested, song);
    int result = RenderCannotOpen;
    const bool saved = platform::SaveFileSafely(fileName ? fileName : "", [&](const std::string& temporary) {
        result = RenderIntoFile(temporary.c_str(), song, settings);
        return result == RenderOk;
    });
    if (!saved && result == RenderOk) result = RenderCannotOpen;  // the rename failed
    if (result == RenderCannotOpen) ShowError("Unable to open the file.");
    return result;
}
