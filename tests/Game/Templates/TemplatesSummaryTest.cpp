// The template summary on the product skins' headless screen: raw data and
// stored templates of a scratch user folder written through the account
// client; the attribute order, the error lines, the hidden costume slots,
// the passive (tip) form and the code button's link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/Acct/AcctCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Templates/TemplatesApi.h"
#include "TemplatesFixture.h"
#include "Text/TextApi.h"

namespace templates_summary_test {

using namespace templates_test;

// A summary frame is built by Make with the style under test, is handed its data by message, and
// is then read back through its child frames, looked up by id. Skills, equipment and stored
// template ids each have their own message, and the pane that appears depends on which was sent.
// Template files live in a scratch folder that set-up loads into the account client, so files a
// test writes by hand must be loaded again before they have ids. LinkCatcher and the two globals
// record what the code button posts.
std::u16string g_linkCode;
// 9 is a mark for nothing received; the kind expected later is 0, so a zero start would hide a
// missing post.
uint32_t g_linkKind = 9;
// Copies the code into a string of its own and passes every message on to the default procedure,
// so the frame behaves normally otherwise.
uintptr_t LinkCatcher(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_TEMPLATE_CODE_OPEN) {
        if (const TemplatesCodeParam *m = UiArg<UI_MSG_TEMPLATE_CODE_OPEN>(value)) {
            g_linkCode = m->code;
            g_linkKind = m->kind;
        }
    }
    return FrDefProc(msg, value, out);
}

class TemplatesSummaryTest : public TemplatesFixture {
protected:
    // A fatal failure in the base set-up returns from that function alone, hence the check before
    // going on. The scratch folder has to be in place before the two loads, since they read from
    // it.
    void SetUp() override {
        TemplatesFixture::SetUp();
        if (HasFatalFailure())
            return;
        parent = MakeParent();
        UseScratchFolder();
        AcctCliTemplateLoadAll(kAcctTemplateKindSkills);
        AcctCliTemplateLoadAll(kAcctTemplateKindEquipment);
    }
    // The summary goes before the base fixture takes down what it stands on. It may be 0 if the
    // test failed before Make, or already gone.
    void TearDown() override {
        if (summary && FrIsValid(summary))
            FrDestroy(summary);
        Frame();
        TemplatesFixture::TearDown();
    }
    // The style is left to the test because it decides whether the code button exists and whether
    // the mouse is taken. The assertion in here ends Make, not the calling test.
    void Make(uint32_t style) {
        summary = FrCreate(parent, style, 5, TemplatesSummaryProc, 0, nullptr);
        ASSERT_NE(summary, 0);
        const FrPoint at{10, 10};
        const FrSize size{400, 300};
        FrSetRect(summary, &at, &size);
    }
    HFrame Child(uint32_t id) const { return FrGetChild(summary, int32_t(id)); }
    // An empty array is turned into an empty string without touching its data pointer.
    std::u16string Raw(HFrame ml) const {
        CArray<char16_t> text;
        CtlTextMlGetRawText(ml, &text);
        return text.count ? std::u16string(text.data) : std::u16string();
    }
    HFrame summary = 0;
    HFrame parent = 0;
};

TEST_F(TemplatesSummaryTest, AttributesListLowerRanksFirstAndEqualRanksInReverseOrder) {
    Make(0);
    AcctTemplate t = Skills(3, 0, 0);
    t.attributeCount = 4;
    // Attributes 1 and 3 share rank 5, so the expected text also pins the order of equals.
    const uint32_t ids[4] = {1, 2, 3, 4}, ranks[4] = {5, 3, 5, 9};
    for (uint32_t i = 0; i < 4; ++i)
        t.attributeIds[i] = ids[i], t.attributeValues[i] = ranks[i];
    FrSendMsg(summary, kTemplatesSummaryMsgSkills, UiWord<kTemplatesSummaryMsgSkills>(&t), nullptr);
    Frame();
    const HFrame pane = Child(kTemplatesSummarySkillPane);
    ASSERT_NE(pane, 0);
    EXPECT_EQ(Child(kTemplatesSummaryEquipPane), 0);
    auto item = [](uint32_t id, uint32_t rank) {
        return std::u16string(
            TextEncodeIdParams(47348, {{1, rank}, {10, TextEncodeId(ConstAttribGetNameId(id))}}));
    };
    // Joins nest to the left: the text so far is parameter 10 and the next item parameter 11, so
    // four items take three joins.
    auto join = [](const std::u16string &a, const std::u16string &b) {
        return std::u16string(TextEncodeIdParams(9, {{10, a.c_str()}, {11, b.c_str()}}));
    };
    // Highest first, stably: 4 (9), 1 (5), 3 (5), 2 (3); listed from the end.
    const std::u16string expected = join(join(join(item(2, 3), item(3, 5)), item(1, 5)), item(4, 9));
    const HFrame attributes = FrGetChild(pane, kTemplatesSkillAttributes);
    EXPECT_TRUE(FrIsVisible(attributes));
    EXPECT_EQ(Raw(attributes), expected);
    // Without attributes the line hides; a secondary nothing uses shows
    // only the primary profession.
    AcctTemplate bare = Skills(3, 6, 0);
    bare.attributeCount = 0;
    FrSendMsg(summary, kTemplatesSummaryMsgSkills, UiWord<kTemplatesSummaryMsgSkills>(&bare), nullptr);
    // The handle was fetched before the second message, so this also relies on the pane being
    // refilled and not rebuilt.
    EXPECT_FALSE(FrIsVisible(attributes));
    EXPECT_EQ(Raw(FrGetChild(pane, kTemplatesSkillProfessions)),
              std::u16string(TextEncodeId(ConstProfessionGetNameId(3))));
}

TEST_F(TemplatesSummaryTest, StoredTemplatesFollowTheirFileAndShowWhyTheyCannotBeRead) {
    Make(kTemplatesSummaryCodeButton);
    const uint32_t good = SaveSkills(u"Good", Skills(3, 0, 0));
    PutFile("Skills", "Bad.txt", "!!!!");
    PutFile("Skills", "Gone.txt", "OwAT");
    // The two files were put on disk behind the store's back, so the store is emptied and loaded
    // again. Ids are looked up afterwards, since the one returned by SaveSkills belongs to the
    // earlier load.
    AcctCliTemplateClear(kAcctTemplateKindSkills);
    AcctCliTemplateLoadAll(kAcctTemplateKindSkills);
    const uint32_t goodId = Find(kAcctTemplateKindSkills, u"Good"), bad = Find(kAcctTemplateKindSkills, u"Bad"),
                   gone = Find(kAcctTemplateKindSkills, u"Gone");
    ASSERT_NE(good, 0u);
    ASSERT_TRUE(goodId && bad && gone);
    // Removed after the load, the template keeps its id in the store while its file can no longer
    // be opened.
    RemoveFile("Skills", "Gone.txt");
    struct Case {
        const char *what;
        uint32_t id;
        uint32_t error;  // 0: the pane and the button
    };
    const Case cases[] = {{"a good file", goodId, 0}, {"undecodable", bad, 47349}, {"unreadable", gone, 47351}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FrSendMsg(summary, kTemplatesSummaryMsgTemplate, c.id, nullptr);
        Frame();
        // Pane and button appear together, and the error line appears in their place; the caption
        // is there in all three cases.
        EXPECT_EQ(Child(kTemplatesSummarySkillPane) != 0, c.error == 0);
        EXPECT_EQ(Child(kTemplatesSummaryButton) != 0, c.error == 0);
        const HFrame error = Child(kTemplatesSummaryError);
        EXPECT_EQ(error != 0, c.error != 0);
        if (error) {
            EXPECT_EQ(Raw(error), std::u16string(TextEncodeId(c.error)));
        }
        ASSERT_NE(Child(kTemplatesSummaryCaption), 0) << "the caption names the template";
    }
    // The same id again does nothing; 0 drops the pane and the button.
    FrSendMsg(summary, kTemplatesSummaryMsgTemplate, goodId, nullptr);
    const HFrame pane = Child(kTemplatesSummarySkillPane);
    FrSendMsg(summary, kTemplatesSummaryMsgTemplate, goodId, nullptr);
    // An equal handle shows that the pane was left standing and not created anew.
    EXPECT_EQ(Child(kTemplatesSummarySkillPane), pane);
    FrSendMsg(summary, kTemplatesSummaryMsgTemplate, 0, nullptr);
    EXPECT_EQ(Child(kTemplatesSummarySkillPane), 0);
    EXPECT_EQ(Child(kTemplatesSummaryButton), 0);
}

TEST_F(TemplatesSummaryTest, CostumeSlotsShowNoIconsAndUpgradesFollowTheirItem) {
    FixtureTables();
    Make(0);
    AcctEquipmentTemplate t{};
    t.itemCount = 4;
    // An entry is slot, item, upgrade count, three upgrades and the extra value: here slot 2, item
    // 1, upgrades 1 and 2, extra 3.
    t.items[0] = {2, 1, 2, {1, 2, 0}, 3};
    t.items[1] = {7, 2, 1, {1, 0, 0}, 0};
    t.items[2] = {5, 0, 1, {3, 0, 0}, 0};  // no item: nothing shown
    t.items[3] = {6, 4, 0, {0, 0, 0}, 0};
    t.items[4] = {3, 1, 0, {0, 0, 0}, 0};  // past the count
    FrSendMsg(summary, kTemplatesSummaryMsgEquip, UiWord<kTemplatesSummaryMsgEquip>(&t), nullptr);
    Frame();
    const HFrame pane = Child(kTemplatesSummaryEquipPane);
    ASSERT_NE(pane, 0);
    auto shown = [&](uint32_t id) { return FrIsVisible(FrGetChild(pane, int32_t(id))); };
    // Entries 0 and 3 show. Entry 1 is in slot 7, entry 2 has item 0, and entry 4 lies past the
    // count of 4.
    const bool items[5] = {true, false, false, true, false};
    for (uint32_t j = 0; j < 5; ++j)
        EXPECT_EQ(shown(j + 1), items[j]) << "entry " << j;
    // Child ids are the entry number plus one, with 10 added for each upgrade position: entry 0
    // has its item at 1 and its upgrades at 11, 21 and 31, while 12 is the first upgrade of entry
    // 1.
    EXPECT_TRUE(shown(11) && shown(21));
    EXPECT_FALSE(shown(31));
    EXPECT_FALSE(shown(12)) << "the upgrade of a costume entry";
    uint32_t index = 0;
    FrSendMsg(FrGetChild(pane, 1), kGmItemImageIndex, 0, &index);
    EXPECT_EQ(index, 1u);
    FrSendMsg(FrGetChild(pane, 21), kGmItemImageIndex, 0, &index);
    // The second upgrade of entry 0 is 2, and its image reports that index.
    EXPECT_EQ(index, 2u);
}

TEST_F(TemplatesSummaryTest, APassiveSummaryTakesNoMouseAnywhere) {
    Make(kTemplatesSummaryPassive | 0x280);
    const AcctTemplate t = Skills(3, 0, 0);
    FrSendMsg(summary, kTemplatesSummaryMsgSkills, UiWord<kTemplatesSummaryMsgSkills>(&t), nullptr);
    FrSendMsg(summary, kTemplatesSummaryMsgCaption, UiWord<kTemplatesSummaryMsgCaption>(u"Tip"), nullptr);
    Frame();
    const HFrame pane = Child(kTemplatesSummarySkillPane);
    ASSERT_NE(pane, 0);
    EXPECT_EQ(Child(kTemplatesSummaryButton), 0);
    std::vector<HFrame> frames = {summary, pane, Child(kTemplatesSummaryCaption)};
    for (uint32_t i = 0; i <= 10; ++i)
        if (const HFrame c = FrGetChild(pane, int32_t(i)))
            frames.push_back(c);
    // The summary, the pane and the caption make 3, so 10 children of the pane must have been
    // found. Without the count, missing children would let the loop below pass unchecked.
    EXPECT_EQ(frames.size(), 13u);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(FrLookup(frames[i])->mouse.flags, 0u) << i;
    EXPECT_FALSE(FrHasTip(FrGetChild(pane, 0))) << "no skill tips inside a tip";
}

TEST_F(TemplatesSummaryTest, TheCodeButtonPostsTheShownTemplatesCode) {
    Make(kTemplatesSummaryCodeButton);
    const HFrame catcher = FrCreate(parent, 0, 9, LinkCatcher, 0, nullptr);
    // The post reaches the catcher because it is registered for this message.
    FrRegisterMsg(catcher, UI_MSG_TEMPLATE_CODE_OPEN);
    const AcctTemplate t = Skills(3, 0, 0);
    FrSendMsg(summary, kTemplatesSummaryMsgSkills, UiWord<kTemplatesSummaryMsgSkills>(&t), nullptr);
    const HFrame pane = Child(kTemplatesSummarySkillPane);
    ASSERT_NE(pane, 0);
    EXPECT_TRUE(FrHasTip(FrGetChild(pane, 0))) << "the skill's tip";
    EXPECT_FALSE(FrHasTip(FrGetChild(pane, 2))) << "an empty slot has none";
    g_linkCode.clear();
    g_linkKind = 9;
    // The button's notice is sent to its parent directly, without pointer input; the frame that
    // follows lets the posted message arrive.
    FrNotifyParent(Child(kTemplatesSummaryButton), 6, 0, nullptr);
    Frame();
    char16_t expected[kAcctTemplateCodeChars];
    // The expected code is made from the same template by the account client, so no literal code
    // has to be kept here.
    AcctCliSkillsToCode(&t, expected);
    EXPECT_EQ(g_linkKind, 0u);
    EXPECT_EQ(g_linkCode, std::u16string(expected));
    FrDestroy(catcher);
}

TEST_F(TemplatesSummaryTest, FieldsPastTheirTablesShowNothingRatherThanStopping) {
    FixtureTables();
    Make(0);
    AcctTemplate skills = Skills(11, 12, 1);
    // The counts, the attribute id and the skill id are all made too large at once, so each lookup
    // has to check its own range.
    skills.attributeCount = 40;
    skills.attributeIds[0] = 77;
    skills.attributeValues[0] = 99;
    skills.skills[3] = 5000;
    FrSendMsg(summary, kTemplatesSummaryMsgSkills, UiWord<kTemplatesSummaryMsgSkills>(&skills), nullptr);
    Frame();
    ASSERT_NE(Child(kTemplatesSummarySkillPane), 0);
    uint32_t flags = 0;
    EXPECT_EQ(TemplatesCheckSkill(kOwnAgent, &skills, &flags), 0u);
    AcctEquipmentTemplate gear{};
    gear.itemCount = 9;
    gear.items[0] = {12, 500, 3, {400, 1, 2}, 15};
    // The second entry is within the tables and must still be shown, checked and applied although
    // the first is not.
    gear.items[1] = {3, 1, 3, {1, 2, 3}, 0};
    FrSendMsg(summary, kTemplatesSummaryMsgEquip, UiWord<kTemplatesSummaryMsgEquip>(&gear), nullptr);
    Frame();
    const HFrame pane = Child(kTemplatesSummaryEquipPane);
    ASSERT_NE(pane, 0);
    EXPECT_FALSE(FrIsVisible(FrGetChild(pane, 1))) << "an item past the table";
    EXPECT_TRUE(FrIsVisible(FrGetChild(pane, 2)));
    World(0, 0, 0xFF, 0xFF, 1);
    ChCliProfessionSet(kOwnAgent, 3, 0, 0);
    uint32_t profession = 0;
    EXPECT_EQ(TemplatesCheckEquip(kOwnAgent, &gear, &flags, &profession), 1u);
    EXPECT_EQ(profession, 3u) << "the entry that names a row decides";
    // Started just before the apply, so the list compared below holds what that call sends.
    StartWire();
    EXPECT_EQ(TemplatesApplyEquip(kOwnAgent, &gear), 1u);
    EXPECT_EQ(Wire(), (std::vector<std::vector<uint32_t>>{{140, kOwnInventory, 1, 3, 2u << 16 | 1, 3, 0, 3, 255}}))
        << "the entry past the tables is left out";
}

}  // namespace templates_summary_test
