/*
 * Checks a bit writer that packs fields of 0 to 32 bits into a byte array, lowest bits first, and
 * a reader that takes them out again. Small tables pin down single rules, one long table of fields
 * and bytes computed elsewhere checks both directions separately, and a random round trip covers
 * the alignments. A writer must be attached to an array before use and flushed at the end, or its
 * last partial byte is missing. A reader does not stop at the end of its data: it returns the bits
 * that were left and sets an error that stays.
 */
#include <random>
#include <vector>

#include "Base/rtl/BitIo.h"
#include "TestSupport/TestSupport.h"

namespace {

// One field to pack. The value must fit in the width, so a width of 0 requires a value of 0; the
// writer asserts otherwise.
struct BitField {
    uint32_t width;
    uint32_t value;
};

// Fields of mixed widths and the bytes they pack into, least significant bit
// first, computed with python3 integer arithmetic (value << position summed
// over the fields, then int.to_bytes(..., 'little')).
// 161 fields, 2075 bits
const BitField kMixedFields[] = {
    {6, 0x13}, {7, 0x9}, {0, 0x0}, {16, 0x2A3D}, {17, 0x29AD}, {5, 0x1A}, {4, 0xA}, {13, 0xCD},
    {1, 0x0}, {3, 0x4}, {8, 0x2F}, {31, 0x872A747}, {11, 0xD8}, {2, 0x0}, {17, 0x191D1},
    {4, 0xC}, {3, 0x5}, {3, 0x4}, {8, 0x50}, {9, 0x1CA}, {24, 0x9CB8EE}, {14, 0x3768}, {2, 0x3},
    {17, 0x9651}, {4, 0xE}, {5, 0x1E}, {32, 0x60D5A17E}, {14, 0x2B32}, {24, 0x9C04A4},
    {7, 0x4F}, {12, 0x2C5}, {3, 0x5}, {24, 0x823E17}, {26, 0x2D9A480}, {31, 0x65437CC3},
    {1, 0x1}, {17, 0x17846}, {2, 0x3}, {7, 0x2C}, {4, 0xA}, {3, 0x5}, {24, 0x897CB9},
    {22, 0xB2771}, {7, 0x53}, {1, 0x0}, {1, 0x1}, {7, 0x2E}, {17, 0x870F}, {17, 0xCC8C},
    {3, 0x2}, {24, 0xBEF77D}, {16, 0xCA16}, {17, 0x2E65}, {7, 0x77}, {17, 0x8229}, {16, 0xD661},
    {5, 0xC}, {27, 0x5AAA12C}, {2, 0x1}, {1, 0x0}, {28, 0x3D8E43A}, {0, 0x0}, {5, 0x1D},
    {20, 0xBD42F}, {8, 0x28}, {2, 0x1}, {30, 0x19EDACCC}, {9, 0x130}, {16, 0x9B06},
    {18, 0x331D3}, {16, 0xDAA2}, {5, 0x1E}, {17, 0xBAF8}, {16, 0x603D}, {8, 0xEB}, {8, 0x57},
    {7, 0x21}, {8, 0x29}, {11, 0x1F3}, {3, 0x5}, {13, 0xC0}, {12, 0xAC6}, {24, 0xFEB100},
    {31, 0x1F992377}, {16, 0xBB04}, {13, 0x10DC}, {3, 0x3}, {15, 0x710D}, {3, 0x6},
    {31, 0x19859A2C}, {11, 0x360}, {9, 0xA9}, {5, 0x11}, {17, 0x6036}, {9, 0x112}, {0, 0x0},
    {32, 0xA9D3157F}, {16, 0xA5BB}, {0, 0x0}, {27, 0xDFEA37}, {16, 0xC00A}, {1, 0x0},
    {32, 0x8E2C3B40}, {32, 0xB2650A3B}, {31, 0x8CC110F}, {9, 0xB0}, {17, 0x1EE56},
    {24, 0xA55193}, {23, 0x43BFFA}, {7, 0x6B}, {2, 0x0}, {29, 0xA039433}, {7, 0x7E},
    {17, 0xFB09}, {25, 0x18A2B8}, {2, 0x2}, {8, 0xBA}, {26, 0xA80781}, {31, 0x45CA408F},
    {3, 0x4}, {7, 0x1E}, {2, 0x1}, {31, 0x68070A65}, {28, 0x1731F0B}, {31, 0x2708FCDD},
    {16, 0x3F6}, {23, 0x9A076}, {1, 0x1}, {2, 0x3}, {5, 0x4}, {5, 0x5}, {5, 0x16},
    {27, 0x2C6AEF8}, {0, 0x0}, {2, 0x2}, {29, 0x83BEE2E}, {1, 0x0}, {1, 0x1}, {27, 0x2EEE745},
    {17, 0xF7EB}, {32, 0x571D1276}, {31, 0x52B296B5}, {3, 0x0}, {0, 0x0}, {5, 0x9}, {3, 0x7},
    {16, 0xD6C8}, {24, 0xA34124}, {5, 0x1A}, {2, 0x3}, {28, 0x74621D5}, {31, 0x66133373},
    {24, 0x46DC53}, {6, 0x11}, {9, 0x11E}, {9, 0x12C}, {9, 0xBB}, {16, 0x38A7}, {1, 0x1},
    {22, 0x2D5595}, {3, 0x5},
};
// The fields fill 2075 bits, so 260 bytes are needed and the last one has 5 unused bits, which are
// zero.
const uint8_t kMixedBytes[] = {
    0x53, 0xA2, 0x47, 0xA5, 0x35, 0x85, 0xD6, 0x66, 0x80, 0x2F, 0x47, 0xA7,
    0x72, 0x08, 0x6C, 0x10, 0x1D, 0x99, 0x4B, 0x28, 0xE5, 0xEE, 0xB8, 0x9C,
    0x68, 0xF7, 0x51, 0x96, 0xDC, 0xFB, 0x85, 0x56, 0x83, 0xC9, 0xAC, 0xA4,
    0x04, 0x9C, 0xCF, 0x62, 0xE9, 0x85, 0x8F, 0x20, 0x20, 0x69, 0xB6, 0xC3,
    0x7C, 0x43, 0xE5, 0x46, 0x78, 0x67, 0x69, 0x73, 0xF9, 0x12, 0xE3, 0x4E,
    0x96, 0xA9, 0xAE, 0x87, 0x43, 0x8C, 0xCC, 0xD4, 0x77, 0xEF, 0x6B, 0xA1,
    0x5C, 0xE6, 0xE2, 0x9E, 0x22, 0x28, 0xCC, 0x9A, 0xB1, 0x84, 0xAA, 0x36,
    0x3A, 0xE4, 0xD8, 0xD3, 0x5F, 0xA8, 0x17, 0x25, 0x66, 0xD6, 0xF6, 0x0C,
    0xA6, 0xC1, 0xE6, 0x74, 0xCC, 0xA2, 0xDA, 0x1E, 0x5F, 0x57, 0x0F, 0xD8,
    0xFA, 0x55, 0x28, 0x65, 0x3E, 0x05, 0x06, 0xC6, 0x0A, 0x10, 0xEB, 0x7F,
    0x37, 0x92, 0xF9, 0x21, 0xD8, 0xE5, 0x86, 0x6B, 0x88, 0x9B, 0x45, 0xB3,
    0x30, 0x03, 0xB6, 0x54, 0xD1, 0x06, 0x8C, 0xC4, 0xBF, 0x8A, 0xE9, 0xD4,
    0xDD, 0xD2, 0x1B, 0xF5, 0x6F, 0x28, 0x00, 0x03, 0xDA, 0x61, 0x71, 0xDC,
    0x51, 0x28, 0x93, 0x7D, 0x88, 0x60, 0x46, 0xC0, 0xB2, 0x72, 0x3F, 0x19,
    0x55, 0xAA, 0xFF, 0x3B, 0x5C, 0x33, 0x43, 0x39, 0xA0, 0xFC, 0x09, 0xFB,
    0x70, 0x45, 0x31, 0xA8, 0x1B, 0x78, 0x80, 0xCA, 0x23, 0x90, 0x72, 0x91,
    0x9E, 0xCA, 0x14, 0x0E, 0xD0, 0x0B, 0x1F, 0x73, 0xD1, 0xCD, 0x8F, 0x70,
    0xB2, 0x1F, 0xB0, 0x03, 0x4D, 0x9C, 0x14, 0x8B, 0xEF, 0x6A, 0x2C, 0x5D,
    0xDC, 0x77, 0x90, 0x45, 0xE7, 0xEE, 0x5A, 0xBF, 0x67, 0x27, 0xD1, 0x71,
    0x55, 0x6B, 0x29, 0x2B, 0x45, 0x3A, 0xB2, 0x35, 0x49, 0xD0, 0xA8, 0xBE,
    0x3A, 0xC4, 0xE8, 0xE6, 0x66, 0x26, 0xCC, 0x53, 0xDC, 0x46, 0x91, 0x47,
    0x96, 0xBB, 0x4E, 0x71, 0x56, 0x56, 0xB5, 0x05,
};

std::vector<uint8_t> Bytes(const CArray<uint8_t> &array) {
    return std::vector<uint8_t>(array.begin(), array.end());
}

// In the first case 5 takes bits 0 to 2 and 0x41 starts at bit 3: 5 + (0x41 << 3) = 0x20D, stored
// low byte first as 0x0D, 0x02. The 33 bits of the fourth case need a fifth byte for a single bit.
TEST(BitWriter, PacksFieldsLowBitsFirst) {
    struct Case {
        const char *what;
        std::vector<BitField> fields;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"a field continues in the low bits of the next byte", {{3, 5}, {7, 0x41}}, {0x0D, 0x02}},
        {"nothing written, nothing flushed", {}, {}},
        {"zero-width fields add nothing", {{0, 0}, {8, 0xA5}, {0, 0}}, {0xA5}},
        {"a full 32-bit field at an odd offset", {{1, 1}, {32, 0xFFFFFFFF}}, {0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"single bits fill a byte from bit 0", {{1, 1}, {1, 0}, {1, 0}, {1, 1}}, {0x09}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CArray<uint8_t> out;
        CBitWriter writer;
        // A new writer and array for each case, so no bits carry over from the one before.
        BitWriterInit(&writer, &out);
        for (const BitField &f : c.fields)
            BitWriterWrite(&writer, f.width, f.value);
        BitWriterFlush(&writer);
        EXPECT_EQ(Bytes(out), c.bytes);
        // Flushing must leave no pending bits, or a later write would begin in the middle of a
        // byte.
        EXPECT_EQ(writer.buffered, 0u);
    }
}

TEST(BitWriter, AppendsAfterExistingBytesAndFlushesOnlyPartialByte) {
    CArray<uint8_t> out;
    // The writer appends to what the array already holds, so this byte has to survive in front.
    ArrayPush(&out, uint8_t(0x77));
    CBitWriter writer;
    BitWriterInit(&writer, &out);
    BitWriterWrite(&writer, 16, 0xBEEF);
    BitWriterFlush(&writer);  // nothing buffered: appends nothing
    EXPECT_EQ(Bytes(out), (std::vector<uint8_t>{0x77, 0xEF, 0xBE}));
    // Two bits are not enough for a byte, so they wait until the flush, which fills the upper six
    // bits with zeros. The second flush finds nothing pending and must not add another byte.
    BitWriterWrite(&writer, 2, 3);
    BitWriterFlush(&writer);
    BitWriterFlush(&writer);
    EXPECT_EQ(Bytes(out), (std::vector<uint8_t>{0x77, 0xEF, 0xBE, 0x03}));
}

TEST(BitWriter, MatchesIndependentLayoutOfMixedWidths) {
    CArray<uint8_t> out;
    CBitWriter writer;
    BitWriterInit(&writer, &out);
    for (const BitField &f : kMixedFields)
        BitWriterWrite(&writer, f.width, f.value);
    // 2075 bits are 259 whole bytes and 3 bits over; without the flush the last byte would be
    // missing.
    BitWriterFlush(&writer);
    EXPECT_EQ(Bytes(out), std::vector<uint8_t>(std::begin(kMixedBytes), std::end(kMixedBytes)));
}

TEST(BitReader, ReadsIndependentLayoutOfMixedWidthsTakingBytesOnlyAsNeeded) {
    CBitReader reader;
    BitReaderInit(&reader, kMixedBytes, sizeof kMixedBytes);
    uint64_t bitsRead = 0;
    for (size_t i = 0; i < std::size(kMixedFields); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(BitReaderRead(&reader, kMixedFields[i].width), kMixedFields[i].value);
        bitsRead += kMixedFields[i].width;
        // Bytes used is the number of bits read, rounded up to whole bytes. After the first field
        // of 6 bits it is 1, and after the next 7 bits, 13 in all, it is 2.
        EXPECT_EQ(BitReaderBytesUsed(&reader), (bitsRead + 7) / 8);
    }
    EXPECT_EQ(BitReaderGetError(&reader), 0u);
    // The padding bits of the last byte are still buffered.
    EXPECT_FALSE(BitReaderAtEnd(&reader));
    // Reads the 5 padding bits. They are ordinary data to the reader, which cannot tell them from
    // a field, so only after this is it at its end, still without an error.
    EXPECT_EQ(BitReaderRead(&reader, 5), 0u);
    EXPECT_TRUE(BitReaderAtEnd(&reader));
    EXPECT_EQ(BitReaderGetError(&reader), 0u);
}

TEST(BitReader, EdgeCasesAtTheEndOfTheData) {
    // One read and the state expected right after it. Reads within a case share one reader, so
    // each row depends on those before it.
    struct Read {
        uint32_t count;
        uint32_t value;
        uint32_t error;  // the error word after the read
        uint32_t used;   // bytes used after the read
    };
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        std::vector<Read> reads;
    };
    // In the first case the low half of 0xAB gives 0xB; the next 8 bits take the 0xA left over as
    // their low half and the 0xD of 0xCD as their high half, giving 0xDA. In the short read, 3
    // bits of 0xFF are gone, so a request for 8 returns the remaining five ones, 0x1F, and sets
    // the error. A read of 0 bits neither sets the error nor clears it.
    const Case cases[] = {
        {"4 then 8 bits span two bytes", {0xAB, 0xCD}, {{4, 0xB, 0, 1}, {8, 0xDA, 0, 2}}},
        {"reading 0 bits of an empty reader is no error", {}, {{0, 0, 0, 0}}},
        {"reading 8 bits of an empty reader fails", {}, {{8, 0, 1, 0}, {0, 0, 1, 0}}},
        {"16 bits with one byte left give that byte", {0x12, 0x9C}, {{8, 0x12, 0, 1}, {16, 0x9C, 1, 2}}},
        {"a short read keeps the buffered bits", {0xFF}, {{3, 7, 0, 1}, {8, 0x1F, 1, 1}, {1, 0, 1, 1}}},
        {"32 bits past a 4-byte end", {0x01, 0x02, 0x03, 0x04}, {{4, 1, 0, 1}, {32, 0x0403020, 1, 4}}},
        {"the error stays once set", {0x80}, {{9, 0x80, 1, 1}, {0, 0, 1, 1}}},
        {"a 32-bit read of exactly four bytes", {0x78, 0x56, 0x34, 0x12}, {{32, 0x12345678, 0, 4}, {0, 0, 0, 4}}},
        // Word loads buffer bytes ahead; they count as used only once read,
        // and a read past the end still gets exactly the bits that were there.
        {"word loads up to a read past the end",
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A},
         {{4, 1, 0, 1}, {32, 0x50403020, 0, 5}, {32, 0x90807060, 0, 9}, {32, 0xA0, 1, 10}, {8, 0, 1, 10}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An exactly sized heap block, so the sanitizer sees any read past it.
        CArray<uint8_t> bytes;
        // Capacity and count are both the exact data size, so there are no spare bytes behind the
        // data. An empty case gives an array without storage.
        ArrayResize(&bytes, uint32_t(c.bytes.size()), uint32_t(c.bytes.size()));
        for (size_t i = 0; i < c.bytes.size(); ++i)
            bytes[uint32_t(i)] = c.bytes[i];
        CBitReader reader;
        BitReaderInitArray(&reader, &bytes);
        for (const Read &r : c.reads) {
            EXPECT_EQ(BitReaderRead(&reader, r.count), r.value);
            // The error word is compared after each read, which shows both the read that sets it
            // and that later reads leave it set.
            EXPECT_EQ(BitReaderGetError(&reader), r.error);
            EXPECT_EQ(BitReaderBytesUsed(&reader), r.used);
        }
    }
}

TEST(BitReader, ClearedReaderIsAtItsEnd) {
    CBitReader reader;
    BitReaderInit(&reader, kMixedBytes, 3);
    // Asks for 30 bits of a 24-bit input to set the error first, so the checks below prove that
    // clearing removes it.
    BitReaderRead(&reader, 30);
    BitReaderClear(&reader);
    EXPECT_TRUE(BitReaderAtEnd(&reader));
    EXPECT_EQ(BitReaderBytesUsed(&reader), 0u);
    EXPECT_EQ(BitReaderGetError(&reader), 0u);
    // A cleared reader behaves like one over empty data: the read gives 0 and sets the error
    // again.
    EXPECT_EQ(BitReaderRead(&reader, 1), 0u);
    EXPECT_EQ(BitReaderGetError(&reader), 1u);
}

TEST(BitStream, RandomFieldsRoundTripAtEveryAlignment) {
    std::mt19937 rng(7);
    std::vector<BitField> fields;
    uint64_t totalBits = 0;
    for (int i = 0; i < 20000; ++i) {
        // Widths from 0 to 32 inclusive, both limits the format allows.
        const uint32_t width = rng() % 33;
        // A shift by 32 would be undefined, so full-width fields use the whole draw. Other values
        // are cut to their width, because the writer refuses a value with bits above it.
        const uint32_t value = width == 32 ? rng() : width ? rng() & ((1u << width) - 1) : 0;
        fields.push_back({width, value});
        totalBits += width;
    }
    CArray<uint8_t> out;
    CBitWriter writer;
    BitWriterInit(&writer, &out);
    for (const BitField &f : fields)
        BitWriterWrite(&writer, f.width, f.value);
    BitWriterFlush(&writer);
    // Only the last byte may be partly filled, so the size is the total number of bits rounded up
    // to bytes. A mismatch here stops the test before the reader is tried.
    ASSERT_EQ(out.Count(), (totalBits + 7) / 8);

    CBitReader reader;
    BitReaderInitArray(&reader, &out);
    size_t mismatches = 0;
    // Mismatches are counted instead of reported one by one: a single lost bit shifts all later
    // fields and would otherwise print thousands of failures.
    for (const BitField &f : fields)
        mismatches += BitReaderRead(&reader, f.width) != f.value;
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(BitReaderGetError(&reader), 0u);
    // At most 7 padding bits remain unread, and they belong to a byte already in use, so the whole
    // array counts as used.
    EXPECT_EQ(BitReaderBytesUsed(&reader), out.Count());
}

TEST(BitStream, BrokenPreconditionsAssert) {
    uint8_t byte = 0;
    CBitReader reader;
    BitReaderInit(&reader, &byte, 1);
    EXPECT_ASSERTS(BitReaderRead(&reader, 33));
    // A null pointer is refused when the size says there is data to read.
    EXPECT_ASSERTS(BitReaderInit(&reader, nullptr, 1));

    CArray<uint8_t> out;
    CBitWriter writer;
    // A cleared writer has no output array, so both writing and flushing must assert until it is
    // initialised.
    BitWriterClear(&writer);
    EXPECT_ASSERTS(BitWriterWrite(&writer, 1, 1));
    EXPECT_ASSERTS(BitWriterFlush(&writer));
    BitWriterInit(&writer, &out);
    EXPECT_ASSERTS(BitWriterWrite(&writer, 33, 0));
    // 8 needs four bits and the width is three; in the next line even the value 1 does not fit in
    // a width of 0.
    EXPECT_ASSERTS(BitWriterWrite(&writer, 3, 8));
    EXPECT_ASSERTS(BitWriterWrite(&writer, 0, 1));
    // None of the refused writes put a byte into the array.
    EXPECT_EQ(out.Count(), 0u);
}

}  // namespace
