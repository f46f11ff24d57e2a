// Which file a rendering writes: the container follows the output's
// extension, the encoding the chosen width. Only what the sound file
// service can write is offered; anything else is refused, never written as
// a WAV file under another name.
#pragma once

#include <string>

#include "platform/sound_file.h"
#include "render/disk_writer.h"

// The container an extension names (.wav .flac .ogg .opus .aiff .aif,
// .mp3 where the library writes it), compared without case. False for
// any other extension.
bool RenderContainerOf(const std::string& path, platform::SoundContainer& container);

// The extension a container is written with (".flac").
const char* RenderExtensionOf(platform::SoundContainer container);

// The extensions --render takes, for messages ("wav, flac, ...").
std::string RenderExtensionList();

// Whether the container takes the settings' width, rate and channels;
// otherwise false with the reason.
bool CheckRenderFormat(const RenderSettings& settings, std::string& error);

// What the sound file service is asked for.
platform::SoundFileFormat SoundFileFormatOf(const RenderSettings& settings);

// Whether the container is lossy (a width means nothing to it).
bool IsLossyContainer(platform::SoundContainer container);

// Whether the settings go through the program's own WAV writer: 8- or
// 16-bit WAV, the whole song in one file.
bool UsesOwnWaveWriter(const RenderSettings& settings);
