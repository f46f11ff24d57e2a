#include <gtest/gtest.h>

#include "song/formats/byte_io.h"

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
