// Skill records and the rules over skills, on fixture skills where a rule
// needs rows.
#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "TestSupport/TestSupport.h"

// Exercises the skill table's lookup and the rules computed over it: stat codes, scaling by rank,
// the types that keep movement, and conflicts on an eight-slot bar. Checks on row contents first
// consult the supplied count from IConstSkill::Status(), so they hold with or without the data.
// Bar conflicts run on the twelve rows of BarSkills, handed to IConstSkill::BarConflicts with
// their count, which frees them from the real table. The last check goes through
// ConstSkillBarConflicts, which uses the real table.
TEST(ConstSkills, RecordsUpToTheCount) {
    EXPECT_EQ(ConstGetSkill(3421)->id, 3421u);
    EXPECT_EQ(ConstGetSkill(0)->id, 0u);
    EXPECT_ASSERTS(ConstGetSkill(3422));
    // Only with nothing supplied is row 100 known to be unset; any data could have filled it.
    if (IConstSkill::Status().supplied == 0) {
        // A row not supplied names nothing.
        const SkillDef *s = ConstGetSkill(100);
        // An unset reference holds the count of what it refers to, one past the last index, so it
        // cannot be mistaken for a reference to entry 0.
        EXPECT_EQ(s->variant, kConstSkillCount);
        EXPECT_EQ(s->attribute, kConstAttribCount);
        EXPECT_EQ(s->title, kConstTitleCount);
        EXPECT_EQ(s->effects[5], kConstEffectCount);
        EXPECT_EQ(s->nameId, kConstTextNone);
    }
}

TEST(ConstSkills, EverySkillIsSupplied) {
    // A partly filled table skips too, since the loop needs a name in every row.
    if (IConstSkill::Status().supplied < kConstSkillCount)
        GTEST_SKIP() << "constant data not supplied";
    for (uint32_t id = 0; id < kConstSkillCount; ++id)
        EXPECT_NE(ConstGetSkill(id)->nameId, kConstTextNone) << id;
}

TEST(ConstSkills, StatCodesAndScaling) {
    // The code is an index into these values. They rise up to code 17, while code 18 gives -1, so
    // nothing may assume the values are ordered.
    const int32_t values[19] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 25, 40, 60, 90, 135, 200, -1};
    for (uint32_t code = 0; code < 19; ++code)
        EXPECT_EQ(*ConstSkillStatValue(code), values[code]) << code;
    EXPECT_ASSERTS(ConstSkillStatValue(19));

    struct Case {
        uint32_t rank;
        int32_t rank0;
        int32_t rank15;
        int32_t expected;
    };
    // Each row gives the rank, the values at rank 0 and rank 15, and the result. Rank 12 from 5 to
    // 20 adds 15 * 12 / 15 = 12 and gives 17. Rank 15 from 10 to -40 would reach -40, but a
    // negative result becomes 0.
    const Case cases[] = {
        {0, 5, 20, 5},  {15, 5, 20, 20}, {12, 5, 20, 17}, {15, 10, -40, 0},
        // Products times single-precision 1/15: 0.6666667, 2.0, -2.0,
        // -46.666668, 0.8000001 and 3.0000002 to the nearest integer.
        {1, 0, 10, 1},  {3, 0, 10, 2},   {6, 10, 5, 8},   {7, 100, 0, 53},
        {12, 0, 1, 1},  {9, 3, 8, 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConstSkillScale(c.rank, c.rank0, c.rank15), c.expected)
            << c.rank << ", " << c.rank0 << ", " << c.rank15;
}

TEST(ConstSkills, MovementKeepingTypes) {
    // Running to 39 also pins the neighbours of the four keeping types, such as 14 and 17, to 0.
    for (uint32_t type = 0; type < 40; ++type)
        EXPECT_EQ(ConstSkillTypeKeepsMovement(type), type == 3 || type == 15 || type == 16 || type == 20 ? 1u : 0u)
            << type;
}

namespace {

// Fixture skills: 0 plain, 1 repeatable, 2 and 3 elite, 4..8 restricted,
// 9 title 5, 10 title 6, 11 plain.
struct BarSkills {
    SkillDef skills[12] = {};
    BarSkills() {
        for (uint32_t i = 0; i < 12; ++i) {
            skills[i].id = i;
            // Zero would be a title index, so a skill without a title needs the count instead.
            skills[i].title = kConstTitleCount;
        }
        skills[1].flags = kConstSkillFlagRepeatable;
        skills[2].flags = skills[3].flags = kConstSkillFlagElite;
        for (uint32_t i = 4; i <= 8; ++i)
            skills[i].flags = kConstSkillFlagRestricted;
        skills[9].title = 5;
        skills[10].title = 6;
    }
    // The array reference lets only bars of exactly eight slots compile.
    uint32_t Conflicts(uint32_t skill, uint32_t slot, const uint32_t (&bar)[8]) const {
        return IConstSkill::BarConflicts(skills, 12, skill, slot, bar);
    }
};

}  // namespace

// Bit n of the result stands for bar slot n. A duplicate or a clashing title is reported in the
// target slot as well, while an elite or restricted skill there is ignored because the new skill
// replaces it.
TEST(ConstSkills, BarConflicts) {
    const BarSkills f;
    struct Case {
        const char *what;
        uint32_t skill;
        uint32_t slot;
        uint32_t bar[8];
        uint32_t expected;
    };
    // With restricted skills in slots 0, 1, 3 and 5, the results fit a count from slot 7 down:
    // slots 5 and 3 are the two allowed, then slots 1 and 0 are flagged.
    const Case cases[] = {
        {"the same skill elsewhere", 0, 2, {11, 0, 11, 11, 11, 0, 11, 11}, (1u << 1) | (1u << 5)},
        {"the same skill in the target slot too", 0, 1, {11, 0, 11, 11, 11, 11, 11, 11}, 1u << 1},
        {"a repeatable skill", 1, 2, {11, 1, 11, 11, 11, 1, 11, 11}, 0},
        {"the other elite elsewhere", 2, 0, {11, 11, 11, 3, 11, 11, 11, 11}, 1u << 3},
        {"the other elite in the target slot", 2, 3, {11, 11, 11, 3, 11, 11, 11, 11}, 0},
        {"two other restricted skills", 4, 0, {11, 5, 11, 6, 11, 11, 11, 11}, 0},
        {"three other restricted skills: the lowest one found", 4, 0, {11, 5, 11, 6, 11, 7, 11, 11}, 1u << 1},
        {"four: every one from the third", 4, 2, {8, 5, 11, 6, 11, 7, 11, 11}, (1u << 1) | (1u << 0)},
        {"a restricted skill in the target slot is not counted", 4, 5, {11, 5, 11, 6, 11, 7, 11, 11}, 0},
        {"a plain skill beside restricted ones", 0, 0, {11, 5, 6, 7, 8, 11, 11, 11}, 0},
        {"title 5 against title 6, target slot included", 9, 4, {10, 11, 11, 11, 10, 11, 11, 11},
         (1u << 0) | (1u << 4)},
        {"title 6 against title 5", 10, 7, {11, 11, 11, 11, 11, 11, 11, 9}, 1u << 7},
        {"title 5 against title 5", 9, 0, {11, 11, 11, 11, 11, 11, 11, 11}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(f.Conflicts(c.skill, c.slot, c.bar), c.expected) << c.what;

    // Id 12 is one past the fixture's rows, so a bad id on the bar must assert even when the skill
    // being placed is valid.
    const uint32_t badBar[8] = {11, 11, 11, 11, 12, 11, 11, 11};
    EXPECT_ASSERTS(f.Conflicts(0, 0, badBar));
    const uint32_t realBar[8] = {0, 1, 2, 3, 4, 5, 6, 3422};
    EXPECT_ASSERTS(ConstSkillBarConflicts(0, 0, realBar));
}
