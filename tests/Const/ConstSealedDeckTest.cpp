// Sealed decks on fixture pools: the deal, the counts and the membership
// test that must agree with the deal.
#include <algorithm>
#include <vector>

#include "Base/rtl/Random.h"
#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "TestSupport/TestSupport.h"

namespace {

using IConstSealedDeck::List;
using IConstSealedDeck::Pools;

// Pools of professions 1..10 with skills numbered 100 p + k: fixed skills
// from k = 0, group A from 10, group B from 20, common from 30, elite from 70.
// Profession 7 has groups A (9) and B (5), profession 4 group A (5).
struct FixturePools {
    // Owns the skill numbers that the lists in pools point to. Copying a FixturePools would leave
    // the copy's pools pointing into the original's vectors, so the tests build it in place and
    // only read it.
    std::vector<uint32_t> lists[11][4];
    Pools pools[12] = {};
    FixturePools() {
        // Indexed by profession, with entry 0 unused. Professions 3 and 8 have no fixed skill and
        // profession 2 has two.
        const uint32_t fixed[11] = {0, 1, 2, 0, 1, 1, 1, 1, 0, 1, 1};
        const uint32_t groupA[11] = {0, 0, 0, 0, 5, 0, 0, 9, 0, 0, 0};
        const uint32_t groupB[11] = {0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0};
        for (uint32_t p = 1; p <= 10; ++p) {
            const uint32_t base = 100 * p;
            // kConstSkillCount fills a fixed slot that is not used, since 0 is a real skill.
            pools[p].fixed[0] = fixed[p] >= 1 ? base : kConstSkillCount;
            pools[p].fixed[1] = fixed[p] >= 2 ? base + 1 : kConstSkillCount;
            for (uint32_t k = 0; k < groupA[p]; ++k)
                lists[p][0].push_back(base + 10 + k);
            for (uint32_t k = 0; k < groupB[p]; ++k)
                lists[p][1].push_back(base + 20 + k);
            // Gives 26 to 35 skills. The largest, for profession 10, ends at base + 64, below the
            // elites at base + 70, so a skill's last two digits tell its pool.
            for (uint32_t k = 0; k < 25 + p; ++k)
                lists[p][2].push_back(base + 30 + k);
            for (uint32_t k = 0; k < 8; ++k)
                lists[p][3].push_back(base + 70 + k);
            // The lists are taken only after the last push_back, because a growing vector may move
            // its storage and leave the pointers stale.
            pools[p].groupA = AsList(lists[p][0]);
            pools[p].groupB = AsList(lists[p][1]);
            pools[p].common = AsList(lists[p][2]);
            pools[p].elite = AsList(lists[p][3]);
        }
    }
    static List AsList(const std::vector<uint32_t> &v) { return {v.data(), static_cast<uint32_t>(v.size())}; }

    std::vector<uint32_t> Build(uint32_t seed, uint32_t kind, uint32_t profession, uint32_t elitesExcluded) const {
        CArray<uint32_t> out;
        // Profession 11 stands for all professions and 0 for the shared skills alone; 1 to 10 deal
        // a single profession.
        IConstSealedDeck::Build(pools, &out, seed, kind, profession, elitesExcluded);
        return std::vector<uint32_t>(out.begin(), out.end());
    }
    uint32_t Has(uint32_t skill, uint32_t seed, uint32_t profession, uint32_t elite) const {
        return IConstSealedDeck::Has(pools, skill, seed, profession, elite);
    }
};

bool Holds(const std::vector<uint32_t> &deck, uint32_t skill) {
    return std::find(deck.begin(), deck.end(), skill) != deck.end();
}

}  // namespace

TEST(SealedDeck, TheDealStepAddsTwoToTheThirtyFirstWhereTheBaseGeneratorAddsOneLess) {
    // From tests/Const/random_sequences.py: seed 44488 turns negative at the
    // first step, seed 1 at the fifth.
    struct Case {
        uint32_t seed;
        uint32_t base[6];
        uint32_t deck[6];
    };
    // With seed 44488 the first step comes to -3399. The base generator adds 2147483647 and gives
    // 2147480248, the deal adds one more and gives 2147480249. From there the two sequences part.
    // Seed 1 agrees for four steps, then differs by 1 and on the next step by 48271, the
    // multiplier.
    const Case cases[] = {
        {0,
         {264553971, 1346969079, 182032190, 1520243613, 2015741486, 1520708783},
         {264553971, 1346969079, 182032190, 1520243613, 2015741486, 1520708783}},
        {1,
         {48271, 182605794, 1291394886, 1914720637, 2078669041, 407355683},
         {48271, 182605794, 1291394886, 1914720637, 2078669042, 407403954}},
        {44488,
         {2147480248, 1983410518, 2093163824, 5356954, 887488894, 1972611918},
         {2147480249, 1983458790, 128334242, 1479357634, 1946120770, 1671034302}},
    };
    for (const Case &c : cases) {
        CRandom base;
        RandomSeed(&base, c.seed);
        // Seed 0 would keep a multiplying generator at 0, so it is replaced by this value.
        // RandomStep takes a bare state, and the replacement has to be made here.
        uint32_t state = c.seed ? c.seed : 123459876;
        for (uint32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(RandomNext(&base), c.base[i]) << c.seed << " step " << i;
            // The result is both the number drawn and the state for the next step.
            state = IConstSealedDeck::RandomStep(state);
            EXPECT_EQ(state, c.deck[i]) << c.seed << " step " << i;
        }
    }
}

TEST(SealedDeck, Counts) {
    // For kind 20 the two counts do not always add up to 20: profession 2 gets 4 + 19 = 23 and
    // professions 4 to 6 get 5 + 20 = 25. Kinds 12 and 7 split the same way for all professions, 3
    // + 9 and 1 + 6.
    const uint32_t elites[10] = {3, 4, 4, 5, 5, 5, 3, 4, 3, 3};
    const uint32_t others[10] = {17, 19, 16, 20, 20, 20, 17, 16, 17, 17};
    for (uint32_t p = 1; p <= 10; ++p) {
        EXPECT_EQ(ConstSealedDeckEliteCount(20, p), elites[p - 1]);
        EXPECT_EQ(ConstSealedDeckOtherCount(20, p), others[p - 1]);
        EXPECT_EQ(ConstSealedDeckEliteCount(12, p), 3u);
        EXPECT_EQ(ConstSealedDeckOtherCount(12, p), 9u);
        EXPECT_EQ(ConstSealedDeckEliteCount(7, p), 1u);
        EXPECT_EQ(ConstSealedDeckOtherCount(7, p), 6u);
    }
    // The counts exist for one profession at a time, so 0 and 11, which Build accepts, are refused
    // here.
    EXPECT_ASSERTS(ConstSealedDeckEliteCount(20, 0));
    EXPECT_ASSERTS(ConstSealedDeckOtherCount(20, 11));
    EXPECT_ASSERTS(ConstSealedDeckHas(5, 1, 11, 0));
}

TEST(SealedDeck, DecksHaveTheirSizesFixedSkillsAndNoRepeats) {
    const FixturePools f;
    // The last two seeds have the top bit set and are negative when read as signed numbers.
    for (uint32_t seed : {1u, 77u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(f.Build(seed, 20, 11, 0), f.Build(seed, 20, 11, 0)) << "the same seed deals the same deck";
        for (uint32_t p = 1; p <= 10; ++p) {
            for (uint32_t kind : {12u, 20u}) {
                const std::vector<uint32_t> deck = f.Build(seed, kind, p, 0);
                // Taken from the count functions and not from kind, because a deck of kind 20 can
                // hold 23 or 25 skills.
                const uint32_t size = ConstSealedDeckEliteCount(kind, p) + ConstSealedDeckOtherCount(kind, p);
                EXPECT_EQ(deck.size(), size) << "seed " << seed << " profession " << p << " kind " << kind;
                // Sorts a copy, since equal skills must become neighbours for adjacent_find while
                // deck[0] below needs the order of the deal.
                std::vector<uint32_t> sorted = deck;
                std::sort(sorted.begin(), sorted.end());
                EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
                // Professions without a fixed skill have no set first card.
                if (f.pools[p].fixed[0] != kConstSkillCount) {
                    EXPECT_EQ(deck[0], f.pools[p].fixed[0]);
                }
                // Relies on the fixture's numbering: skill 570 leaves 70 and is elite, 564 is not.
                const uint32_t elitesDealt = static_cast<uint32_t>(
                    std::count_if(deck.begin(), deck.end(), [](uint32_t s) { return s % 100 >= 70; }));
                EXPECT_EQ(elitesDealt, ConstSealedDeckEliteCount(kind, p));
            }
            // Leaving out the elites makes the deck smaller and nothing takes their place:
            // profession 2 gets 19 skills, not 23.
            const std::vector<uint32_t> noElites = f.Build(seed, 20, p, 1);
            EXPECT_EQ(noElites.size(), ConstSealedDeckOtherCount(20, p));
        }
    }
}

TEST(SealedDeck, AllProfessionsDealInTheDrawOrderThenTheSharedSkills) {
    const FixturePools f;
    std::vector<uint32_t> joined;
    // The draw order is part of the result and is not numeric. Joining decks that were dealt
    // separately from the same seed gives the full deal, so no profession's cards depend on those
    // dealt before it. That is what lets membership be tested for one profession alone.
    for (uint32_t p : {7u, 5u, 4u, 6u, 3u, 1u, 2u, 10u, 8u, 9u}) {
        const std::vector<uint32_t> deck = f.Build(4242, 20, p, 0);
        joined.insert(joined.end(), deck.begin(), deck.end());
    }
    // Skills 0 and 2 come once, at the very end, and are not part of a single profession's deck.
    joined.push_back(0);
    joined.push_back(2);
    EXPECT_EQ(f.Build(4242, 20, 11, 0), joined);
    EXPECT_EQ(f.Build(4242, 20, 0, 0), (std::vector<uint32_t>{0, 2}));
}

TEST(SealedDeck, SeedZeroDealsNothingAndRestrictsNothing) {
    const FixturePools f;
    CArray<uint32_t> out;
    // The array starts with one entry to show that a seed of 0 neither adds to it nor clears it.
    ArrayPush(&out, 9u);
    IConstSealedDeck::Build(f.pools, &out, 0, 20, 11, 0);
    EXPECT_EQ(out.Count(), 1u);
    // Without a seed each skill counts as held, whatever the profession or elite argument says.
    for (uint32_t skill : {0u, 530u, 3421u})
        for (uint32_t p : {0u, 5u, 10u})
            EXPECT_EQ(f.Has(skill, 0, p, skill == 530), 1u);
}

TEST(SealedDeck, ProfessionZeroHoldsOnlyTheSharedSkills) {
    const FixturePools f;
    // Agrees with Build for profession 0, which deals just skills 0 and 2. Skill 530 is in
    // profession 5's common pool and does not count here.
    EXPECT_EQ(f.Has(0, 9, 0, 0), 1u);
    EXPECT_EQ(f.Has(2, 9, 0, 0), 1u);
    EXPECT_EQ(f.Has(1, 9, 0, 0), 0u);
    EXPECT_EQ(f.Has(530, 9, 0, 0), 0u);
}

TEST(SealedDeck, ProfessionSevenAlwaysHoldsOneSkillOfEachGroup) {
    const FixturePools f;
    bool secondOfAGroupDealt = false;
    for (uint32_t seed = 1; seed < 400; ++seed) {
        // The multiplier is odd, so the product cannot wrap to 0 for these seeds; a seed of 0
        // would deal nothing and fail the checks below.
        const std::vector<uint32_t> deck = f.Build(seed * 2654435761u, 20, 7, 1);
        uint32_t a = 0, b = 0;
        for (uint32_t s : deck) {
            // Group A is 710 to 718 and group B 720 to 724, as the fixture numbers them.
            a += s >= 710 && s < 719;
            b += s >= 720 && s < 725;
        }
        EXPECT_GE(a, 1u);
        EXPECT_GE(b, 1u);
        // Collected over all seeds, since a single deck need not hold a second skill of a group.
        // It shows that the members not picked from a group can still come up in the rest of the
        // deal.
        secondOfAGroupDealt |= a > 1 || b > 1;
    }
    EXPECT_TRUE(secondOfAGroupDealt) << "the other group members stay in the working pool";
}

TEST(SealedDeck, MembershipAgreesWithTheDealForEverySkill) {
    const FixturePools f;
    for (uint32_t round = 0; round < 60; ++round) {
        // Round 0 uses the seed whose first step turns negative, where the deal's generator leaves
        // the base one. Membership has to follow the same sequence or it disagrees with the deck.
        const uint32_t seed = round == 0 ? 44488 : round * 0x9E3779B9u;
        for (uint32_t p = 1; p <= 10; ++p) {
            const std::vector<uint32_t> deck = f.Build(seed, 20, p, 0);
            // Runs through all hundred numbers, including those in no pool, such as 100 p + 5,
            // which must be reported as not held.
            for (uint32_t k = 0; k < 100; ++k) {
                const uint32_t skill = 100 * p + k;
                // The caller says whether the skill is elite, and it has to match the pool the
                // skill is in.
                const uint32_t elite = k >= 70;
                EXPECT_EQ(f.Has(skill, seed, p, elite), Holds(deck, skill) ? 1u : 0u)
                    << "seed " << seed << " profession " << p << " skill " << skill;
            }
            // Takes the first common skill of the next profession, with 10 going round to 1:
            // profession 5 is asked about 630 and profession 10 about 130.
            EXPECT_EQ(f.Has(100 * ((p % 10) + 1) + 30, seed, p, 0), 0u) << "another profession's skill";
        }
    }
}

TEST(SealedDeck, RealPools) {
    if (IConstSealedDeck::Status().supplied < IConstSealedDeck::Status().total)
        GTEST_SKIP() << "constant data not supplied";
    CArray<uint32_t> out;
    ConstSealedDeckBuild(&out, 1234, 20, 11, 0);
    // Starts at 2 for the shared skills 0 and 2. The ten decks of kind 20 add 218, for 220 in all.
    uint32_t expected = 2;
    for (uint32_t p = 1; p <= 10; ++p)
        expected += ConstSealedDeckEliteCount(20, p) + ConstSealedDeckOtherCount(20, p);
    EXPECT_EQ(out.Count(), expected);
    for (uint32_t skill : out) {
        // The shared skills are dealt outside the professions' decks, so asking for them under a
        // profession would not fit.
        if (skill == 0 || skill == 2)
            continue;
        // Profession and elite flag come from the skill table, so this also checks that the pools
        // agree with it: a skill placed in the wrong pool is dealt but not found.
        const SkillDef *def = ConstGetSkill(skill);
        EXPECT_EQ(ConstSealedDeckHas(skill, 1234, def->profession, (def->flags & kConstSkillFlagElite) ? 1 : 0), 1u)
            << skill;
    }
}
