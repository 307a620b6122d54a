// The skill list: its eight grouping rules against a python model over
// generated skill rows and two agents, the order of groups and rows, and
// the list on the headless frame tree.
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliInt.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmSkApi.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_ctl_sk_list_test {

constexpr uint32_t kAgent = 10;

SkillDef Row(uint32_t id) {
    SkillDef d{};
    d.id = id;
    d.type = 1;
    d.attribute = 51;
    d.title = 48;
    d.variant = 3422;
    d.nameId = 700 + id;
    d.recharge = 0x7FFFFFFF;
    return d;
}

std::u16string Words(TextString s) {
    return s ? std::u16string(s) : std::u16string();
}

class GmCtlSkList : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ItCliModuleRegister();
        ChCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        ChCliProfessionSet(kAgent, 3, 5, 0);
    }
    void TearDown() override {
        ConstClearTestRowsForTest();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    CPropContext *context = nullptr;
};

TEST_F(GmCtlSkList, GroupKeysFollowTheEightRules) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Ctl/gm_skgroup_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    std::string head;
    uint32_t checked = 0;
    while (in >> head) {
        if (head == "skill") {
            uint32_t id = 0, activationMs = 0, fields[12] = {};
            in >> id;
            for (uint32_t &f : fields)
                in >> f;
            SkillDef d = Row(id);
            d.campaign = fields[0];
            d.type = fields[1];
            d.flags = fields[2];
            d.attackBits = fields[3];
            d.attackKind = uint8_t(fields[4]);
            d.profession = uint8_t(fields[5]);
            d.attribute = uint8_t(fields[6]);
            d.title = uint8_t(fields[7]);
            d.energyCode = uint8_t(fields[8]);
            d.adrenaline = uint16_t(fields[9]);
            activationMs = fields[10];
            d.activation = float(activationMs) / 1000;
            d.recharge = fields[11];
            ConstSupplySkillForTest(id, d);
            continue;
        }
        ASSERT_EQ(head, "key");
        uint32_t method = 0, agent = 0, skill = 0, key = 0, order = 0;
        in >> method >> agent >> skill >> key >> order;
        const GmSkGroupKey g = GmCtlSkListGroupKey(method, skill, agent ? kAgent : 0);
        EXPECT_EQ(g.key, key) << "method " << method << " agent " << agent << " skill " << skill;
        EXPECT_EQ(g.order, order) << "method " << method << " agent " << agent << " skill " << skill;
        ++checked;
    }
    EXPECT_EQ(checked, 8u * 2 * 500);
}

TEST_F(GmCtlSkList, GroupHeadersNameTheirGroup) {
    SkillDef d = Row(1);
    d.energyCode = 0;
    d.adrenaline = 50;
    d.activation = 0;
    ConstSupplySkillForTest(1, d);
    const struct {
        uint32_t method, agent;
        TextString header;
    } kCases[] = {
        {kGmSkSortAttribute, 0, TextEncodeId(886)},
        {kGmSkSortCampaign, 0, TextEncodeId(888)},
        {kGmSkSortCost, 0, TextEncodeIdParams(58915, {{1, 2}})},
        {kGmSkSortElite, 0, TextEncodeId(59870)},
        {kGmSkSortProfession, 0, TextEncodeId(57818)},
        {kGmSkSortRecharge, 0, TextEncodeIdParams(58918, {{1, 0}})},
        {kGmSkSortType, 0, TextEncodeId(GmSkGetTypeTextId(1, 1))},
        {kGmSkSortActivation, 0, TextEncodeId(58920)},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(Words(GmCtlSkListGroupKey(c.method, 1, c.agent).header), Words(c.header)) << c.method;
    // Every profession's group is named after it with no agent.
    d.profession = 3;
    ConstSupplySkillForTest(1, d);
    EXPECT_EQ(Words(GmCtlSkListGroupKey(kGmSkSortProfession, 1, 0).header),
              Words(TextEncodeIdParams(57821, {{10, TextEncodeId(ConstProfessionGetNameId(3))}})));
    EXPECT_EQ(Words(GmCtlSkListGroupKey(kGmSkSortProfession, 1, kAgent).header),
              Words(TextEncodeIdParams(57820, {{10, TextEncodeId(ConstProfessionGetNameId(3))}})));
}

TEST_F(GmCtlSkList, OrderComparesValuesUnsignedThenTextCodeUnits) {
    const struct {
        uint32_t ox;
        const char16_t *tx;
        uint32_t oy;
        const char16_t *ty;
        uint32_t after;
    } kCases[] = {
        {2, u"a", 1, u"z", 1},
        {0x80000000u, u"", 1, u"", 1},  // unsigned: the high bit is large
        {1, u"b", 1, u"a", 1},
        {1, u"a", 1, u"b", 0},
        {1, u"a", 1, u"a", 0},
        {1, u"\u00e9", 1, u"z", 1},     // code units, not a collation
        {1, u"ab", 1, u"a", 1},
        {1, nullptr, 1, u"a", 0},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(GmCtlSkListGoesAfter(c.ox, c.tx, c.oy, c.ty), c.after) << c.ox << " " << c.oy;
}

}  // namespace gm_ctl_sk_list_test
