// Opening files by name: only regular files are opened, and the open never
// waits on a FIFO nobody writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/terminal.h"
#include "song/formats/load_error.h"
#include "song/formats/module_loader.h"
#include "song/song.h"
#include "test_support.h"

namespace {

class DosFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = MakeTempDirectory();
        ASSERT_FALSE(directory_.empty());
        ASSERT_EQ(::mkfifo(PathOf("song.xm").c_str(), 0600), 0);
        ASSERT_EQ(::mkdir(PathOf("folder.mod").c_str(), 0755), 0);
        std::ofstream(PathOf("plain.bin"), std::ios::binary) << "bytes";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }

    std::string directory_;
};

TEST_F(DosFileTest, OnlyRegularFilesOpen) {
    struct Case {
        std::string path;
        bool opens;
    };
    const Case cases[] = {
        {PathOf("song.xm"), false},     // a FIFO without a writer: no wait
        {"/dev/null", false},           // a device
        {"/dev/zero", false},           // a device that never ends
        {PathOf("folder.mod"), false},  // a directory
        {PathOf("missing"), false},
        {PathOf("plain.bin"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        platform::ScopedDosFile file(c.path.c_str());
        EXPECT_EQ(file.IsOpen(), c.opens);
        EXPECT_EQ(platform::DosNotRegularFile(c.path.c_str()), c.path != PathOf("missing") && !c.opens);
        if (!file.IsOpen()) continue;
        // Reads on the file block as usual once it is open.
        EXPECT_EQ(::fcntl(file.File().fd, F_GETFL) & O_NONBLOCK, 0);
        char bytes[8] = {};
        EXPECT_EQ(platform::DosRead(file.File(), bytes, sizeof bytes), 5u);
    }
}

TEST_F(DosFileTest, ModulesThatAreNoRegularFilesAreRefusedAsSuch) {
    for (const char* name : {"song.xm", "folder.mod"}) {
        SCOPED_TRACE(name);
        int format = 0;
        Song* song = LoadModule(PathOf(name).c_str(), &format);
        EXPECT_EQ(song, nullptr);
        delete song;
        EXPECT_EQ(LoadError, LoadNotSupported);
        EXPECT_STREQ(LoadErrorWhere, "not a regular file");
        EXPECT_EQ(format, FormatNone);
    }
    EXPECT_EQ(LoadModule(PathOf("missing.xm").c_str(), nullptr), nullptr);
    EXPECT_EQ(LoadError, LoadNoFile);
}

int stalls = 0;
bool GiveUp(int) {
    ++stalls;
    return false;
}

TEST_F(DosFileTest, WritingIntoAFifoNobodyEmptiesEndsWhenAskedTo) {
    const std::string fifo = PathOf("song.xm");
    // Without a reader, the open waits until the stall handler gives up.
    platform::SetWriteStallHandler(GiveUp, 0);
    platform::DosFile file;
    stalls = 0;
    EXPECT_FALSE(platform::DosCreate(file, fifo.c_str()));
    EXPECT_GT(stalls, 0);

    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(platform::DosCreate(file, fifo.c_str()));
    const std::vector<uint8_t> sound(1 << 20, 0x55);
    stalls = 0;
    const size_t written = platform::DosWrite(file, sound.data(), sound.size());
    EXPECT_GT(stalls, 0);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, sound.size());
    std::vector<uint8_t> got(sound.size());
    EXPECT_EQ(::read(reader, got.data(), got.size()), static_cast<ssize_t>(written)) << "what was written stays";

    // A stop request ends a wait even without a handler.
    platform::SetWriteStallHandler(nullptr, 60000);
    platform::CatchStopRequests();
    ::raise(SIGINT);
    EXPECT_TRUE(platform::StopRequested());
    EXPECT_LT(platform::DosWrite(file, sound.data(), sound.size()), sound.size());
    platform::ReleaseStopRequests();
    platform::CatchStopRequests();  // clears the request for the tests after this one
    platform::ReleaseStopRequests();

    // Without a handler, a long wait gives the write up rather than hang.
    platform::SetWriteStallHandler(nullptr, 0);
    EXPECT_EQ(::read(reader, got.data(), got.size()) > 0, true);
    EXPECT_LT(platform::DosWrite(file, sound.data(), sound.size()), sound.size());
    platform::ResetWriteStallHandler();
    platform::DosClose(file);
    ::close(reader);

    // ...and a FIFO nobody reads is not waited on at all: settings saved
    // into one at the program's end must not hang it.
    EXPECT_FALSE(platform::DosCreate(file, fifo.c_str()));
}

}  // namespace
