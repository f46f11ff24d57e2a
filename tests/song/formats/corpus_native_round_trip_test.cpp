// Every real module, once loaded, saves in the tracker's own format and
// reloads as the same song; saving the reloaded song gives the same bytes.
// Real files reach corners generated songs do not (odd sample lengths from
// other trackers, empty patterns, unused instruments, wide S3M channel maps).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/module_loader.h"
#include "song/formats/native_module.h"
#include "song/song.h"
#include "song/song_fixtures.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Paths relative to the corpus folder, one per module. Listed when the test
// program starts, so an unset VEXO_CORPUS leaves a single case that skips.
std::vector<std::string> CorpusModulePaths() {
    std::vector<std::string> paths;
    std::string corpus = CorpusDirectory();
    if (!corpus.empty()) {
        for (const char* directory : {"mod", "mod15", "s3m", "xm", "it"}) {
            DIR* dir = opendir((corpus + "/" + directory).c_str());
            if (!dir) continue;
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") paths.push_back(std::string(directory) + "/" + name);
            }
            closedir(dir);
        }
    }
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) paths.push_back("");
    return paths;
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
    if (info.param.empty()) return "no_corpus";
    std::string name;
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

Bytes Save(Song& song) {
    ByteWriter writer;
    EXPECT_EQ(WriteNativeModule(writer, &song), 0) << LoadErrorText(LoadError);
    return writer.Data();
}

class CorpusNativeRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusNativeRoundTrip, SavedModuleReloadsIdentically) {
    std::string corpus = CorpusDirectory();
    if (corpus.empty() || GetParam().empty()) GTEST_SKIP() << "VEXO_CORPUS is not set";
    std::string path = corpus + "/" + GetParam();
    std::unique_ptr<Song> original(LoadModule(path.c_str()));
    ASSERT_NE(original, nullptr) << LoadErrorText(LoadError);

    Bytes bytes = Save(*original);
    ASSERT_EQ(LoadError, LoadOk);
    ByteReader reader(bytes.data(), bytes.size());
    std::unique_ptr<Song> reloaded(ReadNativeModule(reader));
    ASSERT_EQ(LoadError, LoadOk) << LoadErrorText(LoadError);
    EXPECT_TRUE(SongsEqual(*original, *reloaded));

    EXPECT_EQ(Save(*reloaded), bytes);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusNativeRoundTrip, ::testing::ValuesIn(CorpusModulePaths()), CaseName);

}  // namespace
