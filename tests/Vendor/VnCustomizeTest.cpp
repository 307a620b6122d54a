// The customize page on the road a vendor takes: the loopback game
// server's page (0xc4 kind 4 with the fee), refusal (0xc7) and completion
// (0xcd) reach it through the character client; the player's items and
// gold are the item client's; entries and buttons are clicked through the
// window seam and the customization is read as the game server decodes it.
#include <vector>

#include "App/PrefApi.h"
#include "TestSupport/TestSupport.h"
#include "VnTestSupport.h"

namespace {

constexpr uint32_t kFee = 50;
constexpr uint32_t kCustomizable = 0x2000000;

class VnCustomizeTest : public VnFixture {
protected:
    void SetUp() override {
        VnFixture::SetUp();
        if (HasFatalFailure())
            return;
        Own();
        PrefLoad();
        PrefResetDefaults();
        for (uint32_t bag = 0; bag < 5; ++bag)
            PrefSetFlag(VnBagPrefFlag(bag), 1);
        opener.Listen(host);
        CarriedBags(10);
    }
    void TearDown() override {
        VnOpener::current = nullptr;
        VnFixture::TearDown();
    }
    void ServePage() {
        Serve(GamePeerRecord(0xc5).U32(kVnVendorAgent));
        Serve(GamePeerRecord(0xc4).U32(kVnPageCustomize).U32(kFee));
        Frame();
        Frame();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(opener.Page(), id); }
    HFrame Detail() const { return Child(kVnCustomizeDetail); }
    bool CanCustomize() const { return FrIsEnabled(Child(kVnCustomizeBtnCustomize)) != 0; }
    uint32_t Listed(uint32_t item) const {
        uint32_t visible = 0;
        FrSendMsg(Child(kVnCustomizeInventory), kVnInvMsgVisible, item, &visible);
        return visible;
    }
    void Choose(uint32_t item) {
        HFrame entry = 0;
        FrSendMsg(Child(kVnCustomizeInventory), kVnInvMsgEntry, item, &entry);
        ASSERT_NE(entry, 0);
        Click(entry);
        Frame();
        ASSERT_EQ(VnItemGetItem(Detail()), item);
    }
    // A carried item; customized ones carry the bound code word.
    static void Give(uint32_t id, uint32_t quantity, uint32_t flags, bool customized = false) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, 0, 0, 0, 0, 0, flags, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        const uint32_t bound = 630u << 20;
        ItCliItemSetDetails(item, 0, quantity, TextEncodeId(70000 + id), &bound, customized ? 1 : 0);
        Carry(id);
    }

    VnOpener opener;
};

TEST_F(VnCustomizeTest, OnlyCustomizableItemsAreListedAndASingleAffordableOneCanBeBound) {
    Give(700, 1, kCustomizable);
    Give(701, 2, kCustomizable);         // a stack: listed, never bound
    Give(702, 1, kCustomizable, true);   // bound already
    Give(703, 1, 0);                     // not customizable
    SetGold(100);
    ServePage();
    EXPECT_EQ((std::vector<uint32_t>{Listed(700), Listed(701), Listed(702), Listed(703)}),
              (std::vector<uint32_t>{1, 1, 0, 0}));
    Choose(701);
    EXPECT_FALSE(CanCustomize()) << "a stack of two";
    Choose(700);
    EXPECT_TRUE(CanCustomize());
    EXPECT_EQ(Text(FrGetChild(Detail(), kVnCustomizeItemGold)), std::u16string(ItCliFormatMoney(kFee, 1)));
    // Losing gold below the fee disables the button at once, regaining it
    // enables it.
    SetGold(40);
    Frame();
    EXPECT_FALSE(CanCustomize());
    SetGold(100);
    Frame();
    EXPECT_TRUE(CanCustomize());
    Click(Child(kVnCustomizeBtnCustomize));
    EXPECT_EQ(Deals(), (std::vector<VnDeal>{{kVnPageCustomize, kFee, {700}, {}, 0, {}, {}}}));
    EXPECT_FALSE(CanCustomize()) << "while it is out";
    // The refusal's dialog (child 5); after the completion another refusal
    // shows nothing.
    Serve(GamePeerRecord(0xc7).U32(kVnPageCustomize).U32(7));
    Frame();
    ASSERT_NE(Child(kVnCustomizeDialog), 0);
    EXPECT_EQ(DialogText(Child(kVnCustomizeDialog)), std::u16string(TextEncodeId(VnErrorTextId(kVnPageCustomize, 7))));
    FrDestroy(Child(kVnCustomizeDialog));
    Choose(701);
    Choose(700);
    Click(Child(kVnCustomizeBtnCustomize));
    EXPECT_EQ(Deals().size(), 1u);
    Serve(GamePeerRecord(0xcd).U32(kVnPageCustomize));
    Serve(GamePeerRecord(0xc7).U32(kVnPageCustomize).U32(7));
    Frame();
    EXPECT_EQ(Child(kVnCustomizeDialog), 0);
}

}  // namespace
