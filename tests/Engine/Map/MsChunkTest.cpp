// Tagged records: both framings, reads that stop at the end, and the misuse
// that is a failed assertion.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Services/MsChunk.h"
#include "TestSupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(MsChunk, WrittenRecordReadsBackWithPatchedLength) {
    for (uint32_t form : {kMapFormRaw, kMapFormBloated}) {
        CArray<uint8_t> out;
        uint32_t pos = 99;
        MsChunkWriteTag(form, 7, 0, &pos, &out);
        // The tag takes byte 0, so the length field to patch starts at 1; the 99 shows that the
        // call stored it.
        EXPECT_EQ(pos, 1u);
        const uint8_t payload[3] = {1, 2, 3};
        ArrayAppendBytes(&out, payload, 3);
        // Patched once the payload is in: 8 bytes in all, less the tag and the four length bytes,
        // gives the 3 read back below.
        MsChunkPatchLength(form, pos, &out);
        const Bytes bytes(out.begin(), out.end());
        EXPECT_EQ(bytes, (Bytes{7, 3, 0, 0, 0, 1, 2, 3}));
        const uint8_t *at = bytes.data();
        uint32_t length = 0;
        ASSERT_EQ(MsChunkReadTag(form, &at, bytes.data() + bytes.size(), 7, &length), 1);
        EXPECT_EQ(length, 3u);
        EXPECT_EQ(at, bytes.data() + 5);
    }
}

// Without a length field there is nothing to patch, so 1234 leaves no trace in the output and pos
// keeps its 99. 0xff is the largest tag one byte holds.
TEST(MsChunk, CompactFormWritesTheTagAloneAndLeavesThePositionAlone) {
    CArray<uint8_t> out;
    uint32_t pos = 99;
    MsChunkWriteTag(kMapFormStripped, 0xff, 1234, &pos, &out);
    EXPECT_EQ(Bytes(out.begin(), out.end()), Bytes{0xff});
    EXPECT_EQ(pos, 99u);
}

// Each case: form, bytes, expected tag; the result, the bytes consumed and
// the length stored.
TEST(MsChunk, ReadTagCases) {
    struct Case {
        const char *what;
        uint32_t form;
        Bytes bytes;
        uint32_t tag;
        int result;
        size_t consumed;
        uint32_t length;
    };
    // A failed read can still move the pointer: once the five header bytes are there they are
    // consumed and the length is stored, even when the tag or the payload is wrong. In the first
    // case length 9 meets only 2 remaining bytes, so the result is 0 with 5 consumed. With four
    // bytes there is no header, and both stay 0.
    const Case cases[] = {
        {"full: payload running past the end fails after the header", kMapFormBloated, {4, 9, 0, 0, 0, 1, 2}, 4, 0, 5, 9},
        {"full: tag mismatch consumes the header", kMapFormBloated, {5, 0, 0, 0, 0}, 4, 0, 5, 0},
        {"full: payload ending exactly at the end", kMapFormRaw, {4, 2, 0, 0, 0, 8, 9}, 4, 1, 5, 2},
        {"full: four bytes are no header", kMapFormBloated, {4, 0, 0, 0}, 4, 0, 0, 0},
        {"full: a length near 4 GiB does not wrap", kMapFormBloated, {4, 0xff, 0xff, 0xff, 0xff, 1}, 4, 0, 5,
         0xffffffffu},
        {"compact: matching tag", kMapFormStripped, {4, 1}, 4, 1, 1, 0},
        {"compact: tag mismatch consumes the tag byte", kMapFormStripped, {5}, 4, 0, 1, 0},
        {"compact: nothing left", kMapFormStripped, {}, 4, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t *begin = c.bytes.data();
        const uint8_t *at = begin;
        uint32_t length = 0;
        // The compact form has no length to store and asserts on a non-null pointer, so null goes
        // in and length keeps its initial 0.
        EXPECT_EQ(MsChunkReadTag(c.form, &at, begin + c.bytes.size(), c.tag,
                                 c.form == kMapFormStripped ? nullptr : &length),
                  c.result);
        EXPECT_EQ(size_t(at - begin), c.consumed);
        EXPECT_EQ(length, c.length);
    }
}

TEST(MsChunk, ReadAnyTagStoresTagAndLengthAndChecksThePayload) {
    const Bytes bytes{0x21, 1, 0, 0, 0, 7, 0x30, 5, 0, 0, 0};
    const uint8_t *at = bytes.data();
    const uint8_t *end = at + bytes.size();
    uint32_t tag = 0, length = 0;
    EXPECT_EQ(MsChunkReadAnyTag(kMapFormBloated, &at, end, &tag, &length), 1);
    EXPECT_EQ(tag, 0x21u);
    EXPECT_EQ(length, 1u);
    // Reading stops at the payload, so the caller steps over it to reach the next tag, here from 5
    // to 6.
    at += length;
    // The second record claims 5 bytes with none left: the result is 0, yet its tag is stored and
    // the header consumed.
    EXPECT_EQ(MsChunkReadAnyTag(kMapFormBloated, &at, end, &tag, &length), 0);
    EXPECT_EQ(tag, 0x30u);
    EXPECT_EQ(at, end);
    const Bytes compact{0x42};
    at = compact.data();
    EXPECT_EQ(MsChunkReadAnyTag(kMapFormStripped, &at, at + 1, &tag, nullptr), 1);
    EXPECT_EQ(tag, 0x42u);
}

TEST(MsChunk, SkipStopsAtTheEndAndRefusesRecordsThatPassIt) {
    const Bytes bytes{1, 2, 0, 0, 0, 8, 9, 2, 3, 0, 0, 0, 1};
    const uint8_t *at = bytes.data();
    // The first record is 5 header bytes and 2 of payload, so this end falls exactly on its last
    // byte.
    const uint8_t *end = at + 7;
    EXPECT_EQ(MsChunkSkip(kMapFormBloated, &at, end), 1);
    EXPECT_EQ(at, end);
    end = bytes.data() + bytes.size();
    // The second record starts at 7 and claims 3 bytes where 1 remains. Only the upper bound of
    // the pointer is checked after the failure, so it is set anew for the empty case.
    EXPECT_EQ(MsChunkSkip(kMapFormBloated, &at, end), 0);
    EXPECT_LE(at, end);
    at = end;
    EXPECT_EQ(MsChunkSkip(kMapFormBloated, &at, end), 0);
}

// A tag must fit one byte, so 256 is the first value refused. The other three ask the compact form
// for a length it doesn't carry: to read it, to patch it, or to skip by it.
TEST(MsChunk, MisuseIsAnAssertion) {
    CArray<uint8_t> out;
    const Bytes bytes{1, 0, 0, 0, 0};
    const uint8_t *at = bytes.data();
    uint32_t length = 0;
    EXPECT_ASSERTS(MsChunkWriteTag(kMapFormBloated, 256, 0, nullptr, &out));
    EXPECT_ASSERTS(MsChunkReadTag(kMapFormBloated, &at, at + 5, 256, nullptr));
    EXPECT_ASSERTS(MsChunkReadTag(kMapFormStripped, &at, at + 5, 1, &length));
    EXPECT_ASSERTS(MsChunkPatchLength(kMapFormStripped, 0, &out));
    EXPECT_ASSERTS(MsChunkSkip(kMapFormStripped, &at, at + 5));
}

}  // namespace
