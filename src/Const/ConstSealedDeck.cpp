// Sealed decks: the skill pools of the ten professions and the deal of a deck
// from a 32-bit seed. The deck builder and the membership test walk the same
// draws, so a skill is in the deck exactly when the builder would deal it.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

using IConstSealedDeck::List;
using IConstSealedDeck::Pools;

// Turns a seed into a deck in two stages. The seed first drives a generator for twenty draws, two
// per profession, and each draw then becomes the sub-seed of a separate deal, one for non-elite
// skills and one for elites. Build appends what is dealt to an array, while Has repeats only the
// deal that concerns one skill. The order of the draws and of the pool entries is therefore part
// of the result: changing either changes the deck that a seed gives.
constexpr uint32_t kProfessions = 10;
// One past the last profession: it asks Build for all ten, while 0 asks for the shared skills
// alone.
constexpr uint32_t kAllProfessions = 11;
constexpr uint32_t kFullDeck = 20;
// One past the last skill id, so it can mark an empty fixed slot and, passed as a target, match
// nothing in the pools.
constexpr uint32_t kNoSkill = kConstSkillCount;
// Position j ties a profession to draws j and j + 10, and is also its turn in Build's output.
// Profession 4 stands at position 2, so its sub-seeds are draws 2 and 12.
constexpr uint32_t kDrawOrder[kProfessions] = {7, 5, 4, 6, 3, 1, 2, 10, 8, 9};
// Entry 0 is padding so that the profession number indexes directly. The two counts need not add
// up to 20: profession 4 gets 5 elites and 20 others.
constexpr uint32_t kFullElites[kProfessions + 1] = {0, 3, 4, 4, 5, 5, 5, 3, 4, 3, 3};
constexpr uint32_t kFullOthers[kProfessions + 1] = {0, 17, 19, 16, 20, 20, 20, 17, 16, 17, 17};
// Part of every deck built for all professions or for none.
constexpr uint32_t kSharedSkills[] = {0, 2};
constexpr uint32_t kZeroSeed = 123459876;

// The pool sizes of professions 1..10.
constexpr uint32_t kFixedSize[kProfessions + 1] = {0, 1, 2, 0, 1, 1, 1, 1, 0, 1, 1};
constexpr uint32_t kCommonSize[kProfessions + 1] = {0, 102, 102, 104, 100, 101, 107, 69, 65, 68, 67};
constexpr uint32_t kGroupASize[kProfessions + 1] = {0, 0, 0, 0, 5, 0, 0, 9, 19, 0, 0};
constexpr uint32_t kGroupBSize[kProfessions + 1] = {0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0};
constexpr uint32_t kEliteSize[kProfessions + 1] = {0, 36, 35, 35, 34, 32, 35, 24, 25, 15, 15};

enum DeckList : uint32_t { FIXED, COMMON, GROUP_A, GROUP_B, ELITE, kDeckListCount };

struct DeckRow {
    uint32_t profession;
    DeckList list;
    uint32_t skill;
};
// Row 0 is a sentinel so that a data file of no rows still makes an array.
constexpr DeckRow kRows[] = {
    {0, FIXED, kNoSkill},
#define DECK(profession, list, skill) {profession, list, skill},
#include "Const/data/SealedDeck.inc"
#undef DECK
};
constexpr uint32_t kRowCount = sizeof kRows / sizeof kRows[0];

constexpr uint32_t Capacity(uint32_t profession, DeckList list) {
    switch (list) {
    case FIXED: return kFixedSize[profession];
    case COMMON: return kCommonSize[profession];
    case GROUP_A: return kGroupASize[profession];
    case GROUP_B: return kGroupBSize[profession];
    default: return kEliteSize[profession];
    }
}

// Counts rows per profession and list at compile time; a list may be short but not overlong. The
// cap on FIXED, 2 at most, also keeps BuiltTables within the two slots of pools.fixed.
constexpr bool RowsValid() {
    uint32_t counts[kProfessions + 1][kDeckListCount] = {};
    for (uint32_t i = 1; i < kRowCount; ++i) {
        const DeckRow &row = kRows[i];
        // This test has to come first, because profession and list index the counts below.
        if (row.profession < 1 || row.profession > kProfessions || row.list >= kDeckListCount ||
            row.skill >= kConstSkillCount)
            return false;
        if (++counts[row.profession][row.list] > Capacity(row.profession, row.list))
            return false;
    }
    return true;
}
static_assert(RowsValid(), "data/SealedDeck.inc: professions 1..10, skills 0..3421, no list over its size");

constexpr uint32_t kSkillsMax = kRowCount;  // every row in one run

struct Tables {
    uint32_t skills[kSkillsMax];
    Pools pools[kAllProfessions + 1];
};

// The pools as runs of one array, in data-file order within each list.
struct BuiltTables {
    Tables t;
    // Scans all rows once per profession and list, with at marking where the current run starts.
    // The lists point into this object's own skills array, so a copy would still refer to the
    // original.
    BuiltTables() : t() {
        uint32_t at = 0;
        for (uint32_t p = 1; p <= kProfessions; ++p) {
            Pools &pools = t.pools[p];
            pools.fixed[0] = pools.fixed[1] = kNoSkill;
            uint32_t fixed = 0;
            List *lists[kDeckListCount] = {nullptr, &pools.common, &pools.groupA, &pools.groupB, &pools.elite};
            for (uint32_t list = 0; list < kDeckListCount; ++list) {
                if (list != FIXED)
                    *lists[list] = {&t.skills[at], 0};
                for (uint32_t i = 1; i < kRowCount; ++i) {
                    if (kRows[i].profession != p || kRows[i].list != list)
                        continue;
                    if (list == FIXED)
                        pools.fixed[fixed++] = kRows[i].skill;
                    else
                        t.skills[at + lists[list]->count++] = kRows[i].skill;
                }
                if (list != FIXED)
                    at += lists[list]->count;
            }
        }
    }
};
const BuiltTables g_tables;

uint32_t CheckedProfession(uint32_t profession) {
    ASSERT(profession >= 1 && profession <= kProfessions);
    return profession;
}

// The deal's generator. It is not the base library's RandomNext: a negative
// signed step adds 2^31 here, not 2^31 - 1, and decks dealt for stored seeds
// have always followed this sequence, so it keeps its own step.
struct DeckRandom {
    uint32_t state;
};

void DeckSeed(DeckRandom *random, uint32_t seed) {
    random->state = seed ? seed : kZeroSeed;
}

uint32_t DeckNext(DeckRandom *random) {
    random->state = IConstSealedDeck::RandomStep(random->state);
    return random->state;
}

uint32_t FixedCount(const Pools &pools) {
    return (pools.fixed[0] != kNoSkill) + (pools.fixed[1] != kNoSkill);
}

// The two draws of a profession: its non-elite and its elite sub-seed.
void ProfessionDraws(uint32_t seed, uint32_t profession, uint32_t *other, uint32_t *elite) {
    DeckRandom random;
    DeckSeed(&random, seed);
    uint32_t draws[2 * kProfessions];
    for (uint32_t &draw : draws)
        draw = DeckNext(&random);
    for (uint32_t j = 0; j < kProfessions; ++j)
        if (kDrawOrder[j] == profession) {
            *other = draws[j];
            *elite = draws[kProfessions + j];
            return;
        }
    ASSERT(false);
}

// One deal of n skills from the groups and the pool with sub-seed. With out,
// every dealt skill is appended; with no out, the deal stops at the first
// dealing of target and answers 1 (0 when target is never dealt, also when it
// never entered the working pool, which skips the draw loop).
uint32_t Deal(CArray<uint32_t> *out, uint32_t target, uint32_t subSeed, uint32_t n, const List &groupA,
              const List &groupB, const List &pool) {
    DeckRandom random;
    DeckSeed(&random, subSeed);
    CArray<uint32_t> working;
    bool targetInPool = false;
    const List *groups[2] = {&groupA, &groupB};
    for (const List *group : groups) {
        if (group->count == 0)
            continue;
        // A non-empty group deals exactly one skill, even when n is already 0. Its other skills
        // join the working pool ahead of the common ones.
        const uint32_t r = DeckNext(&random) % group->count;
        const uint32_t pick = group->ids[r];
        if (out)
            ArrayPush(out, pick);
        else if (pick == target)
            return 1;
        // With full lists, profession 7 in a deck of kind 20 starts at n = 17 - 1 fixed = 16. Its
        // groups of 9 and 5 deal one each, and the loop below deals 14 more from 8 + 4 + 69 = 81.
        if (n > 0)
            --n;
        for (uint32_t k = 0; k < group->count; ++k)
            if (k != r) {
                ArrayPush(&working, group->ids[k]);
                targetInPool |= group->ids[k] == target;
            }
    }
    for (uint32_t k = 0; k < pool.count; ++k) {
        ArrayPush(&working, pool.ids[k]);
        targetInPool |= pool.ids[k] == target;
    }
    if (!out && !targetInPool)
        return 0;
    // A pool smaller than n is dealt out completely and the deal ends short.
    while (n > 0 && working.Count() > 0) {
        const uint32_t r = DeckNext(&random) % working.Count();
        const uint32_t pick = working[r];
        if (out)
            ArrayPush(out, pick);
        else if (pick == target)
            return 1;
        // Closing the gap keeps the remaining skills in order. Filling it with the last entry
        // would make later draws land on different skills.
        for (uint32_t k = r + 1; k < working.Count(); ++k)
            working[k - 1] = working[k];
        ArrayTruncate(&working, working.Count() - 1);
        --n;
    }
    return 0;
}

const List kNoList = {nullptr, 0};

}  // namespace

// Multiplies by 48271 modulo about 2^31 without 64-bit arithmetic: modulo 2^32, y equals 48271 *
// (state % 44488) - 3399 * q. State 1 gives 48271; state 44488 gives -3399, which the correction
// turns into 2147480249.
uint32_t IConstSealedDeck::RandomStep(uint32_t state) {
    const uint32_t q = state / 44488;
    uint32_t y = state * 48271u - q * 2147483647u;
    if (static_cast<int32_t>(y) < 0)
        y += 0x80000000u;
    // The correction clears the top bit, so results stay within 1 to 2^31 - 1; a zero is replaced
    // because it would multiply to zero again.
    return y ? y : kZeroSeed;
}

// Appends to out without clearing it, and adds nothing for seed 0. For each chosen profession the
// order is fixed skills, other skills, elites; pools is indexed by profession, so it needs entries
// up to 10.
void IConstSealedDeck::Build(const Pools *pools, CArray<uint32_t> *out, uint32_t seed, uint32_t kind,
                             uint32_t profession, uint32_t elitesExcluded) {
    ASSERT(out);
    ASSERT(profession <= kAllProfessions);
    if (seed == 0)
        return;
    DeckRandom random;
    DeckSeed(&random, seed);
    uint32_t draws[2 * kProfessions];
    // All twenty are drawn even for a single profession, so its part is the same as in a deck for
    // all.
    for (uint32_t &draw : draws)
        draw = DeckNext(&random);
    for (uint32_t j = 0; j < kProfessions; ++j) {
        const uint32_t p = kDrawOrder[j];
        if (profession != kAllProfessions && profession != p)
            continue;
        const Pools &own = pools[p];
        uint32_t fixed = 0;
        for (uint32_t skill : own.fixed)
            if (skill != kNoSkill) {
                ArrayPush(out, skill);
                ++fixed;
            }
        // Fixed skills count towards the others. The subtraction is clamped because it is
        // unsigned: kind 1 gives profession 2 one other skill, and two fixed ones would wrap it.
        const uint32_t others = ConstSealedDeckOtherCount(kind, p);
        Deal(out, kNoSkill, draws[j], others > fixed ? others - fixed : 0, own.groupA, own.groupB, own.common);
        if (!elitesExcluded)
            Deal(out, kNoSkill, draws[kProfessions + j], ConstSealedDeckEliteCount(kind, p), kNoList, kNoList,
                 own.elite);
    }
    if (profession == kAllProfessions || profession == 0)
        for (uint32_t skill : kSharedSkills)
            ArrayPush(out, skill);
}

// Answers for a deck of kind 20. Seed 0 accepts every skill, and the shared skills are tested only
// under profession 0. Otherwise elite selects which one of the profession's two deals is replayed,
// so a skill is not looked for in the other.
uint32_t IConstSealedDeck::Has(const Pools *pools, uint32_t skill, uint32_t seed, uint32_t profession,
                               uint32_t elite) {
    if (seed == 0)
        return 1;
    if (profession == 0) {
        for (uint32_t shared : kSharedSkills)
            if (skill == shared)
                return 1;
        return 0;
    }
    const uint32_t eliteCount = ConstSealedDeckEliteCount(kFullDeck, profession);
    const uint32_t otherCount = ConstSealedDeckOtherCount(kFullDeck, profession);
    uint32_t otherSeed = 0;
    uint32_t eliteSeed = 0;
    ProfessionDraws(seed, profession, &otherSeed, &eliteSeed);
    const Pools &own = pools[profession];
    if (elite)
        return Deal(nullptr, skill, eliteSeed, eliteCount, kNoList, kNoList, own.elite);
    // The first test keeps an empty slot from matching when skill itself is kNoSkill.
    for (uint32_t fixed : own.fixed)
        if (fixed != kNoSkill && fixed == skill)
            return 1;
    const uint32_t fixed = FixedCount(own);
    return Deal(nullptr, skill, otherSeed, otherCount > fixed ? otherCount - fixed : 0, own.groupA, own.groupB,
                own.common);
}

// Compares the supplied rows, less the sentinel, with the sum of all list sizes, 1218.
IConst::TableStatus IConstSealedDeck::Status() {
    uint32_t total = 0;
    for (uint32_t p = 1; p <= kProfessions; ++p)
        total += kFixedSize[p] + kCommonSize[p] + kGroupASize[p] + kGroupBSize[p] + kEliteSize[p];
    return {"sealed-deck pools", kRowCount - 1, total};
}

uint32_t ConstSealedDeckEliteCount(uint32_t kind, uint32_t profession) {
    CheckedProfession(profession);
    return kind == kFullDeck ? kFullElites[profession] : kind / 4;
}

// The remainder after the elites, so outside kind 20 the two counts add up to kind: kind 10 gives
// 2 elites and 8 others.
uint32_t ConstSealedDeckOtherCount(uint32_t kind, uint32_t profession) {
    CheckedProfession(profession);
    return kind == kFullDeck ? kFullOthers[profession] : kind - kind / 4;
}

void ConstSealedDeckBuild(CArray<uint32_t> *out, uint32_t seed, uint32_t kind, uint32_t profession,
                          uint32_t elitesExcluded) {
    IConstSealedDeck::Build(g_tables.t.pools, out, seed, kind, profession, elitesExcluded);
}

uint32_t ConstSealedDeckHas(uint32_t skill, uint32_t seed, uint32_t profession, uint32_t elite) {
    return IConstSealedDeck::Has(g_tables.t.pools, skill, seed, profession, elite);
}
