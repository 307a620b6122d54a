// The trainer's page on the loopback game server's messages: the stock
// (0x84, 0xcc kind 10), skills learned (0xdd), the point counters (0xea),
// professions (0xb8) and refusals (0xc7); the purchase read as the server
// decodes message 65. The skills are fixture rows of the skill table.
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
#include "Vendor/VendorInt.h"
#include "VnTestSupport.h"

namespace {

// Fixture skills: plain, with a replacement, kept with a replacement, one
// that may be learned again, and the replacements.
constexpr uint32_t kPlain = 100, kReplaced = 101, kReplacement = 102, kKept = 103, kKeptBuys = 104;
constexpr uint32_t kRelearn = 105, kKnown = 106;
constexpr uint32_t kVariantMap = 640;

class VnLearnSkillTest : public VnFixture {
protected:
    void SetUp() override {
        MsCliModuleRegister();
        VnFixture::SetUp();
        if (HasFatalFailure())
            return;
        Own();
        Skill(kPlain, 3422, 0);
        Skill(kReplaced, kReplacement, 0);
        Skill(kReplacement, 3422, 0);
        Skill(kKept, kKeptBuys, 0x400000);
        Skill(kKeptBuys, 3422, 0);
        Skill(kRelearn, 3422, 0x10);
        Skill(kKnown, 3422, 0);
        opener.host = host;
        VnOpener::current = &opener;
        listener = FrCreate(host, 0, 60, VnOpener::Proc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_NPC_DIALOG);
    }
    void TearDown() override {
        VnOpener::current = nullptr;
        VnFixture::TearDown();
        ConstClearTestRowsForTest();
    }
    static void Skill(uint32_t id, uint32_t variant, uint32_t flags) {
        SkillDef d{};
        d.id = id;
        d.variant = variant;
        d.flags = flags;
        d.nameId = 60000 + id;
        ConstSupplySkillForTest(id, d);
    }
    // The counters as the server sets them all: 13 left, 14 earned.
    static void Points(uint32_t left, uint32_t earned) {
        GamePeerRecord r(0xea);
        for (uint32_t k = 0; k < 15; ++k)
            r.U32(k == 13 ? left : k == 14 ? earned : 1);
        Serve(r);
    }
    // The stock, each entry a skill with the mark in bit 31.
    void OpenPage(const std::vector<uint32_t> &stock) {
        Serve(GamePeerRecord(0xc5).U32(0x99));
        Serve(GamePeerRecord(0x84).Array4(stock, 16));
        Serve(GamePeerRecord(0xcc).U32(kVnPageLearnSkill));
        Frame();
        Frame();
        ASSERT_NE(Page(), 0);
    }
    HFrame Page() const { return FrGetChild(FrGetChild(opener.window, 0), 0); }
    HFrame Child(uint32_t id) const { return FrGetChild(Page(), id); }
    uint32_t State(uint32_t skill) const { return SkillFlags(Child(kVnLearnStock), skill); }
    void Select(uint32_t skill) { SelectSkill(Child(kVnLearnStock), skill); }
    bool AcceptOn() const { return FrIsEnabled(Child(kVnLearnBtnAccept)) != 0; }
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

    VnOpener opener;
    HFrame listener = 0;
};

TEST(VnLearnSkillCost, FollowsTheSkillsBoughtAndCapsAtTheTwentyFirst) {
    const uint32_t table[21] = {50,  60,  70,  80,  90,  100, 125, 150, 175, 200, 250,
                                300, 350, 400, 475, 550, 625, 700, 800, 900, 1000};
    for (uint32_t n = 0; n <= 25; ++n)
        EXPECT_EQ(CharLearnCost(n), n <= 20 ? table[n] : 1000u) << n;
    // A negative difference compares unsigned: the largest cost.
    EXPECT_EQ(CharLearnCost(uint32_t(3 - 5)), 1000u);
}

TEST_F(VnLearnSkillTest, StockStatesThePurchaseAndItsAnswers) {
    Serve(GamePeerRecord(0xb8).U32(10).U32(4).U32(2).U32(0));
    Serve(GamePeerRecord(0xdd).U32(kRelearn).U32(1));
    Serve(GamePeerRecord(0xdd).U32(kKnown).U32(1));
    Points(1, 1);
    Points(2, 5);  // three bought: 80 gold
    EXPECT_EQ(VnLearnSkillCost(), 80u);
    LogCapture log;
    OpenPage({kPlain, kReplaced, kKept, kRelearn | 0x80000000u, kKnown, 5000});
    EXPECT_NE(log.Take().find("trainer skill 5000 is no skill"), std::string::npos);
    Serve(GamePeerRecord(0xdd).U32(5000).U32(1));
    Frame();
    EXPECT_NE(log.Take().find("learned skill 5000 is no skill"), std::string::npos);
    // Marked: 4; known: 3, unless it may be learned again; no replacement
    // off the variant maps.
    const struct {
        uint32_t skill, state;
    } states[] = {{kPlain, 0}, {kReplaced, 0}, {kKept, 0},         {kRelearn, 4},
                  {kKnown, 3}, {5000, ~0u},    {kReplacement, ~0u}};
    for (const auto &s : states)
        EXPECT_EQ(State(s.skill), s.state) << s.skill;
    const std::u16string caption(TextEncodeIdParams(
        58900, {{10, TextEncodeId(ConstProfessionGetNameId(4))}, {11, TextEncodeId(ConstProfessionGetNameId(2))}}));
    EXPECT_EQ(Raw(FrGetChild(Child(kVnLearnStock), kGmSkListChildCaption)), caption);

    // The accept button wants a skill that can be bought, the gold and a
    // skill point: the first row arrives selected, with no gold carried.
    EXPECT_EQ(GmCtlSkListSelected(Child(kVnLearnStock)).skill, kPlain);
    EXPECT_FALSE(AcceptOn());
    Select(kKnown);
    SetGold(500);
    EXPECT_FALSE(AcceptOn()) << "a known skill";
    Select(kPlain);
    EXPECT_TRUE(AcceptOn());
    SetGold(79);
    EXPECT_FALSE(AcceptOn());
    SetGold(80);
    EXPECT_TRUE(AcceptOn());
    SetGold(100);
    Points(0, 5);
    EXPECT_FALSE(AcceptOn()) << "no skill point left";
    Serve(GamePeerRecord(0xef).U32(13).U32(1));  // a point gained
    Frame();
    EXPECT_EQ(VnLearnSkillCost(), 90u);
    ASSERT_TRUE(AcceptOn());

    Click(Child(kVnLearnBtnAccept));
    EXPECT_EQ(Answers(), (std::vector<uint32_t>{0x0A000000u | kPlain}));
    EXPECT_FALSE(AcceptOn()) << "pending";
    // Learned: known in place, the purchase answered.
    Serve(GamePeerRecord(0xdd).U32(kPlain).U32(1));
    Frame();
    EXPECT_EQ(State(kPlain), 3u);
    // The learned row was taken out and put back: the list's selection moved
    // on to its neighbour, which the accept button now follows.
    const SkillListItem after = GmCtlSkListSelected(Child(kVnLearnStock));
    EXPECT_NE(after.skill, kPlain);
    EXPECT_EQ(after.skill, kReplaced);
    EXPECT_TRUE(AcceptOn()) << "the neighbour can be bought";
    // A kept skill with a replacement buys the replacement.
    Select(kKept);
    ASSERT_TRUE(AcceptOn());
    Click(Child(kVnLearnBtnAccept));
    EXPECT_EQ(Answers(), (std::vector<uint32_t>{0x0A000000u | kKeptBuys}));
    // A refusal ends the purchase and shows its dialog; another replaces it.
    Serve(GamePeerRecord(0xc7).U32(kVnPageLearnSkill).U32(3));
    Frame();
    EXPECT_TRUE(AcceptOn());
    const HFrame dialog = Child(kVnLearnDialog);
    EXPECT_NE(dialog, 0);
    Serve(GamePeerRecord(0xc7).U32(kVnPageLearnSkill).U32(4));
    Frame();
    EXPECT_NE(Child(kVnLearnDialog), 0);
    EXPECT_FALSE(FrIsValid(dialog)) << "one dialog at a time";
    Serve(GamePeerRecord(0xc7).U32(kVnPageBuy).U32(4));
    Frame();
    EXPECT_TRUE(AcceptOn());

    // Another agent's professions leave the window; the own close it.
    Serve(GamePeerRecord(0xb8).U32(11).U32(3).U32(0).U32(0));
    Frame();
    EXPECT_TRUE(FrIsValid(opener.window));
    Serve(GamePeerRecord(0xb8).U32(10).U32(3).U32(0).U32(0));
    Frame();
    EXPECT_FALSE(FrIsValid(opener.window));
}

TEST_F(VnLearnSkillTest, VariantMapsShowReplacementsAndBuyWhatTheyReplace) {
    MissionDef d{};
    d.flags = 0x40000;
    d.parentMap = kConstMissionCount;
    ConstSupplyMissionForTest(kVariantMap, d);
    MsCliGetContext()->mapId = kVariantMap;
    ASSERT_EQ(VnSkillVariantMap(), 1u);
    Serve(GamePeerRecord(0xb8).U32(10).U32(4).U32(0).U32(0));
    Points(1, 1);
    Points(3, 3);
    SetGold(100);
    OpenPage({kReplaced, kKept | 0x80000000u});
    EXPECT_EQ(State(kReplaced), ~0u);
    EXPECT_EQ(State(kReplacement), 0u) << "shown as its replacement";
    EXPECT_EQ(State(kKept), 4u) << "kept as it is";
    const std::u16string caption(TextEncodeIdParams(58901, {{10, TextEncodeId(ConstProfessionGetNameId(4))}}));
    EXPECT_EQ(Raw(FrGetChild(Child(kVnLearnStock), kGmSkListChildCaption)), caption);
    Select(kKept);
    Click(Child(kVnLearnBtnAccept));
    EXPECT_EQ(Answers(), (std::vector<uint32_t>{0x0A000000u | kKeptBuys}));
    Serve(GamePeerRecord(0xdd).U32(kKeptBuys).U32(1));
    Frame();
    Select(kReplacement);
    EXPECT_TRUE(AcceptOn()) << "the kept skill's purchase was answered";
    // Map type 4 is a variant map too; an ordinary map is not.
    d.flags = 0;
    d.type = 4;
    ConstSupplyMissionForTest(kVariantMap, d);
    EXPECT_EQ(VnSkillVariantMap(), 1u);
    d.type = 2;
    ConstSupplyMissionForTest(kVariantMap, d);
    EXPECT_EQ(VnSkillVariantMap(), 0u);
    MsCliGetContext()->mapId = kMsCliMapNone;
}

}  // namespace
