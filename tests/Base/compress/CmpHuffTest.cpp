#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Base/compress/CmpInt.h"
#include "CmpModelDecoder.h"
#include "TestSupport/PythonPeer.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

// A writer over a buffer large enough for any test stream.
struct Stream {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1 << 16, 0);
    CmpIoWriter w;
    Stream() { CmpIoWriterInit(w, bytes.data(), static_cast<uint32_t>(bytes.size())); }
    CmpIoReader Reader() {
        CmpIoFlush(w);
        CmpIoReader r;
        CmpIoInit(r, bytes.data(), CmpIoWrittenSize(w));
        return r;
    }
    uint64_t BitsWritten() const { return uint64_t(CmpIoWrittenSize(w)) * 8 + w.count; }
};

// Writes a description of the given lengths, one token per symbol.
void PutLengths(CmpIoWriter &w, const std::vector<uint8_t> &lengths) {
    CmpIoPut(w, static_cast<uint32_t>(lengths.size()), 16);
    for (size_t s = lengths.size(); s-- > 0;)
        CmpHuffPut(CmpTokenCode(), w, lengths[s]);
}

uint32_t Kraft31(const CmpHuffCode &code) {
    uint64_t sum = 0;
    for (uint32_t s = 0; s < code.symbolCount; ++s)
        if (code.length[s])
            sum += uint64_t(1) << (31 - code.length[s]);
    return static_cast<uint32_t>(sum >> 31);
}

}  // namespace

TEST(CmpHuffCodes, CanonicalCodesAreRfc1951sComplementedWithinEachLength) {
    // RFC 1951 3.2.2's example: A..H with lengths 3,3,3,3,3,2,4,4 have the
    // codes 010 011 100 101 110 00 1110 1111; complemented they are
    // 101 100 011 010 001 11 0001 0000.
    const uint8_t lengths[] = {3, 3, 3, 3, 3, 2, 4, 4};
    uint32_t codes[8];
    ASSERT_TRUE(CmpHuffAssignCodes(8, lengths, codes));
    const uint32_t expected[] = {0b101, 0b100, 0b011, 0b010, 0b001, 0b11, 0b0001, 0b0000};
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(codes[s], expected[s]) << char('A' + s);
    EXPECT_EQ(ModelCanonicalCodes(std::vector<uint8_t>(lengths, lengths + 8)),
              std::vector<uint32_t>(expected, expected + 8));

    const uint8_t small[] = {1, 2, 2};
    ASSERT_TRUE(CmpHuffAssignCodes(3, small, codes));
    EXPECT_EQ(codes[0], 0b1u);
    EXPECT_EQ(codes[1], 0b01u);
    EXPECT_EQ(codes[2], 0b00u);

    const uint8_t overfull[] = {1, 1, 2};
    EXPECT_FALSE(CmpHuffAssignCodes(3, overfull, codes));
}

TEST(CmpHuffCodes, TheTokenCodeIsCompleteAndMatchesItsTable) {
    const CmpHuffCode &tokens = CmpTokenCode();
    std::vector<uint8_t> lengths = ModelTokenLengths();
    uint64_t kraft = 0;
    for (uint32_t t = 0; t < 256; ++t) {
        ASSERT_EQ(tokens.length[t], lengths[t]) << t;
        kraft += uint64_t(1) << (16 - lengths[t]);
    }
    EXPECT_EQ(kraft, uint64_t(1) << 16) << "the lengths fill the code space exactly";
    std::vector<uint32_t> codes = ModelCanonicalCodes(lengths);
    for (uint32_t t = 0; t < 256; ++t)
        ASSERT_EQ(tokens.code[t], codes[t]) << t;
    EXPECT_EQ(tokens.code[8], 0b111u);
    EXPECT_EQ(tokens.code[9], 0b110u);
    EXPECT_EQ(tokens.code[10], 0b101u);
    EXPECT_EQ(tokens.code[0], 0b1001u);

    // Every token decodes back through the table, whatever follows it.
    Stream s;
    for (uint32_t t = 0; t < 256; ++t) {
        CmpHuffPut(tokens, s.w, t);
        CmpIoPut(s.w, t & 1 ? 0x7FFFFFFF : 0, 31);
    }
    CmpIoReader r = s.Reader();
    for (uint32_t t = 0; t < 256; ++t) {
        ASSERT_EQ(CmpHuffDecode(CmpTokenTable(), r), t);
        CmpIoRead(r, 31);
    }
}

TEST(CmpHuffCodes, BuiltCodesRoundTripThroughTheirDescriptions) {
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        const uint32_t alphabet = round % 3 == 0 ? 285 : (round % 3 == 1 ? 30 : 124);
        std::vector<uint32_t> freq(alphabet, 0);
        uint32_t used = round < 20 ? round % 3 : 1 + rng() % alphabet;
        for (uint32_t i = 0; i < used; ++i)
            freq[rng() % alphabet] += 1 + (rng() % 4 == 0 ? rng() % 100000 : rng() % 5);
        CmpHuffCode code;
        Stream s;
        CmpHuffBuild(&code, alphabet, freq.data(), &s.w);
        uint32_t usedSymbols = 0;
        for (uint32_t f : freq)
            usedSymbols += f != 0;
        if (usedSymbols >= 2) {
            EXPECT_EQ(Kraft31(code), 1u) << "complete code, round " << round;
        }

        // The symbols, each followed by a marker that shows the bit position.
        std::vector<uint32_t> message;
        for (uint32_t sym = 0; sym < alphabet; ++sym)
            if (freq[sym])
                message.push_back(sym);
        std::shuffle(message.begin(), message.end(), rng);
        for (uint32_t sym : message) {
            CmpHuffPut(code, s.w, sym);
            CmpIoPut(s.w, 0x5, 3);
        }
        CmpIoReader r = s.Reader();
        CmpHuffTable table;
        ASSERT_TRUE(CmpHuffRead(&table, r, alphabet)) << round;
        for (uint32_t sym : message) {
            ASSERT_EQ(CmpHuffDecode(table, r), sym) << round;
            ASSERT_EQ(CmpIoRead(r, 3), 0x5u) << round;
        }
    }
}

TEST(CmpHuffCodes, LengthsAreLimitedTo31Bits) {
    // Fibonacci frequencies make Huffman's tree a path 45 levels deep.
    std::vector<uint32_t> freq(46);
    uint64_t a = 1, b = 1;
    for (auto &f : freq) {
        f = static_cast<uint32_t>(std::min<uint64_t>(a, 0xFFFFFFFFu));
        uint64_t c = a + b;
        a = b;
        b = c;
    }
    CmpHuffCode code;
    Stream s;
    CmpHuffBuild(&code, 46, freq.data(), &s.w);
    uint32_t longest = 0;
    for (uint32_t sym = 0; sym < 46; ++sym) {
        ASSERT_GE(code.length[sym], 1);
        longest = std::max<uint32_t>(longest, code.length[sym]);
        if (sym > 0) {
            EXPECT_LE(code.length[sym], code.length[sym - 1]) << "a more frequent symbol is never longer";
        }
    }
    EXPECT_EQ(longest, 31u);
    EXPECT_EQ(Kraft31(code), 1u);
    for (uint32_t sym = 0; sym < 46; ++sym)
        CmpHuffPut(code, s.w, sym);
    CmpIoReader r = s.Reader();
    CmpHuffTable table;
    ASSERT_TRUE(CmpHuffRead(&table, r, 46));
    for (uint32_t sym = 0; sym < 46; ++sym)
        ASSERT_EQ(CmpHuffDecode(table, r), sym);
}

TEST(CmpHuffCodes, DescriptionsOfNoneOneAndRunsOfSymbols) {
    // No symbol used: 16 zero bits, and the table decodes nothing.
    {
        std::vector<uint32_t> freq(30, 0);
        CmpHuffCode code;
        Stream s;
        CmpHuffBuild(&code, 30, freq.data(), &s.w);
        EXPECT_EQ(s.BitsWritten(), 16u);
        CmpIoReader r = s.Reader();
        CmpHuffTable table;
        ASSERT_TRUE(CmpHuffRead(&table, r, 30));
        EXPECT_EQ(CmpHuffDecode(table, r), kCmpHuffBad);
    }
    // One symbol s: n = s + 1, all lengths 0, decoded without reading bits.
    {
        std::vector<uint32_t> freq(285, 0);
        freq[17] = 40;
        CmpHuffCode code;
        Stream s;
        CmpHuffBuild(&code, 285, freq.data(), &s.w);
        EXPECT_EQ(code.symbolCount, 18u);
        EXPECT_EQ(code.length[17], 0);
        // 18 symbols of length 0: tokens 224 (8 symbols), 224 and 32 (2).
        const CmpHuffCode &t = CmpTokenCode();
        EXPECT_EQ(s.BitsWritten(), 16u + 2 * t.length[224] + t.length[32]);
        CmpIoPut(s.w, 0x2AAAAAAA, 30);
        CmpIoReader r = s.Reader();
        CmpHuffTable table;
        ASSERT_TRUE(CmpHuffRead(&table, r, 285));
        EXPECT_EQ(CmpHuffDecode(table, r), 17u);
        EXPECT_EQ(CmpHuffDecode(table, r), 17u);
        EXPECT_EQ(CmpIoRead(r, 30), 0x2AAAAAAAu) << "no bits were consumed";
    }
}

TEST(CmpHuffCodes, DescriptionsMergeRunsOfUpToEightEqualLengths) {
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        uint32_t alphabet = round == 0 ? 16 : 2 + rng() % 120;
        std::vector<uint32_t> freq(alphabet);
        // Few distinct frequencies give long runs of equal lengths.
        for (auto &f : freq)
            f = round == 0 ? 1 : (rng() % 3 == 0 ? 0 : 1u << (rng() % 3));
        CmpHuffCode code;
        Stream s;
        CmpHuffBuild(&code, alphabet, freq.data(), &s.w);
        uint64_t written = s.BitsWritten();
        CmpIoReader r = s.Reader();
        uint32_t n = CmpIoRead(r, 16);
        ASSERT_EQ(n, code.symbolCount);
        int64_t b = int64_t(n) - 1;
        while (b >= 0) {
            uint32_t token = CmpHuffDecode(CmpTokenTable(), r);
            uint32_t len = token & 31, repeat = token >> 5;
            ASSERT_LE(int64_t(repeat), b);
            for (int64_t sym = b - repeat; sym <= b; ++sym)
                ASSERT_EQ(code.length[sym], len) << round << " symbol " << sym;
            b -= repeat + 1;
            if (repeat < 7 && b >= 0) {
                ASSERT_NE(code.length[b], len) << "a run stops only at 8 symbols or a new length";
            }
        }
        if (round == 0) {
            // 16 equal frequencies: lengths of 4 in two tokens of 8.
            EXPECT_EQ(written, 16u + 2 * CmpTokenCode().length[(7u << 5) | 4]);
        }
    }
}

TEST(CmpHuffCodes, MalformedDescriptionsAreRejected) {
    struct Case {
        const char *what;
        std::vector<uint32_t> tokens;  // after n
        uint32_t n;
    };
    const Case cases[] = {
        {"a repeat running below symbol 0", {(3u << 5) | 2}, 3},
        {"three codes of one bit", {1, 1, 1}, 3},
        {"five codes of two bits", {2, 2, 2, 2, 2}, 5},
        {"an overfull code of mixed lengths", {1, 2, 2, 3}, 4},
    };
    for (const Case &c : cases) {
        Stream s;
        CmpIoPut(s.w, c.n, 16);
        for (uint32_t token : c.tokens)
            CmpHuffPut(CmpTokenCode(), s.w, token);
        CmpIoReader r = s.Reader();
        CmpHuffTable table;
        EXPECT_FALSE(CmpHuffRead(&table, r, 285)) << c.what;
    }
}

TEST(CmpHuffCodes, UnusedCodesAndSymbolsBeyondTheAlphabetDecodeAsBad) {
    // Lengths 1 and 2 for symbols 0 and 1 leave the prefix 00 unused.
    for (uint8_t longLength : {2, 12, 31}) {
        Stream s;
        std::vector<uint8_t> lengths = {1, longLength};
        PutLengths(s.w, lengths);
        CmpIoPut(s.w, 0, 31);  // all zero bits: the unused end of the code space
        CmpIoReader r = s.Reader();
        CmpHuffTable table;
        ASSERT_TRUE(CmpHuffRead(&table, r, 285));
        EXPECT_EQ(CmpHuffDecode(table, r), kCmpHuffBad) << int(longLength);
    }
    // Distance symbols 30 and 31 have codes but no meaning.
    {
        Stream s;
        std::vector<uint8_t> lengths(32, 5);
        PutLengths(s.w, lengths);
        uint32_t codes[32];
        CmpHuffAssignCodes(32, lengths.data(), codes);
        CmpIoPut(s.w, codes[29], 5);
        CmpIoPut(s.w, codes[30], 5);
        CmpIoReader r = s.Reader();
        CmpHuffTable table;
        ASSERT_TRUE(CmpHuffRead(&table, r, kCmpDistanceCodes));
        EXPECT_EQ(CmpHuffDecode(table, r), 29u);
        EXPECT_EQ(CmpHuffDecode(table, r), kCmpHuffBad);
    }
    // The same beyond the fast look-up: 2,048 symbols of 11 bits, of which
    // only the first 285 belong to the alphabet.
    {
        Stream s;
        CmpIoPut(s.w, 2048, 16);
        for (uint32_t i = 0; i < 256; ++i)
            CmpHuffPut(CmpTokenCode(), s.w, (7u << 5) | 11);
        std::vector<uint8_t> lengths(2048, 11);
        std::vector<uint32_t> codes(2048);
        CmpHuffAssignCodes(2048, lengths.data(), codes.data());
        for (uint32_t sym : {0u, 284u, 285u, 2047u})
            CmpIoPut(s.w, codes[sym], 11);
        CmpIoReader r = s.Reader();
        CmpHuffTable table;
        ASSERT_TRUE(CmpHuffRead(&table, r, 285));
        EXPECT_EQ(CmpHuffDecode(table, r), 0u);
        EXPECT_EQ(CmpHuffDecode(table, r), 284u);
        EXPECT_EQ(CmpHuffDecode(table, r), kCmpHuffBad);
    }
    // A single-symbol code whose symbol lies beyond the alphabet.
    {
        Stream s;
        CmpIoPut(s.w, 40, 16);  // symbols 0..39, all absent: the code is symbol 39
        for (int i = 0; i < 5; ++i)
            CmpHuffPut(CmpTokenCode(), s.w, 7u << 5);
        CmpIoReader r = s.Reader();
        CmpHuffTable table;
        ASSERT_TRUE(CmpHuffRead(&table, r, kCmpDistanceCodes));
        EXPECT_EQ(CmpHuffDecode(table, r), kCmpHuffBad);
    }
}

// The bits of a code description: n (16 bits), then one token for each run
// of up to 8 equal lengths, from symbol n - 1 down.
uint64_t DescriptionBitsOf(const std::vector<uint8_t> &lengths) {
    size_t n = lengths.size();
    while (n > 0 && lengths[n - 1] == 0)
        --n;
    uint64_t bits = 16;
    for (size_t end = n; end > 0;) {
        size_t run = 1;
        while (run < 8 && run < end && lengths[end - 1 - run] == lengths[end - 1])
            ++run;
        bits += CmpTokenCode().length[((run - 1) << 5) | lengths[end - 1]];
        end -= run;
    }
    return bits;
}

TEST(CmpHuffCodes, DescriptionBitCountsAgreeWithTheTokensOfRunsOfUpToEight) {
    // The builder weighs every candidate code by this count, so a miscount
    // only shows as worse choices. Shapes: runs of every length around the
    // eight-length steps, single lengths, long runs of absent symbols, and
    // counts from 0 to the largest alphabet, each ending in a used symbol.
    std::mt19937 rng(33);
    const uint32_t changeOneIn[] = {1, 2, 5, 9, 17, 64};
    for (int round = 0; round < 3000; ++round) {
        const uint32_t n = round < 40 ? uint32_t(round) : rng() % (kCmpHuffMaxSymbols + 1);
        std::vector<uint8_t> lengths(n + kCmpHuffDescriptionSlack, 0xEE);  // slack holds junk
        uint8_t len = static_cast<uint8_t>(rng() % 16);
        const uint32_t change = changeOneIn[round % 6];
        for (uint32_t sym = 0; sym < n; ++sym) {
            if (rng() % change == 0)
                len = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : 1 + rng() % 31);
            lengths[sym] = len;
        }
        if (n > 0 && lengths[n - 1] == 0)
            lengths[n - 1] = 9;
        const std::vector<uint8_t> exact(lengths.begin(), lengths.begin() + n);
        ASSERT_EQ(CmpHuffDescriptionBits(lengths.data(), n), DescriptionBitsOf(exact)) << "round " << round;
    }
}

TEST(CmpHuffCodes, CodesCostNoMoreThanAnIndependentOptimumAtTheirLongestLength) {
    // Frequency tables of the shapes blocks have: steep (geometric) ones
    // whose Huffman tree runs deeper than the description's cheap lengths,
    // so that a shorter limit wins; Zipf-like literal tables; flat ones with
    // a few spikes; and Fibonacci counts past the format's 31 bits. For each
    // built code, python's package-merge model gives the optimal lengths of
    // a code limited to the built code's longest length, and the cost of an
    // unlimited (Huffman) code. The built code, description included,
    // costs no more than the limited optimum with its description.
    std::mt19937 rng(21);
    struct Row {
        std::vector<uint32_t> freq;
        std::vector<uint8_t> lengths;
        uint32_t longest = 0;
    };
    std::vector<Row> rows;
    const uint32_t alphabets[] = {285, 314, 30, 124};
    for (int round = 0; round < 240; ++round) {
        const uint32_t alphabet = alphabets[round % 4];
        Row row;
        row.freq.assign(alphabet, 0);
        const uint32_t used = 2 + rng() % (alphabet - 1);
        std::vector<uint32_t> symbols(alphabet);
        for (uint32_t i = 0; i < alphabet; ++i)
            symbols[i] = i;
        std::shuffle(symbols.begin(), symbols.end(), rng);
        const int shape = (round / 4) % 4;
        const double ratio = 0.45 + 0.4 * (rng() % 1000) / 1000.0;
        const double zipf = 0.8 + (rng() % 100) / 100.0;
        uint64_t a = 1, b = 1;
        for (uint32_t k = 0; k < used; ++k) {
            double f;
            if (shape == 0)
                f = 40000.0 * std::pow(ratio, k);
            else if (shape == 1)
                f = 20000.0 / std::pow(k + 1.0, zipf);
            else if (shape == 2)
                f = k < 3 ? 5000 + rng() % 20000 : 1 + rng() % 40;
            else {
                f = static_cast<double>(std::min<uint64_t>(a, 0xFFFFFFFFu));
                const uint64_t c = a + b;
                a = b;
                b = c;
            }
            row.freq[symbols[k]] = std::max<uint32_t>(1, static_cast<uint32_t>(f));
        }
        CmpHuffCode code;
        CmpHuffBuild(&code, alphabet, row.freq.data(), nullptr);
        row.lengths.assign(code.length, code.length + alphabet);
        for (uint32_t sym = 0; sym < alphabet; ++sym) {
            ASSERT_EQ(code.length[sym] != 0, row.freq[sym] != 0) << round;
            row.longest = std::max<uint32_t>(row.longest, code.length[sym]);
        }
        ASSERT_LE(row.longest, kCmpMaxCodeLength) << round;
        rows.push_back(std::move(row));
    }

    TempDir dir;
    const std::string in = dir.Path() + "/tables", out = dir.Path() + "/lengths";
    {
        std::ofstream f(in);
        for (const Row &r : rows) {
            for (uint32_t limit : {r.longest, 0u}) {
                f << limit;
                for (uint32_t v : r.freq)
                    f << ' ' << v;
                f << '\n';
            }
        }
    }
    {
        PythonPeer model("import runpy, sys; sys.argv = sys.argv[1:]; runpy.run_path(sys.argv[0], run_name='__main__')",
                         {VdSourcePath("/tests/Base/compress/huff_optimum.py"), in, out});
        ASSERT_EQ(model.FirstLine(), "done");
    }
    auto symbolBits = [](const Row &r, const std::vector<uint8_t> &lengths) {
        uint64_t bits = 0;
        for (size_t s = 0; s < lengths.size(); ++s)
            bits += uint64_t(r.freq[s]) * lengths[s];
        return bits;
    };
    std::ifstream model(out);
    size_t limitedWins = 0, symbolOptimal = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        std::vector<uint8_t> limited(r.freq.size());
        for (auto &len : limited) {
            uint32_t v = 0;
            ASSERT_TRUE(model >> v) << i;
            len = static_cast<uint8_t>(v);
        }
        uint64_t huffman = 0;
        ASSERT_TRUE(model >> huffman) << i;
        const uint64_t built = symbolBits(r, r.lengths), optimum = symbolBits(r, limited);
        EXPECT_GE(built, optimum) << "table " << i << ": the model is no optimum";
        EXPECT_LE(built + DescriptionBitsOf(r.lengths), optimum + DescriptionBitsOf(limited))
            << "table " << i << ", lengths up to " << r.longest;
        symbolOptimal += built == optimum;
        limitedWins += built > huffman;
    }
    // The comparison reached codes held below Huffman's depth, where the
    // optimum is not Huffman's, and most codes are optimal in symbols alone.
    EXPECT_GE(limitedWins, 30u);
    EXPECT_GE(symbolOptimal, rows.size() * 9 / 10);
}
