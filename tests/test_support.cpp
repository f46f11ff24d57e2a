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
