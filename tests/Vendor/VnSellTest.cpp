// The merchant's sell page over the player's own inventory: entries
// clicked and quantities typed through the window seam, the sale read as
// the client record the game server decodes, the server's refusal and
// completion served from the loopback game server's table.
#include <cstring>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "TestSupport/TestSupport.h"
#include "VnTestSupport.h"

namespace {

constexpr uint32_t kSellEquipBag = 800, kSellBag = 810;

class VnSellTest : public VnFixture {
protected:
    void SetUp() override {
        VnFixture::SetUp();
        if (HasFatalFailure())
            return;
        Own();
        PrefLoad();
        PrefResetDefaults();
        PrefSetFlag(VnBagPrefFlag(0), 1);
        ASSERT_EQ(ItCliInvBagCreate(kVnOwner, kItCliBagEquipment, 0, kSellEquipBag, 9, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kVnOwner, kItCliBagCarried, 0, kSellBag, 20, 0), 1u);
    }
    // An item of a value, stack and flag word with these code words, in bag
    // 0's next slot (or equipped at slot 3).
    void Give(uint32_t id, uint32_t value, uint32_t quantity, uint32_t flags = 0, std::vector<uint32_t> codes = {},
              bool equip = false) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, 0, 0, 0, 0, 0, flags, value}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, quantity, TextEncodeId(70000 + id), codes.data(), uint32_t(codes.size()));
        ASSERT_EQ(ItCliInvPlace(kVnOwner, id, equip ? kSellEquipBag : kSellBag, equip ? 3 : slot++), 1u);
    }
    void Open() {
        const VnPageOpenRecord record{kVnPageSell, 0x99, 0, 1, sizeof(VnPageOpenRecord)};
        page = FrCreate(host, 0, 5, VnSellProc, reinterpret_cast<uintptr_t>(&record), nullptr);
        const FrPoint at{0, 0};
        const FrSize size{400, 660};
        FrSetRect(page, &at, &size);
        Frame();
        Frame();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(page, id); }
    HFrame Detail() const { return Child(kVnSellDetail); }
    HFrame Entry(uint32_t item) const {
        HFrame entry = 0;
        FrSendMsg(Child(kVnSellInventory), kVnInvMsgEntry, item, &entry);
        return entry;
    }
    void Choose(uint32_t item) {
        const HFrame entry = Entry(item);
        ASSERT_NE(entry, 0);
        Click(entry);
        Frame();
        ASSERT_EQ(VnItemGetItem(Detail()), item);
    }
    static std::u16string Raw(HFrame text) {
        CArray<char16_t> out;
        CtlTextGetRawText(text, &out);
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    static std::u16string Money(uint32_t amount) { return ItCliFormatMoney(amount, 1); }
    void Type(const std::string &digits) {
        Click(FrGetChild(FrGetChild(Detail(), kVnSellItemQuantity), kVnQuantityEdit));
        Key(kWmKeyDown, kVkEnd, true);
        Key(kWmKeyUp, kVkEnd, true);
        for (int i = 0; i < 4; ++i) {
            Key(kWmKeyDown, kVkBack);
            Key(kWmKeyUp, kVkBack);
        }
        for (char c : digits) {
            Key(kWmKeyDown, uint32_t(c));
            Key(kWmKeyUp, uint32_t(c));
        }
    }
    // The sales sent, each as the server decodes it: {code, gold received,
    // the item, its quantity byte or 0 for message 80}.
    std::vector<std::vector<uint32_t>> Sales() {
        std::vector<std::vector<uint32_t>> out;
        for (const std::vector<uint32_t> &words : sent) {
            if (words.empty() || (words[0] != 80 && words[0] != 83))
                continue;
            std::vector<uint8_t> bytes(words.size() * 4);
            std::memcpy(bytes.data(), words.data(), bytes.size());
            const GamePeerLayout *layout = GamePeerCharLayout(true, words[0]);
            const std::vector<uint8_t> wire = layout->Encode(bytes);
            EXPECT_FALSE(wire.empty());
            std::vector<uint8_t> back;
            size_t used = 0;
            EXPECT_TRUE(layout->Decode(wire.data(), wire.size(), &used, &back));
            EXPECT_EQ(back, bytes);
            // {code, kind, gold given, count, 16 ids, [byte count, 16
            // quantity bytes,] gold received, ...}
            EXPECT_EQ(words[1], uint32_t(kVnPageSell));
            EXPECT_EQ(words[2], 0u) << "no gold given";
            EXPECT_EQ(words[3], 1u) << "one item given";
            const uint32_t quantity = words[0] == 83 ? (words[21] & 0xFF) : 0;
            const uint32_t gold = words[0] == 83 ? words[25] : words[20];
            out.push_back({words[0], gold, words[4], quantity});
        }
        sent.clear();
        return out;
    }

    HFrame page = 0;
    uint32_t slot = 0;
};

TEST_F(VnSellTest, RiskyItemsAreConfirmedFirstAndOthersSellAtOnce) {
    struct Case {
        const char *what;
        uint32_t id, flags;
        std::vector<uint32_t> codes;
        bool equip, weapon, asks;
    };
    const std::vector<Case> cases = {
        {"plain", 40, 0, {}, false, false, false},
        {"customized", 41, 0, {0x27600000u /* code 630 */}, false, false, true},
        {"equipped", 42, 0, {}, true, false, true},
        {"a weapon of a set (flag byte)", 43, 0, {}, false, true, true},
        {"flag bit 0x10", 44, 0x10, {}, false, false, true},
        {"flag bit 0x20000", 45, 0x20000, {}, false, false, true},
        {"another flag bit", 46, 0x20, {}, false, false, false},
    };
    for (const Case &c : cases)
        Give(c.id, 7, 1, c.flags, c.codes, c.equip);
    ASSERT_EQ(ItCliInvSetWeaponSet(kVnOwner, 0, 43, 0), 1u);
    Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VnSellNeedsConfirmation(c.id), c.asks ? 1u : 0u);
        if (c.equip)
            continue;  // equipped items are not in the carried bags' entries
        Choose(c.id);
        Click(Child(kVnSellBtnSell));
        const HFrame box = Child(kVnSellConfirm);
        if (!c.asks) {
            EXPECT_EQ(box, 0);
            EXPECT_EQ(Sales(), (std::vector<std::vector<uint32_t>>{{80, 7, c.id, 0}}));
            continue;
        }
        ASSERT_NE(box, 0);
        EXPECT_TRUE(Sales().empty()) << "nothing sold before the answer";
        // The box's yes (button 6) sells; its no (button 4) sells nothing.
        CtlMsg70(FrGetChild(box, 4));
        EXPECT_EQ(Child(kVnSellConfirm), 0);
        EXPECT_TRUE(Sales().empty());
        Click(Child(kVnSellBtnSell));
        ASSERT_NE(Child(kVnSellConfirm), 0);
        CtlMsg70(FrGetChild(Child(kVnSellConfirm), 6));
        EXPECT_EQ(Child(kVnSellConfirm), 0);
        EXPECT_EQ(Sales(), (std::vector<std::vector<uint32_t>>{{80, 7, c.id, 0}}));
    }
    // A new selection discards an open confirmation: the item to confirm
    // goes, the next one is selected.
    Choose(41);
    Click(Child(kVnSellBtnSell));
    ASSERT_NE(Child(kVnSellConfirm), 0);
    ASSERT_EQ(ItCliInvTakeOut(kVnOwner, 41), 1u);
    EXPECT_NE(VnItemGetItem(Detail()), 41u);
    EXPECT_EQ(Child(kVnSellConfirm), 0);
    EXPECT_TRUE(Sales().empty());
}

TEST_F(VnSellTest, QuantityGoldRequestsAndTheServersAnswers) {
    Give(50, 12, 5);
    Give(51, 9, 1);
    Give(52, 0, 1);
    Open();
    // A list entry shows its stack; a single item shows none.
    EXPECT_TRUE(FrIsVisible(FrGetChild(Entry(50), kVnSellItemQuantityText)));
    EXPECT_EQ(Raw(FrGetChild(Entry(50), kVnSellItemQuantityText)), std::u16string(TextEncodeIdParams(1044, {{1, 5}})));
    EXPECT_EQ(Raw(FrGetChild(Entry(50), kVnSellItemGold)), Money(60));
    EXPECT_FALSE(FrIsVisible(FrGetChild(Entry(51), kVnSellItemQuantityText)));

    // The first item is selected as the list is built: the whole stack.
    ASSERT_EQ(VnItemGetItem(Detail()), 50u);
    EXPECT_TRUE(FrIsVisible(Detail()));
    const HFrame quantity = FrGetChild(Detail(), kVnSellItemQuantity);
    EXPECT_TRUE(FrIsVisible(quantity));
    EXPECT_EQ(VnQuantityGetValue(quantity), 5u);
    EXPECT_EQ(Raw(FrGetChild(Detail(), kVnSellItemGold)), Money(60));
    Type("3");
    EXPECT_EQ(Raw(FrGetChild(Detail(), kVnSellItemGold)), Money(36)) << "the gold follows the typed quantity";
    Click(Child(kVnSellBtnSell));
    EXPECT_EQ(Sales(), (std::vector<std::vector<uint32_t>>{{83, 36, 50, 3}}));
    Type("5");
    Click(Child(kVnSellBtnSell));
    EXPECT_EQ(Sales(), (std::vector<std::vector<uint32_t>>{{80, 60, 50, 0}})) << "the whole stack";

    // The refusal shows one dialog while a sale is pending.
    Serve(GamePeerRecord(0xc7).U32(kVnPageSell).U32(5));
    Frame();
    ASSERT_NE(Child(kVnSellDialog), 0);
    FrDestroy(Child(kVnSellDialog));
    Serve(GamePeerRecord(0xc7).U32(kVnPageSell).U32(5));
    Frame();
    EXPECT_EQ(Child(kVnSellDialog), 0) << "nothing pending";
    Click(Child(kVnSellBtnSell));
    Serve(GamePeerRecord(0xcd).U32(kVnPageSell));
    Serve(GamePeerRecord(0xc7).U32(kVnPageSell).U32(5));
    Frame();
    EXPECT_EQ(Child(kVnSellDialog), 0) << "the sale was answered as done";

    // A single item: neither the quantity control nor its text; an item
    // of value 0 cannot be sold.
    Choose(51);
    EXPECT_FALSE(FrIsVisible(FrGetChild(Detail(), kVnSellItemQuantity)));
    EXPECT_TRUE(FrIsEnabled(Child(kVnSellBtnSell)));
    Choose(52);
    EXPECT_FALSE(FrIsEnabled(Child(kVnSellBtnSell)));

    // The selected item sold away: the next one is shown; none left hides
    // the detail and disables the button.
    ASSERT_EQ(ItCliInvTakeOut(kVnOwner, 52), 1u);
    EXPECT_EQ(VnItemGetItem(Detail()), 51u);
    ASSERT_EQ(ItCliInvTakeOut(kVnOwner, 51), 1u);
    ASSERT_EQ(ItCliInvTakeOut(kVnOwner, 50), 1u);
    EXPECT_FALSE(FrIsVisible(Detail()));
    EXPECT_FALSE(FrIsEnabled(Child(kVnSellBtnSell)));
}

}  // namespace
