// The template rules over the landed character, mission and item clients:
// the fit flags, results and explanations against a Python model written
// from the rules, over random agents, templates, campaign masks and
// own-player flags; the requests that load a template as the loopback game
// server decodes them; the build read back from an agent.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Acct/AcctTemplate.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliSkill.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/It/ItCliMsg.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Game/Ctl/GmCtlClientFixture.h"
#include "Game/Templates/TemplatesApi.h"
#include "GamePeerCharTable.h"
#include "GamePeerCodec.h"
#include "GamePeerItemTable.h"
#include "Net/Msg/MsgPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"
#include "TemplatesFixture.h"

namespace templates_helpers_test {

using namespace templates_test;
using Words = std::vector<uint32_t>;

// The rule tests replay lines printed by a Python model: each line's inputs are put into the
// client state, and the check functions must give the answers at the line's end. The loading tests
// go from a template to messages, calling an apply function after StartWire and comparing the
// words that Wire returns. The last test goes the other way and gathers a template from an agent's
// attributes and bar. TextIdOf gives 0 for a null text, so a check without an explanation can be
// compared as a plain number.
uint32_t TextIdOf(TextString text) {
    if (!text)
        return 0;
    std::u16string s(text);
    uint32_t id = 0;
    uint64_t key = 0;
    TextReadIdKey(s.c_str(), s.c_str() + s.size() + 1, &id, &key);
    return id;
}

class TemplatesRules : public TemplatesFixture {};

TEST_F(TemplatesRules, FlagsResultsAndTextsMatchTheModel) {
    std::string campaigns;
    // The chapters of professions 0 to 10 are joined by spaces and handed over as one quoted
    // argument, so the model works from the same table as the client.
    for (uint32_t p = 0; p <= 10; ++p)
        campaigns += (p ? " " : "") + std::to_string(ConstProfessionGetChapter(p));
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Game/Templates/templates_rules_model.py") + " \"" +
                                      campaigns + "\"");
    // If the model cannot run, the test stops here and shows its output.
    ASSERT_EQ(run.status, 0) << run.output;
    FixtureTables();
    std::istringstream lines(run.output);
    uint32_t skills = 0, equips = 0, secondaryFlagsSeen = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        // Both kinds of line begin with these four fields. What follows depends on the kind, and
        // the order of the reads has to match the order in which the model prints.
        uint32_t own, observing, instance, agentPrimary;
        in >> own >> observing >> instance >> agentPrimary;
        const uint32_t agent = own ? kOwnAgent : kHeroAgent;
        if (kind == "skill") {
            uint32_t bits, mask, maskD, flag11, primary, secondary, uses, flags, result, text;
            in >> bits >> mask >> maskD >> flag11 >> primary >> secondary >> uses >> flags >> result >> text;
            // A line that is too short or malformed ends the test, since the numbers read from it
            // would mean nothing.
            ASSERT_FALSE(in.fail()) << line;
            World(observing, instance, mask, maskD, flag11);
            ChCliProfessionSet(agent, agentPrimary, 0, 0);
            ChCliOnMsgb7(agent, bits);
            AcctTemplate t = Skills(primary, secondary, uses);
            // The odd start value makes an output that was never written show up as a mismatch,
            // where a 0 could pass as no flags.
            uint32_t got = 0xDEAD;
            EXPECT_EQ(TemplatesCheckSkill(agent, &t, &got), result) << line;
            EXPECT_EQ(got, flags) << line;
            // The flags pointer may be null, and the result must stay the same.
            EXPECT_EQ(TemplatesCheckSkill(agent, &t, nullptr), result) << line;
            // The text is asked for with the flags the check just returned, so the two functions
            // are tested together as a caller would chain them.
            EXPECT_EQ(TextIdOf(TemplatesCheckText(agent, got, primary, secondary)), text) << line;
            // A secondary profession nothing uses, and a hero, never test it.
            if ((!uses || !own) && (got & 14)) {
                ADD_FAILURE() << "flags 2, 4 or 8 without a used secondary profession: " << line;
            }
            // 14 is 2 + 4 + 8. The bits pile up over all skill lines, so cases that no longer
            // reach one of the flags fail at the end.
            secondaryFlagsSeen |= got & 14;
            ++skills;
        } else {
            uint32_t flag11, count;
            in >> flag11 >> count;
            AcctEquipmentTemplate t{};
            t.itemCount = count;
            // The line holds a row for every place in items, even those past count. All of them
            // must be read to reach the answers behind them.
            for (AcctTemplateItem &e : t.items)
                in >> e.slot >> e.itemId >> e.modifierCount >> e.modifiers[0] >> e.modifiers[1] >> e.modifiers[2];
            uint32_t flags, result, profession, text;
            in >> flags >> result >> profession >> text;
            ASSERT_FALSE(in.fail()) << line;
            World(observing, instance, 0, 0, flag11);
            ChCliProfessionSet(agent, agentPrimary, 0, 0);
            uint32_t gotFlags = 0xDEAD, gotProfession = 0xDEAD;
            EXPECT_EQ(TemplatesCheckEquip(agent, &t, &gotFlags, &gotProfession), result) << line;
            EXPECT_EQ(gotFlags, flags) << line;
            EXPECT_EQ(gotProfession, profession) << line;
            EXPECT_EQ(TextIdOf(TemplatesCheckText(agent, gotFlags, gotProfession, 0)), text) << line;
            ++equips;
        }
    }
    // The exact counts catch a model that stops early or prints nothing, which the loop alone
    // would let pass.
    EXPECT_EQ(skills, 400u);
    EXPECT_EQ(equips, 300u);
    EXPECT_EQ(secondaryFlagsSeen, 14u) << "the cases reach flags 2, 4 and 8";
}

TEST_F(TemplatesRules, TextsCarryTheNamesOfTheirReasons) {
    World(0, 0, 0, 0, 0);
    ChCliProfessionSet(kOwnAgent, 3, 0, 0);
    const uint32_t sec = 6, campaign = ConstProfessionGetChapter(sec);
    auto prof = [](uint32_t p) { return TextEncodeId(ConstProfessionGetNameId(p)); };
    // The agent has primary 3 and the template 5. Parameter 10 names the template's profession and
    // parameter 11 the agent's, and the secondary 6 does not appear.
    const std::u16string mismatch =
        TemplatesCheckText(kOwnAgent, kTemplateCheckProfession | kTemplateCheckSecondary, 5, sec);
    EXPECT_EQ(mismatch, std::u16string(TextEncodeIdParams(
                            47356, {{10, prof(5)}, {11, prof(3)}, {12, TextEncodeId(3)}})))
        << "16 with 2 explains only the profession";
    // The three flags together give one text, 47353, which adds the campaign of profession 6. Flag
    // 2 alone gives 47352, with the profession's name only.
    const std::u16string both = TemplatesCheckText(kOwnAgent, 4 | 8 | 2, 3, sec);
    EXPECT_EQ(both, std::u16string(TextEncodeIdParams(
                        47353, {{10, prof(sec)}, {11, TextEncodeId(ConstChapterGetNameId(campaign))}})));
    EXPECT_EQ(std::u16string(TemplatesCheckText(kOwnAgent, 2, 3, sec)),
              std::u16string(TextEncodeIdParams(47352, {{10, prof(sec)}})));
    // This flag has no explanation: the result is null and not an empty text, so a caller has to
    // test for it.
    EXPECT_EQ(TemplatesCheckText(kOwnAgent, kTemplateCheckNotNow, 3, sec), nullptr);
    // A profession past the table names no profession rather than asserting.
    EXPECT_EQ(TextIdOf(TemplatesCheckText(kOwnAgent, kTemplateCheckProfession, 11, 0)), 47356u);
    EXPECT_EQ(TextIdOf(TemplatesKindName(0, kTemplateKindSkill)), 54246u);
    EXPECT_EQ(TextIdOf(TemplatesKindName(0, kTemplateKindEquip)), 54245u);
}

TEST_F(TemplatesRules, TheOwnCharacterWithoutThePvpFlagTakesNoEquipment) {
    FixtureTables();
    World(0, 0, 0, 0, 0);
    ChCliProfessionSet(kOwnAgent, 3, 0, 0);
    AcctEquipmentTemplate t{};
    t.itemCount = 1;
    t.items[0] = {2, 1, 0, {}, 0};  // a base item of the agent's profession
    uint32_t flags = 0xDEAD, profession = 0xDEAD;
    EXPECT_EQ(TemplatesCheckEquip(kOwnAgent, &t, &flags, &profession), 0u);
    // The refusal shows only in the return value. The flags are 0 and the profession stays 11,
    // none, although item 1 belongs to profession 3.
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(profession, 11u);
    // The same template passes once flag 11 is set, and the profession now comes from the row of
    // item 1.
    World(0, 0, 0, 0, 1);
    EXPECT_EQ(TemplatesCheckEquip(kOwnAgent, &t, &flags, &profession), 1u);
    EXPECT_EQ(profession, 3u);
}

// ---------------------------------------------------------------------------
// Loading and reading back, against the loopback server's decoding
// ---------------------------------------------------------------------------
class TemplatesApply : public TemplatesFixture {};

TEST_F(TemplatesApply, ASkillTemplateSendsTheSecondaryAttributesAndBar) {
    World(0, 0, 0xFF, 0xFF, 0);
    ChCliProfessionSet(kOwnAgent, 3, 0, 0);
    // 0x7FE sets bits 1 to 10, so the bit of the secondary 6 is among them.
    ChCliOnMsgb7(kOwnAgent, 0x7FE);
    Bar(kOwnAgent);
    MakeAttribRecord(kOwnAgent);
    AcctTemplate uses = Skills(3, 6, 1);
    // StartWire comes after the setup, so the list holds only what the load itself sends.
    StartWire();
    ASSERT_EQ(TemplatesApplySkill(kOwnAgent, &uses), 1u);
    const std::vector<Words> sent = Wire();
    ASSERT_EQ(sent.size(), 3u);
    // The order is part of the expectation: first the secondary profession, then the attributes,
    // then the bar.
    EXPECT_EQ(sent[0], (Words{71, kOwnAgent, 6}));
    EXPECT_EQ(sent[1][0], 16u);
    EXPECT_EQ(sent[1][1], kOwnAgent);
    // {16, agent, count, ids (room 16), count, ranks (room 16)}
    EXPECT_EQ(sent[1][2], 2u);
    EXPECT_EQ((Words{sent[1][3], sent[1][4]}), (Words{3, 6}));
    // The ids start at word 3 and take 16 places whether used or not, so the second count is word
    // 19 and the ranks start at word 20.
    EXPECT_EQ(sent[1][3 + 16], 2u);
    EXPECT_EQ((Words{sent[1][4 + 16], sent[1][5 + 16]}), (Words{8, 5}));
    EXPECT_EQ(sent[2][0], 99u);
    EXPECT_EQ(sent[2][1], kOwnAgent);
    EXPECT_EQ(sent[2][2], 8u);
    // All eight places are sent, with the empty ones as 0.
    EXPECT_EQ((Words(sent[2].begin() + 3, sent[2].begin() + 11)), (Words{600, 600, 0, 0, 0, 0, 0, 600}));

    // Unused: no 71. A template that no longer fits sends nothing.
    AcctTemplate unused = Skills(3, 6, 0);
    StartWire();
    ASSERT_EQ(TemplatesApplySkill(kOwnAgent, &unused), 1u);
    const std::vector<Words> second = Wire();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0][0], 16u);
    EXPECT_EQ(second[1][0], 99u);
    // Primary 4 does not match the agent's 3, so the load returns 0 before any message goes out.
    AcctTemplate other = Skills(4, 0, 0);
    StartWire();
    EXPECT_EQ(TemplatesApplySkill(kOwnAgent, &other), 0u);
    EXPECT_TRUE(Wire().empty());
}

TEST_F(TemplatesApply, EquipmentEntriesChooseTheirItemByAgentAndWornItem) {
    FixtureTables();
    World(0, 0, 0, 0, 1);
    ChCliProfessionSet(kOwnAgent, 3, 0, 0);
    Hero();
    ChCliProfessionSet(kHeroAgent, 3, 0, 0);
    // Worn: a PvP item of template 4 in slot 2 and a plain item in slot 3.
    Worn(kOwnInventory, 900, 2, kPvpFlag, 4);
    Worn(kOwnInventory, 901, 3, 0, 0);
    Worn(kHeroInventory, 910, 2, kPvpFlag, 4);
    AcctEquipmentTemplate t{};
    t.itemCount = 5;
    t.items[0] = {2, 0, 2, {1, 3, 0}, 5};   // upgrades only over a worn PvP item
    t.items[1] = {3, 1, 1, {2, 0, 0}, 6};   // over a plain worn item: left alone
    t.items[2] = {4, 0, 1, {1, 0, 0}, 7};   // upgrades only over an empty slot
    t.items[3] = {5, 4, 0, {0, 0, 0}, 0};   // an item of its own
    t.items[4] = {0, 2, 0, {0, 0, 0}, 2};   // a weapon: not tested, still made
    struct Case {
        const char *what;
        uint32_t agent, inventory;
        // After the code and the inventory, a message holds the item, the modifier count, the
        // first two modifiers packed into one word, the third, the entry's last field, the slot
        // and 255. Modifiers 1 and 3 pack to 3 * 65536 + 1 = 196609.
        std::vector<Words> sent;
    };
    const Case cases[] = {
        {"own character: the worn item keeps its id, the empty slot is left", kOwnAgent, kOwnInventory,
         {{140, kOwnInventory, 4, 2, 3u << 16 | 1, 0, 5, 2, 255},
          {140, kOwnInventory, 4, 0, 0, 0, 0, 5, 255},
          {140, kOwnInventory, 2, 0, 0, 0, 2, 0, 255}}},
        {"hero: item 0 over its worn PvP item and its empty slot", kHeroAgent, kHeroInventory,
         {{140, kHeroInventory, 0, 2, 3u << 16 | 1, 0, 5, 2, 255},
          {140, kHeroInventory, 1, 1, 2, 0, 6, 3, 255},
          {140, kHeroInventory, 0, 1, 1, 0, 7, 4, 255},
          {140, kHeroInventory, 4, 0, 0, 0, 0, 5, 255},
          {140, kHeroInventory, 2, 0, 0, 0, 2, 0, 255}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StartWire();
        ASSERT_EQ(TemplatesApplyEquip(c.agent, &t), 1u);
        EXPECT_EQ(Wire(), c.sent);
    }
    // A mismatching profession: nothing goes out.
    ChCliProfessionSet(kHeroAgent, 5, 0, 0);
    StartWire();
    EXPECT_EQ(TemplatesApplyEquip(kHeroAgent, &t), 0u);
    EXPECT_TRUE(Wire().empty());
}

TEST_F(TemplatesApply, GatherReadsTheBuildBackAsATemplateHoldsIt) {
    World(0, 0, 0, 0, 0);
    ChCliProfessionSet(kOwnAgent, 3, 6, 0);
    // Attributes 0..12 with ranks: more than a template code carries, and
    // one at rank 0.
    ::AttribRecord *record = MakeAttribRecord(kOwnAgent);
    // Ranks follow 1 + a % 12, so attribute 11 gets 12 and attribute 12 starts again at 1, while
    // attribute 4 gets 0. That leaves thirteen ranked attributes from 0 to 13, two more than fit.
    for (uint32_t a = 0; a <= 13; ++a)
        ChCliAttribLoadOne(ChCliGetContext(), record, a, a == 4 ? 0 : 1 + a % 12, 0);
    SkillDef alternate{};
    alternate.id = 500;
    alternate.flags = 0x400000;
    alternate.variant = 501;
    alternate.attribute = 51;
    ConstSupplySkillForTest(500, alternate);
    // This skill has the same flag as 500, but its variant names no other skill, so gathering has
    // to keep 502.
    SkillDef lone = alternate;
    lone.id = 502;
    lone.variant = kConstSkillCount;
    ConstSupplySkillForTest(502, lone);
    // Gathering turns 500 into its variant 501 and 3068 into 411. The empty place and the other
    // skills come back unchanged and in the same places.
    const uint32_t bar[8] = {500, 3068, 0, 502, 600, 601, 602, 603};
    ChCliSkillBarLoad(kOwnAgent, 8, bar, 0, nullptr, 1);
    AcctTemplate t;
    // Filling the struct with a pattern exposes a checked field that the gathering leaves
    // unwritten, such as an empty bar place.
    std::memset(&t, 0xAB, sizeof t);
    TemplatesGatherSkill(kOwnAgent, &t);
    EXPECT_EQ(t.primary, 3u);
    EXPECT_EQ(t.attributeCount, 11u) << "the eleven a template code holds";
    const Words ids(t.attributeIds, t.attributeIds + 11), ranks(t.attributeValues, t.attributeValues + 11);
    // Attribute 4 has rank 0 and is skipped, so the eleven places reach up to attribute 11, and 12
    // and 13 are dropped.
    EXPECT_EQ(ids, (Words{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(ranks, (Words{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(Words(t.skills, t.skills + 8), (Words{501, 411, 0, 502, 600, 601, 602, 603}));
    // Attribute 6 is the secondary's in the fixture rules: it stays.
    EXPECT_EQ(t.secondary, 6u);
    // A build nothing of the secondary profession uses drops it.
    ChCliProfessionSet(kOwnAgent, 3, 4, 0);
    // Attribute 4 has rank 0 and skills 601 to 603 belong to professions 1 to 3, so nothing uses
    // profession 4. Above, attribute 6 at rank 7 was enough to keep profession 6, with no skill of
    // it on the bar.
    TemplatesGatherSkill(kOwnAgent, &t);
    EXPECT_EQ(t.secondary, 0u);
    // What was read writes as a code (twelve attributes would not).
    char16_t code[kAcctTemplateCodeChars];
    AcctTemplateSkillToText(&t, code);
    // A template that cannot be written would show as an empty code.
    EXPECT_NE(code[0], u'\0');
}

}  // namespace templates_helpers_test
