// Turns a file name into a Song by choosing a module reader by extension or
// by probing the readers in turn. Loading starts the conversion losses from
// zero; a reader counts there what the song cannot hold of its file.
#pragma once

#include <cstdint>

struct Song;

enum ModuleFormat : int {
    FormatS3M = 1,
    FormatXM = 2,
    FormatNative = 3,
    FormatMOD = 4,
    FormatNone = 5,
    FormatIT = 6,
};

// Returns the loaded song, or null with LoadError set. format receives the
// ModuleFormat of the reader that succeeded (FormatNone when none did).
Song* LoadModule(const char* path, int* format = nullptr);

// Whether a song that a reader returned together with an error still holds
// music to go on with: some pattern with events. (A reader that stopped in
// its pattern list may leave pattern records it never filled.)
bool HasPatternData(const Song& song);
