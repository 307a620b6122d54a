// Hand-built blocks for the edges of the format, decoded by the program and
// by the model decoder.
#include <cstring>
#include <string>

#include "Base/compress/CmpInt.h"
#include "CmpModelDecoder.h"
#include "CmpTestData.h"
#include "TestSupport/TestSupport.h"

namespace {

// Writes a block field by field; code tables are described from explicit
// lengths, one token per symbol.
class HandBlock {
public:
    HandBlock() { CmpIoWriterInit(m_w, m_bytes.data(), static_cast<uint32_t>(m_bytes.size())); }
    HandBlock &Put(uint32_t value, uint32_t bits) {
        CmpIoPut(m_w, value, bits);
        return *this;
    }
    // Describes a code in which each listed symbol has the given length;
    // returns its index for Sym.
    int Table(uint32_t n, const std::vector<std::pair<uint32_t, uint8_t>> &symbolLengths) {
        std::vector<uint8_t> lengths(n, 0);
        for (auto [sym, len] : symbolLengths)
            lengths[sym] = len;
        CmpIoPut(m_w, n, 16);
        for (size_t s = n; s-- > 0;)
            CmpHuffPut(CmpTokenCode(), m_w, lengths[s]);
        std::vector<uint32_t> codes(n);
        CmpHuffAssignCodes(n, lengths.data(), codes.data());  // overfull on purpose in some tests
        m_lengths.push_back(lengths);
        m_codes.push_back(codes);
        return static_cast<int>(m_codes.size() - 1);
    }
    // A single-symbol code: n = symbol + 1 and no lengths.
    int Single(uint32_t symbol) { return Table(symbol + 1, {}); }
    HandBlock &Sym(int table, uint32_t symbol) {
        CmpIoPut(m_w, m_codes[table][symbol], m_lengths[table][symbol]);
        return *this;
    }
    Bytes Done() {
        CmpIoFlush(m_w);
        return Bytes(m_bytes.begin(), m_bytes.begin() + CmpIoWrittenSize(m_w));
    }

private:
    Bytes m_bytes = Bytes(1 << 20, 0);
    CmpIoWriter m_w;
    std::vector<std::vector<uint8_t>> m_lengths;
    std::vector<std::vector<uint32_t>> m_codes;
};

struct Decoded {
    uint32_t ok;
    Bytes data;
    std::string log;
};

// Decodes with the program's decoder, checks the model agrees, and returns
// the program's result with what it logged. Hand-built blocks are often
// larger than what they expand to, which CmpDecompress rejects at once: those
// go to the mode's decoder directly.
Decoded Decode(const Bytes &block, uint32_t size, const Bytes *reference = nullptr) {
    Bytes out(size + 8, 0xEE);
    const uint8_t *refData = reference ? reference->data() : nullptr;
    uint32_t refSize = reference ? static_cast<uint32_t>(reference->size()) : 0;
    LogCapture capture;
    uint32_t ok;
    if (block.size() <= size) {
        ok = CmpDecompress(out.data(), size, block.data(), static_cast<uint32_t>(block.size()), refData, refSize);
    } else {
        CmpIoReader r;
        CmpIoInit(r, block.data(), static_cast<uint32_t>(block.size()));
        uint32_t mode = CmpIoRead(r, 4);
        ok = mode == CMP_MODE_PLAIN       ? CmpDecodePlain(out.data(), size, r)
             : mode == CMP_MODE_REFERENCE ? CmpDecodeReference(out.data(), size, r, refData, refSize)
                                          : 0;
    }
    std::string log = capture.Take();
    for (size_t i = size; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "wrote past the destination at " << i;
    out.resize(size);
    ModelResult model = ModelDecompress(size, block.data(), static_cast<uint32_t>(block.size()), refData, refSize);
    EXPECT_EQ(model.ok, ok == 1) << "the model decoder disagrees";
    if (model.ok && ok) {
        EXPECT_TRUE(model.data == out) << "the model decoder disagrees on the bytes";
    }
    return {ok, ok ? out : Bytes{}, log};
}

Bytes Str(const std::string &s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(CmpFormat, WordsAreLittleEndianAndReadFromBit31Down) {
    uint8_t buffer[12] = {};
    CmpIoWriter w;
    CmpIoWriterInit(w, buffer, 8);
    CmpIoPut(w, 1, 1);
    CmpIoPut(w, 0, 30);
    CmpIoPut(w, 1, 1);
    CmpIoPut(w, 3, 2);
    CmpIoFlush(w);
    const uint8_t expected[] = {0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0xC0};
    ASSERT_EQ(CmpIoWrittenSize(w), 8u);
    EXPECT_EQ(memcmp(buffer, expected, 8), 0);
    CmpIoPut(w, 0x12345, 20);
    CmpIoPut(w, 0x1234, 13);
    EXPECT_TRUE(w.overflow) << "a word beyond the room is dropped";
    EXPECT_EQ(CmpIoWrittenSize(w), 8u);

    // Trailing bytes beyond the last whole word are not part of the stream;
    // reading past the end gives zero bits.
    const uint8_t stream[] = {0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0xC0, 0xFF, 0xFF};
    CmpIoReader r;
    CmpIoInit(r, stream, sizeof stream);
    EXPECT_EQ(CmpIoRead(r, 1), 1u);
    EXPECT_EQ(CmpIoRead(r, 30), 0u);
    EXPECT_EQ(CmpIoRead(r, 1), 1u);
    EXPECT_EQ(CmpIoRead(r, 3), 6u);
    EXPECT_EQ(CmpIoRead(r, 29), 0u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CmpIoRead(r, 31), 0u);
}

TEST(CmpFormat, EmptyAndStoredBlocks) {
    uint8_t dst[4] = {1, 2, 3, 4};
    uint32_t size = 99;
    CmpCompress(dst, &size, nullptr, 0, nullptr, 0, 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(CmpDecompress(dst, 0, dst + 1, 0, nullptr, 0), 1u);
    const uint8_t stored[3] = {7, 8, 9};
    EXPECT_EQ(CmpDecompress(dst, 3, stored, 3, nullptr, 0), 1u);
    EXPECT_EQ(dst[2], 9);
}

TEST(CmpFormat, ModesOtherThanPlainAndReferenceAreCorrupt) {
    for (uint32_t mode = 0; mode < 16; ++mode) {
        HandBlock b;
        b.Put(mode, 4).Put(2, 4);
        if (mode == CMP_MODE_REFERENCE)
            b.Put(5, 4);
        b.Single('a');
        b.Single(0);
        if (mode == CMP_MODE_REFERENCE)
            b.Single(0);
        b.Put(0, 4);
        Decoded d = Decode(b.Done(), 100);
        EXPECT_EQ(d.ok, mode <= CMP_MODE_REFERENCE ? 1u : 0u) << mode;
        if (!d.ok)
            EXPECT_NE(d.log.find("CmpDecompress(): corrupt data"), std::string::npos) << mode;
        else
            EXPECT_EQ(d.data, Bytes(100, 'a'));
    }
}

TEST(CmpFormat, ABlockLargerThanItsExpandedSizeIsCorrupt) {
    const uint8_t block[8] = {};
    uint8_t out[4];
    LogCapture capture;
    EXPECT_EQ(CmpDecompress(out, 4, block, 8, nullptr, 0), 0u);
    EXPECT_NE(capture.Take().find("CmpDecompress(): corrupt data"), std::string::npos);
}

TEST(CmpFormat, PlainBlocksWithTheirBias) {
    // Literals a..d; length codes 0 and 9 (value 10 + 1 extra bit);
    // distance codes 0 and 4 (values 4 and 5).
    for (uint32_t bias : {0u, 2u, 15u}) {
        HandBlock b;
        b.Put(CMP_MODE_PLAIN, 4).Put(bias, 4);
        int main = b.Table(285, {{'a', 3}, {'b', 3}, {'c', 3}, {'d', 3}, {256, 2}, {265, 2}});
        int dist = b.Table(5, {{0, 1}, {4, 1}});
        b.Put(0, 4);
        b.Sym(main, 'a').Sym(main, 'b').Sym(main, 'c').Sym(main, 'd');
        b.Sym(main, 256).Sym(dist, 0);                      // bias + 1 bytes from 1 back
        b.Sym(main, 265).Put(1, 1).Sym(dist, 4).Put(0, 1);  // 11 + bias + 1 bytes from 5 back
        std::string expected = "abcd";
        for (uint32_t i = 0; i < bias + 1; ++i)
            expected += expected.back();
        for (uint32_t i = 0; i < 11 + bias + 1; ++i)
            expected += expected[expected.size() - 5];
        Decoded d = Decode(b.Done(), static_cast<uint32_t>(expected.size()));
        ASSERT_EQ(d.ok, 1u) << bias;
        EXPECT_EQ(d.data, Str(expected)) << bias;
    }
}

TEST(CmpFormat, BlocksFollowEachOtherAndTheLastEndsWhenTheOutputIsFull) {
    // Block 1: exactly 4,096 symbols of a single-symbol code (no bits each).
    // Block 2: announces 65,536 symbols; only 10 are needed.
    HandBlock b;
    b.Put(CMP_MODE_PLAIN, 4).Put(2, 4);
    b.Single('x');
    b.Table(0, {});
    b.Put(0, 4);
    int main = b.Table(285, {{'y', 1}, {'z', 1}});
    b.Table(0, {});
    b.Put(15, 4);
    for (int i = 0; i < 10; ++i)
        b.Sym(main, i % 2 ? 'z' : 'y');
    Decoded d = Decode(b.Done(), 4106);
    ASSERT_EQ(d.ok, 1u);
    EXPECT_EQ(d.data[4095], 'x');
    EXPECT_EQ(d.data[4096], 'y');
    EXPECT_EQ(d.data[4105], 'z');
}

TEST(CmpFormat, AStreamThatRunsOutOfWordsReadsZeroBits) {
    // The all-zero code is the longest code's last symbol: 'q' here.
    HandBlock b;
    b.Put(CMP_MODE_PLAIN, 4).Put(2, 4);
    b.Table(285, {{'p', 1}, {'q', 1}});
    b.Table(0, {});
    b.Put(0, 4);
    Decoded d = Decode(b.Done(), 50);
    ASSERT_EQ(d.ok, 1u);
    EXPECT_EQ(d.data, Bytes(50, 'q'));

    // Shorter than one word: mode 0, bias 0 and a main table of no symbols,
    // which decodes nothing.
    const uint8_t tiny[2] = {0, 0};
    EXPECT_EQ(Decode(Bytes(tiny, tiny + 2), 10).ok, 0u);
}

TEST(CmpFormat, LocalMatchesMustStayInsideTheOutput) {
    struct Case {
        const char *what;
        uint32_t literals, distanceCode, extra, size;
        uint32_t ok;
    };
    // Each match has length 3 (code 0, bias 2) from distance code d.
    const Case cases[] = {
        {"distance equal to the bytes written", 2, 1, 0, 5, 1},
        {"distance one beyond the bytes written", 2, 2, 0, 5, 0},
        {"match ending exactly at the end", 2, 0, 0, 5, 1},
        {"match running past the end", 2, 0, 0, 4, 0},
        {"distance from the extra bits beyond the start", 5, 4, 1, 9, 0},
    };
    for (const Case &c : cases) {
        HandBlock b;
        b.Put(CMP_MODE_PLAIN, 4).Put(2, 4);
        int main = b.Table(285, {{'a', 1}, {256, 1}});
        int dist = b.Table(5, {{0, 2}, {1, 2}, {2, 2}, {4, 2}});
        b.Put(0, 4);
        for (uint32_t i = 0; i < c.literals; ++i)
            b.Sym(main, 'a');
        b.Sym(main, 256).Sym(dist, c.distanceCode);
        if (c.distanceCode == 4)
            b.Put(c.extra, 1);
        for (int i = 0; i < 8; ++i)
            b.Sym(main, 'a');
        EXPECT_EQ(Decode(b.Done(), c.size).ok, c.ok) << c.what;
    }
}

TEST(CmpFormat, SymbolsOutsideTheirAlphabetsAreCorrupt) {
    {
        HandBlock b;  // plain main symbol 290 exists only in reference mode
        b.Put(CMP_MODE_PLAIN, 4).Put(2, 4);
        int main = b.Table(291, {{'a', 1}, {290, 1}});
        b.Single(0);
        b.Put(0, 4);
        b.Sym(main, 'a').Sym(main, 290);
        EXPECT_EQ(Decode(b.Done(), 20).ok, 0u);
    }
    {
        HandBlock b;  // distance code 30
        b.Put(CMP_MODE_PLAIN, 4).Put(2, 4);
        int main = b.Table(285, {{'a', 1}, {256, 1}});
        int dist = b.Table(32, {{0, 1}, {30, 1}});
        b.Put(0, 4);
        b.Sym(main, 'a').Sym(main, 256).Sym(dist, 30);
        EXPECT_EQ(Decode(b.Done(), 20).ok, 0u);
    }
}

TEST(CmpFormat, MalformedOrIncompleteCodesFailTheBlock) {
    {
        HandBlock b;  // a repeat below symbol 0 in the main table
        b.Put(CMP_MODE_PLAIN, 4).Put(2, 4).Put(2, 16);
        b.Put(CmpTokenCode().code[(2u << 5) | 1], CmpTokenCode().length[(2u << 5) | 1]);
        b.Single(0);
        b.Put(0, 4);
        Decoded d = Decode(b.Done(), 10);
        EXPECT_EQ(d.ok, 0u);
        EXPECT_NE(d.log.find("corrupt data"), std::string::npos);
    }
    {
        HandBlock b;  // lengths 1, 1, 1: overfull
        b.Put(CMP_MODE_PLAIN, 4).Put(2, 4);
        b.Table(3, {{0, 1}, {1, 1}, {2, 1}});
        EXPECT_EQ(Decode(b.Done(), 10).ok, 0u);
    }
    {
        HandBlock b;  // lengths 1, 2: the prefix 00 is unused, and the data reach it
        b.Put(CMP_MODE_PLAIN, 4).Put(2, 4);
        int main = b.Table(285, {{'a', 1}, {'b', 2}});
        b.Single(0);
        b.Put(0, 4);
        b.Sym(main, 'a').Sym(main, 'b').Put(0, 2);
        b.Sym(main, 'a');
        EXPECT_EQ(Decode(b.Done(), 3).ok, 0u);
    }
}

TEST(CmpFormat, ReferenceMatchesFollowTheExpectedPosition) {
    Bytes ref(2000);
    for (size_t i = 0; i < ref.size(); ++i)
        ref[i] = static_cast<uint8_t>(i * 7 % 251);
    // Positions: v = 2c + s; codes c used: 0 (0), 5 (6..7), 19 (768..1023).
    HandBlock b;
    b.Put(CMP_MODE_REFERENCE, 4).Put(2, 4).Put(5, 4);
    int main = b.Table(314, {{'!', 2}, {285, 2}, {285 + 28, 2}, {256, 2}});
    int dist = b.Single(0);
    int pos = b.Table(124, {{0, 3}, {1, 3}, {2, 3}, {10, 3}, {11, 3}, {30, 3}, {32, 3}, {38, 3}});
    b.Put(0, 4);
    std::string expected;
    auto refBytes = [&](int64_t p, uint32_t len) {
        for (uint32_t i = 0; i < len; ++i)
            expected += char(ref[p + i]);
    };
    // o = 0, K = 0. A match of 6 at delta +6 (code 5, extra 0): P = 6, near
    // K, so o = 12; K = 6.
    b.Sym(main, 285).Sym(pos, 10).Put(0, 1);
    refBytes(6, 6);
    // A literal: o = 13.
    b.Sym(main, '!');
    expected += '!';
    // 261 bytes at delta 0: P = 13, near, o = 274; K = 13.
    b.Sym(main, 285 + 28).Sym(pos, 1);
    refBytes(13, 261);
    // 6 bytes at delta +1000 (code 19, extra 232): P = 1274, far from K, so o
    // only advances by the length: o = 280; K = 1274.
    b.Sym(main, 285).Sym(pos, 38).Put(232, 8);
    refBytes(1274, 6);
    // 6 bytes at delta 0: P = 280 (far from K again): o = 286; K = 280.
    b.Sym(main, 285).Sym(pos, 1);
    refBytes(280, 6);
    // 6 bytes at delta -7 (code 5 negative, extra 1): P = 279, near K: o = 285.
    b.Sym(main, 285).Sym(pos, 11).Put(1, 1);
    refBytes(279, 6);
    // A local match of 3 from 1 back, then one more of delta 0: P = 288.
    b.Sym(main, 256).Sym(dist, 0);
    for (int i = 0; i < 3; ++i)
        expected += expected[expected.size() - 1];
    b.Sym(main, 285).Sym(pos, 1);
    refBytes(288, 6);
    // o = 294, K = 288. A jump of exactly 261 still counts as near: P = 549
    // (delta 255, code 15, extra 63): o = 555; K = 549.
    b.Sym(main, 285).Sym(pos, 30).Put(63, 6);
    refBytes(549, 6);
    // A jump of 262 is far: P = 811 (delta 256, code 16, extra 0): o = 561.
    b.Sym(main, 285).Sym(pos, 32).Put(0, 7);
    refBytes(811, 6);
    b.Sym(main, 285).Sym(pos, 1);
    refBytes(561, 6);
    Decoded d = Decode(b.Done(), static_cast<uint32_t>(expected.size()), &ref);
    ASSERT_EQ(d.ok, 1u);
    EXPECT_EQ(d.data, Str(expected));
}

TEST(CmpFormat, ReferenceRangesMustLieInsideTheReference) {
    Bytes ref(100, 'r');
    struct Case {
        const char *what;
        int64_t delta;
        const Bytes *reference;
        uint32_t ok;
    };
    // Each match has 26 bytes (length code 13, value 20, reference bias 5).
    const Case cases[] = {
        {"inside", 16, &ref, 1},
        {"ending at the reference's end", 74, &ref, 1},
        {"one past the end", 75, &ref, 0},
        {"before the start, ending inside (a 32-bit sum would wrap into range)", -10, &ref, 0},
        {"wholly before the start", -30, &ref, 0},
        {"as far as a delta goes", 0x7FFFFFFF, &ref, 0},
        {"without a reference", 16, nullptr, 0},
    };
    for (const Case &c : cases) {
        HandBlock b;
        b.Put(CMP_MODE_REFERENCE, 4).Put(2, 4).Put(5, 4);
        int main = b.Table(314, {{'a', 1}, {285 + 13, 1}});
        b.Single(0);
        uint32_t v = CmpPositionCode(c.delta);
        b.Single(v);
        b.Put(0, 4);
        b.Sym(main, 285 + 13).Put(0, 2);
        const CmpCodeRow &row = kCmpPositionRows[v >> 1];
        b.Put(static_cast<uint32_t>((c.delta < 0 ? -c.delta : c.delta) - row.base), row.extraBits);
        EXPECT_EQ(Decode(b.Done(), 26, c.reference).ok, c.ok) << c.what;
    }
}
