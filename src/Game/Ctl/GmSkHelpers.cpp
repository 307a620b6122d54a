// The skill texts and rules: type lines from three tables, descriptions
// whose numbers follow the rank, quarter-second times, the rank an agent
// uses a skill at, the map's skill rules and the bar's automatic target.
#include <algorithm>
#include <cmath>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Math.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Frame/FrApi.h"
#include "Game/Ctl/GmSkApi.h"

namespace {
namespace gmctl_skhelpers {

// Builds the encoded texts that describe a skill and answers the rules for its rank, its use on
// the map and its target. A description scales three pairs of numbers to two ranks, adds an
// attribute or title line, and puts the type line in front when there is one. The type line comes
// from one of three tables chosen by the skill's type, after the caller's wish and the concise
// preference have masked the flags. Using a bar slot looks for targets through a registered
// services pointer, the one piece of changeable state held here.
constexpr uint32_t kPrefConcise = 50;
constexpr uint32_t kPrefSealedSeed = 34;
constexpr uint32_t kNoTypeLine = 1;
constexpr uint32_t kMissingText = 3;
constexpr uint32_t kNoAttribute = 51;
constexpr uint32_t kNoTitle = 48;
constexpr uint32_t kNoReplacement = 3422;
constexpr uint32_t kTypeAttack = 14;
constexpr uint32_t kTypeGlobal = 22;
constexpr uint32_t kKeyActionModifier = 148;
constexpr uint32_t kMapNoRestricted = 0x40000;
constexpr uint32_t kFlagQ = 2, kFlagE = 4, kFlagP = 8;

// Held as a pointer, not a copy, so the registered struct must stay alive while it is set here.
// Null until GmSkSetServices is called.
const GmSkServices *g_skHelperServices = nullptr;

// The flag view of the type tables.
struct View {
    uint32_t skill;
    // Each holds 0 or 1 and not the flag bit itself, because PlusE adds e to a text id.
    uint32_t e, p, q;
    uint32_t flags;
};

// In the tables that use this, the alternative text directly follows the plain one: 956 with e set
// gives 957.
uint32_t PlusE(uint32_t id, const View &v) {
    return id + v.e;
}

#define GMSK_REQUIRE(cond) ASSERTMSG(cond, "GmSkHelpers: a skill's flags the type table rules out")

// Picks the text by kind and then by the flags. Kind 4 gives 948 with no flag, 949 for e, 64890
// for p, 71977 for e and p, 64891 for q, and 64889 for q and e; p and q together are asserted
// against.
uint32_t KindTable(uint32_t kind, const View &v) {
    const uint32_t e = v.e, p = v.p, q = v.q;
    switch (kind) {
    case 1:
        GMSK_REQUIRE(!e && !p && !q);
        return 34036;
    case 2:
        GMSK_REQUIRE(!e && !p && !q);
        return 931;
    case 4:
        if (!q)
            return !e ? (p ? 64890 : 948) : (p ? 71977 : 949);
        GMSK_REQUIRE(!p);
        return e ? 64889 : 64891;
    case 5:
        if (!q)
            return !e ? (p ? 64887 : 946) : (p ? 71976 : 947);
        GMSK_REQUIRE(!p);
        return e ? 64886 : 64888;
    case 6: {
        GMSK_REQUIRE(!p);
        const bool alt = (v.flags & 0x800000) != 0;
        return !e ? (alt ? 92313 : 950) : (alt ? 92312 : 951);
    }
    case 7:
        if (!q)
            return !e ? (p ? 82819 : 936) : (p ? 82818 : 937);
        GMSK_REQUIRE(!p);
        return e ? 64884 : 64885;
    case 10:
        if (!q)
            return !e ? (p ? 71979 : 960) : (p ? 71978 : 961);
        GMSK_REQUIRE(!p);
        return e ? 64894 : 64895;
    case 13:
        GMSK_REQUIRE(!e && !p && !q);
        return 52243;
    case 23:
        GMSK_REQUIRE(!e && !p && !q);
        return 32219;
    case 26:
        GMSK_REQUIRE(!p && !q);
        return e ? 39729 : 38863;
    case 29:
        GMSK_REQUIRE(!e && !p && !q);
        return 51773;
    default:
        break;
    }
    // The kinds whose line is one text and its alternative form after it.
    static constexpr struct {
        uint32_t kind, id;
    } kPairs[] = {{3, 956},   {8, 940},   {9, 32224}, {11, 32222}, {12, 952},   {15, 944},   {16, 942},
                  {19, 923},  {20, 938},  {21, 958},  {24, 32220}, {25, 954},   {27, 36382}, {28, 18450}};
    for (const auto &pair : kPairs) {
        if (pair.kind == kind) {
            GMSK_REQUIRE(!p && !q);
            return PlusE(pair.id, v);
        }
    }
    LogPrintf(2, "There is no string to describe skill %u's type.", v.skill);
    return kMissingText;
}

uint32_t AttackTable(const SkillDef &d, const View &v) {
    const uint32_t a = d.attackBits, s = d.attackKind, e = v.e, p = v.p, q = v.q;
    if (s == 0) {
        // The bits are compared as one value, not tested one by one: 1 and 2 each have a text, but
        // 3 finds none and is logged.
        switch (a) {
        case 2:
            GMSK_REQUIRE(!q);
            return !e ? (p ? 64883 : 915) : (p ? 71973 : 916);
        case 64:
            GMSK_REQUIRE(!p);
            return !e ? (q ? 71975 : 36632) : (q ? 71974 : 36633);
        default:
            break;
        }
        static constexpr struct {
            uint32_t flags, id;
        } kByFlags[] = {{1, 913}, {16, 917}, {32, 36630}, {70, 40705}, {128, 921}, {185, 919}, {255, 911}};
        for (const auto &row : kByFlags) {
            if (row.flags == a) {
                GMSK_REQUIRE(!p && !q);
                return PlusE(row.id, v);
            }
        }
        LogPrintf(2, "There is no string to describe an attack skill with attackCompat flags of 0x%04x. (skill %u)", a,
                  v.skill);
        return kMissingText;
    }
    // Since 0 has returned above, s is 1 to 3 here and the first entry of kCombo is not read. With
    // s 2, a 8 and e set, the result is 929 + 1 = 930; with a 185 it is 919 or 920 whatever s is.
    if (s <= 3 && (a == 8 || a == 185)) {
        GMSK_REQUIRE(!p && !q);
        static constexpr uint32_t kCombo[4] = {0, 927, 929, 925};
        return PlusE(a == 8 ? kCombo[s] : 919, v);
    }
    LogPrintf(2,
              "There is no string to describe an attack skill that provides combo state %u and has attackCompat flags "
              "of 0x%04x. (skill %u)",
              s, a, v.skill);
    return kMissingText;
}

uint32_t GlobalTable(const SkillDef &d, const View &v) {
    GMSK_REQUIRE(!v.p && !v.q);
    // The title is tested before the profession, so a skill of title 40 gets 73526 or 73527 even
    // if its profession is 2 or 8.
    if (d.title == 40)
        return PlusE(73526, v);
    if (d.profession == 2)
        return v.e ? 933 : 932;
    if (d.profession == 8)
        return v.e ? 935 : 934;
    LogPrintf(2,
              "There is no string to describe a global skill that is associated with profession %u and title %u. "
              "(skill %u)",
              uint32_t(d.profession), uint32_t(d.title), v.skill);
    return kMissingText;
}

#undef GMSK_REQUIRE

// One of the three numbers of a description, coloured when it grows with
// the rank.
void Progression(TextWords *array, const uint32_t values[2], uint32_t ra, uint32_t rb) {
    const int32_t v0 = int32_t(values[0]), v15 = int32_t(values[1]);
    const int32_t a = ConstSkillScale(ra, v0, v15), b = ConstSkillScale(rb, v0, v15);
    // Compares the two stored values, not the scaled ones, so a growing number is coloured even
    // when both ranks give the same figure. The colour tag then starts the array, and the number
    // has to be appended to stand inside it.
    const bool coloured = values[0] != values[1];
    if (coloured)
        TextArrayEncodeIdParams(array, 8, {{7, u"<c=#8fff8f>"}});
    if (a == b) {
        if (coloured)
            TextArrayAppendIdParams(array, 4, {{1, a}});
        else
            TextArrayEncodeIdParams(array, 4, {{1, a}});
    } else if (coloured) {
        TextArrayAppendIdParams(array, 859, {{1, a}, {2, b}});
    } else {
        TextArrayEncodeIdParams(array, 859, {{1, a}, {2, b}});
    }
    if (coloured)
        TextArrayAppendIdParams(array, 8, {{7, u"</c>"}});
}

uint32_t TitleRank(const SkillDef &d, uint32_t agent) {
    // A hero's title tracks scale nothing; another player's agent (a tip
    // over it) is not known to the client: rank 0 rather than a failed
    // assertion on state the server moves.
    if (ChCliHeroGetByAgent(agent) || agent != ChCliGetControlledAgentId())
        return 0;
    uint32_t cursor = 0;
    for (uint32_t index = ChCliTitleEnum(&cursor); index != 0xFFFFFFFFu; index = ChCliTitleEnum(&cursor)) {
        if (index != d.title)
            continue;
        const ChCliTitleRecord *title = ChCliTitleGet(index);
        // Titles counted in tenths scale no skill.
        if (title->words[0] & 1)
            return 0;
        const uint32_t maximum = title->words[6];
        if (maximum == 0)
            return 0;
        // Half of the maximum already gives the full 15. With words[6] at 10000, a words[1] of
        // 2500 gives 75000 / 10000 = 7, and 5000 gives 15. The product is 64 bits wide because 30
        // times a large count would not fit 32.
        const uint64_t rank = uint64_t(title->words[1]) * 30 / maximum;
        return uint32_t(std::min<uint64_t>(rank, 15));
    }
    return 0;
}

uint32_t ModifierHeld() {
    if (MsCliIsObserving())
        return 0;
    uint32_t at = 0, key = 0;
    while (FrKeyFindNext(kKeyActionModifier, &at, &key))
        if (FrIsKeyDown(key))
            return 1;
    return 0;
}

uint32_t Call(uint32_t (*f)()) {
    return f ? f() : 0;
}
uint32_t Valid(uint32_t agent) {
    return agent && g_skHelperServices && g_skHelperServices->agentValid && g_skHelperServices->agentValid(agent);
}
uint32_t Suits(uint32_t kind, uint32_t agent) {
    if (!g_skHelperServices || !g_skHelperServices->targetAllowed)
        return 1;
    return g_skHelperServices->targetAllowed(kind, agent);
}

}  // namespace gmctl_skhelpers
}  // namespace

using namespace gmctl_skhelpers;

uint32_t GmSkGetTypeTextId(uint32_t skill, uint32_t plain) {
    const SkillDef &d = *ConstGetSkill(skill);
    if (d.type == 17 || d.type == 18 || (d.type == 29 && MsCliMapIsType5()))
        return kNoTypeLine;
    uint32_t flags = d.flags;
    if (plain)
        flags &= ~(kFlagQ | kFlagE | kFlagP);
    // With the concise preference off, p and q are dropped but e stays, so flags of 14 become 4.
    // With plain set, all three are already gone.
    if (!PrefGetFlag(kPrefConcise))
        flags &= ~(kFlagQ | kFlagP);
    const View v{skill, (flags & kFlagE) ? 1u : 0u, (flags & kFlagP) ? 1u : 0u, (flags & kFlagQ) ? 1u : 0u, flags};
    if (d.type == kTypeAttack)
        return AttackTable(d, v);
    if (d.type == kTypeGlobal)
        return GlobalTable(d, v);
    return KindTable(d.type, v);
}

TextString GmSkGetTypeText(uint32_t skill) {
    // Passes plain, so this line ignores the three flags, while GmSkBuildDescription passes 0 and
    // lets them choose the text.
    return TextEncodeId(GmSkGetTypeTextId(skill, 1));
}

TextString GmSkGetAttributeNameText(uint32_t skill) {
    const SkillDef &d = *ConstGetSkill(skill);
    if (d.attribute >= kNoAttribute)
        return TextEncodeId(1);
    return TextEncodeId(ConstAttribGetNameId(d.attribute));
}

TextString GmSkGetDescription(uint32_t skill, uint32_t concise) {
    // Starting from rank 0 makes growing numbers appear as a range; GmSkGetDescriptionAtRank
    // passes one rank twice and gets single figures.
    const uint32_t rank = ConstGetSkill(skill)->title == kNoTitle ? 12 : 15;
    return GmSkBuildDescription(skill, 0, rank, concise);
}

TextString GmSkGetDescription(uint32_t skill) {
    return GmSkGetDescription(skill, PrefGetFlag(kPrefConcise));
}

TextString GmSkGetDescriptionAtRank(uint32_t skill, uint32_t rank) {
    return GmSkBuildDescription(skill, rank, rank, PrefGetFlag(kPrefConcise));
}

TextString GmSkBuildDescription(uint32_t skill, uint32_t ra, uint32_t rb, uint32_t concise) {
    const SkillDef &d = *ConstGetSkill(skill);
    // The three arrays must live until body is encoded, which reads their data pointers.
    TextWords p1, p2, p3;
    for (TextWords *p : {&p1, &p2, &p3})
        ArrayGrow(p, 64, 0);
    Progression(&p1, d.scale1, ra, rb);
    Progression(&p2, d.scale2, ra, rb);
    Progression(&p3, d.scale3, ra, rb);
    TextString attribute = nullptr;
    if (d.title == kNoTitle) {
        if (d.attribute >= kNoAttribute || d.type == 8)
            attribute = TextEncodeId(1);
        else
            attribute = TextEncodeIdParams(878, {{10, TextEncodeId(ConstAttribGetNameId(d.attribute))}});
    } else {
        const TitleDef *title = d.title < kConstTitleCount ? ConstTitleGet(d.title) : nullptr;
        attribute = title ? TextEncodeIdParams(97702, {{10, TextEncodeId(title->nameId)}}) : TextEncodeId(1);
    }
    const TextString body =
        TextEncodeIdParams(concise ? d.descriptionAltId : d.descriptionId,
                           {{10, p1.data}, {11, p2.data}, {12, p3.data}});
    // Text 1 means no type line and selects the shorter layout, 877, where body and attribute each
    // move down one parameter number. The missing-text id 3 still goes through 876.
    const uint32_t type = GmSkGetTypeTextId(skill, 0);
    if (type == kNoTypeLine)
        return TextEncodeIdParams(877, {{10, body}, {11, attribute}});
    return TextEncodeIdParams(876, {{10, TextEncodeId(type)}, {11, body}, {12, attribute}});
}

float GmSkGetSeconds(uint32_t skill) {
    return ConstGetSkill(skill)->activation;
}

TextString GmSkFormatSeconds(float seconds) {
    ASSERTMSG(seconds >= 0, "a negative time");
    uint32_t q = 0;
    // Rounds to quarters: 2.25 gives 9, shown as 2 and a quarter sign. A time above 0 gives at
    // least 1, so 0.05 shows a quarter sign rather than nothing. The limit is applied before the
    // rounding so that a huge time still converts.
    if (seconds > 0)
        q = std::max<uint32_t>(MathRoundToUint(std::min(seconds * 4, kMathRoundULimit)), 1);
    TextString text = q >= 4 ? TextEncodeIdParams(4, {{1, q / 4}}) : TextEncodeId(1);
    static constexpr const char16_t *kQuarters[4] = {nullptr, u"\u00BC", u"\u00BD", u"\u00BE"};
    if (q % 4)
        text = TextAppendIdParams(text, 8, {{7, kQuarters[q % 4]}});
    return text;
}

uint32_t GmSkGetRank(uint32_t skill, uint32_t agent) {
    ASSERTMSG(skill && agent, "a rank needs a skill and an agent");
    const SkillDef &d = *ConstGetSkill(skill);
    if (d.title != kNoTitle)
        return TitleRank(d, agent);
    if (d.attribute >= kNoAttribute || !ChCliAttribHasRecord(agent))
        return 0;
    const AttribEntry *entry = ChCliAgentGetAttribute(agent, d.attribute);
    // Read as signed, so a rank below 0 ends as 0; a rank of 17 ends as 15.
    const int32_t level = int32_t(entry->effectiveRank);
    return level > 0 ? std::min<uint32_t>(uint32_t(level), 15) : 0;
}

uint32_t GmSkIsAvailableHere(uint32_t skill) {
    if (skill == 0)
        return 1;
    // A skill id from the server past the table is usable nowhere.
    if (skill >= kConstSkillCount)
        return 0;
    const SkillDef &d = *ConstGetSkill(skill);
    const uint32_t map = MsCliGetMapId();
    const MissionDef *m = map < kConstMissionCount ? ConstGetMission(map) : nullptr;
    if (m) {
        if ((d.flags & (kConstSkillFlagRestricted | kConstSkillFlagRestricted2)) && (m->flags & kMapNoRestricted))
            return 0;
        // Bytes 12 and 52 of the map's record: its type and its highest level.
        if ((d.flags & kConstSkillFlagElite) && m->type == 1 && m->levelMax != 20)
            return 0;
        // Ends the check before the deck and campaign rules, but after the two refusals above.
        if (ConstIsAllSkillsMap(map))
            return 1;
        const uint32_t seed = PrefGetEnum(kPrefSealedSeed);
        if (ConstIsSealedDeckMap(map) && seed) {
            // The deck is searched under the id in variant for a skill flagged as alternate,
            // unless variant holds kNoReplacement.
            uint32_t id = skill;
            if (d.variant != kNoReplacement && (d.flags & kConstSkillFlagAlternate))
                id = d.variant;
            const uint32_t elite = (d.flags & kConstSkillFlagElite) ? 1 : 0;
            if (elite && d.profession != ChCliAgentGetPrimaryProfession(ChCliGetControlledAgentId()))
                return 0;
            return ConstSealedDeckHas(id, seed, d.profession, elite) || ConstSealedDeckHas(id, seed, 0, elite) ? 1 : 0;
        }
    }
    if (d.campaign == 0)
        return 1;
    const uint32_t mask =
        MsCliGetInstanceFlag0() || ChCliOwnPlayerGetFlag11() ? MsCliGetChapterMaskD() : MsCliGetChapterMask();
    // One bit for each campaign: number 3 against a mask of 10 (binary 1010) shifts to 1 and is
    // available, number 2 is not.
    return (mask >> (d.campaign & 31)) & 1;
}

// Tries the targets in a fixed order: the current target, the character itself, then the second
// marker. The first that suits the skill's target kind is used. When none does, the current target
// is still sent if it is valid, else 0.
uint32_t GmSkUseBarSlot(uint32_t agent, uint32_t slot) {
    ASSERTMSG(agent == ChCliGetControlledAgentId(), "the bar used is the controlled character's");
    ASSERTMSG(slot <= 7, "a skill bar slot past 7");
    uint32_t skill = 0, variant = 0;
    ChCliSkillBarGetSlot(agent, slot, &skill, &variant);
    if (!skill)
        return 0;
    const uint32_t modifier = ModifierHeld();
    // An id past the table has no record to read and is used like kind 0, without a target.
    const uint32_t kind = skill < kConstSkillCount ? ConstGetSkill(skill)->targetKind : 0;
    if (kind == 0)
        return ChCliUseSkill(agent, slot, 0, modifier);
    const uint32_t current = g_skHelperServices ? Call(g_skHelperServices->target) : 0;
    const uint32_t currentValid = Valid(current);
    if (currentValid && Suits(kind, current))
        return ChCliUseSkill(agent, slot, current, modifier);
    if (Suits(kind, agent))
        return ChCliUseSkill(agent, slot, agent, modifier);
    const uint32_t marker = g_skHelperServices ? Call(g_skHelperServices->secondMarker) : 0;
    if (Valid(marker) && Suits(kind, marker)) {
        const uint32_t result = ChCliUseSkill(agent, slot, marker, modifier);
        // Valid has answered for the marker, so the services pointer is not null here. The target
        // moves after the use, which was sent with the marker itself.
        if (g_skHelperServices->setTarget)
            g_skHelperServices->setTarget(marker);
        return result;
    }
    return ChCliUseSkill(agent, slot, currentValid ? current : 0, modifier);
}

void GmSkSetServices(const GmSkServices *services) {
    g_skHelperServices = services;
}
