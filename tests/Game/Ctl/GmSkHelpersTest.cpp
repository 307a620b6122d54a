// The skill texts and rules: every type line against a python table
// written from the texts' description, the quarter-second times and the
// rank-scaled numbers of a description as one table, and the map rules.
#include <sstream>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Game/Ctl/GmCtlClientFixture.h"
#include "Game/Ctl/GmSkApi.h"
#include "TestSupport/TestSupport.h"

namespace gm_sk_helpers_test {

constexpr uint32_t kPrefConcise = 50;
constexpr uint32_t kSkill = 1;

// Everything not set here stays zero: flags, campaign, attack bits and the three scale pairs. A
// test overwrites only the fields its case is about, so a plain row belongs to campaign 0 and has
// flat numbers of 0.
SkillDef Row(uint32_t type) {
    SkillDef d{};
    d.id = kSkill;
    d.type = type;
    d.attribute = 51;
    d.title = 48;
    d.variant = 3422;
    d.nameId = 700;
    d.descriptionId = 701;
    d.descriptionAltId = 702;
    return d;
}

// Copies the text so that comparisons go by content, not by pointer. Null becomes an empty string,
// so a null and an empty text compare equal.
std::u16string Words(TextString s) {
    return s ? std::u16string(s) : std::u16string();
}

class GmSkHelpers : public GmCtlClientFixture {
protected:
    // Each case reuses the one id kSkill, so the loops count on the latest row supplied being the
    // one the next lookup finds.
    static void Supply(const SkillDef &d) { ConstSupplySkillForTest(kSkill, d); }
    static void EnterMap(uint32_t map, const MissionDef &row) {
        ConstSupplyMissionForTest(map, row);
        MsCliGetContext()->mapId = map;
    }
};

// The script prints one case per row. The first word names the row's form and so which five
// numbers follow; plain is read only for "type" rows and stays 0 for the other two.
TEST_F(GmSkHelpers, TypeLinesFollowTheKindAttackAndGlobalTables) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Ctl/gm_sktype_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    std::string head;
    uint32_t rows = 0, missing = 0;
    // Must stand before the first lookup, because the messages searched for after the loop are
    // written while the rows run.
    LogCapture log;
    while (in >> head) {
        SkillDef d = Row(0);
        uint32_t concise = 0, plain = 0, expected = 0;
        if (head == "type") {
            in >> d.type >> d.flags >> concise >> plain >> expected;
        } else if (head == "attack") {
            // The narrow fields are read through uint32_t first: extracting into a uint8_t takes
            // one character, so a "2" would be stored as 50.
            uint32_t a = 0, s = 0;
            in >> a >> s >> d.flags >> concise >> expected;
            d.type = 14;
            d.attackBits = a;
            d.attackKind = uint8_t(s);
        } else {
            ASSERT_EQ(head, "global");
            uint32_t p = 0, t = 0;
            in >> p >> t >> d.flags >> concise >> expected;
            d.type = 22;
            d.profession = uint8_t(p);
            d.title = uint8_t(t);
        }
        Supply(d);
        // Concise reaches the lookup through the preference, plain as an argument, so the
        // preference has to be set before the call.
        PrefSetFlag(kPrefConcise, concise);
        EXPECT_EQ(GmSkGetTypeTextId(kSkill, plain), expected)
            << head << " type " << d.type << " flags " << d.flags << " compat " << d.attackBits << " combo "
            << uint32_t(d.attackKind) << " profession " << uint32_t(d.profession) << " concise " << concise
            << " plain " << plain;
        ++rows;
        missing += expected == 3;
    }
    // Guards against a short or empty table, with which the loop would compare little or nothing
    // and still pass.
    EXPECT_GT(rows, 500u);
    EXPECT_GT(missing, 0u);
    const std::string lines = log.Take();
    for (const char *line : {"There is no string to describe skill 1's type.",
                             "There is no string to describe an attack skill with attackCompat flags of 0x0003. (skill 1)",
                             "There is no string to describe an attack skill that provides combo state 2 and has "
                             "attackCompat flags of 0x0010. (skill 1)",
                             "There is no string to describe a global skill that is associated with profession 1 and "
                             "title 48. (skill 1)"})
        EXPECT_NE(lines.find(line), std::string::npos) << line;
}

TEST_F(GmSkHelpers, KindTwentyNineHasNoTypeLineOnTypeFiveMaps) {
    // The row is supplied once and asked twice: 51773 before a map is entered, 1 afterwards, so
    // the map alone makes the difference.
    Supply(Row(29));
    EXPECT_EQ(GmSkGetTypeTextId(kSkill, 0), 51773u);
    MissionDef map{};
    // The 5 goes into the map's campaign; its type stays 0.
    map.campaign = 5;
    EnterMap(10, map);
    EXPECT_EQ(GmSkGetTypeTextId(kSkill, 0), 1u);
    // The plain view asks for the type line without its flag forms.
    EXPECT_EQ(Words(GmSkGetTypeText(kSkill)), Words(TextEncodeId(1)));
}

// The cases fit rounding to the nearest quarter with halves going up: 3.875 is 15.5 quarters,
// becomes 16 and shows as 4 without a sign. A time above zero shows at least one quarter: 0.1 is
// 0.4 quarters, yet expects the ¼ sign.
TEST_F(GmSkHelpers, SecondsShowWholeNumbersAndQuarterSigns) {
    const struct {
        float seconds;
        uint32_t whole;  // 0: text 1 stands for no whole seconds
        const char16_t *sign;
    } kCases[] = {
        {0, 0, nullptr},      {0.1f, 0, u"\u00BC"}, {0.3f, 0, u"\u00BC"}, {0.75f, 0, u"\u00BE"},
        {1, 1, nullptr},      {2.5f, 2, u"\u00BD"}, {0.125f, 0, u"\u00BC"}, {3.875f, 4, nullptr},
    };
    for (const auto &c : kCases) {
        // The sign is appended even when there are no whole seconds, so 0.3 expects text 1
        // followed by ¼.
        TextString expected = c.whole ? TextEncodeIdParams(4, {{1, c.whole}}) : TextEncodeId(1);
        if (c.sign)
            expected = TextAppendIdParams(expected, 8, {{7, c.sign}});
        EXPECT_EQ(Words(GmSkFormatSeconds(c.seconds)), Words(expected)) << c.seconds;
    }
}

TEST_F(GmSkHelpers, DescriptionNumbersFollowTheRanks) {
    // One number per progression: coloured when it grows with the rank, a
    // range when the two ranks give two numbers.
    const auto number = [](uint32_t a, uint32_t b, bool coloured) {
        // The first piece written has to use Encode and the later ones Append. That is why the
        // number itself is appended after an opening colour tag but encoded when there is none.
        TextWords w;
        if (coloured)
            TextArrayEncodeIdParams(&w, 8, {{7, u"<c=#8fff8f>"}});
        const TextParams one = {{1, a}};
        const TextParams two = {{1, a}, {2, b}};
        if (coloured)
            TextArrayAppendIdParams(&w, a == b ? 4 : 859, a == b ? one : two);
        else
            TextArrayEncodeIdParams(&w, a == b ? 4 : 859, a == b ? one : two);
        if (coloured)
            TextArrayAppendIdParams(&w, 8, {{7, u"</c>"}});
        return std::u16string(w.data);
    };
    // The values run in a straight line from v0 at rank 0 to v15 at rank 15. For 10..25 at rank 12
    // that is 10 + 15 * 12 / 15 = 22, and at rank 8 it is 18. The 30..0 row falls with the rank.
    const struct {
        uint32_t v0, v15, ra, rb;
        uint32_t a, b;
    } kCases[] = {
        {10, 25, 0, 12, 10, 22}, {7, 7, 0, 12, 7, 7}, {10, 25, 15, 15, 25, 25}, {30, 0, 0, 15, 30, 0},
        {10, 25, 8, 8, 18, 18},
    };
    for (const auto &c : kCases) {
        SkillDef d = Row(1);
        d.scale1[0] = c.v0;
        d.scale1[1] = c.v15;
        // The second scale is a constant 4, so it is plain. The third runs 0..15 and so gives the
        // rank itself, which lets ra and rb serve as its expected numbers.
        d.scale2[0] = d.scale2[1] = 4;
        d.scale3[0] = 0;
        d.scale3[1] = 15;
        d.attribute = 3;
        Supply(d);
        // Colour depends on the two ends of the scale, not on the two ranks: 10..25 asked at 15
        // and 15 gives the single number 25, still coloured.
        const std::u16string n1 = number(c.a, c.b, c.v0 != c.v15);
        const std::u16string n2 = number(4, 4, false);
        const std::u16string n3 = number(c.ra, c.rb, true);
        // The parameters are bare pointers, so n1 to n3 are named locals that outlive the call.
        const TextString body = TextEncodeIdParams(701, {{10, n1.c_str()}, {11, n2.c_str()}, {12, n3.c_str()}});
        const TextString attribute = TextEncodeIdParams(878, {{10, TextEncodeId(ConstAttribGetNameId(3))}});
        const TextString expected = TextEncodeIdParams(876, {{10, TextEncodeId(34036)}, {11, body}, {12, attribute}});
        EXPECT_EQ(Words(GmSkBuildDescription(kSkill, c.ra, c.rb, 0)), Words(expected)) << c.v0 << ".." << c.v15;
    }
    // Without a type line: text 877 with the concise body; a title's skill
    // reaches rank 15 and names its title.
    SkillDef d = Row(17);
    // The attribute stays at Row's 51 here, and the last part is expected to name title 2 through
    // text 97702 instead of an attribute.
    d.title = 2;
    Supply(d);
    // All scale values are zero in this row, so the three numbers are the same uncoloured 0.
    const std::u16string flat = number(0, 0, false);
    const TextString body = TextEncodeIdParams(702, {{10, flat.c_str()}, {11, flat.c_str()}, {12, flat.c_str()}});
    const TextString title = TextEncodeIdParams(97702, {{10, TextEncodeId(ConstTitleGet(2)->nameId)}});
    EXPECT_EQ(Words(GmSkGetDescription(kSkill, 1)), Words(TextEncodeIdParams(877, {{10, body}, {11, title}})));
}

TEST_F(GmSkHelpers, MapRulesDecideWhereASkillMayBeUsed) {
    MsCliContext *mission = MsCliGetContext();
    // Bit n stands for campaign n: 0x4 is campaign 2 and 0x8 campaign 3. The first and fourth
    // masks differ on purpose, so the result tells which one was consulted.
    mission->chapterMasks[0] = 0x1 | 0x4;  // chapter 2
    mission->chapterMasks[2] = 0;
    mission->chapterMasks[3] = 0x1 | 0x8;  // chapter 3
    const struct {
        uint32_t map, mapFlags, mapType, campaign, skillFlags, seed, expected;
        const char *what;
    } kCases[] = {
        {10, 0, 0, 0, 0, 0, 1, "campaign 0 everywhere"},
        {10, 0, 0, 2, 0, 0, 1, "an owned chapter"},
        {10, 0, 0, 3, 0, 0, 0, "a chapter only the fourth mask has"},
        {10, 0x40000, 0, 0, 0x80000, 0, 0, "a restricted skill where the map bars them"},
        {10, 0x40000, 0, 0, 0x2000000, 0, 0, "the second restricted flag"},
        {10, 0, 1, 0, 4, 0, 0, "an elite skill on a type-1 map"},
        {722, 0, 0, 3, 0, 0, 1, "an all-skills map"},
        {796, 0, 0, 2, 0, 0, 1, "a sealed-deck map without a seed: the chapter rule"},
        {796, 0, 0, 3, 0, 0, 0, "a sealed-deck map without a seed, chapter not owned"},
    };
    // Map, skill and seed are written anew on each pass, so no case inherits them from the one
    // before. The seed is 0 in every row.
    for (const auto &c : kCases) {
        MissionDef map{};
        map.flags = c.mapFlags;
        map.type = c.mapType;
        EnterMap(c.map, map);
        SkillDef d = Row(1);
        d.campaign = c.campaign;
        d.flags = c.skillFlags;
        Supply(d);
        PrefSetEnumForTest(34, c.seed);
        EXPECT_EQ(GmSkIsAvailableHere(kSkill), c.expected) << c.what;
    }
    // Id 0 is no skill and counts as available, even though the map and masks left by the last
    // case have just refused kSkill.
    EXPECT_EQ(GmSkIsAvailableHere(0), 1u);
    // The instance's own flag switches to the fourth mask.
    mission->missionState |= kMsCliStateFlagA;
    MissionDef plain{};
    EnterMap(10, plain);
    SkillDef d = Row(1);
    // Campaign 3 on map 10 was refused in the table above. Only the state flag has changed the
    // answer, which is why it is set after the loop.
    d.campaign = 3;
    Supply(d);
    EXPECT_EQ(GmSkIsAvailableHere(kSkill), 1u);
}

}  // namespace gm_sk_helpers_test
