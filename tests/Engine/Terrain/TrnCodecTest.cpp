/*
 * Checks the terrain bit reader and writer, the Huffman table reader and the height tile decoder
 * built on them. Streams come from hex fixtures, from a small writer that packs fields by hand,
 * and from a Python model with its expected output. A tile is a header, a code table and 64 blocks
 * of 16 coefficients, read in that order from one bit reader. The reader yields zeros past its
 * end, so the decoder has to notice short input by itself, and several checks cut the data to
 * prove it.
 */
#include <cmath>

#include "Engine/Terrain/TrnCodec.h"
#include "TrnTestSupport.h"

namespace {

// A two-length code: "0" -> 512, "10" -> 100, "11" -> 1023.
const char kTwoLengthTable[] = R"(
01                  # k = 1: each count is 2 bits
60 00 00 00 0       # counts of lengths 1..18: 01 10 then sixteen 00
 8 00 64 ff d       # symbols, 10 bits each: 1000000000 (512) 0001100100 (100) 1111111111 (1023)
  6                 # the stream 0 10 11 0: 512, 100, 1023, 512
)";

// One tile whose first 4 x 4 block holds X[0] = 8, X[1] = -11 (an escape),
// X[2] = -412 and zeros, and whose 63 other blocks are all 7.
const char kOneBlockTile[] = R"(
00 07               # A0 = 7
0                   # wA - 1 = 0: first coefficients are 1 bit over A0
 f ff 0             # B0 = -16
 3                  # wB - 1 = 3: escapes are 4 bits over B0
01 60 00 00 00 08 00 64 ff   # the two-length table above (ends 2 bits into the next byte)
fa c0               # 11 | block: 1 (X0 = 8), 11 0101 (escape, X1 = 5 - 16), 10 (X2 = 100 - 512), twelve 0s
)";
// Thirteen zero codes follow X2: five fill the fixture's last byte and eight take the first byte
// here. The 63 blocks of sixteen one-bit codes take the other 126.
constexpr uint32_t kOneBlockTileZeros = 127;  // the rest of the block and 63 blocks of sixteen 0 bits

// Packs bit fields into a 64 KiB buffer. The inner writer points into the vector, so a copied
// Writer would still write to the first one's buffer; bytes past the limit are dropped without an
// error.
struct Writer {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1 << 16);
    TrnBitWriter w{};
    Writer() { TrnBitWriterInit(&w, bytes.data(), bytes.data() + bytes.size()); }
    Writer &Put(uint32_t n, uint32_t v) {
        TrnBitWrite(&w, n, v);
        return *this;
    }
    // The flush must come first, as it writes out the last partial byte; the vector is then cut to
    // what was written, so nothing can be put afterwards.
    std::vector<uint8_t> Done() {
        TrnBitFlush(&w);
        bytes.resize(w.out - bytes.data());
        return bytes;
    }
};

// A tile whose table holds only the escape symbol (code "0"), with wA = wB =
// 16 and A0 = B0 = -32768, so that every coefficient is written as is.
std::vector<uint8_t> EscapeTile(const int32_t x[64][16]) {
    Writer w;
    w.Put(16, 0x8000).Put(4, 15).Put(16, 0x8000).Put(4, 15);
    // A k of 0 makes each count one bit: a single code of length 1, then none for lengths 2 to 18.
    w.Put(8, 0).Put(1, 1);
    for (uint32_t length = 2; length <= 18; ++length)
        w.Put(1, 0);
    w.Put(10, 1023);
    for (uint32_t b = 0; b < 64; ++b) {
        // The first coefficient has no code in front of it, while the other fifteen carry the
        // escape code. Adding 32768 undoes the base: -2 is stored as 32766.
        w.Put(16, uint32_t(x[b][0] + 32768));
        for (uint32_t i = 1; i < 16; ++i)
            w.Put(1, 0).Put(16, uint32_t(x[b][i] + 32768));
    }
    return w.Done();
}

// Returns the tile even when decoding fails, so callers must look at ok before they trust the
// heights.
std::vector<float> DecodeTile(const std::vector<uint8_t> &data, int *ok) {
    std::vector<float> tile(1024);
    TrnBitReader r;
    TrnBitReaderInit(&r, data.data(), data.data() + data.size());
    *ok = TrnHeightDecodeTile(&r, tile.data());
    return tile;
}

}  // namespace

TEST(TrnBitStore, ReadsMostSignificantBitFirstAndZerosPastTheEnd) {
    const uint8_t data[] = {0xA5, 0x0F, 0x80};
    TrnBitReader r;
    TrnBitReaderInit(&r, data, data + 3);
    EXPECT_EQ(TrnBitRead(&r, 3), 5u);
    EXPECT_EQ(TrnBitRead(&r, 7), 0x14u);  // 00101 00
    // Ten bits have been read, which rounds up to two bytes; aligning then skips the other six
    // bits without changing that count.
    EXPECT_EQ(TrnBitBytesConsumed(&r), 2u);
    TrnBitAlign(&r);
    EXPECT_EQ(TrnBitBytesConsumed(&r), 2u);
    EXPECT_EQ(TrnBitRead(&r, 1), 1u);
    EXPECT_NE(TrnBitHeld(&r), 0u);
    EXPECT_EQ(TrnBitRead(&r, 7), 0u);
    EXPECT_EQ(TrnBitHeld(&r), 0u);
    EXPECT_EQ(TrnBitRead(&r, 31), 0u) << "zeros past the end";
    EXPECT_EQ(TrnBitBytesConsumed(&r), 3u) << "never more than the range";
    // One read takes 1 to 31 bits; both ends outside that range assert.
    EXPECT_ASSERTS(TrnBitRead(&r, 32));
    EXPECT_ASSERTS(TrnBitRead(&r, 0));

    // Long streams cross the word loads intact.
    std::vector<uint8_t> ramp(64);
    // 37 is odd, so the 64 bytes all differ and a skipped or repeated load would show.
    for (uint32_t i = 0; i < 64; ++i)
        ramp[i] = uint8_t(i * 37);
    TrnBitReaderInit(&r, ramp.data(), ramp.data() + ramp.size());
    for (uint32_t i = 0; i < 64; ++i) {
        // Kept in a variable because C++ does not fix which operand of | is evaluated first, and
        // the two reads must happen in this order.
        const uint32_t high = TrnBitRead(&r, 3);
        EXPECT_EQ(high << 5 | TrnBitRead(&r, 5), ramp[i]) << i;
    }

    uint8_t out[2] = {0xEE, 0xEE};
    TrnBitWriter w;
    TrnBitWriterInit(&w, out, out + 1);
    // 101 followed by nine ones gives 10111111 = 0xBF; the four ones left over belong to the byte
    // past the limit.
    TrnBitWrite(&w, 3, 5);
    TrnBitWrite(&w, 9, 0x1FF);  // the second byte is past the limit
    TrnBitFlush(&w);
    EXPECT_EQ(out[0], 0xBF);
    EXPECT_EQ(out[1], 0xEE);
    // The value 4 needs three bits.
    EXPECT_ASSERTS(TrnBitWrite(&w, 2, 4));
}

TEST(TrnHuffman, TwoLengthTableDecodesItsCodes) {
    const std::vector<uint8_t> data = HexBytes(kTwoLengthTable);
    TrnBitReader r;
    TrnBitReaderInit(&r, data.data(), data.data() + data.size());
    TrnHuffman code;
    ASSERT_TRUE(TrnHuffmanRead(&code, &r));
    EXPECT_EQ(code.symbolCount, 3u);
    for (uint32_t want : {512u, 100u, 1023u, 512u})
        EXPECT_EQ(TrnHuffmanDecode(&code, &r), want);
    // The table takes 8 + 18 x 2 + 3 x 10 = 74 bits and the four codes 1 + 2 + 2 + 1 = 6.
    EXPECT_EQ(r.consumed, 80u);
}

TEST(TrnHuffman, ALoneCodeOfLengthOneLeavesOtherBitsUnmatched) {
    const std::vector<uint8_t> data = Writer().Put(8, 0).Put(1, 1).Put(17, 0).Put(10, 77).Put(1, 0).Put(1, 1).Done();
    TrnBitReader r;
    TrnBitReaderInit(&r, data.data(), data.data() + data.size());
    TrnHuffman code;
    ASSERT_TRUE(TrnHuffmanRead(&code, &r));
    EXPECT_EQ(TrnHuffmanDecode(&code, &r), 77u);
    const uint64_t before = r.consumed;
    EXPECT_EQ(TrnHuffmanDecode(&code, &r), 0u);
    // A bit pattern without a code uses up the longest length, 18 bits, and gives 0. The data ends
    // before that, so this counter, unlike TrnBitBytesConsumed, runs on past the end.
    EXPECT_EQ(r.consumed - before, 18u);
}

TEST(TrnHuffman, TablesThatCannotBeDecodedAreRefused) {
    // Builds a table from (length, count) pairs, with 0 for lengths not named.
    auto counts = [](uint32_t k, std::vector<std::pair<uint32_t, uint32_t>> lengths, bool symbols) {
        Writer w;
        w.Put(8, k);
        for (uint32_t length = 1; length <= 18; ++length) {
            uint32_t n = 0;
            for (auto [l, c] : lengths)
                n = l == length ? c : n;
            w.Put(k + 1, n);
        }
        // 1,100 symbols are more than any case asks for, so a refusal here is not due to missing
        // symbols.
        if (symbols)
            for (uint32_t i = 0; i < 1100; ++i)
                w.Put(10, i % 1024);
        return w.Done();
    };
    struct Case {
        const char *what;
        std::vector<uint8_t> data;
        // A table is refused when its codes do not fit: two codes of length 1 already use up all
        // prefixes. 1,024 codes of length 10 fill the space exactly; 1,025 of length 11 would fit
        // in 2,048, so that case tests the limit on symbols.
        int valid;
    } cases[] = {
        {"count width of 31 bits", counts(30, {{1, 1}}, true), 1},
        {"count width of 32 bits", Writer().Put(8, 31).Put(31, 0).Put(31, 0).Done(), 0},
        {"three codes of length 1", counts(1, {{1, 3}}, true), 0},
        {"a length-3 code after two of length 1", counts(1, {{1, 2}, {3, 1}}, true), 0},
        {"every code of length 10", counts(10, {{10, 1024}}, true), 1},
        {"1,025 symbols", counts(10, {{11, 1025}}, true), 0},
        {"nothing after the counts", counts(3, {{1, 1}}, false), 0},  // 8 + 18 x 4 bits: whole bytes
        {"no counts at all", Writer().Put(8, 0).Done(), 0},
    };
    for (const Case &c : cases) {
        TrnBitReader r;
        TrnBitReaderInit(&r, c.data.data(), c.data.data() + c.data.size());
        TrnHuffman code;
        EXPECT_EQ(TrnHuffmanRead(&code, &r), c.valid) << c.what;
    }
}

TEST(TrnHeightCodec, BlocksTurnBackIntoHeights) {
    struct Case {
        const char *what;
        std::vector<std::pair<uint32_t, int32_t>> x;  // nonzero coefficients
        int32_t rows[4][4];
    } cases[] = {
        {"first coefficient alone", {{0, 7}}, {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}}},
        {"X1 = 1", {{1, 1}}, {{-1, -1, 1, 1}, {-1, -1, 1, 1}, {-1, -1, 1, 1}, {-1, -1, 1, 1}}},
        {"X4 = 1", {{4, 1}}, {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
        {"X5 = 1", {{5, 1}}, {{1, 1, -1, -1}, {1, 1, -1, -1}, {-1, -1, 1, 1}, {-1, -1, 1, 1}}},
        {"X15 = -2", {{15, -2}}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, -2, 2}, {0, 0, 2, -2}}},
        {"extremes of 16 bits", {{0, -32768}, {3, 32767}},
         {{-32768, -32768, -65535, -1}, {-32768, -32768, -65535, -1}, {-32768, -32768, -65535, -1},
          {-32768, -32768, -65535, -1}}},
    };
    for (const Case &c : cases) {
        // Block 5 of the top row covers columns 20 to 23, so a decoder that misplaces blocks
        // fails. The other blocks stay zero, which tile[0] samples.
        int32_t x[64][16] = {};
        for (auto [i, v] : c.x)
            x[5][i] = v;  // block row 0, block column 5
        int ok;
        const std::vector<float> tile = DecodeTile(EscapeTile(x), &ok);
        ASSERT_TRUE(ok) << c.what;
        for (uint32_t i = 0; i < 4; ++i)
            for (uint32_t j = 0; j < 4; ++j)
                EXPECT_EQ(tile[i * 32 + 20 + j], float(c.rows[i][j])) << c.what << " at " << i << "," << j;
        EXPECT_EQ(tile[0], 0.0f) << c.what;
    }
}

TEST(TrnHeightCodec, OneBlockFixtureDecodes) {
    std::vector<uint8_t> data = HexBytes(kOneBlockTile);
    data.insert(data.end(), kOneBlockTileZeros, 0);
    int ok;
    const std::vector<float> tile = DecodeTile(data, &ok);
    ASSERT_TRUE(ok);
    // From X0 = 8, X1 = -11 and X2 = -412: the left half is 8 + 11 = 19, less or plus X2, giving
    // 431 and -393; the right half is 8 - 11 = -3.
    const float first[4] = {431, -393, -3, -3};  // every row of the first block
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            ASSERT_EQ(tile[y * 32 + x], x < 4 && y < 4 ? first[x] : 7.0f) << x << "," << y;
    // One byte short: the last block runs out of bits.
    data.pop_back();
    // The two bytes removed are the sixteen codes of the last block. Zeros read past the end would
    // decode to the same 7s, so only a check for the overrun can fail this.
    data.pop_back();
    DecodeTile(data, &ok);
    EXPECT_FALSE(ok);
}

TEST(TrnHeightCodec, RandomTilesOfThePythonCoderDecodeExactly) {
    const TrnRecords cases = RunTerrainModel("terrain_cases.py", "heights 87");
    ASSERT_FALSE(cases.empty());
    const std::vector<uint32_t> size = RecordAs<uint32_t>(cases, "size");
    const std::vector<uint8_t> &coded = cases.at("coded");
    const std::vector<uint8_t> &expected = cases.at("expected");
    CArray<uint8_t> out;
    // The odd starting offset also means the decoder cannot count on aligned floats in the output.
    ArrayPush(&out, uint8_t(0xAB));  // decoded heights are appended
    const uint8_t *cursor = coded.data();
    ASSERT_TRUE(TrnHeightDecode(size[0], size[1], &cursor, coded.data() + coded.size(), &out));
    EXPECT_EQ(cursor, coded.data() + coded.size());
    ASSERT_EQ(out.count, 1 + expected.size());
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(std::memcmp(out.data + 1, expected.data(), expected.size()), 0);

    // Cut anywhere in the last tile's blocks, the decode fails and leaves
    // the output and the cursor as they were.
    for (size_t cut : {coded.size() - 40, coded.size() - 400, size_t(10)}) {
        cursor = coded.data();
        EXPECT_FALSE(TrnHeightDecode(size[0], size[1], &cursor, coded.data() + cut, &out)) << cut;
        EXPECT_EQ(cursor, coded.data());
        EXPECT_EQ(out.count, 1 + expected.size());
    }
    // Neither size is a whole number of 32 x 32 tiles, and the decoder refuses it although the
    // data itself is good.
    for (auto [w, h] : {std::pair{48u, 32u}, std::pair{32u, 33u}}) {
        cursor = coded.data();
        EXPECT_FALSE(TrnHeightDecode(w, h, &cursor, coded.data() + coded.size(), &out)) << w << "x" << h;
    }
}
