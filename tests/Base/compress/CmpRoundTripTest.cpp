/*
 * Checks the compressor from two sides: that its blocks expand to the source again, and that the
 * encoder makes the expected choices inside them. ExpectRoundTrip does the first with the
 * program's decoder and, for smaller sources, the model decoder. Trace does the second by having
 * the model decoder record mode, biases and tokens. Tests that look inside a block first make sure
 * that it is coded, or use data that must be, since a stored block has no header or tokens. Some
 * inputs come from the host's own files, the others from seeded generators.
 */
#include <cstring>
#include <thread>

#include "Base/compress/CmpInt.h"
#include "CmpModelDecoder.h"
#include "CmpTestData.h"
#include "TestSupport/TestSupport.h"

namespace {

// Compresses, checks the block's shape, expands with both decoders and
// compares. Returns the block.
Bytes ExpectRoundTrip(const Bytes &source, const Bytes *reference, const std::string &what) {
    Bytes block = Compress(source, reference);
    EXPECT_LE(block.size(), source.size()) << what;
    // Size alone tells the two kinds of block apart: one as large as the source is stored, any
    // other is coded. Coded blocks consist of whole 32-bit words and must save at least the
    // minimum.
    if (block.size() != source.size()) {
        EXPECT_EQ(block.size() % 4, 0u) << what;
        EXPECT_LE(block.size() + CmpMinimumSaving(static_cast<uint32_t>(source.size())), source.size()) << what;
    } else {
        EXPECT_TRUE(block == source) << what << ": a stored block holds the data";
    }
    const uint8_t *refData = reference ? reference->data() : nullptr;
    uint32_t refSize = reference ? static_cast<uint32_t>(reference->size()) : 0;
    Bytes out(source.size() + 1, 0xCC);  // one guard byte past the end
    EXPECT_EQ(CmpDecompress(out.data(), static_cast<uint32_t>(source.size()), block.data(),
                            static_cast<uint32_t>(block.size()), refData, refSize),
              1u)
        << what;
    EXPECT_EQ(out.back(), 0xCC) << what;
    out.pop_back();
    EXPECT_TRUE(out == source) << what;
    // The model decoder works bit by bit with map look-ups, so it runs only on sources up to 256
    // KiB.
    if (source.size() <= (1u << 18)) {
        ModelResult model = ModelDecompress(static_cast<uint32_t>(source.size()), block.data(),
                                            static_cast<uint32_t>(block.size()), refData, refSize);
        EXPECT_TRUE(model.ok && model.data == source) << what << ": the model decoder reads the block too";
    }
    return block;
}

// The source supplies only the expanded size. A stored block decodes successfully but leaves the
// trace empty with mode 0, so callers must know that the block is coded. A reference block needs
// the same reference it was compressed with.
ModelTrace Trace(const Bytes &block, const Bytes &source, const Bytes *reference = nullptr) {
    ModelTrace trace;
    ModelResult r = ModelDecompress(static_cast<uint32_t>(source.size()), block.data(),
                                    static_cast<uint32_t>(block.size()), reference ? reference->data() : nullptr,
                                    reference ? static_cast<uint32_t>(reference->size()) : 0, &trace);
    EXPECT_TRUE(r.ok);
    return trace;
}

// Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string Name(const std::string &path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

TEST(CmpRoundTrip, GeneratedDataOfEveryKind) {
    // Many sizes sit on either side of a limit of the format: 4,096 is the step of the announced
    // token count, 32,768 the farthest local distance and 65,536 the largest announced count.
    const size_t sizes[] = {0,     1,     2,     3,     4,     5,      7,      8,      64,     1000,
                            4095,  4096,  4097,  32767, 32768, 32769,  65535,  65536,  65537,  100000};
    for (size_t size : sizes) {
        ExpectRoundTrip(Bytes(size, 0), nullptr, "zeros " + std::to_string(size));
        ExpectRoundTrip(RandomBytes(size, 1), nullptr, "random " + std::to_string(size));
        ExpectRoundTrip(TextLike(size, 2), nullptr, "text " + std::to_string(size));
    }
    Bytes oneByte = ExpectRoundTrip(Bytes{42}, nullptr, "one byte");
    EXPECT_EQ(oneByte, Bytes{42});
    // The second size is no multiple of 4, while coded blocks always are.
    for (size_t size : {size_t(1) << 20, (size_t(1) << 20) - 3}) {
        // At 258 bytes a match, the run takes over 4,000 matches, so a block below 1,000 bytes
        // leaves less than two bits for each.
        EXPECT_LT(ExpectRoundTrip(Bytes(size, 'z'), nullptr, "1 MiB run").size(), 1000u);
        ExpectRoundTrip(TextLike(size, 3), nullptr, "1 MiB text");
        EXPECT_EQ(ExpectRoundTrip(RandomBytes(size, 4), nullptr, "1 MiB random").size(), size) << "stored raw";
    }
}

TEST(CmpRoundTrip, FilesNobodyHereWroteInBothModes) {
    std::vector<std::string> files = ListFiles("/usr/share/common-licenses", "", 40);
    for (const std::string &f : ListFiles("/usr/lib/x86_64-linux-gnu", ".so", 4))
        files.push_back(f);
    for (const std::string &f : ListFiles("/usr/lib/python3", ".py", 12))
        files.push_back(f);
    size_t tried = 0;
    for (const std::string &file : files) {
        Bytes data = ReadFileBytes(file, size_t(1) << 20);
        if (data.size() < 64)
            continue;
        ++tried;
        Bytes plain = ExpectRoundTrip(data, nullptr, file);
        // A newer version of the file against the one the decoder has.
        Bytes newer = Edited(data, 20, static_cast<uint32_t>(data.size()));
        Bytes delta = ExpectRoundTrip(newer, &data, file + " against its older version");
        // Twenty edits are only "small" in a file of some kilobytes; in a
        // 300-byte file they rewrite a good part of it.
        if (plain.size() < data.size() && data.size() >= 4096) {
            EXPECT_LT(delta.size() * 3, plain.size()) << Name(file) << ": a small edit costs little";
        }
    }
    // ListFiles returns an empty list for a folder it cannot open, so without this check the test
    // would pass on a host that has none of the files.
    EXPECT_GE(tried, 20u) << "the host has the usual licences, libraries and python sources";
}

TEST(CmpRoundTrip, ReferenceModeIsChosenWithinAFactorOfTwo) {
    Bytes text = TextLike(20000, 5);
    const struct {
        size_t refSize;
        // Both limits are inclusive for a source of 20,000 bytes: 40,000 is exactly twice its size
        // and 10,000 exactly half. One byte beyond either gives plain mode.
        uint32_t mode;
    } rows[] = {{40000, CMP_MODE_REFERENCE}, {40001, CMP_MODE_PLAIN}, {10000, CMP_MODE_REFERENCE},
                {9999, CMP_MODE_PLAIN},      {0, CMP_MODE_PLAIN}};
    for (const auto &row : rows) {
        Bytes ref = TextLike(row.refSize, 6);
        Bytes block = ExpectRoundTrip(text, &ref, "reference of " + std::to_string(row.refSize));
        // A stored block begins with the text itself, so the mode can be read only from a coded
        // one.
        ASSERT_LT(block.size(), text.size());
        // The mode is in the top four bits of the first little-endian word, which are the high
        // half of its fourth byte.
        EXPECT_EQ(block[3] >> 4, row.mode) << row.refSize;
    }
}

TEST(CmpRoundTrip, AReferenceBlockNeedsItsReference) {
    Bytes ref = TextLike(50000, 7);
    Bytes source = Edited(ref, 5, 8);
    Bytes block = Compress(source, &ref);
    // A stored block would expand without any reference and defeat the test.
    ASSERT_LT(block.size(), source.size());
    Bytes out(source.size());
    LogCapture capture;
    EXPECT_EQ(CmpDecompress(out.data(), static_cast<uint32_t>(out.size()), block.data(),
                            static_cast<uint32_t>(block.size()), nullptr, 0),
              0u);
    // This time a reference is given, but only 100 bytes of it, so matches farther in fall
    // outside.
    Bytes other = TextLike(50000, 9);
    EXPECT_EQ(CmpDecompress(out.data(), static_cast<uint32_t>(out.size()), block.data(),
                            static_cast<uint32_t>(block.size()), other.data(), 100),
              0u);
    EXPECT_NE(capture.Take().find("CmpDecompress(): corrupt data"), std::string::npos);
}

TEST(CmpEncoder, RunsBecomeOneLiteralAndOverlappingMatches) {
    Bytes run(1000, 'x');
    Bytes block = ExpectRoundTrip(run, nullptr, "run");
    ModelTrace t = Trace(block, run);
    EXPECT_EQ(t.mode, CMP_MODE_PLAIN);
    // The longest length base is 255, so bias 2 gives 255 + 2 + 1 = 258, the longest local match
    // here. The literal supplies the byte that the matches at distance 1 then repeat.
    EXPECT_EQ(t.biases[0], 2u);
    ASSERT_EQ(t.tokens.size(), 5u);  // 1 + 258 + 258 + 258 + 225
    EXPECT_EQ(t.tokens[0].kind, ModelToken::kLiteral);
    for (size_t i = 1; i < t.tokens.size(); ++i) {
        EXPECT_EQ(t.tokens[i].kind, ModelToken::kLocal);
        EXPECT_EQ(t.tokens[i].value, 1) << "distance 1, D = 0";
        EXPECT_LE(t.tokens[i].length, 258u);
    }
}

TEST(CmpEncoder, ASourceEqualToItsReferenceIsCopiedInWholeMatches) {
    // Random bytes repeat no 6-byte sequence, so every match comes from the
    // reference, each starting where the previous one ended: delta 0.
    Bytes ref = RandomBytes(30000, 10);
    Bytes block = ExpectRoundTrip(ref, &ref, "copy");
    ModelTrace t = Trace(block, ref, &ref);
    EXPECT_EQ(t.mode, CMP_MODE_REFERENCE);
    EXPECT_EQ(t.biases[0], 2u);
    EXPECT_EQ(t.biases[1], 5u);
    uint32_t full = 0, covered = 0;
    for (const ModelToken &tok : t.tokens) {
        covered += tok.length;
        if (tok.kind != ModelToken::kReference)
            continue;
        EXPECT_EQ(tok.value, 0) << "delta 0";
        // The decoder takes position symbol 0 as delta 0 too; this pins the encoder to the one
        // with the sign bit set.
        EXPECT_EQ(tok.code, 1u) << "position symbol 1";
        full += tok.length == 261;
    }
    // The longest reference match with bias 5 is 255 + 5 + 1 = 261 bytes. 114 of them cover 29,754
    // bytes, and the last 246 may be coded in any way that completes the sum below.
    EXPECT_EQ(full, 30000u / 261);
    EXPECT_EQ(covered, 30000u);
}

TEST(CmpEncoder, BlocksSplitAtMultiplesOf4096Tokens) {
    // Literal-heavy data: many tokens, few long matches.
    Bytes data = RandomBytes(400000, 11);
    // Five equally likely letters cost about 2.3 bits each as literals, so the data is coded, yet
    // it has few long repeats and needs many tokens.
    for (auto &b : data)
        b = static_cast<uint8_t>('a' + b % 5);
    Bytes block = Compress(data);
    ASSERT_LT(block.size(), data.size());
    ModelTrace t = Trace(block, data);
    ASSERT_GE(t.blockTokens.size(), 3u);
    // The last block is left out, since it may hold fewer tokens than it announces.
    for (size_t i = 0; i + 1 < t.blockTokens.size(); ++i) {
        EXPECT_EQ(t.blockTokens[i] % 4096, 0u) << i;
        EXPECT_LE(t.blockTokens[i], 65536u) << i;
        EXPECT_EQ(t.blockAnnounced[i], t.blockTokens[i]) << i;
    }
    EXPECT_LE(t.blockTokens.back(), t.blockAnnounced.back());
    // The last count is rounded up to the next multiple and no further: 5,000 tokens announce
    // 8,192, not 12,288.
    EXPECT_GT(t.blockTokens.back() + 4096, t.blockAnnounced.back());
}

TEST(CmpEncoder, BlocksThatSaveLessThanTheMinimumAreStoredRaw) {
    // The coded size that the encoder reaches with unlimited room decides:
    // a block is coded only when it saves max(4, size / 64) bytes.
    EXPECT_EQ(CmpMinimumSaving(100), 4u);
    EXPECT_EQ(CmpMinimumSaving(383), 5u);
    EXPECT_EQ(CmpMinimumSaving(520), 8u);
    EXPECT_EQ(CmpMinimumSaving(600), 9u);
    EXPECT_EQ(CmpMinimumSaving(1u << 20), 16384u);
    Bytes scratch(1 << 16);
    // Bases whose minimum is 4 and 8 bytes: a multiple of 4 that coded sizes
    // can meet exactly.
    for (uint32_t base : {200u, 520u}) {
        const uint32_t saving = CmpMinimumSaving(base);
        uint32_t nearMisses = 0, exactlyTheMinimum = 0;
        // The growing run of equal bytes makes the data a little more compressible each time, so
        // the coded size moves from no saving, through the minimum, to well past it.
        for (uint32_t prefix = 0; prefix < base / 2; ++prefix) {
            // Sizes that are not all multiples of 4, so that a coded block
            // can come out any number of bytes smaller.
            Bytes data = RandomBytes(base + prefix % 4, prefix);
            for (uint32_t i = 0; i < prefix; ++i)
                data[i] = 'k';
            ASSERT_EQ(CmpMinimumSaving(static_cast<uint32_t>(data.size())), saving);
            // Builds the coded block by hand, mode first and then the plain encoding, in a buffer
            // far larger than the source. This gives the size that Compress has to judge.
            CmpIoWriter w;
            CmpIoWriterInit(w, scratch.data(), static_cast<uint32_t>(scratch.size()));
            CmpIoPut(w, CMP_MODE_PLAIN, 4);
            CmpEncodePlain(w, data.data(), static_cast<uint32_t>(data.size()));
            CmpIoFlush(w);
            uint32_t coded = CmpIoWrittenSize(w);
            Bytes block = Compress(data);
            // The limit is inclusive: with 520 bytes and a minimum of 8, a coded size of 512 is
            // kept and 516 is stored raw.
            if (coded + saving > data.size()) {
                ASSERT_EQ(block, data) << base << " " << prefix;
                nearMisses += coded < data.size();
            } else {
                ASSERT_EQ(block.size(), coded) << base << " " << prefix;
                ASSERT_EQ(memcmp(block.data(), scratch.data(), coded), 0) << base << " " << prefix;
                exactlyTheMinimum += coded + saving == data.size();
            }
        }
        // These two counts prove that the sweep met both sides of the limit; otherwise the checks
        // above could pass without testing it.
        EXPECT_GT(nearMisses, 0u) << base << ": some blocks shrank by less than the minimum";
        EXPECT_GT(exactlyTheMinimum, 0u) << base << ": some blocks shrank by exactly the minimum";
    }
}

TEST(CmpEncoder, DataOnlyMatchesCanShrinkIsCodedAndNoiseIsStored) {
    // Random bytes cannot save the minimum as literals; repeats of them can.
    // The encoder skips its search only where repeated strings could not
    // pay for the difference.
    auto randomWithCopy = [](size_t size, size_t copyFrom, size_t copyLength, uint32_t seed) {
        Bytes data = RandomBytes(size, seed);
        // Overwrites the end of the noise with an earlier stretch. The two ranges must not
        // overlap, and their distance must stay within 32,768 for a local match to reach back:
        // 61,440 - 40,000 = 21,440 in the 4 KiB row.
        std::copy(data.begin() + static_cast<ptrdiff_t>(copyFrom),
                  data.begin() + static_cast<ptrdiff_t>(copyFrom + copyLength),
                  data.end() - static_cast<ptrdiff_t>(copyLength));
        return data;
    };
    Bytes repeatedBlock;
    for (int i = 0; i < 4; ++i) {
        // The seed is the same each time, so the four parts are identical.
        Bytes part = RandomBytes(8192, 20);
        repeatedBlock.insert(repeatedBlock.end(), part.begin(), part.end());
    }
    // The limits leave room for the cost of coding: the 8 KiB repeat must save 7,000 of its 8,192
    // bytes. For 64 KiB the minimum saving is 1,024 bytes, which a 512-byte repeat cannot reach.
    const struct {
        const char *what;
        Bytes data;
        size_t largest;  // 0: stored raw
    } rows[] = {
        {"8 KiB of noise four times", repeatedBlock, 8192 + 1024},
        {"noise whose last 8 KiB repeat from 8 KiB back", randomWithCopy(32768, 16384, 8192, 21), 32768 - 7000},
        {"64 KiB of noise ending in a 4 KiB repeat", randomWithCopy(65536, 40000, 4096, 22), 65536 - 3000},
        {"64 KiB of noise with a repeat too short to pay", randomWithCopy(65536, 40000, 512, 23), 0},
        {"64 KiB of noise", RandomBytes(65536, 24), 0},
    };
    for (const auto &row : rows) {
        Bytes block = ExpectRoundTrip(row.data, nullptr, row.what);
        if (row.largest == 0)
            EXPECT_EQ(block.size(), row.data.size()) << row.what << ": stored raw";
        else
            EXPECT_LE(block.size(), row.largest) << row.what;
    }
}

TEST(CmpEncoder, ThreadsCompressAtTheSameTime) {
    // Each thread keeps its own work area: blocks of different sizes on
    // four threads at once come out as they do alone.
    std::vector<Bytes> inputs;
    for (uint32_t t = 0; t < 4; ++t)
        inputs.push_back(TextLike(1000 + 30000 * t, 30 + t));
    std::vector<Bytes> alone;
    for (const Bytes &in : inputs)
        alone.push_back(Compress(in));
    // Sized before the threads start, so that each appends only to its own element and no lock is
    // needed.
    std::vector<std::vector<Bytes>> results(inputs.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < inputs.size(); ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // Alternate with the next thread's input to change sizes.
                results[t].push_back(Compress(inputs[t]));
                results[t].push_back(Compress(inputs[(t + 1) % inputs.size()]));
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    // Even results come from the thread's own input and odd ones from the next, wrapping around:
    // thread 3's odd results must equal alone[0].
    for (size_t t = 0; t < inputs.size(); ++t)
        for (size_t r = 0; r < results[t].size(); ++r)
            ASSERT_EQ(results[t][r], alone[(t + r % 2) % inputs.size()]) << t << " " << r;
}
