/*
 * Tests SaveFileSafely and its two halves, BeginSafeSave and FinishSafeSave. The writer callback
 * gets a path, and the target changes only when the callback reports success. For a regular file a
 * temporary beside it is written and then takes the target's place. Devices, FIFOs and pipes
 * reached through links are written in place, and directories are refused before the callback
 * runs. Cases that need a lower uid or a file size limit run in a forked child, so the test
 * process keeps its own rights and limits.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/file_name_limit.h"
#include "platform/safe_file.h"
#include "song/formats/load_error.h"
#include "song/formats/module_saver.h"
#include "song/song.h"
#include "test_support.h"

namespace {

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = MakeTempDirectory();
        ASSERT_FALSE(directory_.empty());
        ::chmod(directory_.c_str(), 0755);
    }
    // One test makes the directory read-only; without restoring write permission, remove_all could
    // not delete its entries.
    void TearDown() override {
        ::chmod(directory_.c_str(), 0755);
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }
    void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Sorted so comparisons do not depend on directory order; a leftover temporary would show up
    // as an extra name.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(directory_)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Runs `save` in a child process after `limit` was applied there; the
    // child's answer is whether the save reported success.
    static bool SavedInChild(const std::function<void()>& limit, const std::function<bool()>& save) {
        // The child applies its limit and then reports the save through its exit status. _exit
        // skips exit handlers and the test framework's own shutdown in the child. A child that
        // ends by a signal counts as a failed save and also fails the check below.
        const pid_t child = ::fork();
        if (child == 0) {
            limit();
            ::_exit(save() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "the child did not end normally";
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::string directory_;
};

// Reports success only when every byte was written; the file is closed either way.
bool WriteText(const std::string& path, const std::string& text) {
    platform::DosFile file;
    if (!platform::DosCreate(file, path.c_str())) return false;
    const bool ok = platform::DosWrite(file, text.data(), text.size()) == text.size();
    platform::DosClose(file);
    return ok;
}

// Stands for a write cut short by a full disk or a size limit.
void LimitFileSize(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored so that passing the limit gives a short write instead of killing the
    // child. Soft and hard limits are both set.
    struct rlimit limit = {bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(SafeFileTest, ASuccessfulSaveReplacesTheFileAndKeepsItsPermissions) {
    const std::string path = PathOf("song.xm");
    Write(path, "old contents");
    // The 0640 mode of the old file must carry over to the replacement, and only the target's name
    // may remain.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    EXPECT_TRUE(platform::SaveFileSafely(path, [](const std::string& temporary) { return WriteText(temporary, "new"); }));
    EXPECT_EQ(Read(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"song.xm"});
}

// A name as long as the file system allows still saves: the temporary
// file's name is cut to fit, never inside a character.
TEST_F(SafeFileTest, ANameAsLongAsTheFileSystemAllowsStillSaves) {
    std::string name;
    while (name.size() < 250) name += "\xC3\xA9";  // é
    name += ".xm";
    ASSERT_EQ(name.size(), 253u);
    const std::string path = PathOf(name);
    std::string temporaryName;
    EXPECT_TRUE(platform::SaveFileSafely(path, [&](const std::string& temporary) {
        temporaryName = temporary.substr(temporary.rfind('/') + 1);
        return WriteText(temporary, "new");
    }));
    EXPECT_EQ(Read(path), "new");
    EXPECT_LE(temporaryName.size(), platform::kMaxFileNameBytes);
    EXPECT_EQ(temporaryName.substr(1, 2), "\xC3\xA9");
    EXPECT_EQ(Names(), std::vector<std::string>{name});
}

TEST_F(SafeFileTest, SavingOverASymbolicLinkWritesTheFileItNames) {
    ASSERT_EQ(::mkdir(PathOf("real").c_str(), 0755), 0);
    Write(PathOf("real/song.xm"), "old");
    ASSERT_EQ(::symlink("real/song.xm", PathOf("link.xm").c_str()), 0);
    // The link itself stays a link, and the new contents land in the file it names.
    EXPECT_TRUE(platform::SaveFileSafely(PathOf("link.xm"),
                                         [](const std::string& temporary) { return WriteText(temporary, "new"); }));
    struct stat info {};
    ASSERT_EQ(::lstat(PathOf("link.xm").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(Read(PathOf("real/song.xm")), "new");
}

TEST_F(SafeFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const std::string path = PathOf("song.xm");
    Write(path, "old contents");
    // The callback writes part of the text and then reports failure. The old contents must
    // survive, and the temporary must be gone.
    EXPECT_FALSE(platform::SaveFileSafely(path, [](const std::string& temporary) {
        WriteText(temporary, "half of the new");
        return false;
    }));
    EXPECT_EQ(Read(path), "old contents");
    EXPECT_EQ(Names(), std::vector<std::string>{"song.xm"});
}

TEST_F(SafeFileTest, AReadOnlyDirectoryKeepsTheOldFile) {
    const std::string path = PathOf("song.xm");
    Write(path, "old contents");
    // With a 0555 directory no temporary can be created beside the file.
    ASSERT_EQ(::chmod(directory_.c_str(), 0555), 0);
    // Root writes anywhere: the child gives up its rights first.
    const bool saved = SavedInChild(
        [] {
            // Root ignores the directory's mode, so the child switches to uid 65534 first. If it
            // cannot, it exits with 2, which counts as not saved.
            if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
        },
        [&path] {
            return platform::SaveFileSafely(path,
                                            [](const std::string& temporary) { return WriteText(temporary, "new"); });
        });
    EXPECT_FALSE(saved);
    EXPECT_EQ(Read(path), "old contents");
    EXPECT_EQ(Names(), std::vector<std::string>{"song.xm"});
}

TEST_F(SafeFileTest, AWriteStoppedHalfWayKeepsTheOldFile) {
    const std::string path = PathOf("song.xm");
    Write(path, "old contents");
    // A 1000-byte limit against a 5000-byte write makes DosWrite fall short, so WriteText returns
    // false.
    const bool saved = SavedInChild([] { LimitFileSize(1000); },
                                    [&path] {
                                        return platform::SaveFileSafely(path, [](const std::string& temporary) {
                                            return WriteText(temporary, std::string(5000, 'n'));
                                        });
                                    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(Read(path), "old contents");
    EXPECT_EQ(Names(), std::vector<std::string>{"song.xm"});
}

TEST_F(SafeFileTest, ModuleSavesStoppedHalfWayKeepTheOldModule) {
    struct Case {
        const char* name;
        int format;
    };
    const Case cases[] = {{"song.xm", 2}, {"song.qzm", 3}, {"song.mod", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(c.name);
        Write(path, "old module");
        // A 100-byte limit stops each format's saver partway through.
        const bool saved = SavedInChild([] { LimitFileSize(100); },
                                        [&path, &c] {
                                            Song song;
                                            return SaveModuleFileAs(path.c_str(), c.format, &song) == 0;
                                        });
        EXPECT_FALSE(saved);
        EXPECT_EQ(Read(path), "old module");
        // With the original removed, an empty directory shows that no temporary was left behind.
        ASSERT_EQ(::unlink(path.c_str()), 0);
        EXPECT_TRUE(Names().empty()) << "a temporary file was left";
    }
}

TEST_F(SafeFileTest, AWriteOnlyFileCanStillBeReplaced) {
    const std::string path = PathOf("song.xm");
    Write(path, "old contents");
    // Mode 0200 lets nobody but root read the file. Replacing it must not depend on reading the
    // old contents.
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    const bool saved = SavedInChild(
        [this] {
            // As root, the child first hands the directory and the file to uid 65534, then drops
            // to that uid so it can still create the temporary.
            if (::geteuid() == 0) {
                if (::chown(directory_.c_str(), 65534, 65534) != 0 || ::chown(PathOf("song.xm").c_str(), 65534, 65534) != 0 ||
                    ::setuid(65534) != 0)
                    ::_exit(2);
            }
        },
        [&path] {
            return platform::SaveFileSafely(path,
                                            [](const std::string& temporary) { return WriteText(temporary, "new"); });
        });
    EXPECT_TRUE(saved);
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(Read(path), "new");
}

TEST_F(SafeFileTest, DevicesAndFifosAreWrittenInPlaceAndDirectoriesRefused) {
    const std::string fifo = PathOf("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader is there first, so that opening the FIFO for writing does not wait.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(platform::SaveFileSafely(fifo, [](const std::string& target) { return WriteText(target, "sound"); }));
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 5);
    EXPECT_STREQ(got, "sound");
    ::close(reader);
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "still the FIFO, not a file renamed over it";

    ASSERT_EQ(::mkdir(PathOf("folder").c_str(), 0755), 0);
    bool called = false;
    // `called = true` both records the call and returns true. The directory must be refused before
    // the callback ever runs.
    EXPECT_FALSE(platform::SaveFileSafely(PathOf("folder"), [&called](const std::string&) { return called = true; }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("folder")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "pipe.wav"}));
}

// /dev/stdout of a program whose output goes into a pipe: a link to a
// descriptor's link, whose text ("pipe:[...]") names no file. The pipe is
// written by the name given, and known to be a stream.
TEST_F(SafeFileTest, APipeReachedThroughDescriptorLinksIsWrittenInPlace) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // A link to /proc/self/fd/N resolves to text like "pipe:[...]" that names no file. The save
    // must still go through the link's own name.
    const std::string descriptor = "/proc/self/fd/" + std::to_string(ends[1]);
    ASSERT_EQ(::symlink(descriptor.c_str(), PathOf("stdout").c_str()), 0);
    platform::PendingSave save;
    ASSERT_TRUE(platform::BeginSafeSave(PathOf("stdout"), save));
    // A direct save with stream set writes the target in place, and writePath is the link itself,
    // not a temporary.
    EXPECT_TRUE(save.direct);
    EXPECT_TRUE(save.stream);
    EXPECT_EQ(save.writePath, PathOf("stdout"));
    // FinishSafeSave takes the writer's result. For a direct save nothing is renamed afterwards.
    EXPECT_TRUE(platform::FinishSafeSave(save, WriteText(save.writePath, "sound")));
    ::close(ends[1]);
    char got[16] = {};
    // With the write end closed, the read returns exactly the five bytes written.
    EXPECT_EQ(::read(ends[0], got, sizeof got), 5);
    EXPECT_STREQ(got, "sound");
    ::close(ends[0]);
    EXPECT_EQ(Names(), (std::vector<std::string>{"stdout"}));
}

}  // namespace
