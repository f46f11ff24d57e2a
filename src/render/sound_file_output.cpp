#include "render/sound_file_output.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/safe_file.h"
#include "platform/sound_file.h"
#include "render/mix_conversion.h"
#include "render/render_format.h"
#include "render/stem_names.h"
#include "song/song.h"
#include "sound/mixer.h"

namespace {

int lastStemFileCount = 0;

struct EncodedFile {
    std::string name;
    platform::PendingSave save;
    platform::SoundFileWriter* writer = nullptr;
    bool begun = false;
    bool sounding = false;
};

struct EncodedSink {
    RenderSink sink;
    std::vector<EncodedFile> files;
    uint32_t valuesPerBlock = 0;
    int bits = 16;
    bool floating = false;
    // One block of sums per file, and one for voices that belong to none.
    std::vector<int32_t> sums;
    std::vector<int32_t> integers;
    std::vector<float> floats;
    int32_t* voiceOuts[kMixerVoices] = {};
};

bool AnyNonZero(const int32_t* values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (values[i] != 0) return true;
    return false;
}

bool WriteFile(EncodedSink& encoded, EncodedFile& file, const int32_t* sums, uint32_t frames, uint32_t values) {
    const int fullScale = MixerFullScaleShift();
    if (encoded.floating) {
        ConvertSumsToFloats(sums, encoded.floats.data(), values, fullScale);
        file.sounding = file.sounding || AnyNonZero(sums, values);
        return platform::WriteSoundFrames(file.writer, encoded.floats.data(), frames);
    }
    ConvertSumsToIntegers(sums, encoded.integers.data(), values, fullScale, encoded.bits);
    file.sounding = file.sounding || AnyNonZero(encoded.integers.data(), values);
    return platform::WriteSoundFrames(file.writer, encoded.integers.data(), frames);
}

bool EncodedTake(void* context, uint32_t frames) {
    auto& encoded = *static_cast<EncodedSink*>(context);
    const uint32_t perFrame = (MixerOutputOptions() & OutputStereo) ? 2u : 1u;
    const uint32_t used = frames * perFrame;
    // Pieces end at the song's ticks: only the part of each sum a piece
    // uses starts again from 0.
    for (size_t i = 0; i <= encoded.files.size(); ++i)
        std::fill_n(encoded.sums.begin() + static_cast<ptrdiff_t>(i * encoded.valuesPerBlock), used, 0);
    MixVoicesInto(encoded.voiceOuts, frames);
    bool ok = true;
    for (size_t i = 0; i < encoded.files.size(); ++i)
        ok = WriteFile(encoded, encoded.files[i], encoded.sums.data() + i * encoded.valuesPerBlock, frames, used) && ok;
    if (ok) encoded.sink.stored += frames;
    return ok;
}

bool EncodedFinish(void*) { return true; }

constexpr char kCannotOpen[] = "Unable to open the file.";
constexpr char kCannotStream[] =
    "A pipe cannot take this format, whose header is completed last: write 8- or 16-bit WAV, FLAC, Ogg, Opus or MP3 "
    "into it.";

// WAV (of 24 or 32 bits, here) and AIFF files get their sizes once the
// sound is written, by going back to their header.
bool NeedsSeeking(const RenderSettings& settings) {
    return settings.container == platform::SoundContainer::Wav || settings.container == platform::SoundContainer::Aiff;
}

// Opens every file; nullptr, or why one cannot be written. A pipe that
// cannot take the format is refused before anything goes into it.
const char* OpenFiles(EncodedSink& encoded, const RenderSettings& settings) {
    const platform::SoundFileFormat format = SoundFileFormatOf(settings);
    for (EncodedFile& file : encoded.files) {
        if (!platform::BeginSafeSave(file.name, file.save)) return kCannotOpen;
        file.begun = true;
        if (file.save.stream && NeedsSeeking(settings)) return kCannotStream;
        file.writer = platform::OpenSoundFileForWrite(file.save.writePath.c_str(), format, nullptr);
        if (!file.writer) return kCannotOpen;
    }
    return nullptr;
}

// Completes the files that are kept and drops the others. False when a
// kept file could not be completed.
bool CloseFiles(EncodedSink& encoded, bool keep, bool stems) {
    bool ok = true;
    lastStemFileCount = 0;
    for (EncodedFile& file : encoded.files) {
        const bool closed = file.writer ? platform::CloseSoundFileWriter(file.writer) : false;
        file.writer = nullptr;
        if (!file.begun) continue;
        const bool wanted = keep && (!stems || file.sounding);
        const bool finished = platform::FinishSafeSave(file.save, wanted && closed);
        if (wanted && !finished) ok = false;
        if (wanted && finished && stems) ++lastStemFileCount;
    }
    return ok;
}

std::string TrackName(const Song& song, int track) {
    const char* name = song.trackNames[track];
    return std::string(name, strnlen(name, kTrackNameSize));
}

void NameFiles(EncodedSink& encoded, const char* fileName, const Song& song, bool stems) {
    if (!stems) {
        encoded.files.resize(1);
        encoded.files[0].name = fileName;
        return;
    }
    const int tracks = std::clamp<int>(song.trackCount, 1, kMaxTracks);
    encoded.files.resize(static_cast<size_t>(tracks));
    for (int track = 0; track < tracks; ++track)
        encoded.files[static_cast<size_t>(track)].name = StemFileName(fileName, track, TrackName(song, track).c_str());
}

// Voice v is track v's (the player drives voice k from channel k); voices
// beyond the tracks, which never sound, go to the spare sum.
void RouteVoices(EncodedSink& encoded, bool stems) {
    const size_t spare = encoded.files.size();
    for (int voice = 0; voice < kMixerVoices; ++voice) {
        const size_t target = !stems ? 0 : static_cast<size_t>(voice) < spare ? static_cast<size_t>(voice) : spare;
        encoded.voiceOuts[voice] = encoded.sums.data() + target * encoded.valuesPerBlock;
    }
}

}  // namespace

int LastStemFileCount() { return lastStemFileCount; }

int WriteEncodedRendering(const char* fileName, Song* song, const RenderSettings& settings) {
    if (!song) return RenderNoSong;
    EncodedSink encoded;
    encoded.sink.context = &encoded;
    encoded.sink.take = EncodedTake;
    encoded.sink.finish = EncodedFinish;
    encoded.bits = settings.bits == 32 ? 16 : settings.bits;
    encoded.floating = settings.bits == 32 || IsLossyContainer(settings.container);
    encoded.valuesPerBlock = RenderBlockFrames(settings) * static_cast<uint32_t>(settings.channels);
    NameFiles(encoded, fileName ? fileName : "", *song, settings.stems);
    encoded.sums.assign((encoded.files.size() + 1) * encoded.valuesPerBlock, 0);
    encoded.integers.resize(encoded.valuesPerBlock);
    encoded.floats.resize(encoded.valuesPerBlock);
    RouteVoices(encoded, settings.stems);

    if (const char* error = OpenFiles(encoded, settings)) {
        CloseFiles(encoded, false, settings.stems);
        ReportRenderError(error);
        return RenderCannotOpen;
    }
    const bool wasPlaying = song->playing != 0;
    if (wasPlaying) song->Stop();
    BorrowedDevice saved;
    BorrowMixer(saved, settings);
    bool failed = false;
    RenderIntoSink(song, settings, encoded.sink, &failed);
    ReturnMixer(saved);
    if (wasPlaying) song->Play();
    const bool closed = CloseFiles(encoded, !failed, settings.stems);
    if (failed) return RenderDiskFull;
    if (!closed) {
        ReportRenderError("Disk full.");
        return RenderDiskFull;
    }
    // A silent song gives no stem: said so, never a rendering that did
    // nothing and looks like success.
    if (settings.stems && lastStemFileCount == 0) {
        ReportRenderError(kNothingSounds);
        return RenderNothingSounds;
    }
    return RenderOk;
}
