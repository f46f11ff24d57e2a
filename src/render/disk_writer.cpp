#include "render/disk_writer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/interrupt_lock.h"
#include "platform/safe_file.h"
#include "render/render_format.h"
#include "render/song_loop_watch.h"
#include "render/sound_file_output.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/formats/byte_io.h"
#include "song/song.h"
#include "sound/mixer.h"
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

uint32_t BytesPerFrame(const RenderSettings& settings) { return OutputFrameBytes(MixOutputOptions(settings)); }

}  // namespace

RenderSettings CheckedRenderSettings(RenderSettings settings, const Song* song) {
    const int32_t last = song && song->orderCount > 0 ? song->orderCount - 1 : 0;
    settings.bits = settings.bits == 8 || settings.bits == 24 || settings.bits == 32 ? settings.bits : 16;
    settings.channels = settings.channels == 1 ? 1 : 2;
    settings.rate = std::clamp(settings.rate, kLowestRenderRate, kHighestRenderRate);
    settings.volume = std::clamp(settings.volume, 1, 64);
    settings.quality = std::clamp(settings.quality, 0, 10);
    settings.interpolation = std::clamp<int32_t>(settings.interpolation, InterpolationNone, InterpolationCrossfade);
    settings.startPosition = std::clamp(settings.startPosition, 0, last);
    settings.endPosition = settings.endPosition < 0 ? last : std::clamp(settings.endPosition, 0, last);
    return settings;
}

uint32_t RenderBlockFrames(const RenderSettings& settings) { return kRenderBlockBytes / BytesPerFrame(settings); }

uint32_t RenderFrameBytes(const RenderSettings& settings) { return BytesPerFrame(settings); }

void BorrowMixer(BorrowedDevice& saved, const RenderSettings& settings) {
    VXA.Stop();
    saved.table = VXA;
    saved.settings = mixer;
    InstallMixer();
    VXA.Start = DoNothing;
    VXA.Stop = DoNothing;
    VXA.SetTickCallback = RenderSetTickCallback;
    MixerInit();
    OverrideMixerOutputOptions(static_cast<int32_t>(MixOutputOptions(settings)));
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

// The channel switches and the repeat switch are the user's and stay.
void StartSongAfresh(Song* song, int32_t position) {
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
    SetPosition(static_cast<uint16_t>(position));
    song->Play();
}

namespace {

// Where a rendering stands, tick by tick.
struct RenderRun {
    RenderSink* sink = nullptr;  // none: measuring
    int32_t endPosition = 0;
    uint64_t total = 0;  // frames stored (or, measuring, that would be)
    bool reachedEnd = false;
    bool ended = false;  // the song ended at a tick
    bool full = false;   // the sink failed
};

// Runs the tick due before the next frame and tells whether the song ends
// there: it comes back to a row it has played (it loops) or leaves the end
// position, which it had reached. The player has then started the row, but
// none of its frames is mixed, so the rendering holds nothing of it.
//
// The tick runs holding the interrupt lock, as it does in real-time
// playback (inside the audio handler): the voice changes it makes, and the
// position reads, take the lock again each, which then costs a counter
// instead of a mutex turn.
bool SongEndsAtDueTick(RenderRun& run) {
    platform::InterruptGuard guard;
    if (GetPosition() == run.endPosition) run.reachedEnd = true;
    RunTickIfDue();
    return SongHasLooped() || (run.reachedEnd && GetPosition() != run.endPosition);
}

// Renders up to `frames` frames in pieces that never cross a tick, looking
// at the song at every tick: the rendering ends on the tick where the song
// does, to the frame.
void RenderBlock(RenderRun& run, uint32_t frames) {
    while (frames > 0 && !run.ended && !run.full) {
        if (mixer.samplesUntilTick == 0 && SongEndsAtDueTick(run)) {
            run.ended = true;
            break;
        }
        const uint32_t piece = std::min(frames, mixer.samplesUntilTick);
        if (run.sink) {
            run.full = !run.sink->take(run.sink->context, piece);
            run.total = run.sink->stored;
        } else {
            AdvanceWithoutMixing(piece);
            run.total += piece;
        }
        frames -= piece;
    }
}

// The rendering loop shared by writing and measuring: blocks of the same
// number of frames at 16 bits and wider, between which "Stop" and the
// progress are looked at. Returns the frames the sink stored (or,
// measuring without a sink, would have).
uint64_t RunRendering(Song* song, const RenderSettings& settings, RenderSink* sink, bool* failed) {
    StartSongAfresh(song, settings.startPosition);
    const uint32_t blockFrames = RenderBlockFrames(settings);
    const uint64_t frameBytes = BytesPerFrame(settings);
    const uint64_t limitFrames = uint64_t{settings.limitSeconds} * static_cast<uint32_t>(settings.rate);
    RenderRun run;
    run.sink = sink;
    run.endPosition = settings.endPosition;
    while (!progressHooks.stillOpen || progressHooks.stillOpen()) {
        if (run.ended || run.full || run.total >= limitFrames) break;
        RenderBlock(run, static_cast<uint32_t>(std::min<uint64_t>(blockFrames, limitFrames - run.total)));
        if (progressHooks.handlePendingInput) progressHooks.handlePendingInput(run.total * frameBytes);
    }
    // Whatever ended the rendering (its end, "Stop", Ctrl+C), what was
    // mixed goes to the file.
    if (sink) {
        if (!sink->finish(sink->context)) run.full = true;
        run.total = sink->stored;
    }
    song->Stop();
    if (failed) *failed = run.full;
    return run.total;
}

// The WAV file's own sink: pieces are mixed one by one, as the end-of-song
// tests need, but written many blocks at a time: one system call per 64
// blocks.
constexpr uint32_t kBlocksPerWrite = 64;
constexpr uint32_t kGatherBytes = kBlocksPerWrite * kRenderBlockBytes;

struct WaveSink {
    RenderSink sink;
    platform::DosFile* file = nullptr;
    uint8_t* blocks = nullptr;  // kGatherBytes
    uint32_t gathered = 0;      // bytes
    uint64_t written = 0;       // frames
    uint32_t frameBytes = 0;
};

// Writes the bytes gathered so far. A short write keeps whole frames only;
// false then. Gathered frames count as stored until a write says otherwise.
bool WriteGathered(WaveSink& wave) {
    if (wave.gathered == 0) return true;
    const size_t written = platform::DosWrite(*wave.file, wave.blocks, wave.gathered);
    const uint32_t kept = static_cast<uint32_t>(std::min<size_t>(written, wave.gathered));
    const uint32_t whole = kept - kept % wave.frameBytes;
    const bool complete = whole == wave.gathered;
    wave.written += whole / wave.frameBytes;
    wave.gathered = 0;
    wave.sink.stored = wave.written;
    return complete;
}

bool WaveTake(void* context, uint32_t frames) {
    auto& wave = *static_cast<WaveSink*>(context);
    const uint32_t bytes = frames * wave.frameBytes;
    if (wave.gathered + bytes > kGatherBytes && !WriteGathered(wave)) return false;
    MixBuffer(wave.blocks + wave.gathered, bytes);
    wave.gathered += bytes;
    wave.sink.stored = wave.written + wave.gathered / wave.frameBytes;
    return wave.gathered < kGatherBytes || WriteGathered(wave);
}

bool WaveFinish(void* context) { return WriteGathered(*static_cast<WaveSink*>(context)); }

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

uint64_t RenderIntoSink(Song* song, const RenderSettings& settings, RenderSink& sink, bool* failed) {
    if (failed) *failed = false;
    if (progressHooks.open) progressHooks.open();
    bool full = false;
    const uint64_t frames = song ? RunRendering(song, settings, &sink, &full) : 0;
    if (progressHooks.close) progressHooks.close();
    if (full) ShowError("Disk full.");
    if (failed) *failed = full;
    return frames;
}

void ReportRenderError(const char* message) { ShowError(message); }

uint32_t RenderSong(platform::DosFile& file, Song* song, const RenderSettings& settings, bool* diskFull) {
    if (diskFull) *diskFull = false;
    uint8_t* blocks = new (std::nothrow) uint8_t[kGatherBytes];
    if (!blocks || !song) {
        delete[] blocks;
        if (progressHooks.open) progressHooks.open();
        if (progressHooks.close) progressHooks.close();
        return 0;
    }
    WaveSink wave;
    wave.sink.context = &wave;
    wave.sink.take = WaveTake;
    wave.sink.finish = WaveFinish;
    wave.file = &file;
    wave.blocks = blocks;
    wave.frameBytes = BytesPerFrame(settings);
    const uint64_t frames = RenderIntoSink(song, settings, wave.sink, diskFull);
    delete[] blocks;
    return static_cast<uint32_t>(frames * wave.frameBytes);
}

uint64_t MeasureRendering(Song* song, const RenderSettings& requested) {
    if (!song) return 0;
    const RenderSettings settings = CheckedRenderSettings(requested, song);
    const RenderProgressHooks hooks = progressHooks;
    progressHooks = RenderProgressHooks{};
    BorrowedDevice saved;
    BorrowMixer(saved, settings);
    const uint64_t frames = RunRendering(song, settings, nullptr, nullptr);
    ReturnMixer(saved);
    progressHooks = hooks;
    return frames;
}

namespace {

// A file: the sound goes after room for the header, the LIST chunk after
// the sound, and the header, with the sizes then known, at the start.
// False when a write failed.
bool WriteWaveFile(platform::DosFile& file, Song* song, const RenderSettings& settings) {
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
    return !diskFull;
}

// A pipe or a FIFO cannot go back to the header once the sizes are known:
// it gets the header first, with both sizes 0xFFFFFFFF (unknown, as
// streamed WAV has them, read to the end of the stream), then the sound,
// and no LIST chunk after it that a reader would play as sound. False when
// a write failed.
bool StreamWave(platform::DosFile& file, Song* song, const RenderSettings& settings) {
    uint8_t header[kSoundFileHeaderBytes];
    BuildSoundFileHeader(header, settings, kStreamedSize, kStreamedSize);
    bool failed = platform::DosWrite(file, header, sizeof header) != sizeof header;
    if (failed) ShowError("Disk full.");
    if (!failed) RenderSong(file, song, settings, &failed);
    return !failed;
}

// The rendering into a newly created file (or a pipe); RenderOk, or why it
// failed.
int RenderIntoFile(const char* fileName, Song* song, const RenderSettings& settings) {
    platform::DosFile file;
    if (!platform::DosCreate(file, fileName)) return RenderCannotOpen;
    const bool wasPlaying = song->playing != 0;
    if (wasPlaying) song->Stop();
    BorrowedDevice saved;
    BorrowMixer(saved, settings);
    const bool seekable =
        platform::DosSeek(file, kSoundFileHeaderBytes, platform::SeekFrom::Start) == kSoundFileHeaderBytes;
    const bool written = seekable ? WriteWaveFile(file, song, settings) : StreamWave(file, song, settings);
    platform::DosClose(file);
    ReturnMixer(saved);
    if (wasPlaying) song->Play();
    return written ? RenderOk : RenderDiskFull;
}

}  // namespace

// A file of that name is replaced only by a complete rendering: when the
// disk fills up, the old file stays as it was (a rendering stopped by the
// user is complete, only shorter).
uint64_t MeasureSoundFile(const RenderSettings& settings) { return MeasureRendering(currentSong, settings); }

int WriteSoundFile(const char* fileName, const RenderSettings& requested) {
    Song* song = currentSong;
    if (!song) return RenderNoSong;
    const RenderSettings settings = CheckedRenderSettings(requested, song);
    if (!UsesOwnWaveWriter(settings)) return WriteEncodedRendering(fileName ? fileName : "", song, settings);
    int result = RenderCannotOpen;
    const bool saved = platform::SaveFileSafely(fileName ? fileName : "", [&](const std::string& temporary) {
        result = RenderIntoFile(temporary.c_str(), song, settings);
        return result == RenderOk;
    });
    if (!saved && result == RenderOk) result = RenderCannotOpen;  // the rename failed
    if (result == RenderCannotOpen) ShowError("Unable to open the file.");
    return result;
}
