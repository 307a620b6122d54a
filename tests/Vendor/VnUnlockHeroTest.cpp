// The hero unlock page and its list on the loopback game server's messages:
// the page (0xc4 kind 14), the hero offer (0x78), reward points (0xea,
// 0xef) and the completion (0xcd); the unlock read as the server decodes
// message 65. Prices and names are the hero table's.
#include <string>
#include <vector>

#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Mdl/CpsApi.h"
#include "Game/Hud/GmDollApi.h"
#include "TestSupport/TestSupport.h"
#include "VnTestSupport.h"

namespace {

// Where the opener puts the window.
constexpr FrPoint kHeroWindowAt{100, 80};

// What the detail's doll was told: its mouse records and the composites
// shown (null: none).
struct DollLog {
    std::vector<std::vector<uint32_t>> mouse;
    std::vector<HComposite> shown;
};
DollLog g_doll;

uintptr_t RecordingDollProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 77 && value) {
        const auto *w = reinterpret_cast<const uint32_t *>(value);
        g_doll.mouse.push_back({w[0], w[1], w[2]});
    } else if (msg->id == 74) {
        g_doll.shown.push_back(value ? *reinterpret_cast<const HComposite *>(value) : nullptr);
    }
    return FrDefProc(msg, value, out);
}

class VnUnlockHeroTest : public VnFixture {
protected:
    void SetUp() override {
        g_doll = {};
        VnSetDollProcs(nullptr, RecordingDollProc);
        VnFixture::SetUp();
        if (HasFatalFailure())
            return;
        Own();
        opener.host = host;
        VnOpener::current = &opener;
        listener = FrCreate(host, 0, 60, VnOpener::Proc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_NPC_DIALOG);
    }
    void TearDown() override {
        VnOpener::current = nullptr;
        VnFixture::TearDown();
        VnSetDollProcs(nullptr, nullptr);
    }
    static void RewardPoints(uint32_t points) {
        GamePeerRecord r(0xea);
        for (uint32_t k = 0; k < 15; ++k)
            r.U32(k == 11 ? points : 1);
        Serve(r);
    }
    void OpenPage() {
        Serve(GamePeerRecord(0xc5).U32(0x99));
        Serve(GamePeerRecord(0xc4).U32(kVnPageUnlockHero).U32(0));
        Frame();
        Frame();
        ASSERT_NE(Page(), 0);
    }
    // Offer rows {hero, profession, owned}.
    void Offer(const std::vector<std::vector<uint32_t>> &heroes) {
        GamePeerRecord r(0x78);
        r.U32(0).U32(uint32_t(heroes.size()));
        for (const auto &h : heroes)
            r.U32(h[0]).U32(h[1]).U32(0).U32(0).U32(h[2]);
        Serve(r);
        Frame();
        Frame();
    }
    HFrame Page() const { return FrGetChild(FrGetChild(opener.window, 0), 0); }
    HFrame Child(uint32_t id) const { return FrGetChild(Page(), id); }
    HFrame HeroList() const { return Child(kVnUnlockHeroList); }
    HFrame Rows() const { return CtlViewGetContent(FrGetChild(HeroList(), kVnHeroListView)); }
    HFrame Row(uint32_t hero) const { return FrGetChild(Rows(), int32_t(hero)); }
    HFrame Detail() const { return FrGetChild(HeroList(), kVnHeroListDetail); }
    void Select(uint32_t hero) {
        float r[4] = {};
        CtlFrameListGetRowRect(Rows(), hero, r);
        ASSERT_GT(r[2], r[0]) << "row of hero " << hero << " laid out";
        ClickAt((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
        Frame();
    }
    bool UnlockOn() const { return FrIsEnabled(Child(kVnUnlockHeroBtnUnlock)) != 0; }
    static std::u16string Raw(HFrame text) {
        CArray<char16_t> out;
        CtlTextGetRawText(text, &out);
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    static uint32_t Colour(HFrame text) {
        uint32_t c = 0;
        FrSendMsg(text, 71, 0, &c);
        return c;
    }
    static uint32_t Price(uint32_t hero) { return ConstGetHero(hero)->unlockCost; }
    static std::u16string Owned(uint32_t hero) {
        return std::u16string(TextEncodeIdParams(54559, {{10, TextEncodeId(ConstGetHero(hero)->nameId)}}));
    }

    VnOpener opener;
    HFrame listener = 0;
};

TEST_F(VnUnlockHeroTest, PricesOwnedHeroesAndTheUnlock) {
    ASSERT_GT(Price(1), 0u);
    RewardPoints(Price(1) - 1);
    OpenPage();
    LogCapture log;
    Offer({{1, 3, 0}, {2, 4, 1}, {900, 1, 1}});
    EXPECT_NE(log.Take().find("offered hero 900 is no hero"), std::string::npos);
    EXPECT_EQ(Row(900), 0);
    ASSERT_NE(Row(1), 0);
    ASSERT_NE(Row(2), 0);
    const HFrame price1 = FrGetChild(Row(1), kVnHeroEntryPrice), price2 = FrGetChild(Row(2), kVnHeroEntryPrice);
    EXPECT_EQ(Raw(price1), std::u16string(TextEncodeIdParams(4, {{1, Price(1)}})));
    EXPECT_EQ(Colour(price1), kVnRewardRed);
    EXPECT_EQ(Raw(price2), std::u16string(TextEncodeId(1076)));
    EXPECT_EQ(Colour(price2), kVnHeroGrey);
    const std::u16string name(TextEncodeIdParams(
        56262, {{10, TextEncodeId(ConstGetHero(1)->nameId)}, {11, TextEncodeId(ConstProfessionGetNameId(3))}}));
    EXPECT_EQ(Raw(FrGetChild(Row(1), kVnHeroEntryName)), name);

    // The first hero comes selected; a cleared selection hides the price
    // and empties the detail.
    EXPECT_TRUE(FrIsVisible(Child(kVnUnlockHeroPrice)));
    FrSendMsg(Rows(), 86, 0, nullptr);
    Frame();
    EXPECT_FALSE(FrIsVisible(Child(kVnUnlockHeroPrice)));
    EXPECT_FALSE(FrIsVisible(FrGetChild(Detail(), kVnHeroDetailName)));
    EXPECT_FALSE(UnlockOn());
    Select(1);
    const HFrame price = Child(kVnUnlockHeroPrice);
    EXPECT_TRUE(FrIsVisible(price));
    EXPECT_EQ(Raw(price), std::u16string(TextEncodeIdParams(54516, {{1, Price(1)}})));
    EXPECT_EQ(Colour(price), kVnRewardRed);
    EXPECT_FALSE(UnlockOn());
    EXPECT_TRUE(FrIsVisible(FrGetChild(Detail(), kVnHeroDetailName)));
    EXPECT_EQ(Raw(FrGetChild(Detail(), kVnHeroDetailName)), std::u16string(TextEncodeId(ConstGetHero(1)->nameId)));
    // A point more: light, and the unlock is open without a new offer.
    Serve(GamePeerRecord(0xef).U32(11).U32(1));
    Frame();
    EXPECT_EQ(Colour(price1), kVnHeroLight);
    EXPECT_EQ(Colour(price2), kVnHeroGrey) << "an owned hero keeps its grey";
    EXPECT_EQ(Colour(price), kVnHeroLight);
    ASSERT_TRUE(UnlockOn());
    Click(Child(kVnUnlockHeroBtnUnlock));
    const std::vector<std::vector<uint32_t>> sent65 = Sent(65);
    ASSERT_EQ(sent65.size(), 1u);
    EXPECT_EQ(sent65[0][1], 0x0E000000u | 1u);
    EXPECT_FALSE(UnlockOn()) << "pending";
    Serve(GamePeerRecord(0xcd).U32(kVnPageUnlockHero));
    Frame();
    EXPECT_EQ(Raw(price), Owned(1)) << "owned at once";
    EXPECT_EQ(Colour(price), kVnHeroGrey);
    EXPECT_EQ(Raw(price1), std::u16string(TextEncodeId(1076)));
    EXPECT_FALSE(UnlockOn());
    // An owned hero from the offer; a later offer's owned hero at the end
    // of the table keeps the earlier ones owned.
    Offer({{37, 5, 1}, {5, 6, 0}});
    Select(2);
    EXPECT_EQ(Raw(price), Owned(2));
    EXPECT_FALSE(UnlockOn());
    Select(37);
    EXPECT_EQ(Raw(price), Owned(37));
    Select(1);
    EXPECT_EQ(Raw(price), Owned(1));
    // A refusal while pending shows its dialog and frees the button.
    Serve(GamePeerRecord(0xef).U32(11).U32(Price(5)));
    Frame();
    Select(5);
    ASSERT_TRUE(UnlockOn());
    Click(Child(kVnUnlockHeroBtnUnlock));
    EXPECT_EQ(Sent(65).size(), 1u);
    Serve(GamePeerRecord(0xc7).U32(kVnPageUnlockHero).U32(3));
    Frame();
    EXPECT_NE(Child(kVnUnlockHeroDialog), 0);
    EXPECT_TRUE(UnlockOn());
    EXPECT_EQ(Raw(FrGetChild(Row(5), kVnHeroEntryPrice)), std::u16string(TextEncodeIdParams(4, {{1, Price(5)}})));
}

TEST_F(VnUnlockHeroTest, AShortListHidesTheDetail) {
    OpenPage();
    Offer({{1, 3, 0}, {4, 2, 0}});
    Select(4);
    ASSERT_TRUE(FrIsVisible(Detail()));
    FrSize size{};
    FrGetRects(Detail(), nullptr, &size, nullptr, nullptr);
    EXPECT_LE(size.h, kVnHeroDetailMaxHeight);
    const FrSize small{420.0f, 260};
    FrSetRect(opener.window, &kHeroWindowAt, &small);
    Frame();
    Frame();
    EXPECT_FALSE(FrIsVisible(Detail()));
}

// The detail shows the hero on the game windows' character doll, turned by
// the mouse as the detail asks; a hero whose offer names no model files
// shows none.
TEST_F(VnUnlockHeroTest, TheDetailShowsTheHeroOnTheCharacterDoll) {
    OpenPage();
    Offer({{1, 3, 0}, {4, 2, 0}});
    ASSERT_FALSE(g_doll.mouse.empty());
    EXPECT_EQ(g_doll.mouse.back(), (std::vector<uint32_t>{1, 1, 4}));
    g_doll.shown.clear();
    Select(4);
    ASSERT_EQ(g_doll.shown.size(), 1u);
    EXPECT_EQ(g_doll.shown[0], nullptr) << "no model files in the offer";
    EXPECT_TRUE(FrIsVisible(FrGetChild(Detail(), kVnHeroDetailDoll)));
}

TEST_F(VnUnlockHeroTest, TheRealCharacterDollTakesTheDetailsRecords) {
    VnSetDollProcs(nullptr, GmDollProc);
    OpenPage();
    Offer({{1, 3, 0}, {4, 2, 0}});
    Select(4);
    const HFrame doll = FrGetChild(Detail(), kVnHeroDetailDoll);
    ASSERT_TRUE(doll);
    EXPECT_TRUE(FrHasProc(doll, GmDollProc));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(FrIsVisible(doll));
}

}  // namespace
