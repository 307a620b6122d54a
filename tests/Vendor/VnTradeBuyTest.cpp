// The trader's buy page on the loopback game server's messages: the page
// (0xce, category 257 and 10), the own character's professions (0xb8), the
// offer and its prices (0xe1, 0x86), quotes (0xf8), refusals (0xc7) and
// completions (0xcd); rows and buttons clicked through the window seam, the
// requests read as the server decodes them.
#include <string>
#include <vector>

#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "TestSupport/TestSupport.h"
#include "VnTestSupport.h"

namespace {

class VnTradeBuyTest : public VnFixture {
protected:
    void SetUp() override {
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
    }
    // An upgrade component made for a profession (its class word; none
    // without one).
    static void Component(uint32_t id, int32_t profession) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, 8, 0, 0, 0, 0, 0, 10}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        const uint32_t classWord = (587u << 20) | (uint32_t(profession) << 8);
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), profession >= 0 ? &classWord : nullptr,
                            profession >= 0 ? 1 : 0);
    }
    void OpenPage(uint32_t category) {
        Serve(GamePeerRecord(0xc5).U32(0x99));
        Serve(GamePeerRecord(0xce).U32(kVnPageTradeBuy).U32(category).U32(1).U32(0));
        Frame();
        Frame();
        ASSERT_NE(Page(), 0);
    }
    void Offer(const std::vector<uint32_t> &items, const std::vector<uint32_t> &prices) {
        Serve(GamePeerRecord(0xe1).U32(1).Array4(items, 16));
        Serve(GamePeerRecord(0xe1).U32(2).Array4(prices, 16));
        Serve(GamePeerRecord(0x86).U32(kVnPageTradeBuy));
        Frame();
    }
    void Quote(uint32_t item, uint32_t price) {
        Serve(GamePeerRecord(0xf8).U32(item).U32(price));
        Frame();
    }
    void Refuse(uint32_t code) {
        Serve(GamePeerRecord(0xc7).U32(kVnPageTradeBuy).U32(code));
        Frame();
    }
    HFrame Page() const { return FrGetChild(FrGetChild(opener.window, 0), 0); }
    HFrame Child(uint32_t id) const { return FrGetChild(Page(), id); }
    HFrame List() const { return CtlViewGetContent(Child(kVnTradeBuyList)); }
    HFrame Row(uint32_t item) const { return FrGetChild(List(), int32_t(item)); }
    std::vector<uint32_t> ShownRows() const {
        std::vector<uint32_t> out;
        for (HFrame r = FrGetRelative(List(), kFrRelSiblingFirst, 0); r; r = FrGetRelative(List(), kFrRelSiblingNext, r))
            if (FrIsVisible(r))
                out.push_back(uint32_t(FrGetChildId(r)));
        return out;
    }
    void ClickRow(uint32_t item) {
        float r[4] = {};
        CtlFrameListGetRowRect(List(), item, r);
        ASSERT_GT(r[2], r[0]) << "row " << item << " laid out";
        ClickAt((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
        Frame();
    }
    // The requests for a quote: the items wanted.
    std::vector<std::vector<uint32_t>> QuoteRequests() {
        std::vector<std::vector<uint32_t>> out;
        for (const std::vector<uint32_t> &w : Sent(82)) {
            // {82, kind, flag, gold offered, count, 16 ids, gold wanted, count, 16 ids}
            EXPECT_EQ(w[1], uint32_t(kVnPageTradeBuy));
            EXPECT_EQ(w[4], 0u) << "nothing offered";
            out.push_back(std::vector<uint32_t>(w.begin() + 23, w.begin() + 23 + w[22]));
        }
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

TEST_F(VnTradeBuyTest, ComponentsAreFilteredByTheOwnProfessionAndTheButtonsRow) {
    Serve(GamePeerRecord(0xb8).U32(10).U32(4).U32(0).U32(0));
    Component(60, 4);
    Component(61, -1);
    Component(62, 11);
    Component(63, 2);
    Component(64, 4);
    OpenPage(257);
    // The eleven buttons in their order, with their professions; the first
    // starts the radio group.
    std::vector<std::pair<uint32_t, uint32_t>> made;
    for (HFrame c = FrGetRelative(Page(), kFrRelSiblingFirst, 0); c; c = FrGetRelative(Page(), kFrRelSiblingNext, c))
        if (FrHasProc(c, VnProfessionButton))
            made.push_back({uint32_t(FrGetChildId(c)), VnProfessionButtonGet(c)});
    const std::vector<std::pair<uint32_t, uint32_t>> table = {{13, 0}, {12, 9}, {11, 10}, {10, 8}, {9, 7}, {8, 6},
                                                              {7, 5},  {6, 4},  {5, 3},   {4, 2},  {3, 1}};
    EXPECT_EQ(made, table);
    EXPECT_TRUE(FrTestStyle(Child(13), kCtlBtnGroupStart));
    EXPECT_FALSE(FrTestStyle(Child(12), kCtlBtnGroupStart));

    Offer({60, 61, 62, 63, 64}, {10, 20, 0, 40, 50});
    EXPECT_EQ(CtlMsg72Get(Child(6)), 1u) << "the own profession's button is pressed";
    EXPECT_EQ(ShownRows(), (std::vector<uint32_t>{60, 64}));
    // Profession 0 shows the items of no profession and of any.
    Click(Child(13));
    Frame();
    EXPECT_EQ(ShownRows(), (std::vector<uint32_t>{61, 62}));
    EXPECT_EQ(CtlMsg72Get(Child(6)), 0u);
    EXPECT_TRUE(FrIsVisible(FrGetChild(Row(62), kVnTradeItemGoldUnknown))) << "a price of 0";
    EXPECT_FALSE(FrIsVisible(FrGetChild(Row(62), kVnTradeItemGold)));
    EXPECT_EQ(Raw(FrGetChild(Row(61), kVnTradeItemGold)), std::u16string(ItCliFormatMoney(20, 1)));
}

TEST_F(VnTradeBuyTest, TheQuoteExchangeGoldAndRefusals) {
    for (uint32_t id = 70; id < 74; ++id)
        MakeItem(id, 5);
    OpenPage(10);
    EXPECT_EQ(Child(3), 0) << "no profession buttons outside category 257";
    SetGold(20);
    Offer({70, 71, 72, 73}, {15, 25, 35, 45});
    uint32_t first = 0;
    EXPECT_EQ(CtlFrameListGetSelection(List(), &first), 1u);
    EXPECT_EQ(first, 70u) << "the list selects its first row";
    EXPECT_TRUE(FrIsEnabled(Child(kVnTradeBuyBtnQuote)));
    ClickRow(71);
    ASSERT_TRUE(FrIsEnabled(Child(kVnTradeBuyBtnQuote)));
    Click(Child(kVnTradeBuyBtnQuote));
    EXPECT_EQ(QuoteRequests(), (std::vector<std::vector<uint32_t>>{{71}}));
    Quote(72, 5);
    EXPECT_FALSE(FrIsVisible(Child(kVnTradeBuyDetail))) << "a quote for another item";
    Quote(71, 30);
    ASSERT_TRUE(FrIsVisible(Child(kVnTradeBuyDetail)));
    EXPECT_EQ(VnItemGetItem(Child(kVnTradeBuyDetail)), 71u);
    // The buy button follows the gold.
    EXPECT_FALSE(FrIsEnabled(Child(kVnTradeBuyBtnBuy)));
    SetGold(30);
    EXPECT_TRUE(FrIsEnabled(Child(kVnTradeBuyBtnBuy)));
    SetGold(29);
    EXPECT_FALSE(FrIsEnabled(Child(kVnTradeBuyBtnBuy)));
    SetGold(100);
    ASSERT_TRUE(FrIsEnabled(Child(kVnTradeBuyBtnBuy)));

    // Bought: 80 {12, the price given, nothing given, 0 received, the item}.
    Click(Child(kVnTradeBuyBtnBuy));
    const std::vector<std::vector<uint32_t>> bought = Sent(80);
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(bought[0].begin(), bought[0].begin() + 4),
              (std::vector<uint32_t>{80, kVnPageTradeBuy, 30, 0}));
    EXPECT_EQ(std::vector<uint32_t>(bought[0].begin() + 20, bought[0].begin() + 23),
              (std::vector<uint32_t>{0, 1, 71}));
    // Code 10 while the purchase is awaited keeps the row.
    Refuse(10);
    EXPECT_NE(Row(71), 0);
    EXPECT_NE(Child(kVnTradeBuyDialog), 0);
    EXPECT_TRUE(Sent(81).empty()) << "no quote is open while buying";
    FrDestroy(Child(kVnTradeBuyDialog));  // the player closes it

    // Code 10 on a quote removes the row.
    ClickRow(72);
    Click(Child(kVnTradeBuyBtnQuote));
    EXPECT_EQ(QuoteRequests(), (std::vector<std::vector<uint32_t>>{{72}}));
    Refuse(10);
    EXPECT_EQ(Row(72), 0);
    EXPECT_NE(Child(kVnTradeBuyDialog), 0);
    FrDestroy(Child(kVnTradeBuyDialog));

    // A completed purchase prices the row at the quote.
    ClickRow(73);
    Click(Child(kVnTradeBuyBtnQuote));
    Quote(73, 44);
    Click(Child(kVnTradeBuyBtnBuy));
    Serve(GamePeerRecord(0xcd).U32(kVnPageTradeBuy));
    Frame();
    EXPECT_EQ(Raw(FrGetChild(Row(73), kVnTradeItemGold)), std::u16string(ItCliFormatMoney(44, 1)));
    EXPECT_FALSE(FrIsVisible(Child(kVnTradeBuyDetail)));

    // A new offer while a quote is shown cancels it.
    Sent(81);
    ClickRow(70);
    Click(Child(kVnTradeBuyBtnQuote));
    Quote(70, 12);
    ASSERT_TRUE(FrIsVisible(Child(kVnTradeBuyDetail)));
    Offer({70, 73}, {11, 12});
    EXPECT_EQ(Sent(81), (std::vector<std::vector<uint32_t>>{{81, kVnPageTradeBuy}}));
    EXPECT_FALSE(FrIsVisible(Child(kVnTradeBuyDetail)));
    EXPECT_EQ(ShownRows(), (std::vector<uint32_t>{70, 73}));
}

}  // namespace
