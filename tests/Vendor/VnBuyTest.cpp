// The vendor window and the merchant's buy page on the road a vendor takes:
// the loopback game server's messages (the vendor agent 0xc5, the offer
// list 0x84, the page 0xcb, the refusal 0xc7 and the completion 0xcd),
// encoded from its own table, reach the character client, whose page-open
// records reach a stand-in of the game view's opening steps. Rows, buttons
// and the quantity are clicked and typed through the window seam; the
// purchase is read as the client record the game server decodes.
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Hud/GmGoldApi.h"
#include "TestSupport/TestSupport.h"
#include "VnTestSupport.h"

namespace {


uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

class VnBuyTest : public VnFixture {
protected:
    void SetUp() override {
        VnFixture::SetUp();
        if (HasFatalFailure())
            return;
        Own();
        opener.Listen(host);
    }
    void TearDown() override {
        VnOpener::current = nullptr;
        VnFixture::TearDown();
    }

    // A vendor announced (its first page replaces the window) or not, and a
    // buy page of these goods at this factor.
    void ServeBuyPage(const std::vector<uint32_t> &goods, float f, bool newVendor = true, uint32_t kind = 1) {
        if (newVendor)
            Serve(GamePeerRecord(0xc5).U32(kVnVendorAgent));
        Serve(GamePeerRecord(0x84).Array4(goods, 16));
        Serve(GamePeerRecord(0xcb).U32(kind).U32(Bits(f)));
        Frame();
        Frame();
    }
    HFrame Pages() const { return FrGetChild(opener.window, 0); }
    HFrame Page(int32_t id = 0) const { return FrGetChild(Pages(), id); }
    HFrame Child(uint32_t id, int32_t page = 0) const { return FrGetChild(Page(page), id); }
    HFrame List(int32_t page = 0) const { return CtlViewGetContent(Child(kVnBuyList, page)); }
    HFrame Detail() const { return Child(kVnBuyDetail); }
    HFrame Quantity() const { return FrGetChild(Detail(), kVnBuyItemQuantity); }
    void ClickRow(uint32_t good) { VnFixture::ClickRow(List(), good); }
    static std::u16string Money(uint32_t amount) { return ItemFormatMoney(amount, 1); }
    // The quantity's maximum: the value a large one clamps to.
    uint32_t MaximumByTyping() {
        const FrPoint c = Centre(FrGetChild(Quantity(), kVnQuantityEdit));
        ClickAt(c.x, c.y);
        Key(kWmKeyDown, kVkEnd, true);
        Key(kWmKeyUp, kVkEnd, true);
        for (int i = 0; i < 4; ++i) {
            Key(kWmKeyDown, kVkBack);
            Key(kWmKeyUp, kVkBack);
        }
        for (char c : std::string("9999")) {
            Key(kWmKeyDown, uint32_t(c));
            Key(kWmKeyUp, uint32_t(c));
        }
        return VnQuantityGetValue(Quantity());
    }
    // The purchase records sent, each checked as the server decodes them.
    std::vector<std::vector<uint32_t>> Purchases() {
        std::vector<std::vector<uint32_t>> out;
        for (const std::vector<uint32_t> &words : sent) {
            if (words.empty() || words[0] != 83)
                continue;
            std::vector<uint8_t> bytes(words.size() * 4);
            std::memcpy(bytes.data(), words.data(), bytes.size());
            const GamePeerLayout *layout = GamePeerCharLayout(true, 83);
            const std::vector<uint8_t> wire = layout->Encode(bytes);
            EXPECT_FALSE(wire.empty()) << "a record the server reads";
            std::vector<uint8_t> back;
            size_t used = 0;
            EXPECT_TRUE(layout->Decode(wire.data(), wire.size(), &used, &back));
            EXPECT_EQ(back, bytes);
            out.push_back(words);
        }
        sent.clear();
        return out;
    }
    // 83 {kind 1, gold given, no items given, gold received 0, one item
    // received with its quantity}, in the record's form.
    static std::vector<uint32_t> Purchase(uint32_t total, uint32_t good, uint32_t quantity) {
        GamePeerRecord r(83);
        r.U32(1).U32(total).Array4({}, 16).U32(0).Bytes(std::vector<uint8_t>(16, 0)).U32(0);
        r.Array4({good}, 16).U32(1);
        std::vector<uint8_t> q(16, 0);
        q[0] = uint8_t(quantity);
        r.Bytes(q);
        std::vector<uint32_t> words(r.bytes.size() / 4);
        std::memcpy(words.data(), r.bytes.data(), r.bytes.size());
        return words;
    }

    VnOpener opener;
};

TEST_F(VnBuyTest, OnePageShowsNoTabsASecondShowsBothAndATabRefreshesEveryPage) {
    MakeItem(40, 10);
    ServeBuyPage({40}, 1.0f);
    ASSERT_TRUE(FrIsValid(opener.window));
    ASSERT_NE(Page(0), 0);
    EXPECT_EQ(FrIsVisible(FrGetChild(Pages(), ~0)), 0u) << "no tab strip for one page";
    EXPECT_EQ(CtlInstanceOf<VnFrame>(opener.window)->pageCount, 1u);
    // The window wants the size its pages want.
    FrSize window{}, pages{};
    const FrSize room{800, 700};
    FrMeasure(&window, opener.window, &room);
    FrMeasure(&pages, Pages(), &room);
    EXPECT_EQ(window.w, pages.w);
    EXPECT_EQ(window.h, pages.h);
    EXPECT_GT(window.h, 0.0f);
    ServeBuyPage({40}, 1.0f, false);
    ASSERT_NE(Page(1), 0);
    EXPECT_EQ(FrIsVisible(FrGetChild(Pages(), ~0)), 1u);
    EXPECT_EQ(FrIsVisible(FrGetChild(Pages(), ~1)), 1u);
    EXPECT_EQ(FrIsVisible(Page(0)), 1u) << "the first page stays selected";
    // Every page hears the tab selection, the chosen one included.
    static std::vector<HFrame> refreshed;
    refreshed.clear();
    auto spy = [](const FrameMsg *msg, uintptr_t value, void *out) -> uintptr_t {
        if (msg->id == kVnMsgRefreshPage)
            refreshed.push_back(msg->frame);
        return FrDefProc(msg, value, out);
    };
    FrPushProc(Page(0), spy, 0);
    FrPushProc(Page(1), spy, 0);
    Click(FrGetChild(Pages(), ~1));
    Frame();
    EXPECT_EQ(FrIsVisible(Page(1)), 1u);
    EXPECT_EQ(refreshed, (std::vector<HFrame>{Page(0), Page(1)}));
    // A new vendor's first page replaces the window and its pages.
    const HFrame old = opener.window;
    ServeBuyPage({40}, 1.0f, true);
    // The frame system reuses a destroyed frame's handle for the frames made
    // after it: the old window is gone when no vendor window answers there.
    EXPECT_EQ(CtlInstanceOf<VnFrame>(old), nullptr);
    EXPECT_EQ(CtlInstanceOf<VnFrame>(opener.window)->pageCount, 1u);
    // The exit button closes the whole window.
    Click(Child(kVnBuyBtnExit));
    Frame();
    EXPECT_FALSE(FrIsValid(opener.window));
}

TEST_F(VnBuyTest, KindsOutsideTheBuiltPagesAddNoTab) {
    MakeItem(40, 10);
    ServeBuyPage({40}, 1.0f);
    for (uint32_t kind : {7u}) {  // the one kind no page serves
        LogCapture log;
        ServeBuyPage({40}, 1.0f, false, kind);
        EXPECT_NE(log.Take().find("Vendor: page kind " + std::to_string(kind) + " refused"), std::string::npos);
    }
    // Past the table: the record as the character client would post it.
    LogCapture log;
    const uint32_t entries[1] = {40};
    const ChCliDialogValueListStep far{{17, kVnVendorAgent, 0, 0, sizeof(ChCliDialogValueListStep)}, Bits(1.0f), 1, entries};
    FrSendMsg(opener.window, kVnMsgAddPage, UiWord<kVnMsgAddPage>(&far.head), nullptr);
    EXPECT_NE(log.Take().find("Vendor: page kind 17 refused"), std::string::npos);
    EXPECT_EQ(CtlInstanceOf<VnFrame>(opener.window)->pageCount, 1u);
    EXPECT_EQ(FrIsVisible(FrGetChild(Pages(), ~0)), 0u) << "still one page without a tab strip";
    EXPECT_NE(Page(0), 0);
    // The buy page's kind in the server's shortest step: a page without
    // goods, never a read past the record.
    Serve(GamePeerRecord(0xc4).U32(kVnPageBuy).U32(0));
    Frame();
    EXPECT_NE(log.Take().find("Vendor: page kind 1 in a record of 20 bytes"), std::string::npos);
    ASSERT_NE(Page(1), 0);
    EXPECT_TRUE(VnRowIds(List(1)).empty());
}

TEST_F(VnBuyTest, PricesAndLimitsByGoldFactorAndStacking) {
    MakeItem(40, 100);              // 300 each at 1.5
    MakeItem(41, 100, 0x80000);     // stackable
    MakeItem(42, 0);                // free
    MakeItem(43, 0, 0x80000);       // free and stackable
    SetGold(250);
    ServeBuyPage({40, 41, 42, 43}, 1.5f);
    for (uint32_t good : {40u, 41u})
        EXPECT_EQ(Text(FrGetChild(FrGetChild(List(), good), kVnBuyItemGold)), Money(300)) << good;
    EXPECT_EQ(Text(Child(kVnBuyGoldInv)), Money(250));
    EXPECT_FALSE(FrIsEnabled(Child(kVnBuyBtnBuy))) << "nothing selected";
    // 250 gold at 300 each: one at most, the control hidden, not affordable.
    ClickRow(40);
    ASSERT_TRUE(FrIsVisible(Detail()));
    EXPECT_EQ(VnItemGetItem(Detail()), 40u);
    EXPECT_FALSE(FrIsVisible(Quantity()));
    EXPECT_FALSE(FrIsEnabled(Child(kVnBuyBtnBuy)));
    EXPECT_EQ(Text(FrGetChild(Detail(), kVnBuyItemGold)), Money(300));
    // Plenty of gold: ten of a single good, 250 of a stackable one, and the
    // same for goods that cost nothing.
    SetGold(1000000);
    Frame();
    EXPECT_EQ(Text(Child(kVnBuyGoldInv)), Money(1000000));
    struct Case {
        uint32_t good, maximum;
    };
    for (const Case &c : {Case{40, 10}, Case{41, 250}, Case{42, 10}, Case{43, 250}}) {
        ClickRow(c.good);
        ASSERT_EQ(VnItemGetItem(Detail()), c.good);
        EXPECT_TRUE(FrIsVisible(Quantity())) << c.good;
        EXPECT_TRUE(FrIsEnabled(Child(kVnBuyBtnBuy))) << c.good;
        EXPECT_EQ(VnQuantityGetValue(Quantity()), 1u) << "a new row starts at one";
        EXPECT_EQ(MaximumByTyping(), c.maximum) << c.good;
    }
    // The price follows the quantity typed.
    ClickRow(41);
    EXPECT_EQ(MaximumByTyping(), 250u);
    EXPECT_EQ(Text(FrGetChild(Detail(), kVnBuyItemGold)), Money(300 * 250));
}

// With the game's gold display given, the carried gold and the prices are
// gold displays: the carried gold follows the character's money by itself.
TEST_F(VnBuyTest, TheGameGoldDisplayShowsTheCarriedGoldAndThePrices) {
    VnSetGoldProc(GmGoldProc);
    struct Reset {
        ~Reset() { VnSetGoldProc(nullptr); }
    } reset;
    MakeItem(40, 100);  // 300 at 1.5
    SetGold(250);
    ServeBuyPage({40}, 1.5f);
    ASSERT_NE(Child(kVnBuyGoldInv), 0);
    EXPECT_EQ(GmGoldGetAmount(Child(kVnBuyGoldInv)), 250u);
    EXPECT_EQ(GmGoldGetAmount(FrGetChild(FrGetChild(List(), 40), kVnBuyItemGold)), 300u);
    ClickRow(40);
    EXPECT_EQ(GmGoldGetAmount(FrGetChild(Detail(), kVnBuyItemGold)), 300u);
    SetGold(1000);
    Frame();
    EXPECT_EQ(GmGoldGetAmount(Child(kVnBuyGoldInv)), 1000u);
}

TEST_F(VnBuyTest, AGoldChangeKeepsTheQuantityWithinTheNewMaximum) {
    MakeItem(41, 50, 0x80000);  // 100 each at 1.0
    SetGold(2000);
    ServeBuyPage({41}, 1.0f);
    ClickRow(41);
    EXPECT_EQ(MaximumByTyping(), 20u);
    SetGold(700);
    Frame();
    EXPECT_EQ(VnQuantityGetValue(Quantity()), 7u) << "clamped to what the gold allows";
    EXPECT_TRUE(FrIsEnabled(Child(kVnBuyBtnBuy)));
    SetGold(5000);
    Frame();
    EXPECT_EQ(VnQuantityGetValue(Quantity()), 7u) << "kept, not reset";
    SetGold(50);
    Frame();
    EXPECT_EQ(VnQuantityGetValue(Quantity()), 1u);
    EXPECT_FALSE(FrIsVisible(Quantity()));
    EXPECT_FALSE(FrIsEnabled(Child(kVnBuyBtnBuy))) << "one costs more than the gold";
}

TEST_F(VnBuyTest, BuyingSendsThePurchaseAndTheAnswerEndsIt) {
    MakeItem(40, 100);  // 300 each at 1.5
    MakeItem(44, 7);    // 21 each
    SetGold(100000);
    ServeBuyPage({40, 44}, 1.5f);
    ClickRow(40);
    const FrPoint c = Centre(FrGetChild(Quantity(), kVnQuantityEdit));
    ClickAt(c.x, c.y);
    Key(kWmKeyDown, kVkEnd, true);
    Key(kWmKeyUp, kVkEnd, true);
    Key(kWmKeyDown, kVkBack);
    Key(kWmKeyUp, kVkBack);
    Key(kWmKeyDown, '3');
    Key(kWmKeyUp, '3');
    Click(Child(kVnBuyBtnBuy));
    EXPECT_EQ(Purchases(), (std::vector<std::vector<uint32_t>>{Purchase(900, 40, 3)}));
    // The server refuses with code 5: the dialog with its text.
    Serve(GamePeerRecord(0xc7).U32(1).U32(5));
    Frame();
    const HFrame dialog = Child(kVnBuyDialog);
    ASSERT_NE(dialog, 0);
    // The message box's text view (child 1) holds the refusal's text.
    const HFrame text = CtlViewGetContent(FrGetChild(FrGetChild(dialog, 0), 1));
    CArray<char16_t> shown;
    CtlTextMlGetRawText(text, &shown);
    EXPECT_EQ(std::u16string(shown.data, shown.count ? shown.count - 1 : 0), std::u16string(TextEncodeId(1085)));
    // Another refusal while nothing is pending, and one for another page
    // kind, show nothing more.
    FrDestroy(dialog);
    Serve(GamePeerRecord(0xc7).U32(1).U32(6));
    Frame();
    EXPECT_EQ(Child(kVnBuyDialog), 0);
    // A double press on a row selects it and buys it.
    ClickRow(44);
    float r[4] = {};
    CtlFrameListGetRowRect(List(), 44, r);
    Mouse(kWmLButtonDblClk, 1, (r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    Release((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    EXPECT_EQ(Purchases(), (std::vector<std::vector<uint32_t>>{Purchase(21, 44, 1)}));
    Serve(GamePeerRecord(0xc7).U32(3).U32(5));
    Frame();
    EXPECT_EQ(Child(kVnBuyDialog), 0) << "an error of another page kind";
    Serve(GamePeerRecord(0xcd).U32(1));
    Frame();
    Serve(GamePeerRecord(0xc7).U32(1).U32(5));
    Frame();
    EXPECT_EQ(Child(kVnBuyDialog), 0) << "the purchase was answered as done";
}

TEST_F(VnBuyTest, AGoodPricedPastTheRoundingCannotBeBought) {
    MakeItem(45, 3000000);  // 9,000,000 at 1.5
    MakeItem(46, 10);
    SetGold(0xFFFFFFFFu);
    LogCapture log;
    ServeBuyPage({45, 46, 47}, 1.5f);
    EXPECT_EQ(Text(FrGetChild(FrGetChild(List(), 45), kVnBuyItemGold)), Money(0));
    ClickRow(45);
    EXPECT_EQ(VnItemGetItem(Detail()), 45u);
    EXPECT_FALSE(FrIsEnabled(Child(kVnBuyBtnBuy)));
    EXPECT_FALSE(FrIsVisible(Quantity()));
    float r[4] = {};
    CtlFrameListGetRowRect(List(), 45, r);
    Mouse(kWmLButtonDblClk, 1, (r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    Release((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    EXPECT_TRUE(Purchases().empty());
    EXPECT_NE(log.Take().find("cannot be priced"), std::string::npos);
    // A good the item client does not know is not free.
    ClickRow(47);
    EXPECT_EQ(VnItemGetItem(Detail()), 47u);
    EXPECT_EQ(Text(FrGetChild(Detail(), kVnBuyItemGold)), Money(0));
    EXPECT_FALSE(FrIsEnabled(Child(kVnBuyBtnBuy)));
    CArray<char16_t> name;
    CtlTextMlGetRawText(FrGetChild(Detail(), kVnItemName), &name);
    EXPECT_EQ(std::u16string(name.data, name.count ? name.count - 1 : 0), std::u16string(TextEncodeId(1)))
        << "its name is the text of none";
    // The other good stays buyable.
    ClickRow(46);
    EXPECT_TRUE(FrIsEnabled(Child(kVnBuyBtnBuy)));
}

}  // namespace
