// The trader's sell page on the road a trader takes: the loopback game
// server's page message 0xce, price lists (0xe1, 0x86), quotes (0xf8),
// refusals (0xc7) and completions (0xcd) reach the character client and the
// page the vendor window opened; entries and buttons are clicked through
// the window seam and the requests read as the server decodes them.
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "TestSupport/TestSupport.h"
#include "VnTestSupport.h"

namespace {

constexpr uint32_t kTsEquipBag = 700, kTsBag = 710, kTsBag1 = 711;
constexpr uint32_t kCategory = 14, kBatch = 5;

class VnTradeSellTest : public VnFixture {
protected:
    void SetUp() override {
        VnFixture::SetUp();
        if (HasFatalFailure())
            return;
        Own();
        PrefLoad();
        PrefResetDefaults();
        PrefSetFlag(VnBagPrefFlag(0), 1);
        PrefSetFlag(VnBagPrefFlag(1), 1);
        ASSERT_EQ(ItCliInvBagCreate(kVnOwner, kItCliBagEquipment, 0, kTsEquipBag, 9, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kVnOwner, kItCliBagCarried, 0, kTsBag, 20, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kVnOwner, kItCliBagCarried, 1, kTsBag1, 20, 0), 1u);
        opener.host = host;
        VnOpener::current = &opener;
        listener = FrCreate(host, 0, 60, VnOpener::Proc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_NPC_DIALOG);
    }
    void TearDown() override {
        VnOpener::current = nullptr;
        VnFixture::TearDown();
    }
    // A stackable item of a type and quantity in a bag's next slot.
    void Give(uint32_t id, uint32_t type, uint32_t quantity, uint32_t bag = 0) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, 0x80000, 10}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, quantity, TextEncodeId(70000 + id), nullptr, 0);
        ASSERT_EQ(ItCliInvPlace(kVnOwner, id, bag ? kTsBag1 : kTsBag, slots[bag]++), 1u);
    }
    void OpenPage() {
        Serve(GamePeerRecord(0xc5).U32(0x99));
        Serve(GamePeerRecord(0xce).U32(kVnPageTradeSell).U32(kCategory).U32(kBatch).U32(0));
        Frame();
        Frame();
        ASSERT_NE(Page(), 0);
    }
    HFrame Page() const { return FrGetChild(FrGetChild(opener.window, 0), 0); }
    HFrame Child(uint32_t id) const { return FrGetChild(Page(), id); }
    HFrame Entry(uint32_t item) const {
        HFrame entry = 0;
        FrSendMsg(Child(kVnTradeSellInventory), kVnInvMsgEntry, item, &entry);
        return entry;
    }
    void Choose(uint32_t item) {
        ASSERT_NE(Entry(item), 0);
        Click(Entry(item));
        Frame();
        ASSERT_EQ(VnPlayerInventoryGetSelected(Child(kVnTradeSellInventory)), item);
    }
    void Prices(const std::vector<uint32_t> &items, const std::vector<uint32_t> &prices) {
        Serve(GamePeerRecord(0xe1).U32(1).Array4(items, 16));
        Serve(GamePeerRecord(0xe1).U32(2).Array4(prices, 16));
        Serve(GamePeerRecord(0x86).U32(kVnPageTradeSell));
        Frame();
    }
    void Quote(uint32_t item, uint32_t price) {
        Serve(GamePeerRecord(0xf8).U32(item).U32(price));
        Frame();
    }
    static std::u16string Raw(HFrame text) {
        CArray<char16_t> out;
        CtlTextGetRawText(text, &out);
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    // A quote request's items: {flag, ids...}.
    std::vector<std::vector<uint32_t>> QuoteRequests() {
        std::vector<std::vector<uint32_t>> out;
        for (const std::vector<uint32_t> &w : Sent(82)) {
            EXPECT_EQ(w[1], uint32_t(kVnPageTradeSell));
            std::vector<uint32_t> r{w[2]};
            r.insert(r.end(), w.begin() + 5, w.begin() + 5 + w[4]);
            out.push_back(r);
        }
        return out;
    }

    VnOpener opener;
    HFrame listener = 0;
    uint32_t slots[2] = {};
};

TEST_F(VnTradeSellTest, PriceChecksPricesAndTheQuoteExchange) {
    // Twenty items the trader takes, in bag 1 past the first three in bag
    // 0; one short of a batch, and one the trader does not take.
    Give(40, kCategory, 12);
    Give(41, kCategory, 3);
    Give(42, 10, 50);
    for (uint32_t id = 50; id < 68; ++id)
        Give(id, kCategory, 5, 1);
    OpenPage();
    // The price checks go out together: the last sixteen first, then the
    // rest, each request with the price-check flag.
    std::vector<std::vector<uint32_t>> checks = QuoteRequests();
    ASSERT_EQ(checks.size(), 2u);
    std::vector<uint32_t> last16{1}, first4{1, 40, 41, 50, 51};
    for (uint32_t id = 52; id < 68; ++id)
        last16.push_back(id);
    EXPECT_EQ(checks[0], last16);
    EXPECT_EQ(checks[1], first4);
    EXPECT_FALSE(FrIsVisible(Entry(42))) << "an item outside the category is listed hidden";

    // The price list: a price shows the gold, 0 the unknown price.
    Prices({40, 41, 0, 99}, {120, 0, 5, 6});
    EXPECT_TRUE(FrIsVisible(FrGetChild(Entry(40), kVnTradeItemGold)));
    EXPECT_FALSE(FrIsVisible(FrGetChild(Entry(40), kVnTradeItemGoldUnknown)));
    EXPECT_EQ(Raw(FrGetChild(Entry(40), kVnTradeItemGold)), std::u16string(ItCliFormatMoney(120, 1)));
    EXPECT_FALSE(FrIsVisible(FrGetChild(Entry(41), kVnTradeItemGold)));
    EXPECT_TRUE(FrIsVisible(FrGetChild(Entry(41), kVnTradeItemGoldUnknown)));

    // Batches: 12 of 5 are 2, 3 of 5 none and short.
    EXPECT_EQ(Raw(FrGetChild(Entry(40), kVnTradeItemQuantity)), std::u16string(TextEncodeIdParams(1044, {{1, 2}})));
    EXPECT_EQ(Raw(FrGetChild(Entry(41), kVnTradeItemQuantity)), std::u16string(TextEncodeIdParams(1044, {{1, 0}})));
    Choose(41);
    EXPECT_FALSE(FrIsEnabled(Child(kVnTradeSellBtnQuote))) << "below a batch";

    // A quote asked, one for another item ignored, then the quote shown.
    Choose(40);
    ASSERT_TRUE(FrIsEnabled(Child(kVnTradeSellBtnQuote)));
    Click(Child(kVnTradeSellBtnQuote));
    EXPECT_EQ(QuoteRequests(), (std::vector<std::vector<uint32_t>>{{0, 40}}));
    Quote(41, 77);
    EXPECT_FALSE(FrIsVisible(Child(kVnTradeSellDetail))) << "a quote for another item";
    Quote(40, 110);
    EXPECT_TRUE(FrIsVisible(Child(kVnTradeSellDetail)));
    EXPECT_EQ(VnItemGetItem(Child(kVnTradeSellDetail)), 40u);
    EXPECT_FALSE(FrIsVisible(Child(kVnTradeSellBtnQuote)));
    EXPECT_TRUE(FrIsEnabled(Child(kVnTradeSellBtnSell)));

    // A tab change cancels the open quote and clears the detail.
    FrSendMsg(Page(), kVnMsgRefreshPage, UiWord<kVnMsgRefreshPage>(), nullptr);
    EXPECT_EQ(Sent(81), (std::vector<std::vector<uint32_t>>{{81, kVnPageTradeSell}}));
    EXPECT_FALSE(FrIsVisible(Child(kVnTradeSellDetail)));
    EXPECT_EQ(VnItemGetItem(Child(kVnTradeSellDetail)), 0u);

    // Sold: the sale carries the quoted price; its completion prices the
    // entry and a refusal after it shows nothing.
    Click(Child(kVnTradeSellBtnQuote));
    Quote(40, 110);
    Click(Child(kVnTradeSellBtnSell));
    const std::vector<std::vector<uint32_t>> sales = Sent(80);
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(sales[0].begin(), sales[0].begin() + 5),
              (std::vector<uint32_t>{80, kVnPageTradeSell, 0, 1, 40}));
    EXPECT_EQ(sales[0][20], 110u) << "the gold received";
    Serve(GamePeerRecord(0xcd).U32(kVnPageTradeSell));
    Frame();
    EXPECT_EQ(Raw(FrGetChild(Entry(40), kVnTradeItemGold)), std::u16string(ItCliFormatMoney(110, 1)));
    EXPECT_TRUE(Sent(81).empty()) << "a completed sale cancels nothing";
    Serve(GamePeerRecord(0xc7).U32(kVnPageTradeSell).U32(5));
    Frame();
    EXPECT_EQ(Child(kVnTradeSellDialog), 0);

    // An item taken away under an open quote resets the page.
    QuoteRequests();
    Click(Child(kVnTradeSellBtnQuote));
    Quote(40, 110);
    ASSERT_TRUE(FrIsVisible(Child(kVnTradeSellDetail)));
    ASSERT_EQ(ItCliInvTakeOut(kVnOwner, 40), 1u);
    Frame();
    EXPECT_FALSE(FrIsVisible(Child(kVnTradeSellDetail)));
    EXPECT_EQ(Sent(81).size(), 1u);

    // A refusal of a quote shows its dialog and returns to ready.
    Choose(50);
    Click(Child(kVnTradeSellBtnQuote));
    Serve(GamePeerRecord(0xc7).U32(kVnPageTradeSell).U32(5));
    Frame();
    EXPECT_NE(Child(kVnTradeSellDialog), 0);
    EXPECT_TRUE(FrIsEnabled(Child(kVnTradeSellBtnQuote)));
}

using VnTradeSellFilterTest = VnFixture;

TEST_F(VnTradeSellFilterTest, CategoriesShowTheirItemsAndHideTheRest) {
    struct Case {
        uint32_t category, type, flags;
        std::vector<uint32_t> codes;
        bool shown;
    };
    const Case cases[] = {
        {10, 10, 0, {0x24E00000u | 2u}, true},   // code 590's value 2
        {10, 10, 0, {}, false},                  // 590 absent: 14
        {10, 10, 0, {0x24E00000u | 14u}, false},
        {10, 10, 0, {0x24E00000u | 1u}, false},
        {10, 10, 0x100, {0x24E00000u | 2u}, false},
        {11, 11, 0x20, {}, true},
        {11, 11, 0x120, {}, false},
        {11, 11, 0, {}, false},
        {14, 14, 0, {}, true},
        {14, 13, 0, {}, false},
        {31, 31, 0, {}, true},
        {257, 8, 0, {0x25B00000u}, true},  // code 603 A 0
        {257, 8, 0, {}, false},            // 603 absent: 46
        {257, 8, 0x800000, {0x25B00000u}, false},
        {258, 11, 0, {}, true},
        {258, 11, 0x20000, {}, false},
        {258, 11, 0x20, {}, false},
        {12, 12, 0, {}, false},
    };
    uint32_t id = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "category " << c.category << " type " << c.type << " flags " << c.flags);
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100, c.type, 0, 0, 0, 0, c.flags, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(1), c.codes.data(), uint32_t(c.codes.size()));
        EXPECT_EQ(VnTradeSellFilter(id, c.category), c.shown ? 0u : 1u);
        ++id;
    }
    EXPECT_EQ(VnTradeSellFilter(9999, 14), 1u) << "an unknown item is hidden";
}

}  // namespace
