// The "Disk writer" dialog: the render settings of a rendering (format,
// width, channels, rate, volume, one file per track), the warning about
// mono renderings, and the rendering itself with its progress window and
// error boxes.
#pragma once

#include <string>

#include "render/disk_writer.h"

// Client size of the dialog.
constexpr int kDiskWriterDialogWidth = 264;
constexpr int kDiskWriterDialogHeight = 238;

// 1 for "Write", 0 for "Cancel" or a closed box; the settings change only
// on "Write".
int AskRenderSettings(RenderSettings& settings);

// The settings the dialog starts from for the current song.
RenderSettings DefaultRenderSettings();
// The volume a rendering starts with (the configuration's amplification
// once it has one).
int DiskWriterVolume();

// Asks for the settings and renders the current song into `path` (its
// extension chooses the format the dialog starts with, and becomes the
// chosen format's); false
// when cancelled or when the rendering failed (after its error box).
bool WriteSongAsSound(const std::string& path);
