// The skill unlock page on the loopback game server's messages: the page
// (0xc4 kind 16), the own player's record (0x59), the skill lists (0xe1,
// 0xe2), reward points (0xea, 0xef), completions (0xcd) and refusals
// (0xc7); the account's unlock notice as the account client posts it. The
// NPC answers are read as the server decodes message 65.
#include <map>
#include <string>
#include <vector>

#include "Client/Char/CharData.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "Vendor/VendorInt.h"
#include "VnTestSupport.h"

namespace {

// Where the opener puts the window.
constexpr FrPoint kWindowAt{100, 80};

// Fixture skills: a plain one, a dear one (bit 0x4), one always shown as
// its replacement and one kept that unlocks its replacement.
constexpr uint32_t kCheap = 200, kDear = 201, kReplaced = 202, kShownAs = 203, kKept = 204, kKeptUnlocks = 205;

class VnUnlockSkillTest : public VnFixture {
protected:
    void SetUp() override {
        MsCliModuleRegister();
        VnFixture::SetUp();
        if (HasFatalFailure())
            return;
        Self() = this;
        UiSharedSetQueriesForTest(&kQueries);
        Own();
        MsCliGetContext()->ownPlayerNumber = 4;
        Skill(kCheap, 3422, 0, 0);
        Skill(kDear, 3422, 0, 0x4);
        Skill(kReplaced, kShownAs, 0, 0);
        Skill(kShownAs, 3422, 0, 0);
        Skill(kKept, kKeptUnlocks, 0x400000, 0);
        Skill(kKeptUnlocks, 3422, 0, 0);
        opener.host = host;
        VnOpener::current = &opener;
        listener = FrCreate(host, 0, 60, VnOpener::Proc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_NPC_DIALOG);
    }
    void TearDown() override {
        VnOpener::current = nullptr;
        UiSharedSetQueriesForTest(nullptr);
        Self() = nullptr;
        VnFixture::TearDown();
        ConstClearTestRowsForTest();
    }
    static VnUnlockSkillTest *&Self() {
        static VnUnlockSkillTest *current = nullptr;
        return current;
    }
    static uint32_t Available(int32_t id) { return Self() && id == 45 ? Self()->freeUpgrades : 0; }
    static constexpr UiSharedQueries kQueries = {Available, nullptr, nullptr};

    static void Skill(uint32_t id, uint32_t variant, uint32_t flags, uint32_t stateBits) {
        SkillDef d{};
        d.id = id;
        d.variant = variant;
        d.flags = flags;
        d.stateBits = stateBits;
        d.nameId = 60000 + id;
        ConstSupplySkillForTest(id, d);
    }
    // The own player's record with a profession in its appearance word.
    static void OwnProfession(uint32_t p) {
        Serve(GamePeerRecord(0x59)
                  .U32(4)
                  .U32(10)
                  .U32(CharAppearanceEncodeField(3, p))
                  .U32(0)
                  .U32(0)
                  .U32(0)
                  .Wstr(u"Vendral", 32));
    }
    static void RewardPoints(uint32_t points) {
        GamePeerRecord r(0xea);
        for (uint32_t k = 0; k < 15; ++k)
            r.U32(k == 11 ? points : 1);
        Serve(r);
    }
    void OpenPage() {
        Serve(GamePeerRecord(0xc5).U32(0x99));
        Serve(GamePeerRecord(0xc4).U32(kVnPageUnlockSkill).U32(0));
        Frame();
        Frame();
        ASSERT_NE(Page(), 0);
    }
    void Lists(const std::vector<uint32_t> &held, const std::vector<uint32_t> &offered) {
        Serve(GamePeerRecord(0xe1).U32(1).Array4(held, 16));
        Serve(GamePeerRecord(0xe1).U32(2).Array4(offered, 16));
        Serve(GamePeerRecord(0xe2).U32(kVnPageUnlockSkill));
        Frame();
    }
    HFrame Page() const { return FrGetChild(FrGetChild(opener.window, 0), 0); }
    HFrame Child(uint32_t id) const { return FrGetChild(Page(), id); }
    HFrame Stock() const { return Child(kVnUnlockSkillList); }
    uint32_t State(uint32_t skill) const { return SkillFlags(Stock(), skill); }
    void Select(uint32_t skill) { SelectSkill(Stock(), skill); }
    bool UnlockOn() const { return FrIsEnabled(Child(kVnUnlockSkillBtnUnlock)) != 0; }
    std::vector<uint32_t> Answers() {
        std::vector<uint32_t> out;
        for (const std::vector<uint32_t> &w : Sent(65))
            out.push_back(w[1]);
        return out;
    }
    static std::u16string Raw(HFrame text) {
        CArray<char16_t> out;
        CtlTextGetRawText(text, &out);
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    static std::u16string Caption(uint32_t nameText) {
        return std::u16string(TextEncodeIdParams(58902, {{10, TextEncodeId(nameText)}}));
    }
    void Resize(float height) {
        const FrSize size{420.0f, height};
        FrSetRect(opener.window, &kWindowAt, &size);
        Frame();
        Frame();
    }

    VnOpener opener;
    HFrame listener = 0;
    uint32_t freeUpgrades = 0;
};

TEST_F(VnUnlockSkillTest, ProfessionsListsPricesAndUnlocks) {
    OwnProfession(6);
    RewardPoints(2000);
    OpenPage();
    // Buttons 8..17 with professions 1-8, 10, 9, made from 17 down; the own
    // profession pressed.
    std::vector<std::pair<uint32_t, uint32_t>> made;
    for (HFrame c = FrGetRelative(Page(), kFrRelSiblingFirst, 0); c; c = FrGetRelative(Page(), kFrRelSiblingNext, c))
        if (FrHasProc(c, VnProfessionButton))
            made.push_back({uint32_t(FrGetChildId(c)), VnProfessionButtonGet(c)});
    const std::vector<std::pair<uint32_t, uint32_t>> table = {{17, 9}, {16, 10}, {15, 8}, {14, 7}, {13, 6},
                                                              {12, 5}, {11, 4},  {10, 3}, {9, 2},  {8, 1}};
    EXPECT_EQ(made, table);
    EXPECT_TRUE(FrTestStyle(Child(17), kCtlBtnGroupStart));
    for (uint32_t id = 8; id <= 17; ++id)
        EXPECT_EQ(CtlMsg72Get(Child(id)), id == 13 ? 1u : 0u) << id;
    EXPECT_EQ(Raw(FrGetChild(Stock(), kGmSkListChildCaption)), Caption(ConstProfessionGetNameId(6)));

    LogCapture log;
    Lists({kCheap}, {kDear, kReplaced, kKept, 5000});
    EXPECT_NE(log.Take().find("unlock skill 5000 is no skill"), std::string::npos);
    const struct {
        uint32_t skill, state;
    } states[] = {{kCheap, 5}, {kDear, 0}, {kReplaced, ~0u}, {kShownAs, 0}, {kKept, 0}, {5000, ~0u}};
    for (const auto &s : states)
        EXPECT_EQ(State(s.skill), s.state) << s.skill;

    // 3000 points with bit 0x4, else 1000; the price shown only for a skill
    // to unlock.
    const HFrame cost = Child(kVnUnlockSkillCost);
    EXPECT_FALSE(FrIsVisible(cost));
    Select(kDear);
    EXPECT_TRUE(FrIsVisible(cost));
    EXPECT_EQ(Raw(FrGetChild(cost, 0)), std::u16string(TextEncodeIdParams(1081, {{1, 3000}})));
    EXPECT_FALSE(UnlockOn()) << "2000 points";
    Serve(GamePeerRecord(0xef).U32(11).U32(1000));
    Frame();
    EXPECT_TRUE(UnlockOn()) << "3000 points";
    Select(kShownAs);
    EXPECT_EQ(Raw(FrGetChild(cost, 0)), std::u16string(TextEncodeIdParams(1081, {{1, 1000}})));
    EXPECT_TRUE(UnlockOn());
    Select(kCheap);
    EXPECT_FALSE(FrIsVisible(cost));
    EXPECT_FALSE(UnlockOn()) << "held already";

    // A kept skill unlocks its replacement; the notice marks it held in
    // place, and the completion ends the unlock.
    Select(kKept);
    Click(Child(kVnUnlockSkillBtnUnlock));
    EXPECT_EQ(Answers(), (std::vector<uint32_t>{0x10000000u + kKeptUnlocks}));
    EXPECT_FALSE(UnlockOn()) << "pending";
    const uint32_t unlocked[1] = {kKept};
    FrSendUiMsg(UI_MSG_SKILL_UNLOCK, UiWord<UI_MSG_SKILL_UNLOCK>(unlocked), nullptr);
    const uint32_t far[1] = {5000};
    FrSendUiMsg(UI_MSG_SKILL_UNLOCK, UiWord<UI_MSG_SKILL_UNLOCK>(far), nullptr);
    EXPECT_EQ(State(kKept), 5u);
    Serve(GamePeerRecord(0xcd).U32(kVnPageUnlockSkill));
    Frame();
    Select(kShownAs);
    ASSERT_TRUE(UnlockOn());
    Click(Child(kVnUnlockSkillBtnUnlock));
    EXPECT_EQ(Answers(), (std::vector<uint32_t>{0x10000000u + kShownAs}));
    // A refusal while pending shows its dialog and frees the button.
    Serve(GamePeerRecord(0xc7).U32(kVnPageUnlockSkill).U32(3));
    Frame();
    EXPECT_NE(Child(kVnUnlockSkillDialog), 0);
    EXPECT_TRUE(UnlockOn());

    FrDestroy(Child(kVnUnlockSkillDialog));  // the player closes it

    // Another profession: the list emptied and asked for again.
    Click(Child(8));
    Frame();
    EXPECT_EQ(Answers(), (std::vector<uint32_t>{(1u | 0x1000u) << 16}));
    EXPECT_EQ(State(kCheap), ~0u);
    EXPECT_FALSE(FrIsVisible(cost));
    EXPECT_EQ(Raw(FrGetChild(Stock(), kGmSkListChildCaption)), Caption(ConstProfessionGetNameId(1)));
}

TEST_F(VnUnlockSkillTest, TheSummaryYieldsItsRoomToTheListAndAProfessionOutsideTheTable) {
    OwnProfession(12);
    freeUpgrades = 1;
    OpenPage();
    EXPECT_EQ(Raw(FrGetChild(Stock(), kGmSkListChildCaption)), Caption(3)) << "no such profession";
    for (uint32_t id = 8; id <= 17; ++id)
        EXPECT_EQ(CtlMsg72Get(Child(id)), 0u) << id;
    const HFrame summary = Child(kVnUnlockSkillSummary);
    Resize(700);
    EXPECT_TRUE(FrIsVisible(summary));
    FrSize list{};
    FrGetRects(Stock(), nullptr, &list, nullptr, nullptr);
    EXPECT_GE(list.h, kVnUnlockSkillListMinimum);
    // A short page hides it and gives the list the room.
    FrSize shown{};
    FrGetRects(summary, nullptr, &shown, nullptr, nullptr);
    const float tall = list.h;
    Resize(700 - (tall - kVnUnlockSkillListMinimum) - 1);
    EXPECT_FALSE(FrIsVisible(summary)) << tall << " " << shown.h;
    FrGetRects(Stock(), nullptr, &list, nullptr, nullptr);
    EXPECT_GE(list.h, kVnUnlockSkillListMinimum - 1);
    // With nothing to summarise it stays hidden on a tall page.
    Resize(700);
    ASSERT_TRUE(FrIsVisible(summary));
    freeUpgrades = 0;
    FrSendUiMsg(UI_MSG_ACCOUNT_FEATURE, 0, nullptr);
    Frame();
    Frame();
    EXPECT_FALSE(FrIsVisible(summary));
}

}  // namespace
