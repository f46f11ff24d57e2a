// The batch driver: output names, and a batch run with a stand-in worker
// (the shell) that fails some songs: the others still get their files, the
// lines and the summary say which, the exit code says that some failed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/batch_render.h"
#include "test_support.h"

namespace {

TEST(BatchRender, OutputNamesTakeTheSongsNamesOnce) {
    BatchRender batch;
    batch.directory = "out/";
    batch.extension = ".flac";
    batch.files = {"a/song.xm", "b/song.mod", "c/.hidden", "d/plain", "e/song.s3m", "f/x.y.z"};
    const std::vector<std::string> expected = {"out/song.flac",   "out/song-2.flac", "out/.hidden.flac",
                                               "out/plain.flac",  "out/song-3.flac", "out/x.y.flac"};
    EXPECT_EQ(BatchOutputNames(batch), expected);
}

std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, file)) text += buffer;
    return text;
}

TEST(BatchRender, FailedSongsAreNamedAndTheOthersStillRendered) {
    const std::string directory = MakeTempDirectory();
    ASSERT_FALSE(directory.empty());
    BatchRender batch;
    batch.program = "/bin/sh";
    // $0 is --render=OUT, $1 the song; a worker sees the batch's variable.
    batch.options = {"-c", "case \"$1\" in *bad*) exit 3;; esac; [ \"$VEXO_BATCH_WORKER\" = 1 ] || exit 9; "
                           ": > \"${0#--render=}\""};
    batch.directory = directory + "/";
    batch.extension = ".wav";
    batch.files = {"one.xm", "bad.mod", "two.s3m", "three.xm", "bad2.xm"};
    batch.jobs = 2;
    std::FILE* lines = std::tmpfile();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(RunBatchRender(batch, nullptr, lines), 1);
    const std::string text = ReadAll(lines);
    std::fclose(lines);
    for (const char* name : {"one", "two", "three"})
        EXPECT_EQ(access((directory + "/" + name + ".wav").c_str(), F_OK), 0) << name << "\n" << text;
    EXPECT_NE(access((directory + "/bad.wav").c_str(), F_OK), 0);
    EXPECT_NE(text.find("bad.mod: failed (exit 3)"), std::string::npos) << text;
    EXPECT_NE(text.find("bad2.xm: failed (exit 3)"), std::string::npos) << text;
    EXPECT_NE(text.find("3 rendered, 2 failed\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[5/5]"), std::string::npos) << text;

    batch.files = {"one.xm", "two.s3m"};
    lines = std::tmpfile();
    EXPECT_EQ(RunBatchRender(batch, nullptr, lines), 0);
    std::fclose(lines);
    const std::string command = "rm -rf '" + directory + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

bool AlwaysStop() { return true; }

TEST(BatchRender, AStopRequestStartsNoMoreSongs) {
    BatchRender batch;
    batch.program = "/bin/sh";
    batch.options = {"-c", "exit 0"};
    batch.directory = "/nonexistent/";
    batch.files = {"a.xm", "b.xm"};
    std::FILE* lines = std::tmpfile();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(RunBatchRender(batch, AlwaysStop, lines), 130);
    const std::string text = ReadAll(lines);
    std::fclose(lines);
    EXPECT_NE(text.find("0 rendered, 0 failed, 2 not started"), std::string::npos) << text;
}

}  // namespace
