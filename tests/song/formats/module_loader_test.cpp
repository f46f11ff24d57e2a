/*
 * Tests LoadModule, which opens a module file and picks its reader by extension and then by
 * content. Each format's writer serialises a small song into memory: MOD, XM and the native
 * format. An S3M is laid out by hand and an IT is made by it_test::ItFile. Each test writes those
 * bytes to a temporary file with Put and loads it back. It then checks the format reported through
 * the optional pointer, the song name, LoadError and sourceFileName.
 */
#include "song/formats/module_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/it_file_builder.h"
#include "song/formats/load_error.h"
#include "song/formats/mod_module.h"
#include "song/formats/native_module.h"
#include "song/formats/xm_module.h"
#include "song/song.h"
#include "song/song_fixtures.h"

namespace {

// Lets SongPtr free a Song with plain delete. LoadModule's null result needs no special case,
// because unique_ptr never calls its deleter on null.
struct SongDeleter {
    void operator()(Song* song) const { delete song; }
};
using SongPtr = std::unique_ptr<Song, SongDeleter>;

// Builds the least song the writers need: one pattern of 64 rows with note 48 in its first event,
// and one order entry. The names passed here are all shorter than strncpy's 20 bytes, so the copy
// ends with zeros.
SongPtr SmallSong(const char* name) {
    SongPtr song(new Song);
    std::strncpy(song->name, name, 20);
    song->patternCount = 1;
    song->patterns = new Pattern[1];
    song->patterns[0].events = AllocatePatternEvents(song->patternWidth, 64);
    song->patterns[0].events[0].note = 48;
    song->orderCount = 1;
    song->orders = new OrderEntry[1];
    return song;
}

// A ByteWriter built without a file keeps its output in memory for Data(). The temporary SongPtr
// lives until the end of the full expression, so it outlives the write. The writer's result is not
// checked here; the loader tests catch a bad image.
std::vector<uint8_t> ModBytes() {
    ByteWriter writer;
    WriteModModule(writer, SmallSong("a mod").get());
    return writer.Data();
}

std::vector<uint8_t> XmBytes() {
    ByteWriter writer;
    WriteXmModule(writer, SmallSong("an xm").get());
    return writer.Data();
}

std::vector<uint8_t> NativeBytes() {
    ByteWriter writer;
    WriteNativeModule(writer, SmallSong("a native").get());
    return writer.Data();
}

// Laid out by index: GCC 12 at -O3 takes vector inserts here for writes out
// of bounds (-Warray-bounds).
std::vector<uint8_t> S3mBytes() {
    // Pattern data starts at paragraph 7, that is 7 × 16 = 112. It holds a 2-byte length and then
    // 64 zero row ends: 112 + 66 = 178 bytes, the same as the vector's 112 + 2 + 64. Offsets with
    // no comment are set to the values the S3M reader needs and are not read by this test.
    std::vector<uint8_t> out(112 + 2 + 64, 0);
    std::memcpy(out.data(), "an s3m", 6);
    out[29] = 16;
    out[32] = 2;  // orders
    out[36] = 1;  // patterns
    out[42] = 2;
    std::memcpy(&out[44], "SCRM", 4);
    out[49] = 6;
    out[50] = 125;
    std::memset(&out[64], 255, 32);
    out[64] = 0;
    out[97] = 255;  // orders 0 and 255
    out[98] = 7;    // the pattern at paragraph 7
    out[112] = 66;  // its packed length, then 64 empty rows
    return out;
}

// TempFileTest supplies directory_ and Put. Put writes bytes under that directory and returns the
// file's full path.
class ModuleLoader : public TempFileTest {};

TEST_F(ModuleLoader, ReaderFollowsExtensionThenContent) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int format;
        const char* songName;
    };
    it_test::ItFile itFile;
    itFile.title = "an it";
    const std::vector<uint8_t> impulse = itFile.Bytes();
    std::vector<uint8_t> med = {'M', 'M', 'D', '0', 'x'};
    med.resize(2000, 0);
    std::vector<uint8_t> garbage(2000, 0xEE);
    // Each case holds a file name, the bytes it holds, the format LoadModule must report and the
    // song name it must read. A null songName means the load must fail.
    const Case cases[] = {
        {"a.s3m", S3mBytes(), FormatS3M, "an s3m"},
        {"b.S3M", S3mBytes(), FormatS3M, "an s3m"},
        {"c.S3MX", S3mBytes(), FormatS3M, "an s3m"},
        {"d.xm", XmBytes(), FormatXM, "an xm"},
        {"e.qzm", NativeBytes(), FormatNative, "a native"},
        {"f.mod", ModBytes(), FormatMOD, "a mod"},
        // Extensions that lie: the file's content decides.
        {"g.mod", XmBytes(), FormatXM, "an xm"},
        {"h.xm", ModBytes(), FormatMOD, "a mod"},
        {"i.s3m", NativeBytes(), FormatNative, "a native"},
        {"j.qzm", S3mBytes(), FormatS3M, "an s3m"},
        // Extensions of no table entry: every reader is tried.
        {"k.txt", S3mBytes(), FormatS3M, "an s3m"},
        {"l.bin", ModBytes(), FormatMOD, "a mod"},
        {"m.zik", XmBytes(), FormatXM, "an xm"},
        {"n.dat", NativeBytes(), FormatNative, "a native"},
        {"o.it", impulse, FormatIT, "an it"},
        {"p.mod", impulse, FormatIT, "an it"},
        // Not modules of a format read here.
        {"p.med", med, FormatNone, nullptr},
        {"p.mod", med, FormatNone, nullptr},
        {"q.xm", garbage, FormatNone, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each load, so a value left over from the previous case cannot pass.
        int format = 0;
        SongPtr song(LoadModule(Put(c.name, c.bytes).c_str(), &format));
        EXPECT_EQ(format, c.format);
        if (!c.songName) {
            EXPECT_EQ(song, nullptr);
            EXPECT_NE(LoadError, LoadOk);
            continue;
        }
        // Prints the error code when the load fails unexpectedly.
        ASSERT_NE(song, nullptr) << int(LoadError);
        EXPECT_EQ(LoadError, LoadOk);
        EXPECT_STREQ(song->name, c.songName);
    }
    // Loads without a format pointer. The MED file must fail with LoadNotSupported in particular,
    // where the table above only required some error.
    LoadModule(Put("r.med", med).c_str());
    EXPECT_EQ(LoadError, LoadNotSupported);
}

// A path with no extension is tried with each table extension in turn. The stored source name is
// the bare last component, "song". Once song.S3M also exists it is found first, which shows the
// table order decides.
TEST_F(ModuleLoader, PathWithoutExtensionTriesEachTableExtension) {
    Put("song.mod", ModBytes());
    int format = 0;
    SongPtr song(LoadModule((directory_ + "/song").c_str(), &format));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(format, FormatMOD);
    EXPECT_STREQ(song->sourceFileName, "song");

    Put("song.S3M", S3mBytes());  // earlier in the table
    song.reset(LoadModule((directory_ + "/song").c_str(), &format));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(format, FormatS3M);

    // A missing file clears the format to FormatNone and reports LoadNoFile, with or without a
    // format pointer.
    EXPECT_EQ(LoadModule((directory_ + "/nothing").c_str(), &format), nullptr);
    EXPECT_EQ(LoadError, LoadNoFile);
    EXPECT_EQ(format, FormatNone);
    EXPECT_EQ(LoadModule((directory_ + "/nothing.mod").c_str(), nullptr), nullptr);
    EXPECT_EQ(LoadError, LoadNoFile);
}

TEST_F(ModuleLoader, ExtensionAndSourceNameComeFromTheLastPathComponent) {
    // A directory whose name ends in .s3m checks that the extension comes only from the file's own
    // name, not from a directory on its path.
    ASSERT_EQ(std::system(("mkdir " + directory_ + "/dir.s3m").c_str()), 0);
    Put("dir.s3m/tune", ModBytes());
    int format = 0;
    SongPtr song(LoadModule((directory_ + "/dir.s3m/tune").c_str(), &format));
    // No extension: "tune" with each table extension is tried, none exists.
    EXPECT_EQ(song, nullptr);
    EXPECT_EQ(LoadError, LoadNoFile);

    Put("dir.s3m/tune.mod", ModBytes());
    song.reset(LoadModule((directory_ + "/dir.s3m/tune.mod").c_str(), &format));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(format, FormatMOD);
    EXPECT_STREQ(song->sourceFileName, "tune.mod");

    // The name is 60 characters plus ".mod", and sourceFileName keeps only the first 32 of them.
    // The result is 32 'n's with the extension cut off.
    std::string longName(60, 'n');
    song.reset(LoadModule(Put(longName + ".mod", ModBytes()).c_str(), &format));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(std::string(song->sourceFileName), std::string(32, 'n'));
}

// A native file stores a source name of its own. After loading, the song keeps "FIRST.MOD", not
// the "second.qzm" it was read from.
TEST_F(ModuleLoader, NativeSongKeepsItsOwnSourceName) {
    SongPtr original = SmallSong("named");
    std::strcpy(original->sourceFileName, "FIRST.MOD");
    ByteWriter writer;
    WriteNativeModule(writer, original.get());
    SongPtr song(LoadModule(Put("second.qzm", writer.Data()).c_str()));
    ASSERT_NE(song, nullptr);
    EXPECT_STREQ(song->sourceFileName, "FIRST.MOD");
}

}  // namespace
