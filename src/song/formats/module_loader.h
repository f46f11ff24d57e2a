// Turns a file name into a Song by choosing a module reader by extension or
// by probing the readers in turn.
#pragma once

#include <cstdint>

struct Song;

enum ModuleFormat : int {
    FormatS3M = 1,
    FormatXM = 2,
    FormatNative = 3,
    FormatMOD = 4,
    FormatNone = 5,
};

// Returns the loaded song, or null with LoadError set. format receives the
// ModuleFormat of the reader that succeeded (FormatNone when none did).
Song* LoadModule(const char* path, int* format = nullptr);
