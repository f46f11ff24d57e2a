/*
 * Maps an output path's extension to a container, tells which containers and settings can be
 * written, and builds the request the sound file service gets. RenderContainerOf and
 * RenderExtensionList walk the same extension table and drop containers that Writable rejects;
 * Writable asks the service about a sample format for each container. CheckRenderFormat then
 * checks the full settings against the format that SoundFileFormatOf builds. Single-file WAV at 8
 * or 16 bits never reaches the service.
 */
#include "render/render_format.h"

#include <cctype>

namespace {

using platform::SoundContainer;
using platform::SoundEncoding;

// Pairs a lowercase extension, dot included, with the container it selects.
struct ContainerName {
    const char* extension;
    SoundContainer container;
};

// A lookup by container returns the first entry, so AIFF is written as ".aiff". Both ".aiff" and
// ".aif" are accepted when reading a path and both appear in the list.
const ContainerName kContainers[] = {
    {".wav", SoundContainer::Wav},   {".flac", SoundContainer::Flac}, {".ogg", SoundContainer::Ogg},
    {".opus", SoundContainer::Opus}, {".aiff", SoundContainer::Aiff}, {".aif", SoundContainer::Aiff},
    {".mp3", SoundContainer::Mp3},
};

// Lowers only the characters of text and compares them with end as given, so end must be
// lowercase, as every table entry is: "Song.FLAC" matches ".flac".
bool EndsWithWithoutCase(const std::string& text, const char* end) {
    const std::string tail(end);
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[text.size() - tail.size() + i]);
        if (std::tolower(a) != tail[i]) return false;
    }
    return true;
}

// Whether the container is written at all: WAV always (8 and 16 bits by
// the program's own writer, without the host library), the others when
// the host library writes them.
bool Writable(SoundContainer container) {
    if (container == SoundContainer::Wav) return true;
    platform::SoundFileFormat format;
    format.container = container;
    // Lossy containers are asked about with the lossy encoding and the others with 16-bit PCM.
    // Opus is asked at 48000 because 44100 is not among the Opus rates that CheckRenderFormat
    // allows.
    format.encoding = IsLossyContainer(container) ? SoundEncoding::Lossy : SoundEncoding::Pcm16;
    format.rate = container == SoundContainer::Opus ? 48000 : 44100;
    return platform::CanWriteSoundFormat(format);
}

// Any width other than 8, 24 or 32 gives 16-bit PCM.
SoundEncoding EncodingOf(int32_t bits) {
    switch (bits) {
    case 8: return SoundEncoding::Pcm8;
    case 24: return SoundEncoding::Pcm24;
    case 32: return SoundEncoding::Float32;
    default: return SoundEncoding::Pcm16;
    }
}

}  // namespace

bool IsLossyContainer(SoundContainer container) {
    return container == SoundContainer::Ogg || container == SoundContainer::Opus || container == SoundContainer::Mp3;
}

bool RenderContainerOf(const std::string& path, SoundContainer& container) {
    for (const ContainerName& name : kContainers) {
        if (!EndsWithWithoutCase(path, name.extension)) continue;
        // The first matching extension decides: if its container cannot be written, the result is
        // false and no other entry is tried.
        if (!Writable(name.container)) return false;
        container = name.container;
        return true;
    }
    return false;
}

const char* RenderExtensionOf(SoundContainer container) {
    for (const ContainerName& name : kContainers)
        if (name.container == container) return name.extension;
    // A container with no entry in the table gets ".wav".
    return ".wav";
}

std::string RenderExtensionList() {
    std::string list;
    for (const ContainerName& name : kContainers) {
        if (!Writable(name.container)) continue;
        if (!list.empty()) list += ", ";
        // Adding one skips the leading dot, giving a list such as "wav, flac, ogg".
        list += name.extension + 1;
    }
    return list;
}

platform::SoundFileFormat SoundFileFormatOf(const RenderSettings& settings) {
    platform::SoundFileFormat format;
    format.container = settings.container;
    // For a lossy container the width is ignored.
    format.encoding = IsLossyContainer(settings.container) ? SoundEncoding::Lossy : EncodingOf(settings.bits);
    format.rate = settings.rate;
    format.channels = settings.channels;
    format.quality = settings.quality;
    return format;
}

bool CheckRenderFormat(const RenderSettings& settings, std::string& error) {
    // The program's own writer takes every rate and channel count a
    // rendering has; the host library is not asked (nor loaded).
    if (UsesOwnWaveWriter(settings)) return true;
    // The Opus rate is checked before the service is asked, so this gives its own message.
    if (settings.container == SoundContainer::Opus) {
        const int32_t rate = settings.rate;
        if (rate != 8000 && rate != 12000 && rate != 16000 && rate != 24000 && rate != 48000) {
            error = "Opus takes the rates 8000, 12000, 16000, 24000 and 48000";
            return false;
        }
    }
    // Whenever the service refuses an MP3 request, for any reason, the message lists the rates.
    if (settings.container == SoundContainer::Mp3 && !platform::CanWriteSoundFormat(SoundFileFormatOf(settings))) {
        error = "MP3 takes the rates 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 and 48000 Hz, not " +
                std::to_string(settings.rate);
        return false;
    }
    if (platform::CanWriteSoundFormat(SoundFileFormatOf(settings))) return true;
    // The message for float FLAC appears only after the service has refused the request.
    if (settings.container == SoundContainer::Flac && settings.bits == 32) {
        error = "FLAC holds 8, 16 or 24 bits, not float";
        return false;
    }
    error = std::string("the library cannot write ") + RenderExtensionOf(settings.container) + " at " +
            std::to_string(settings.rate) + " Hz";
    return false;
}

// Stems always go through the service, even at 8 or 16 bits in WAV.
bool UsesOwnWaveWriter(const RenderSettings& settings) {
    return settings.container == SoundContainer::Wav && (settings.bits == 8 || settings.bits == 16) &&
           !settings.stems;
}
