// Renderings written through the sound file service: every format beyond
// the program's own 8- and 16-bit WAV, and stems. The mixer's sums go to
// the file at the width chosen (mix_conversion.h), so 24-bit and float
// files keep the mixer's full precision.
//
// With stems, each track's voice is mixed into a sum of its own in the
// same pass, so the stems add up to the whole rendering (to within one
// step per stem, where each was cut to the width). Only the tracks that
// sound get a file (stem_names.h); the others' files are dropped at the end,
// and a song where no track sounds writes nothing and fails with
// RenderNothingSounds.
// Every file goes through a temporary file renamed at the end: a failed
// rendering leaves the previous files as they were.
#pragma once

#include "render/disk_writer.h"

// A RenderResult. The settings must have passed CheckedRenderSettings.
int WriteEncodedRendering(const char* fileName, Song* song, const RenderSettings& settings);

// The stem files the last rendering with stems wrote.
int LastStemFileCount();
