// The batch driver: output names, and a batch run with a stand-in worker
// (the shell) that fails some songs: the others still get their files, the
// lines and the summary say which, the exit code says that some failed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/worker_process.h"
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

// A song's name may be as long as the file system allows: its output's
// name is cut to fit, before the extension and never inside a character,
// and names cut alike still get their number.
TEST(BatchRender, OutputNamesFitTheFileSystemsLimit) {
    BatchRender batch;
    batch.directory = "out/";
    batch.extension = ".flac";
    const std::string longName(245, 'a');
    std::string accented;
    while (accented.size() < 300) accented += "\xC3\xA9";  // é
    batch.files = {longName + ".it", longName + "b.it", longName + "c.it", accented + ".xm"};
    const std::vector<std::string> names = BatchOutputNames(batch);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "out/" + longName + ".flac");
    EXPECT_EQ(names[1], "out/" + longName + "b.flac");  // 251 bytes with its extension
    EXPECT_EQ(names[2], "out/" + longName + "c.flac");
    for (const std::string& name : names) {
        const std::string file = name.substr(4);
        EXPECT_LE(file.size(), 255u) << file;
        EXPECT_EQ(file.substr(file.size() - 5), ".flac");
    }
    const std::string cut = names[3].substr(4, names[3].size() - 4 - 5);
    EXPECT_EQ(cut.size() % 2, 0u) << "no character cut in two";
    EXPECT_EQ(cut.substr(0, 2), "\xC3\xA9");
    batch.files = {std::string(300, 'x') + "1.it", std::string(300, 'x') + "2.it"};
    const std::vector<std::string> alike = BatchOutputNames(batch);
    EXPECT_NE(alike[0], alike[1]);
    EXPECT_EQ(alike[1].substr(alike[1].size() - 7), "-2.flac");
    EXPECT_LE(alike[1].size() - 4, 255u);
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

// What a batch directory holds, hidden entries included.
std::vector<std::string> Entries(const std::string& directory) {
    const std::string command = "ls -A '" + directory + "'";
    std::FILE* listing = popen(command.c_str(), "r");
    std::vector<std::string> names;
    char line[512];
    while (listing && std::fgets(line, sizeof line, listing)) {
        std::string name = line;
        if (!name.empty() && name.back() == '\n') name.pop_back();
        names.push_back(name);
    }
    if (listing) pclose(listing);
    return names;
}

std::string stopMarker;
bool StopOnceMarked() { return access(stopMarker.c_str(), F_OK) == 0; }

// A stand-in worker that writes its whole file under the name it was given,
// marks that it runs, and renders on (sleeps) until it is stopped. Ctrl+C
// (here the stop request) reaches the batch alone, which stops its
// workers: nothing is left under the name a finished rendering has, no
// worker's directory is left, and the summary still comes.
TEST(BatchRender, AStoppedBatchLeavesNoPartialFileAndStillSumsUp) {
    const std::string directory = MakeTempDirectory();
    ASSERT_FALSE(directory.empty());
    stopMarker = directory + "/running";
    BatchRender batch;
    batch.program = "/bin/sh";
    batch.options = {"-c", ": > \"${0#--render=}\"; : > '" + stopMarker + "'; exec sleep 30"};
    batch.directory = directory + "/out/";
    ASSERT_EQ(mkdir(batch.directory.c_str(), 0755), 0);
    batch.extension = ".wav";
    batch.files = {"long.xm", "next.xm"};
    std::FILE* lines = std::tmpfile();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(RunBatchRender(batch, StopOnceMarked, lines), 130);
    const std::string text = ReadAll(lines);
    std::fclose(lines);
    EXPECT_EQ(Entries(batch.directory), std::vector<std::string>{}) << text;
    EXPECT_NE(text.find("long.xm: failed (exit 130)"), std::string::npos) << text;
    EXPECT_NE(text.find("0 rendered, 1 failed, 1 not started\n"), std::string::npos) << text;
    EXPECT_EQ(std::system(("rm -rf '" + directory + "'").c_str()), 0);
}

// A closed output (the batch piped into head) ends the batch: no more
// songs start, the running workers are ended and their files removed, and
// the summary goes to the messages instead, with exit code 1.
TEST(BatchRender, AClosedOutputEndsTheBatchAndItsWorkers) {
    const std::string directory = MakeTempDirectory();
    ASSERT_FALSE(directory.empty());
    BatchRender batch;
    batch.program = "/bin/sh";
    batch.options = {"-c", ": > \"${0#--render=}\"; case \"$1\" in *slow*) exec sleep 30;; esac"};
    batch.directory = directory + "/";
    batch.extension = ".wav";
    batch.files = {"quick.xm", "slow.xm", "later.xm"};
    batch.jobs = 2;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    std::FILE* lines = fdopen(ends[1], "w");
    ASSERT_NE(lines, nullptr);
    std::FILE* messages = std::tmpfile();
    {
        platform::IgnoreClosedPipes closedPipes;
        EXPECT_EQ(RunBatchRender(batch, nullptr, lines, messages), 1);
    }
    std::fclose(lines);
    const std::string text = ReadAll(messages);
    std::fclose(messages);
    EXPECT_NE(text.find("the output was closed"), std::string::npos) << text;
    EXPECT_NE(text.find("1 not started"), std::string::npos) << text;
    EXPECT_EQ(access((directory + "/slow.wav").c_str(), F_OK), -1);
    EXPECT_EQ(access((directory + "/later.wav").c_str(), F_OK), -1);
    for (const std::string& name : Entries(directory)) EXPECT_EQ(name.find(".vexo-batch"), std::string::npos) << name;
    EXPECT_EQ(std::system(("rm -rf '" + directory + "'").c_str()), 0);
}

}  // namespace
