#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_directory.h"
#include "platform/dos_file.h"
#include "song/formats/byte_io.h"
#include "test_support.h"

TEST(ByteReader, ShortReadIsStickyAndZeroFilled) {
    const uint8_t data[] = {0x34, 0x12, 0x78};
    ByteReader reader(data, sizeof data);
    EXPECT_EQ(reader.U16(), 0x1234);
    EXPECT_TRUE(reader.Ok());
    EXPECT_EQ(reader.U32(), 0x78u);
    EXPECT_FALSE(reader.Ok());
    EXPECT_EQ(reader.U8(), 0);
    EXPECT_FALSE(reader.Ok());
}

TEST(ByteReader, TextIsAlwaysTerminated) {
    const uint8_t data[] = {'A', 'B', 'C', 'D', 'E'};
    ByteReader reader(data, sizeof data);
    char out[4];
    reader.Text(out, sizeof out, 5);
    EXPECT_STREQ(out, "ABC");
    EXPECT_TRUE(reader.Ok());
    EXPECT_TRUE(reader.AtEnd());
}

TEST(ByteWriter, MemoryWriterPatchesBySeek) {
    ByteWriter writer;
    writer.U32(0);
    writer.Text("Hi", 4);
    writer.Seek(0);
    writer.U32(0xAABBCCDD);
    ASSERT_EQ(writer.Data().size(), 8u);
    EXPECT_EQ(writer.Data()[0], 0xDD);
    EXPECT_EQ(writer.Data()[4], 'H');
    EXPECT_EQ(writer.Data()[6], 0);
}

// The file-backed reader (a read-ahead window over the file, large reads
// past it) against the memory reader over the same bytes: the same values,
// positions and errors for reads within, across and beyond the window, seeks
// back and forth, and reads that run past the end. The reader starts at the
// file's current position, as the loaders hand it a file.
TEST(ByteReader, FileReadsMatchMemoryReads) {
    const std::string directory = MakeTempDirectory();
    ASSERT_FALSE(directory.empty());
    const std::string path = directory + "/bytes.bin";
    std::vector<uint8_t> bytes(40000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 % 251);
    {
        platform::DosFile file;
        ASSERT_TRUE(platform::DosCreate(file, path.c_str()));
        ASSERT_EQ(platform::DosWrite(file, bytes.data(), bytes.size()), bytes.size());
        platform::DosClose(file);
    }
    struct Step {
        int64_t seek;  // -1: none
        size_t read;
    };
    const Step steps[] = {
        {-1, 1},     {-1, 16383}, {-1, 2},  // up to and across the first window's end
        {100, 4},    {-1, 20000},            // a seek back, then a read past the window
        {16380, 8},  {39990, 10},            // a window boundary; the last bytes
        {-1, 1},     {39995, 20},            // at the end: short and zero-filled
        {5, 16384},  {0, 0},    {0, 3},      // exactly one window; back to the start
        {50000, 1},                          // a seek past the end
    };
    platform::DosFile file;
    ASSERT_TRUE(platform::DosOpen(file, path.c_str()));
    ASSERT_EQ(platform::DosSeek(file, 3, platform::SeekFrom::Start), 3);
    ByteReader fromFile(file);
    ByteReader fromMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(fromMemory.Seek(3));
    EXPECT_EQ(fromFile.Tell(), 3u);
    EXPECT_EQ(fromFile.Size(), bytes.size());
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        if (step.seek >= 0) {
            EXPECT_EQ(fromFile.Seek(static_cast<uint64_t>(step.seek)), fromMemory.Seek(static_cast<uint64_t>(step.seek)));
        }
        std::vector<uint8_t> a(step.read, 0xEE), b(step.read, 0xEE);
        EXPECT_EQ(fromFile.Bytes(a.data(), a.size()), fromMemory.Bytes(b.data(), b.size()));
        EXPECT_EQ(a, b);
        EXPECT_EQ(fromFile.Tell(), fromMemory.Tell());
        EXPECT_EQ(fromFile.Ok(), fromMemory.Ok());
        fromFile.ClearError();
        fromMemory.ClearError();
    }
    EXPECT_EQ(fromFile.Seek(20), fromMemory.Seek(20));
    EXPECT_EQ(fromFile.U32(), fromMemory.U32());
    EXPECT_EQ(fromFile.U16BE(), fromMemory.U16BE());
    platform::DosClose(file);
    platform::DosDelete(path.c_str());
    platform::DosRemoveDirectory(directory.c_str());
}

// A writer that keeps nothing still knows where it is, so a module writer
// runs through it as through a file (--info counts what saving would lose
// without holding the file in memory).
TEST(ByteWriter, ADiscardingWriterKeepsOnlyItsPosition) {
    ByteWriter writer(ByteWriter::Discard::Output);
    EXPECT_TRUE(writer.Discarding());
    writer.U32(1);
    writer.Zeros(1000);
    writer.Text("name", 22);
    EXPECT_EQ(writer.Tell(), 1026u);
    EXPECT_TRUE(writer.Seek(4));
    writer.U16(7);
    EXPECT_EQ(writer.Tell(), 6u);
    EXPECT_TRUE(writer.Flush());
    EXPECT_TRUE(writer.Data().empty());
    EXPECT_FALSE(ByteWriter().Discarding());
}
