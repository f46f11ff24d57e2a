// Writes a song as a native module file, for the small programs that make
// song files at build time or for benchmarks. A file that could not be
// written whole is deleted, so that no later step reads half a song.
#pragma once

#include <cstdio>

#include "platform/dos_file.h"
#include "song/formats/byte_io.h"
#include "song/formats/native_module.h"
#include "song/song.h"

// Returns the program's exit status: 0 when written, 1 after reporting the
// failure on stderr under `program`'s name.
inline int WriteSongFile(Song* song, const char* path, const char* program) {
    platform::DosFile file;
    if (!platform::DosCreate(file, path)) {
        std::fprintf(stderr, "%s: cannot create %s\n", program, path);
        return 1;
    }
    int result;
    {
        ByteWriter writer(file);
        result = WriteNativeModule(writer, song);
        if (!writer.Flush()) result = 1;
    }
    platform::DosClose(file);
    if (result != 0) {
        std::fprintf(stderr, "%s: writing %s failed\n", program, path);
        platform::DosDelete(path);
        return 1;
    }
    return 0;
}
