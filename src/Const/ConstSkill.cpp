// The skill records and the small rules over skills: cost codes, scaling by
// attribute rank, the skill types that keep the player moving, and the
// conflicts of the eight-slot skill bar.
#include <array>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Math.h"
#include "Const/ConstInt.h"

namespace {

constexpr uint32_t kBarSlots = 8;
constexpr uint32_t kStatCodeCount = 19;
constexpr uint32_t kSkillTypeCount = 30;
constexpr uint32_t kSkillCampaignCount = 6;

constexpr SkillDef NoSkill(uint32_t id) {
    SkillDef s{};
    s.id = id;
    s.attribute = kConstAttribCount;
    s.title = kConstTitleCount;
    s.variant = kConstSkillCount;
    for (uint32_t &effect : s.effects)
        effect = kConstEffectCount;
    s.nameId = s.descriptionAltId = s.descriptionId = kConstTextNone;
    return s;
}

// Row 0 is a sentinel so that a data file of no rows still makes an array.
constexpr SkillDef kSkillRows[] = {
    NoSkill(kConstSkillCount),
#define SKILL(...) SkillDef{__VA_ARGS__},
#include "Const/data/Skill.inc"
#undef SKILL
};
constexpr uint32_t kSkillRowCount = sizeof kSkillRows / sizeof kSkillRows[0];
static_assert(IConst::IdsUniqueBelow<kConstSkillCount>(kSkillRows, 1, [](const SkillDef &r) { return r.id; }),
              "data/Skill.inc: skills 0..3421, each once");

constexpr bool SkillRowsValid() {
    for (uint32_t i = 1; i < kSkillRowCount; ++i) {
        const SkillDef &s = kSkillRows[i];
        if (s.campaign >= kSkillCampaignCount || s.type >= kSkillTypeCount || s.profession >= kConstProfessionCount ||
            s.attribute > kConstAttribCount || s.title > kConstTitleCount || s.variant > kConstSkillCount ||
            s.attackKind > 3 || s.energyCode >= kStatCodeCount || s.nameId > kConstTextNone ||
            s.descriptionAltId > kConstTextNone || s.descriptionId > kConstTextNone)
            return false;
        for (uint32_t effect : s.effects)
            if (effect > kConstEffectCount)
                return false;
    }
    return true;
}
static_assert(SkillRowsValid(), "data/Skill.inc: a value is out of its range");

constexpr std::array<SkillDef, kConstSkillCount> kSkills = [] {
    std::array<SkillDef, kConstSkillCount> t{};
    for (uint32_t i = 0; i < kConstSkillCount; ++i)
        t[i] = NoSkill(i);
    for (uint32_t i = 1; i < kSkillRowCount; ++i)
        t[kSkillRows[i].id] = kSkillRows[i];
    return t;
}();

constexpr int32_t kStatValues[kStatCodeCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 25, 40, 60, 90, 135, 200, -1};

}  // namespace

uint32_t IConstSkill::BarConflicts(const SkillDef *table, uint32_t count, uint32_t skill, uint32_t targetSlot,
                                   const uint32_t bar[8]) {
    ASSERT(skill < count);
    const SkillDef &placed = table[skill];
    uint32_t marked = 0;
    uint32_t restricted = 0;
    for (uint32_t i = kBarSlots; i-- > 0;) {
        ASSERT(bar[i] < count);
        const SkillDef &held = table[bar[i]];
        if (bar[i] == skill && !(placed.flags & kConstSkillFlagRepeatable)) {
            marked |= 1u << i;
            continue;
        }
        if ((placed.flags & kConstSkillFlagElite) && (held.flags & kConstSkillFlagElite) && i != targetSlot) {
            marked |= 1u << i;
            continue;
        }
        if ((placed.flags & kConstSkillFlagRestricted) && (held.flags & kConstSkillFlagRestricted) &&
            i != targetSlot) {
            if (++restricted >= 3) {
                marked |= 1u << i;
                continue;
            }
        }
        // The two title tracks that exclude each other, the target slot included.
        if ((placed.title == 5 && held.title == 6) || (placed.title == 6 && held.title == 5))
            marked |= 1u << i;
    }
    return marked;
}

IConst::TableStatus IConstSkill::Status() {
    return {"skills", kSkillRowCount - 1, kConstSkillCount};
}

const SkillDef *ConstGetSkill(uint32_t skill) {
    ASSERT(skill < kConstSkillCount);
#if VD_TEST_BUILD
    if (const SkillDef *row = IConst::TestSkill(skill))
        return row;
#endif
    return &kSkills[skill];
}

const int32_t *ConstSkillStatValue(uint32_t code) {
    ASSERT(code < kStatCodeCount);
    return &kStatValues[code];
}

int32_t ConstSkillScale(uint32_t rank, int32_t rank0, int32_t rank15) {
    // The product in integers, then one single-precision multiply by the
    // single-precision 1/15, rounded halves to even, as the shown numbers
    // have always been computed.
    const int32_t product =
        static_cast<int32_t>((static_cast<uint32_t>(rank15) - static_cast<uint32_t>(rank0)) * rank);
    const float scaled = static_cast<float>(product) * 0.06666667f;
    const int32_t value = MathRoundToInt(scaled) + rank0;
    return value < 0 ? 0 : value;
}

uint32_t ConstSkillTypeKeepsMovement(uint32_t type) {
    return type == 3 || type == 15 || type == 16 || type == 20 ? 1 : 0;
}

uint32_t ConstSkillBarConflicts(uint32_t skill, uint32_t targetSlot, const uint32_t bar[8]) {
    ASSERT(skill < kConstSkillCount);
    // The rows as ConstGetSkill gives them (a test's supplied rows too), in
    // a table of the nine ids at most that take part, equal ids sharing one
    // entry.
    std::array<SkillDef, kBarSlots + 1> rows{};
    std::array<uint32_t, kBarSlots + 1> ids{};
    uint32_t used = 0;
    const auto index = [&](uint32_t id) {
        for (uint32_t k = 0; k < used; ++k)
            if (ids[k] == id)
                return k;
        ids[used] = id;
        rows[used] = *ConstGetSkill(id < kConstSkillCount ? id : 0);
        return used++;
    };
    uint32_t local[kBarSlots];
    const uint32_t placed = index(skill);
    for (uint32_t i = 0; i < kBarSlots; ++i) {
        ASSERT(bar[i] < kConstSkillCount);
        local[i] = index(bar[i]);
    }
    return IConstSkill::BarConflicts(rows.data(), used, placed, targetSlot, local);
}
