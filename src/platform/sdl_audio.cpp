#include "platform/sdl_audio.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/card_resampler.h"
#include "platform/dos_file.h"
#include "platform/gus_card.h"
#include "platform/interrupt_lock.h"
#include "platform/sb_dsp.h"
#include "platform/sdl_library.h"

namespace platform {
namespace {

constexpr uint32_t kScratchFrames = 2048;
constexpr uint32_t kMaxCardFrameBytes = 4;

struct HostAudio {
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec obtained{};
    bool converting = false;  // false: the card's format is the host's
    SbOutputFormat convertedSource{};
    CardResampler resampler;
    bool pumpedByCaller = false;
    bool subsystemStarted = false;
    // Set while the caller writes the disk driver's file itself.
    bool writingFile = false;
    DosFile file;
    std::vector<uint8_t> fileBuffer;
    uint64_t callbacks = 0;
    uint64_t bytesDelivered = 0;
};

HostAudio host;
HostAudioFormat request;
// Card output waiting for conversion; fixed, so the audio thread never
// allocates for it.
alignas(4) uint8_t scratch[kScratchFrames * kMaxCardFrameBytes];

// SDL's functions, loaded by OpenHostAudio before any device exists.
const SdlFunctions& Sdl() { return *LoadedSdl(); }

SDL_AudioFormat SdlFormatOf(int bits) { return bits == 8 ? AUDIO_U8 : AUDIO_S16LSB; }

uint32_t FrameBytes(const SbOutputFormat& format) { return format.channels * (format.bits / 8u); }

bool SameAsHost(const SbOutputFormat& format) {
    return host.obtained.freq == static_cast<int>(format.frameRate) &&
           host.obtained.format == SdlFormatOf(format.bits) && host.obtained.channels == format.channels;
}

PcmFormat PcmOf(const SbOutputFormat& format) {
    return PcmFormat{format.frameRate, format.bits, format.channels};
}

PcmFormat HostPcm() {
    return PcmFormat{static_cast<uint32_t>(host.obtained.freq), SDL_AUDIO_BITSIZE(host.obtained.format),
                     host.obtained.channels};
}

// Runs holding the interrupt lock, whenever the card's format changes: the
// conversion is set up here, on the foreground, and only run on the audio
// thread, which never allocates.
void RebuildConversion(const SbOutputFormat& format) {
    if (!host.device && !host.writingFile) return;
    if (host.converting && format == host.convertedSource) return;
    host.converting = !SameAsHost(format);
    host.convertedSource = format;
    if (host.converting) ResetCardResampler(host.resampler, PcmOf(format), HostPcm());
}

void FillSilence(uint8_t* out, uint32_t bytes) { std::memset(out, host.obtained.silence, bytes); }

// The card in the machine: the UltraSound when one is plugged, otherwise
// the Sound Blaster.
SbOutputFormat CardFormat() {
    if (GusCardPlugged()) return SbOutputFormat{GusCardOutputRate(), 16, 2};
    return SbCardOutputFormat();
}

void PlayCard(uint8_t* out, uint32_t frames) {
    if (GusCardPlugged()) {
        GusCardPlay(reinterpret_cast<int16_t*>(out), frames);
        return;
    }
    SbCardPlay(out, frames);
}

void RebuildForGus(uint32_t frameRate) { RebuildConversion(SbOutputFormat{frameRate, 16, 2}); }

void Convert(uint8_t* out, uint32_t bytes) {
    const uint32_t hostFrameBytes = SDL_AUDIO_BITSIZE(host.obtained.format) / 8u * host.obtained.channels;
    const uint32_t frames = bytes / hostFrameBytes;
    ResampleCardOutput(host.resampler, out, frames, scratch, kScratchFrames, PlayCard);
    FillSilence(out + frames * hostFrameBytes, bytes - frames * hostFrameBytes);
}

void Produce(uint8_t* out, uint32_t bytes) {
    InterruptGuard guard;
    ++host.callbacks;
    host.bytesDelivered += bytes;
    if (!SbCardPlugged() && !GusCardPlugged()) {
        FillSilence(out, bytes);
        return;
    }
    const SbOutputFormat format = CardFormat();
    if (host.converting && host.convertedSource == format) {
        Convert(out, bytes);
        return;
    }
    if (!SameAsHost(format)) {
        // No conversion was prepared for this format, and none can be built
        // on this thread: the interval stays silent.
        FillSilence(out, bytes);
        return;
    }
    const uint32_t frameBytes = FrameBytes(format);
    const uint32_t frames = bytes / frameBytes;
    PlayCard(out, frames);
    FillSilence(out + frames * frameBytes, bytes - frames * frameBytes);
}

void SDLCALL AudioCallback(void*, Uint8* stream, int length) {
    Produce(stream, static_cast<uint32_t>(length));
}

// As the installation's start-up file would: a machine with a card and no
// BLASTER variable gets one that describes the card.
void DescribeCardInEnvironment(const SbCardConfig& config) {
    if (std::getenv("BLASTER")) return;
    char text[64];
    const int model = config.version >= 0x400 ? 6 : config.version >= 0x300 ? 4 : config.version >= 0x200 ? 3 : 1;
    std::snprintf(text, sizeof text, "A%X I%u D%u H%u T%d", config.port, config.irq, config.dma8, config.dma16, model);
    setenv("BLASTER", text, 0);
}

}  // namespace

void SetHostAudioRequest(const HostAudioFormat& format) { request = format; }

bool OpenHostAudio() {
    if (host.device) return true;
    if (!LoadSdl()) return false;
    if (!host.subsystemStarted) {
        Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // see StartVideo
        if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        host.subsystemStarted = true;
    }
    SDL_AudioSpec desired{};
    desired.freq = request.frequency;
    desired.format = SdlFormatOf(request.bits);
    desired.channels = static_cast<Uint8>(request.channels);
    desired.samples = static_cast<Uint16>(std::clamp(request.bufferFrames, 64, 32768));
    desired.callback = AudioCallback;
    SDL_AudioSpec obtained{};
    // Width and channels as asked, which the converter writes; SDL adapts
    // them to the hardware on its side if it must.
    const SDL_AudioDeviceID device =
        Sdl().OpenAudioDevice(nullptr, 0, &desired, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        Sdl().QuitSubSystem(SDL_INIT_AUDIO);
        host.subsystemStarted = false;
        return false;
    }
    {
        InterruptGuard guard;
        host.device = device;
        host.obtained = obtained;
        host.callbacks = host.bytesDelivered = 0;
        RebuildConversion(CardFormat());
    }
    Sdl().PauseAudioDevice(device, host.pumpedByCaller ? 1 : 0);
    return true;
}

namespace {

// The file of SDL's disk driver: its own default name when none is given.
std::string DiskAudioFileName() {
    const char* name = std::getenv("SDL_DISKAUDIOFILE");
    return name && *name ? name : "sdlaudio.raw";
}

}  // namespace

bool HostAudioWritesFile() {
    if (!host.device || !host.subsystemStarted) return false;
    const char* driver = Sdl().GetCurrentAudioDriver();
    return driver && std::strcmp(driver, "disk") == 0;
}

bool TakeOverHostAudioFile() {
    if (!HostAudioWritesFile()) return false;
    // SDL's thread stops with its device, and its file closes; the format
    // SDL granted stays what the card's output is converted to.
    Sdl().CloseAudioDevice(host.device);
    DosFile file;
    const bool opened = DosCreate(file, DiskAudioFileName().c_str());
    std::vector<uint8_t> buffer(host.obtained.size);
    InterruptGuard guard;
    host.device = 0;
    if (!opened) return false;
    host.file = file;
    host.writingFile = true;
    host.fileBuffer.swap(buffer);
    host.converting = false;
    RebuildConversion(CardFormat());
    return true;
}

bool PumpHostAudioToFile() {
    if (!host.writingFile) return false;
    Produce(host.fileBuffer.data(), static_cast<uint32_t>(host.fileBuffer.size()));
    return DosWrite(host.file, host.fileBuffer.data(), host.fileBuffer.size()) == host.fileBuffer.size();
}

int HostAudioBufferMilliseconds() {
    if (host.obtained.freq <= 0) return 1;
    return std::max(1, static_cast<int>(int64_t{host.obtained.samples} * 1000 / host.obtained.freq));
}

namespace {

void CloseDiskAudioFile() {
    if (!host.writingFile) return;
    DosClose(host.file);
    InterruptGuard guard;
    host.writingFile = false;
    host.converting = false;
    if (host.subsystemStarted) Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    host.subsystemStarted = false;
}

}  // namespace

void CloseHostAudio() {
    CloseDiskAudioFile();
    if (!host.device) return;
    // Closing waits for the audio thread, which may be waiting for the
    // interrupt lock: the lock is not held here.
    Sdl().CloseAudioDevice(host.device);
    InterruptGuard guard;
    host.device = 0;
    host.converting = false;
    if (host.subsystemStarted) Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    host.subsystemStarted = false;
}

bool HostAudioOpen() { return host.device != 0; }

bool AttachSoundBlasterCard() {
    if (SbCardPlugged()) return true;
    if (!OpenHostAudio()) return false;
    SetSbFormatListener(RebuildConversion);
    const SbCardConfig config = SbCardConfigFromEnvironment();
    if (PlugSbCard(config)) {
        DescribeCardInEnvironment(config);
        return true;
    }
    CloseHostAudio();
    return false;
}

void DetachSoundBlasterCard() {
    UnplugSbCard();
    CloseHostAudio();
}

bool AttachUltrasoundCard() {
    if (GusCardPlugged()) return true;
    if (!OpenHostAudio()) return false;
    SetGusRateListener(RebuildForGus);
    if (PlugGusCard(GusCardConfigFromEnvironment())) {
        InterruptGuard guard;
        RebuildConversion(CardFormat());
        return true;
    }
    CloseHostAudio();
    return false;
}

void DetachUltrasoundCard() {
    UnplugGusCard();
    CloseHostAudio();
}

void SetHostAudioPumpedByCaller(bool pumped) {
    host.pumpedByCaller = pumped;
    if (host.device) Sdl().PauseAudioDevice(host.device, pumped ? 1 : 0);
}

void PumpHostAudio(uint8_t* out, uint32_t bytes) { Produce(out, bytes); }

HostAudioStats GetHostAudioStats() {
    InterruptGuard guard;
    return HostAudioStats{host.callbacks, host.bytesDelivered, host.obtained.freq, host.obtained.channels,
                          host.obtained.format, host.converting};
}

}  // namespace platform
