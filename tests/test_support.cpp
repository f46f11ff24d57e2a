#include "test_support.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

std::string CorpusDirectory() {
    const char* corpus = std::getenv("VEXO_CORPUS");
    return corpus ? std::string(corpus) : std::string();
}

std::string MakeTempDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vexo-test-XXXXXX";
    std::string buffer = pattern;
    if (!mkdtemp(buffer.data())) return std::string();
    return buffer;
}

// The leak checker's standing exceptions, read by it at start-up in the
// sanitizer builds. The Vorbis decoder under the sound file library loses
// its stream header record when a damaged Ogg file fails to open, and the
// Ogg stream under its Vorbis and Opus writers is not freed when a write
// fails as the file closes (a full disk): faults of the host's libraries,
// a few kilobytes a file; nothing of ours is excused.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\nleak:libogg.so\n"; }
