// Plain blocks large enough for the decoder's fast loop, built token by token
// with codes of every depth and every bias, so that the expected bytes come
// from the tokens themselves rather than from either decoder. Each is
// decoded by the program (with buffers of the exact sizes, so the sanitizers
// see any access past an end) and by the model decoder.
#include <bit>
#include <functional>
#include <memory>
#include <random>

#include "Base/compress/CmpInt.h"
#include "CmpModelDecoder.h"
#include "CmpTestData.h"
#include "TestSupport/TestSupport.h"

namespace {

struct FastToken {
    bool literal;
    uint32_t value;     // the byte, or the length value (0..255; the length is value + bias + 1)
    uint32_t distance;  // 1..32768
};

struct FastStream {
    Bytes block;
    Bytes expected;
    uint32_t longestMainCode = 0;
    uint32_t longestDistanceCode = 0;
};

// Next token, given the bytes written so far.
using FastTokenSource = std::function<FastToken(std::mt19937 &, size_t written)>;

// Writes plain blocks of (u + 1) x 4,096 tokens until the output holds at
// least target bytes. Each block's codes come from its tokens' counts plus
// noise over the whole alphabet, so that rare symbols get long codes.
FastStream MakeFastStream(uint32_t bias, uint32_t seed, size_t target, const FastTokenSource &next) {
    std::mt19937 rng(seed);
    FastStream s;
    Bytes room(8u << 20);
    CmpIoWriter w;
    CmpIoWriterInit(w, room.data(), static_cast<uint32_t>(room.size()));
    CmpIoPut(w, CMP_MODE_PLAIN, 4);
    CmpIoPut(w, bias, 4);
    auto code = std::make_unique<CmpHuffCode[]>(2);
    while (s.expected.size() < target) {
        const uint32_t u = rng() % 2;
        std::vector<FastToken> tokens;
        for (uint32_t i = 0; i < (u + 1) * kCmpBlockSymbolUnit && s.expected.size() < target; ++i) {
            FastToken t = next(rng, s.expected.size());
            if (!t.literal && (t.distance == 0 || t.distance > s.expected.size() || t.distance > kCmpWindow))
                t = {true, static_cast<uint8_t>(rng()), 0};
            if (t.literal) {
                s.expected.push_back(static_cast<uint8_t>(t.value));
            } else {
                for (uint32_t j = 0; j < t.value + bias + 1; ++j)
                    s.expected.push_back(s.expected[s.expected.size() - t.distance]);
            }
            tokens.push_back(t);
        }
        uint32_t mainFreq[kCmpMainPlainSymbols] = {};
        uint32_t distFreq[kCmpDistanceSymbols] = {};
        for (uint32_t &f : mainFreq)
            f = rng() % 3 == 0 ? 1 : 0;
        for (uint32_t d = 0; d < kCmpDistanceCodes; ++d)
            distFreq[d] = rng() % 3 == 0 ? 1 : 0;
        for (const FastToken &t : tokens) {
            if (t.literal) {
                ++mainFreq[t.value];
            } else {
                ++mainFreq[256 + CmpLengthCode(t.value)];
                ++distFreq[CmpDistanceCode(t.distance - 1)];
            }
        }
        CmpHuffBuild(&code[0], kCmpMainPlainSymbols, mainFreq, &w);
        CmpHuffBuild(&code[1], kCmpDistanceSymbols, distFreq, &w);
        for (uint32_t i = 0; i < kCmpMainPlainSymbols; ++i)
            s.longestMainCode = std::max<uint32_t>(s.longestMainCode, code[0].length[i]);
        for (uint32_t i = 0; i < kCmpDistanceCodes; ++i)
            s.longestDistanceCode = std::max<uint32_t>(s.longestDistanceCode, code[1].length[i]);
        CmpIoPut(w, u, 4);
        for (const FastToken &t : tokens) {
            if (t.literal) {
                CmpHuffPut(code[0], w, t.value);
                continue;
            }
            const uint32_t k = CmpLengthCode(t.value);
            CmpHuffPut(code[0], w, 256 + k);
            CmpIoPut(w, t.value - kCmpLengthRows[k].base, kCmpLengthRows[k].extraBits);
            const uint32_t d = CmpDistanceCode(t.distance - 1);
            CmpHuffPut(code[1], w, d);
            CmpIoPut(w, t.distance - 1 - kCmpDistanceRows[d].base, kCmpDistanceRows[d].extraBits);
        }
    }
    CmpIoFlush(w);
    EXPECT_FALSE(w.overflow);
    s.block.assign(room.begin(), room.begin() + CmpIoWrittenSize(w));
    return s;
}

// Literals of a skewed spread (rare ones get long codes), matches with
// every length value and distances mostly below 17.
FastToken MixedToken(std::mt19937 &rng, size_t written) {
    if (written == 0 || rng() % 5 < 2) {
        // Half the literals geometric (byte 0 half of them, byte 7 a
        // quarter...), so that their codes run from 1 bit to beyond the table.
        const uint32_t byte = rng() % 2 ? 7 * std::countr_zero(static_cast<uint32_t>(rng()) | (1u << 24))
                                        : static_cast<uint32_t>(rng() % 256);
        return {true, byte, 0};
    }
    uint32_t value = rng() % 4 == 0 ? rng() % 256 : rng() % 12;
    uint32_t distance;
    switch (rng() % 4) {
    case 0:
    case 1:
        distance = 1 + rng() % 16;
        break;
    case 2:
        distance = 17 + rng() % 300;
        break;
    default:
        distance = 1 + rng() % static_cast<uint32_t>(std::min<size_t>(written, kCmpWindow));
        break;
    }
    return {false, value, distance};
}

// The program's decoder on exact-size copies of the block and the output.
// Blocks larger than their output go to the mode's decoder directly, as
// CmpDecompress would reject them (the model reads them).
ModelResult ProgramDecode(const Bytes &block, uint32_t size) {
    Bytes exact(block);
    Bytes out(size);
    uint32_t ok;
    LogCapture quiet;
    if (exact.size() <= size) {
        ok = CmpDecompress(out.data(), size, exact.data(), static_cast<uint32_t>(exact.size()), nullptr, 0);
    } else {
        CmpIoReader r;
        CmpIoInit(r, exact.data(), static_cast<uint32_t>(exact.size()));
        const uint32_t mode = CmpIoRead(r, 4);
        ok = mode == CMP_MODE_PLAIN       ? CmpDecodePlain(out.data(), size, r)
             : mode == CMP_MODE_REFERENCE ? CmpDecodeReference(out.data(), size, r, nullptr, 0)
                                          : 0;
    }
    return {ok == 1, ok ? out : Bytes{}};
}

// Empty, or how the program's decoder and the model disagree.
std::string CompareWithModel(const Bytes &block, uint32_t size) {
    ModelResult ours = ProgramDecode(block, size);
    ModelResult model = ModelDecompress(size, block.data(), static_cast<uint32_t>(block.size()), nullptr, 0);
    if (ours.ok != model.ok)
        return ours.ok ? "success where the model fails" : "failure where the model succeeds";
    if (ours.ok && ours.data != model.data)
        return "different bytes from the model";
    return {};
}

// Runs the decoder's fast loop as built for every x86-64 while alive.
class GenericLoopScope {
public:
    GenericLoopScope() { CmpDecodeUseGenericLoopForTest(true); }
    ~GenericLoopScope() { CmpDecodeUseGenericLoopForTest(false); }
    GenericLoopScope(const GenericLoopScope &) = delete;
    GenericLoopScope &operator=(const GenericLoopScope &) = delete;
};

}  // namespace

TEST(CmpFastLoop, RandomTokenStreamsWithEveryBiasDecodeToTheirTokens) {
    uint32_t seed = 1;
    bool longMain = false, longDistance = false;
    for (uint32_t bias : {0u, 2u, 9u, 15u}) {
        for (size_t target : {20000u, 70000u}) {
            FastStream s = MakeFastStream(bias, seed++, target, MixedToken);
            longMain |= s.longestMainCode > kCmpHuffFastBits;
            longDistance |= s.longestDistanceCode > kCmpHuffSmallFastBits;
            const uint32_t size = static_cast<uint32_t>(s.expected.size());
            ModelResult ours = ProgramDecode(s.block, size);
            ASSERT_TRUE(ours.ok) << "bias " << bias << " target " << target;
            EXPECT_TRUE(ours.data == s.expected) << "bias " << bias << " target " << target;
            EXPECT_EQ(CompareWithModel(s.block, size), "") << "bias " << bias;
        }
    }
    EXPECT_TRUE(longMain) << "some main codes are longer than the one-look-up table";
    EXPECT_TRUE(longDistance) << "some distance codes are longer than the one-look-up table";
}

TEST(CmpFastLoop, OverlappingCopiesAtEveryShortDistanceAndEveryLengthCode) {
    // Distances 1..24 against every length code's smallest and largest
    // value, each match after a few literals of a fresh pattern; the biases
    // 0 and 15 give the shortest and longest lengths.
    for (uint32_t bias : {0u, 15u}) {
        uint32_t step = 0;
        FastTokenSource plan = [&step](std::mt19937 &rng, size_t) -> FastToken {
            const uint32_t at = step++;
            const uint32_t turn = at / 9;  // 8 literals, then the match
            if (at % 9 < 8)
                return {true, static_cast<uint32_t>(rng() % 256), 0};
            const uint32_t distance = 1 + turn % 24;
            const uint32_t k = (turn / 24) % (2 * kCmpLengthCodes) / 2;
            const uint32_t value =
                kCmpLengthRows[k].base + ((turn / 24) % 2 ? (1u << kCmpLengthRows[k].extraBits) - 1 : 0);
            return {false, value, distance};
        };
        FastStream s = MakeFastStream(bias, 40 + bias, 24 * 2 * kCmpLengthCodes * 150, plan);
        const uint32_t size = static_cast<uint32_t>(s.expected.size());
        ModelResult ours = ProgramDecode(s.block, size);
        ASSERT_TRUE(ours.ok) << "bias " << bias;
        for (size_t i = 0; i < size; ++i)
            ASSERT_EQ(ours.data[i], s.expected[i]) << "bias " << bias << " first wrong byte at " << i;
    }
}

TEST(CmpFastLoop, EveryEndNearTheMarginsAgreesWithTheModel) {
    // Matches up to 271 bytes long and literals, about 3 KiB: the fast loop
    // leaves for the careful one within 300 bytes of the output's end and 20
    // of the stream's. Every output size over the last 320 bytes, and the
    // stream cut at every byte over its last 64, must decode as the model
    // decodes them (the cut streams read zero bits past their end).
    for (uint32_t bias : {2u, 15u}) {
        FastStream s = MakeFastStream(bias, 60 + bias, 3000, MixedToken);
        const uint32_t size = static_cast<uint32_t>(s.expected.size());
        ModelResult whole = ProgramDecode(s.block, size);
        ASSERT_TRUE(whole.ok && whole.data == s.expected) << "bias " << bias;
        for (uint32_t cut = 0; cut <= 320 && cut <= size; ++cut)
            ASSERT_EQ(CompareWithModel(s.block, size - cut), "") << "bias " << bias << " output cut by " << cut;
        for (size_t cut = 1; cut <= 64 && cut <= s.block.size(); ++cut) {
            Bytes shorter(s.block.begin(), s.block.end() - static_cast<ptrdiff_t>(cut));
            ASSERT_EQ(CompareWithModel(shorter, size), "") << "bias " << bias << " stream cut by " << cut;
        }
    }
}

TEST(CmpFastLoop, DamagedLargeBlocksAgreeWithTheModel) {
    // Bit flips and overwritten words anywhere in blocks the fast loop
    // reads: bad prefixes, symbols outside the alphabets, distances before
    // the start and matches past the end must fail as the model fails them.
    std::mt19937 rng(99);
    uint32_t failures = 0, rounds = 0;
    for (uint32_t bias : {0u, 15u}) {
        FastStream s = MakeFastStream(bias, 80 + bias, 12000, MixedToken);
        const uint32_t size = static_cast<uint32_t>(s.expected.size());
        for (int round = 0; round < 150; ++round, ++rounds) {
            Bytes bad = s.block;
            for (uint32_t m = 1 + rng() % 3; m > 0; --m) {
                const size_t at = rng() % bad.size();
                if (rng() % 2)
                    bad[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                else
                    bad[at] = static_cast<uint8_t>(rng());
            }
            ASSERT_EQ(CompareWithModel(bad, size), "") << "bias " << bias << " round " << round;
            failures += !ProgramDecode(bad, size).ok;
        }
    }
    EXPECT_GT(failures, rounds / 4) << "much of the damage is detected, so the error paths ran";
}

TEST(CmpFastLoop, TheLoopBuiltForEveryProcessorDecodesAlike) {
    // This machine may run the other build of the loop by default.
    GenericLoopScope generic;
    for (uint32_t bias : {0u, 15u}) {
        FastStream s = MakeFastStream(bias, 120 + bias, 40000, MixedToken);
        const uint32_t size = static_cast<uint32_t>(s.expected.size());
        ModelResult ours = ProgramDecode(s.block, size);
        ASSERT_TRUE(ours.ok) << "bias " << bias;
        EXPECT_TRUE(ours.data == s.expected) << "bias " << bias;
        std::mt19937 rng(bias);
        for (int round = 0; round < 60; ++round) {
            Bytes bad = s.block;
            bad[rng() % bad.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            ASSERT_EQ(CompareWithModel(bad, size), "") << "bias " << bias << " round " << round;
        }
    }
}
