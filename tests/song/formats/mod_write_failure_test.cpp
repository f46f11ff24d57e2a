// A MOD file that cannot be written: whichever part of the file the write
// fails in (the header, the patterns, the sample data), the writer reports
// "cannot write" through its result and LoadError, and never success.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos_directory.h"
#include "platform/dos_file.h"
#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/formats/mod_module.h"
#include "song/song.h"
#include "song/song_fixtures.h"
#include "test_support.h"

namespace {

struct FailureCase {
    const char* where;
    int maxPatterns;           // 64 KB of pattern cells fill the writer's buffer
    uint32_t maxSampleFrames;  // as do long samples
};

TEST(ModWriteFailure, EveryPartReportsCannotWrite) {
    const FailureCase cases[] = {
        {"the final flush of a small song", 1, 100},
        {"the patterns", 64, 100},
        {"the sample data", 1, 200000},
    };
    const std::string directory = MakeTempDirectory();
    ASSERT_FALSE(directory.empty());
    const std::string path = directory + "/song.mod";
    {
        platform::DosFile file;
        ASSERT_TRUE(platform::DosCreate(file, path.c_str()));
        platform::DosClose(file);
    }
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.where);
        SongFixtureOptions options;
        options.maxTracks = 8;
        options.maxPatterns = c.maxPatterns;
        options.maxOrders = c.maxPatterns;
        options.maxRows = 64;
        options.minRows = 64;
        options.maxInstruments = 2;
        options.maxSamplesPerInstrument = 1;
        options.maxSampleFrames = c.maxSampleFrames;
        Song* song = MakeFixtureSong(7, options);
        // Opened for reading only: every write to it fails.
        platform::DosFile file;
        ASSERT_TRUE(platform::DosOpen(file, path.c_str()));
        LoadError = LoadOk;
        int result;
        {
            ByteWriter writer(file);
            result = WriteModModule(writer, song);
        }
        platform::DosClose(file);
        EXPECT_EQ(result, LoadCannotWrite);
        EXPECT_EQ(LoadError, LoadCannotWrite);
        delete song;
    }
    platform::DosDelete(path.c_str());
    platform::DosRemoveDirectory(directory.c_str());
}

}  // namespace
