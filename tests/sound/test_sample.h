// A sample loaded through the sample store as a reader loads one: data
// allocated, converted to signed, its loop tail prepared and the sample
// registered.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/song.h"
#include "sound/sample_store.h"

inline void LoadTestSample(Sample& sample, const std::vector<uint8_t>& bytes, int formatFlags, int flags,
                           int loopType, uint32_t loopStart, uint32_t loopEnd) {
    InitSample(sample);
    sample.flags = flags;
    sample.loopType = loopType;
    sample.loopStart = loopStart;
    sample.loopEnd = loopEnd;
    sample.length = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(AllocateSampleData(&sample, sample.length), 0);
    ByteReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(LoadSampleData(reader, &sample, formatFlags), 0);
}
