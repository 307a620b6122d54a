// The collector's page on the road a vendor takes: the loopback game
// server's offer list and text page (0x84, 0xc6), refusal (0xc7) and
// completion (0xcd) reach it through the character client; the player's
// stacks change as the item client reports them; rewards and buttons are
// clicked through the window seam and the exchange is read as the game
// server decodes it.
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "TestSupport/TestSupport.h"
#include "VnTestSupport.h"

namespace {

constexpr uint32_t kKey = 77;
constexpr uint32_t kWanted = 600;

class VnCollectTest : public VnFixture {
protected:
    void SetUp() override {
        VnFixture::SetUp();
        if (HasFatalFailure())
            return;
        Own();
        opener.Listen(host);
        CarriedBags(20);
        MakeItem(610, 1);
        MakeItem(611, 1);
    }
    void TearDown() override {
        VnOpener::current = nullptr;
        VnFixture::TearDown();
    }
    static void Stack(uint32_t id, uint32_t quantity, uint32_t key = kKey) {
        MakeCarried({.id = id, .quantity = quantity, .key = key});
    }
    // The collector wants wanted of item kWanted (none at 0) for 610 or 611.
    void ServePage(uint32_t wanted) {
        if (wanted)
            MakeStack({.id = kWanted, .quantity = wanted, .key = kKey});
        Serve(GamePeerRecord(0xc5).U32(kVnVendorAgent));
        Serve(GamePeerRecord(0x84).Array4({wanted ? kWanted : 0, 610, 611}, 16));
        Serve(GamePeerRecord(0xc6).U32(kVnPageCollect).Wstr(TextEncodeId(70500), 122));
        Frame();
        Frame();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(opener.Page(), id); }
    HFrame List() const { return CtlViewGetContent(Child(kVnCollectList)); }
    bool CanCollect() const { return FrIsEnabled(Child(kVnCollectBtnCollect)) != 0; }
    // The shortfall line, empty while it is hidden.
    std::u16string Shortfall() const {
        const HFrame line = Child(kVnCollectShortfall);
        return FrIsVisible(line) ? Text(line) : std::u16string();
    }
    static std::u16string Missing(uint32_t r) {
        return TextEncodeIdParams(969, {{1, r}, {10, ItCliItemGetName(kWanted, 0, 1)}});
    }
    void Reward(uint32_t id) {
        ClickRow(List(), id);
        ASSERT_EQ(VnItemGetItem(Child(kVnCollectReward)), id);
    }

    VnOpener opener;
};

TEST_F(VnCollectTest, TheSmallestStacksGoFirstAndOnlyWhatIsWanted) {
    Stack(23, 7);
    Stack(21, 4);
    Stack(22, 4);
    Stack(24, 50, kKey + 1);  // the same kind of thing by name, another key
    ServePage(10);
    EXPECT_EQ(Text(Child(kVnCollectWanted)), std::u16string(TextEncodeIdParams(4, {{1, 10}})));
    EXPECT_EQ(Shortfall(), u"");
    EXPECT_EQ(VnRowIds(List()), (std::vector<uint32_t>{610, 611}));
    Reward(611);
    EXPECT_TRUE(CanCollect());
    Click(Child(kVnCollectBtnCollect));
    EXPECT_EQ(Deals(), (std::vector<VnDeal>{{kVnPageCollect, 0, {21, 22, 23}, {4, 4, 2}, 0, {611}, {1}}}));
    // The refusal in the dialog (child 8), then a completion ends the next.
    Serve(GamePeerRecord(0xc7).U32(kVnPageCollect).U32(6));
    Frame();
    ASSERT_NE(Child(kVnCollectDialog), 0);
    EXPECT_EQ(DialogText(Child(kVnCollectDialog)), std::u16string(TextEncodeId(VnErrorTextId(kVnPageCollect, 6))));
    FrDestroy(Child(kVnCollectDialog));
    DoubleClickRow(List(), 610);
    EXPECT_EQ(Deals(), (std::vector<VnDeal>{{kVnPageCollect, 0, {21, 22, 23}, {4, 4, 2}, 0, {610}, {1}}}));
    Serve(GamePeerRecord(0xcd).U32(kVnPageCollect));
    Serve(GamePeerRecord(0xc7).U32(kVnPageCollect).U32(6));
    Frame();
    EXPECT_EQ(Child(kVnCollectDialog), 0) << "the exchange was answered as done";
}

TEST_F(VnCollectTest, TheShortfallFollowsTheBagsAsTheServerReportsThem) {
    Stack(21, 3);
    Stack(22, 3);
    ServePage(10);
    EXPECT_EQ(Shortfall(), Missing(4));
    Reward(610);
    EXPECT_FALSE(CanCollect());
    // A stack reported entering a bag while it is already counted (moved
    // between bags, the leaving report still to come) counts once.
    const uint32_t again[4] = {kVnOwner, 21, 1, 5};
    FrSendUiMsg(UI_MSG_ITEM_PLACED, reinterpret_cast<uintptr_t>(again), nullptr);
    EXPECT_EQ(Shortfall(), Missing(4));
    Stack(23, 4);
    EXPECT_EQ(Shortfall(), u"");
    EXPECT_TRUE(CanCollect());
    // While there is enough a pickup counts nothing again: a stack that
    // shrank unreported stays as it was until an item change is told.
    ItCliItemFind(23)->quantity = 1;
    Stack(25, 1);
    EXPECT_EQ(Shortfall(), u"");
    EXPECT_TRUE(CanCollect());
    SetQuantity(22, 2);
    EXPECT_EQ(Shortfall(), Missing(3));
    EXPECT_FALSE(CanCollect());
    Drop(21);
    EXPECT_EQ(Shortfall(), Missing(6));
    DoubleClickRow(List(), 611);
    EXPECT_TRUE(Deals().empty());
}

TEST_F(VnCollectTest, ACollectorWhoWantsNothingGivesARewardForNothing) {
    ServePage(0);
    EXPECT_EQ(Child(kVnCollectShortfall), 0);
    EXPECT_EQ(Child(kVnCollectImage), 0);
    Reward(611);
    EXPECT_TRUE(CanCollect());
    Click(Child(kVnCollectBtnCollect));
    EXPECT_EQ(Deals(), (std::vector<VnDeal>{{kVnPageCollect, 0, {}, {}, 0, {611}, {}}}));
}

TEST_F(VnCollectTest, AWantedItemWithoutACollectKeyCountsNothing) {
    Stack(21, 30);
    // The server names the wanted item and its number, but never its details.
    uint32_t existed = 0;
    ItCliItem *item = ItCliItemCreate({kWanted, 100 + kWanted, 0, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
    ASSERT_NE(item, nullptr);
    item->quantity = 10;
    LogCapture log;
    Serve(GamePeerRecord(0xc5).U32(kVnVendorAgent));
    Serve(GamePeerRecord(0x84).Array4({kWanted, 610}, 16));
    Serve(GamePeerRecord(0xc6).U32(kVnPageCollect).Wstr(TextEncodeId(70500), 122));
    Frame();
    Frame();
    EXPECT_NE(log.Take().find("has no collect key"), std::string::npos);
    EXPECT_EQ(Shortfall(), Missing(10));
    Reward(610);
    EXPECT_FALSE(CanCollect());
    Stack(22, 10);
    EXPECT_EQ(Shortfall(), Missing(10));
    DoubleClickRow(List(), 610);
    EXPECT_TRUE(Deals().empty());
}

}  // namespace
