// Tagged records: both framings, reads that stop at the end.
#include <gtest/gtest.h>

#include "Engine/Services/MsChunk.h"

namespace {

struct Cursor {
    const uint8_t *at;
    const uint8_t *end;
};

Cursor Over(const std::vector<uint8_t> &bytes) {
    return {bytes.data(), bytes.data() + bytes.size()};
}

TEST(MsChunk, WrittenRecordReadsBackWithPatchedLength) {
    CArray<uint8_t> out;
    uint32_t pos = 99;
    MsChunkWriteTag(kMapFormBloated, 7, 0, &pos, &out);
    EXPECT_EQ(pos, 1u);
    const uint8_t payload[3] = {1, 2, 3};
    ArrayAppendBytes(&out, payload, 3);
    MsChunkPatchLength(kMapFormBloated, pos, &out);
    const std::vector<uint8_t> bytes(out.begin(), out.end());
    EXPECT_EQ(bytes, (std::vector<uint8_t>{7, 3, 0, 0, 0, 1, 2, 3}));
    Cursor c = Over(bytes);
    uint32_t length = 0;
    ASSERT_EQ(MsChunkReadTag(kMapFormBloated, &c.at, c.end, 7, &length), 1);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(c.at, bytes.data() + 5);
}

}  // namespace
