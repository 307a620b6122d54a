/*
 * Tests three kinds of generator: the one held by the current context, the CRandom object that a
 * caller owns, and the one the whole process shares behind RtlRand. ContextScope gives a test its
 * own context, so its draws start at the default seeds and leave other contexts alone. Results are
 * compared with worked-out constants, std::minstd_rand, or a second generator stepped from the
 * same seeds. Shared state outlives a test, so the tests that use it seed it before drawing.
 */
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "Base/files/RtlApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Makes a fresh context current for one scope.
class ContextScope {
public:
    // RandomRegister comes before PropContextCreate because the generator is made by a registered
    // create function, which runs while the context is being built.
    explicit ContextScope(uint32_t flags = 0) {
        RandomRegister();
        m_previous = PropGetContext();
        m_context = PropContextCreate(flags);
        PropSetContext(m_context);
    }
    // The previous context is made current again before this one is destroyed, so nested scopes
    // unwind in order.
    ~ContextScope() {
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }

private:
    CPropContext *m_previous;
    CPropContext *m_context;
};

// The first draw after seeding (0, 0): both halves start from the defaults.
constexpr uint32_t kFirstZ = 36969u * 0x55E5u + 0x159Au;
// In each half the low 16 bits of the state are multiplied and the high 16 bits are added as the
// carry.
constexpr uint32_t kFirstW = 18000u * 0x3BB5u + 0x1F12u;
constexpr uint32_t kFirstDraw = (kFirstZ << 16) + kFirstW;

}  // namespace

TEST(Random, EachNewContextStartsItsOwnSequenceAtTheDefaultSeeds) {
    ContextScope outer;
    EXPECT_EQ(RandomGet(), kFirstDraw);
    uint32_t second = RandomGet();
    {
        ContextScope inner;
        EXPECT_EQ(RandomGet(), kFirstDraw) << "a new context does not continue another's sequence";
    }
    RandomSetSeeds(0, 0);
    EXPECT_EQ(RandomGet(), kFirstDraw);
    EXPECT_EQ(RandomGet(), second);
}

TEST(Random, ThreadsWithoutAContextDrawFromTheDefaultGenerator) {
    ASSERT_EQ(PropGetContext(), nullptr);
    RandomSetSeeds(7, 9);
    CMwcRandom reference;
    CMwcRandomSeed(&reference, 7, 9);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(RandomGet(), CMwcRandomNext(&reference));
}

TEST(Random, AContextWithoutAGeneratorIsAFailedAssertion) {
    ContextScope empty(kPropNoCreate);
    EXPECT_ASSERTS(RandomGet());
    EXPECT_ASSERTS(RandomSetSeeds(1, 2));
}

TEST(Random, IntegerAndFloatDrawsStayInTheirRanges) {
    ContextScope scope;
    for (int i = 0; i < 1000; ++i) {
        // The upper bound is excluded, so 5 to 6 can only give 5, and 5 to 5 is empty and asserts
        // below.
        EXPECT_EQ(RandomGetInt(5, 6), 5u);
        uint32_t v = RandomGetInt(10, 20);
        EXPECT_TRUE(v >= 10 && v < 20) << v;
        float r = RandomGetRange(0.0f, 2.0f);
        EXPECT_TRUE(r >= 0.0f && r < 2.0f) << r;
    }
    EXPECT_ASSERTS(RandomGetInt(5, 5));
}

TEST(Random, FloatOfTheLargestDrawStaysBelowOne) {
    ContextScope scope;
    // Seeds whose first draw is 0xFFFFFFFF: z' = a, and w' fills the rest.
    const uint32_t a = 0xC000;
    // z' << 16 is 0xC0000000, so w' has to be 0x3FFFFFFF. Divided by 18000 that is 59652,
    // remainder 5823; as the low and high half of seedW they step to 59652 * 18000 + 5823. The low
    // half of seedZ is zero, so it steps to its high half, a.
    const uint32_t wanted = ((0xFFFFu - a) << 16) | 0xFFFFu;
    const uint32_t wLow = wanted / 18000u, wHigh = wanted % 18000u;
    ASSERT_LT(wLow, 0x10000u);
    const uint32_t seedW = (wHigh << 16) | wLow, seedZ = a << 16;
    CMwcRandom check;
    CMwcRandomSeed(&check, seedW, seedZ);
    ASSERT_EQ(CMwcRandomNext(&check), 0xFFFFFFFFu);
    RandomSetSeeds(seedW, seedZ);
    float f = RandomGetFloat();
    EXPECT_LT(f, 1.0f);
    // The largest float below 1. A plain conversion of 0xFFFFFFFF to float rounds up to 2^32, and
    // scaling that would give 1.0.
    EXPECT_EQ(f, 0x1.fffffep-1f);
}

TEST(RandomSeeded, SequencesEqualStdMinstdRand) {
    for (uint32_t seed : {1u, 42u, 0x7FFFFFFEu, kRandomDefaultSeed}) {
        CRandom generator;
        RandomSeed(&generator, seed);
        std::minstd_rand reference(seed);
        for (int i = 0; i < 100000; ++i)
            ASSERT_EQ(RandomNext(&generator), reference()) << "seed " << seed << " draw " << i;
    }
    CRandom zero;
    RandomSeed(&zero, 0);
    std::minstd_rand reference(kRandomDefaultSeed);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(RandomNext(&zero), reference()) << "a zero seed stands for 123459876";
}

TEST(RandomSeeded, SeedOneGivesTheKnownFirstValues) {
    CRandom generator;
    RandomSeed(&generator, 1);
    EXPECT_EQ(RandomNext(&generator), 48271u);
    // 48271 * 48271 is 2330089441; less the modulus 2^31 - 1 that leaves 182605794.
    EXPECT_EQ(RandomNext(&generator), 182605794u);
    EXPECT_EQ(RandomNext(&generator), 1291394886u);
    RandomSeed(&generator, 1);
    EXPECT_EQ(RandomNext(&generator), 48271u) << "seeding restarts the sequence";
}

TEST(RandomSeeded, RangesAreInclusiveAndFloatsStayBelowOne) {
    CRandom generator;
    RandomSeed(&generator, 99);
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        // Unlike RandomGetInt, the upper bound is included, so equal bounds are valid and -3 to 3
        // has seven values.
        EXPECT_EQ(RandomNextRange(&generator, 5, 5), 5);
        int32_t v = RandomNextRange(&generator, -3, 3);
        EXPECT_TRUE(v >= -3 && v <= 3) << v;
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 7u) << "both ends are reached";
    EXPECT_ASSERTS(RandomNextRange(&generator, 3, 2));
    // This seed's next state is 2^31 - 2, which rounds to 2^31 as a float.
    RandomSeed(&generator, 247665088);
    float f = RandomNextFloat(&generator);
    EXPECT_EQ(generator.state, 0x7FFFFFFEu);
    EXPECT_LT(f, 1.0f);
}

// The runtime library's generator from seed 1 gives the widely published
// first values 41, 18467, 6334, 26500, 19169.
TEST(RandomProcess, SeedOneGivesTheRuntimeLibrarysFirstValues) {
    RtlRandSeed(1);
    const uint32_t want[] = {41, 18467, 6334, 26500, 19169, 15724};
    for (uint32_t w : want)
        EXPECT_EQ(RtlRand(), w);
    RtlRandSeed(1);
    EXPECT_EQ(RtlRand(), 41u) << "seeding restarts the sequence";
    RtlRandSeed(1);
    EXPECT_EQ(RtlRandUnit(), 41.0f / 32768.0f);
}

TEST(RandomProcess, ConcurrentDrawsLoseNoStep) {
    RtlRandSeed(7);
    std::vector<uint32_t> seen[2];
    std::thread a([&] {
        for (int i = 0; i < 5000; ++i)
            seen[0].push_back(RtlRand());
    });
    for (int i = 0; i < 5000; ++i)
        seen[1].push_back(RtlRand());
    a.join();
    uint32_t state = 7;
    // How the threads interleave is open and draws can repeat, so both sides are compared as
    // multisets. Two draws made from the same state would show up as a doubled value and a missing
    // one.
    std::multiset<uint32_t> want, got;
    for (int i = 0; i < 10000; ++i)
        want.insert(RandLcgNext(&state));
    for (const auto &s : seen)
        got.insert(s.begin(), s.end());
    EXPECT_EQ(got, want) << "the two threads drew the sequence between them";
    // The state is shared by the process, so it is put back to seed 1.
    RtlRandSeed(1);
}
