// The window shown while the disk writer renders: "Writing sound to
// file...", how far the rendering is, and "Stop", which closes it and so
// ends the rendering at the next block.
#pragma once

#include <cstdint>

#include "render/disk_writer.h"

// Progress hooks for WriteSoundFile; `expectedBytes` is the size of the
// whole rendering (0 when unknown: no share is shown).
RenderProgressHooks DiskWriterProgressHooks(uint64_t expectedBytes);

// Whether the last rendering's window was closed before the end ("Stop"
// or Escape), so that what was written is only the song's beginning.
bool RenderStoppedByUser();

// The share done, in percent, as the window shows it.
int RenderPercent(uint64_t bytesWritten, uint64_t expectedBytes);
