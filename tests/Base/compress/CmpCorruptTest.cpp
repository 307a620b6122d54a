// Corrupt, truncated and mutated blocks: the decoder may fail or succeed,
// but never faults, never writes outside the destination, and agrees with
// the model decoder on every outcome.
#include <filesystem>
#include <fstream>
#include <random>

#include "CmpFuzzTarget.h"
#include "CmpTestData.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

// Returns an empty string when nothing is wrong. The reference's bytes are not passed on, only its
// size and seed, so ref must equal CmpFuzzReference(size, seed) and its size must fit in 16 bits.
std::string CheckBlock(const Bytes &block, uint32_t size, const Bytes *ref, uint8_t seed = 0) {
    Bytes in = CmpFuzzInput(block, size, ref != nullptr, ref ? static_cast<uint16_t>(ref->size()) : 0, seed);
    return CmpFuzzOne(in.data(), in.size());
}

struct Sample {
    std::string what;
    Bytes source;
    Bytes reference;  // from CmpFuzzReference, so fuzz inputs can name it
    // When this is false, reference stays empty and the tests pass a null pointer in its place.
    bool withReference;
    Bytes block;
};

std::vector<Sample> Samples() {
    std::vector<Sample> samples;
    Bytes text = TextLike(3000, 21);
    samples.push_back({"text", text, {}, false, Compress(text)});
    Bytes mixed = TextLike(1500, 22);
    Bytes noise = RandomBytes(300, 23);
    // The noise goes into the middle, so this block has to code poorly compressible bytes between
    // stretches of text, 1800 bytes in all.
    mixed.insert(mixed.begin() + 700, noise.begin(), noise.end());
    samples.push_back({"text with noise", mixed, {}, false, Compress(mixed)});
    // The tests pass seed 7 again whenever they check this sample; another seed here would make
    // them decode against different bytes.
    Bytes ref = CmpFuzzReference(4000, 7);
    Bytes newer = Edited(ref, 12, 24);
    samples.push_back({"reference", newer, ref, true, Compress(newer, &ref)});
    // A block that compressed badly could end up stored, and damaging it would then not exercise
    // the decoding of codes.
    for (const Sample &s : samples)
        EXPECT_LT(s.block.size() * 2, s.source.size()) << s.what << " is coded";
    return samples;
}

}  // namespace

TEST(CmpCorrupt, EveryByteAndBitOfASmallBlockFlipped) {
    for (const Sample &s : Samples()) {
        const Bytes *ref = s.withReference ? &s.reference : nullptr;
        // The undamaged block is checked first, so that a problem reported further down comes from
        // the damage.
        ASSERT_EQ(CheckBlock(s.block, static_cast<uint32_t>(s.source.size()), ref, 7), "") << s.what;
        uint32_t failures = 0;
        for (size_t i = 0; i < s.block.size(); ++i) {
            // One mask inverts the whole byte; the others flip its lowest, fifth and highest bit.
            for (uint8_t mask : {0xFF, 0x01, 0x10, 0x80}) {
                Bytes bad = s.block;
                bad[i] ^= mask;
                std::string problem = CheckBlock(bad, static_cast<uint32_t>(s.source.size()), ref, 7);
                ASSERT_EQ(problem, "") << s.what << " byte " << i << " mask " << int(mask);
                // CheckBlock only tells whether the decoders agree, not whether they succeeded, so
                // the block is decoded once more to count the failures.
                Bytes out(s.source.size());
                failures += CmpDecompress(out.data(), static_cast<uint32_t>(out.size()), bad.data(),
                                          static_cast<uint32_t>(bad.size()), ref ? ref->data() : nullptr,
                                          ref ? static_cast<uint32_t>(ref->size()) : 0) == 0;
            }
        }
        // Each byte is damaged in four ways, so this asks that more than a quarter of the damaged
        // blocks are rejected.
        EXPECT_GT(failures, s.block.size()) << s.what << ": most damage is detected";
    }
}

TEST(CmpCorrupt, TruncatedAndPaddedBlocks) {
    for (const Sample &s : Samples()) {
        const Bytes *ref = s.withReference ? &s.reference : nullptr;
        uint32_t size = static_cast<uint32_t>(s.source.size());
        // A cut block need not fail, because the reader supplies zero bits past its end; only
        // agreement with the model is required.
        for (size_t len = 0; len < s.block.size(); ++len)
            ASSERT_EQ(CheckBlock(Bytes(s.block.begin(), s.block.begin() + len), size, ref, 7), "")
                << s.what << " cut to " << len;
        // One to three bytes never complete a 32-bit word, so the stream is unchanged and the
        // output must still equal the source.
        for (size_t extra = 1; extra <= 3; ++extra) {
            Bytes padded = s.block;
            padded.insert(padded.end(), extra, 0xA5);
            ASSERT_EQ(CheckBlock(padded, size, ref, 7), "") << s.what;
            Bytes out(size);
            EXPECT_EQ(CmpDecompress(out.data(), size, padded.data(), static_cast<uint32_t>(padded.size()),
                                    ref ? ref->data() : nullptr, ref ? static_cast<uint32_t>(ref->size()) : 0),
                      1u)
                << "bytes after the last whole word are ignored";
            EXPECT_TRUE(out == s.source);
        }
        // Wrong expanded sizes, both ways.
        for (uint32_t other : {size - 1, size + 1, size / 2, size * 2})
            ASSERT_EQ(CheckBlock(s.block, other, ref, 7), "") << s.what << " into " << other;
    }
}

TEST(CmpCorrupt, RandomMutationsInBothModesWithAndWithoutReferences) {
    // Built once, outside the loop, since each call compresses all the samples again.
    std::vector<Sample> samples = Samples();
    std::mt19937 rng(77);
    for (int round = 0; round < 3000; ++round) {
        const Sample &s = samples[rng() % samples.size()];
        Bytes bad = s.block;
        for (uint32_t m = 1 + rng() % 4; m > 0; --m) {
            // Chosen from the current size on each pass, because earlier edits may have shortened
            // or lengthened the block.
            size_t at = rng() % bad.size();
            switch (rng() % 4) {
            case 0:
                bad[at] = static_cast<uint8_t>(rng());
                break;
            case 1:
                bad[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 2:
                // Erasing or inserting moves all the later bytes, so the words after this point
                // are put together differently, whereas the first two cases damage one byte in
                // place.
                bad.erase(bad.begin() + static_cast<ptrdiff_t>(at));
                break;
            default:
                bad.insert(bad.begin() + static_cast<ptrdiff_t>(at), static_cast<uint8_t>(rng()));
                break;
            }
        }
        // The reference as encoded, a random one, or none at all.
        Bytes in = CmpFuzzInput(bad, static_cast<uint32_t>(s.source.size()), rng() % 3 != 0,
                                s.withReference && rng() % 2 ? 4000 : static_cast<uint16_t>(rng() % 6000),
                                s.withReference ? 7 : static_cast<uint8_t>(rng()));
        // Size 4000 with seed 7 recreates the reference the third sample was encoded against;
        // other sizes put its matches on different bytes or past the end.
        ASSERT_EQ(CmpFuzzOne(in.data(), in.size()), "") << s.what << " round " << round;
    }
}

TEST(CmpCorrupt, SeedCorpusReplays) {
    // Written by fuzz/make_cmp_seeds.sh.
    std::filesystem::path folder = std::filesystem::path(VdSourceDir()) / "fuzz" / "corpus" / "Cmp";
    size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        // These files already have the layout CmpFuzzInput produces, so they go to CmpFuzzOne
        // unchanged.
        Bytes in = ReadFileBytes(entry.path().string());
        ASSERT_EQ(CmpFuzzOne(in.data(), in.size()), "") << entry.path();
        ++files;
    }
    // An empty or nearly empty folder would otherwise pass without having tested anything.
    EXPECT_GE(files, 20u);
}
