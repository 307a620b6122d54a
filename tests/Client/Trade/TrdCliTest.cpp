// The trade client against the loopback game server's own table of the
// trade layouts: a session scripted by the server shows in the offers, the
// flags and the UI messages, and every request is the record the server
// reads; one request waits at a time; results while closed or outside 0..3
// and broken fields are dropped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Trade/TrdCliInt.h"
#include "GamePeerTradeTable.h"
#include "TestSupport/TestSupport.h"

namespace {

struct TrdUi {
    uint32_t code;
    std::vector<uint32_t> words;
    bool operator==(const TrdUi &other) const = default;
};
std::ostream &operator<<(std::ostream &out, const TrdUi &ui) {
    out << std::hex << "0x" << ui.code << std::dec << " {";
    for (uint32_t w : ui.words)
        out << " " << w;
    return out << " }";
}
using TrdUis = std::vector<TrdUi>;
TrdUis *g_trdUi = nullptr;

uint32_t TrdPayloadWords(uint32_t code) {
    switch (code) {
    case UI_MSG_TRADE_STARTED: return 2;
    case UI_MSG_TRADE_VALUE: case UI_MSG_TRADE_ITEM_OFFERED: case UI_MSG_TRADE_ITEM_WITHDRAWN: return 1;
    default: return 0;
    }
}

void TrdSink(uint32_t code, uintptr_t data) {
    const uint32_t n = TrdPayloadWords(code);
    if (n == 0) {
        EXPECT_EQ(data, 0u) << std::hex << code;
    }
    const auto *words = reinterpret_cast<const uint32_t *>(data);
    g_trdUi->push_back({code, n ? std::vector<uint32_t>(words, words + n) : std::vector<uint32_t>{}});
}

// A context with the trade slot, the unit's tables on the game protocol and
// the UI messages recorded.
class TrdScope {
public:
    TrdScope() {
        TrdCliModuleRegister();
        TrdCliMsgRegisterChannel();
        g_trdUi = &ui;
        TrdCliSetUiSinkForTest(TrdSink);
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        context = TrdCliGetContext();
    }
    ~TrdScope() {
        CharMsgSetSendProbeForTest(nullptr);
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
        TrdCliSetUiSinkForTest(nullptr);
        g_trdUi = nullptr;
    }
    TrdScope(const TrdScope &) = delete;
    TrdScope &operator=(const TrdScope &) = delete;

    TrdUis Take() {
        TrdUis out;
        out.swap(ui);
        return out;
    }

    TrdUis ui;
    TrdCliContext *context = nullptr;

private:
    CPropContext *m_previous = nullptr;
    CPropContext *m_context = nullptr;
};

// A server message encoded by the peer from its own table and delivered
// through the game connection's decoder; 1 while the connection stays.
int TrdServer(uint32_t code, std::initializer_list<uint32_t> fields) {
    GamePeerRecord r(code);
    for (uint32_t f : fields)
        r.U32(f);
    std::string why;
    const std::vector<uint8_t> wire = GamePeerTradeLayout(false, code)->Encode(r.bytes, &why);
    EXPECT_FALSE(wire.empty()) << why;
    return GamePeerDeliver(wire);
}

std::vector<TradeItem> TrdItems(bool mine, uint32_t *money) {
    uint32_t count = 0;
    const TradeItem *items = nullptr;
    (mine ? TrdCliGetMyOffer : TrdCliGetPartnerOffer)(money, &count, &items);
    return std::vector<TradeItem>(items, items + count);
}

MATCHER_P(TrdOffer, expected, "") {
    if (arg.size() != expected.size())
        return false;
    for (size_t i = 0; i < arg.size(); ++i)
        if (arg[i].itemId != expected[i].first || arg[i].quantity != expected[i].second)
            return false;
    return true;
}
using TrdPairs = std::vector<std::pair<uint32_t, uint32_t>>;

constexpr TrdUi kDone{UI_MSG_TRADE_REQUEST_DONE, {}};
constexpr uint32_t kTrdSword = 501, kTrdShield = 502, kTrdRing = 503, kTrdBow = 504;

TEST(TrdCliWire, AScriptedTradeShowsInTheOffersAndEveryRequestIsWhatTheServerReads) {
    TrdScope scope;
    std::vector<GamePeerRecord> expected;  // the client records, in order
    auto sent = [&](uint32_t code) -> GamePeerRecord & { return expected.emplace_back(code); };
    std::vector<uint8_t> plain;
    std::string why;
    ASSERT_TRUE(GamePeerCollectSends(
        kCharMsgProtocol,
        [&](MsgConn *conn) {
            CharMsgSetConnForTest(conn);
            // The partner asks: the client answers at once with the value.
            ASSERT_EQ(TrdServer(0, {0x80000077u}), 1);
            sent(0).U32(0x80000077u);
            EXPECT_EQ(scope.Take(), (TrdUis{{UI_MSG_TRADE_STARTED, {1, 0x80000077u}}}));
            EXPECT_EQ(TrdCliIsOpen(), 1u);
            TrdCliSetPartnerName(u"Tolvaric");
            EXPECT_EQ(TrdCliIsPartnerName(u"Tolvaric"), 1u);
            EXPECT_EQ(TrdCliIsPartnerName(u"tolvaric"), 0u) << "an exact comparison";

            // An item: the second request waits for the first one's result.
            EXPECT_EQ(TrdCliOfferItem(kTrdSword, 3), 1u);
            sent(2).U32(kTrdSword).U32(3);
            EXPECT_EQ(TrdCliOfferItem(kTrdShield, 1), 0u);
            EXPECT_EQ(TrdCliOfferMoney(9), 0u);
            EXPECT_EQ(TrdCliIsBusy(), 1u);
            uint32_t money = 0;
            EXPECT_TRUE(TrdItems(true, &money).empty()) << "nothing offered before the server confirms";
            ASSERT_EQ(TrdServer(1, {0}), 1);
            EXPECT_THAT(TrdItems(true, &money), TrdOffer(TrdPairs{{kTrdSword, 3}}));
            EXPECT_EQ(scope.Take(), (TrdUis{{UI_MSG_TRADE_ITEM_OFFERED, {kTrdSword}}, kDone}));

            // A refused item leaves the offer as it was.
            EXPECT_EQ(TrdCliOfferItem(kTrdShield, 250), 1u);
            sent(2).U32(kTrdShield).U32(250);
            ASSERT_EQ(TrdServer(1, {1}), 1);
            EXPECT_THAT(TrdItems(true, &money), TrdOffer(TrdPairs{{kTrdSword, 3}}));
            EXPECT_EQ(scope.Take(), (TrdUis{{UI_MSG_TRADE_REQUEST_FAILED, {}}}));
            EXPECT_EQ(scope.context->pendingValue, 0u);

            // Money, once until 4 or 6 succeeds.
            EXPECT_EQ(TrdCliOfferMoney(1000), 1u);
            sent(3).U32(1000);
            ASSERT_EQ(TrdServer(1, {0}), 1);
            TrdItems(true, &money);
            EXPECT_EQ(money, 1000u);
            EXPECT_EQ(TrdCliOfferMoney(5), 0u);
            EXPECT_EQ(TrdCliSend4(), 0u) << "4 only after 7";
            EXPECT_EQ(scope.Take(), (TrdUis{kDone}));

            // The partner's side: money broadcasts, an item does not.
            ASSERT_EQ(TrdServer(3, {2500}), 1);
            ASSERT_EQ(TrdServer(4, {900, 2}), 1);
            ASSERT_EQ(TrdServer(4, {901, 255}), 1);
            EXPECT_THAT(TrdItems(false, &money), TrdOffer(TrdPairs{{900, 2}, {901, 255}}));
            EXPECT_EQ(money, 2500u);
            ASSERT_EQ(TrdServer(2, {0, 42}), 1);
            ASSERT_EQ(TrdServer(6, {}), 1);
            ASSERT_EQ(TrdServer(1, {3}), 1);
            EXPECT_EQ(scope.Take(), (TrdUis{{UI_MSG_TRADE_PARTNER_MONEY, {}},
                                            {UI_MSG_TRADE_VALUE, {42}},
                                            {UI_MSG_TRADE_SERVER6, {}},
                                            {UI_MSG_TRADE_NOTICE, {}}}));

            // 7, then 4: both flags clear and money may go again.
            EXPECT_EQ(TrdCliSend7(), 1u);
            sent(7);
            ASSERT_EQ(TrdServer(1, {0}), 1);
            EXPECT_EQ(TrdCliSend4(), 1u);
            sent(4);
            ASSERT_EQ(TrdServer(1, {0}), 1);
            EXPECT_EQ(scope.context->flags, kTradeOpen);
            EXPECT_EQ(TrdCliOfferMoney(1500), 1u);
            sent(3).U32(1500);
            ASSERT_EQ(TrdServer(1, {0}), 1);
            EXPECT_EQ(TrdCliSend6(), 1u);
            sent(6);
            ASSERT_EQ(TrdServer(1, {0}), 1);
            EXPECT_EQ(scope.context->flags, kTradeOpen);
            scope.Take();

            // Withdrawing: only an offered item, with its offered quantity.
            EXPECT_EQ(TrdCliWithdrawItem(777), 0u);
            EXPECT_EQ(TrdCliWithdrawItem(kTrdSword), 1u);
            sent(5).U32(kTrdSword).U32(3);
            ASSERT_EQ(TrdServer(1, {0}), 1);
            EXPECT_TRUE(TrdItems(true, &money).empty());
            EXPECT_EQ(scope.Take(), (TrdUis{{UI_MSG_TRADE_ITEM_WITHDRAWN, {kTrdSword}}, kDone}));

            // The partner takes back their offer: 7 also clears the own 7.
            EXPECT_EQ(TrdCliSend7(), 1u);
            sent(7);
            ASSERT_EQ(TrdServer(1, {0}), 1);
            ASSERT_EQ(TrdServer(7, {}), 1);
            EXPECT_TRUE(TrdItems(false, &money).empty());
            EXPECT_EQ(money, 0u);
            EXPECT_EQ(TrdCliSend4(), 0u);
            ASSERT_EQ(TrdServer(4, {902, 1}), 1);
            ASSERT_EQ(TrdServer(8, {}), 1);
            EXPECT_TRUE(TrdItems(false, &money).empty());
            EXPECT_EQ(scope.Take(), (TrdUis{kDone,
                                            {UI_MSG_TRADE_PARTNER_OFFER_CLEARED, {}},
                                            {UI_MSG_TRADE_PARTNER_OFFER_CLEARED, {}}}));

            // The trade completes: the own items go back, the session closes,
            // the partner name stays.
            EXPECT_EQ(TrdCliOfferItem(kTrdRing, 1), 1u);
            sent(2).U32(kTrdRing).U32(1);
            ASSERT_EQ(TrdServer(1, {0}), 1);
            scope.Take();
            ASSERT_EQ(TrdServer(9, {}), 1);
            EXPECT_EQ(scope.Take(), (TrdUis{{UI_MSG_TRADE_ITEM_WITHDRAWN, {kTrdRing}}, {UI_MSG_TRADE_ENDED, {}}}));
            EXPECT_EQ(TrdCliIsOpen(), 0u);
            EXPECT_TRUE(TrdItems(true, &money).empty());
            EXPECT_EQ(money, 0u);
            EXPECT_EQ(TrdCliIsPartnerName(u"Tolvaric"), 1u);

            // The player asks; the server closes the session while an item
            // waits: nothing waits any more, cancel needs no message.
            ASSERT_EQ(TrdServer(5, {8}), 1);
            EXPECT_EQ(scope.Take(), (TrdUis{{UI_MSG_TRADE_STARTED, {0, 8}}}));
            EXPECT_EQ(TrdCliOfferItem(kTrdBow, 1), 1u);
            sent(2).U32(kTrdBow).U32(1);
            ASSERT_EQ(TrdServer(1, {2}), 1);
            EXPECT_EQ(scope.Take(), (TrdUis{{UI_MSG_TRADE_CLOSED, {}}}));
            EXPECT_EQ(TrdCliIsBusy(), 0u);
            EXPECT_EQ(scope.context->pendingValue, kTrdBow) << "kept by the session's end";
            EXPECT_EQ(TrdCliCancel(), 1u);

            // An open session cancels through the server.
            ASSERT_EQ(TrdServer(5, {9}), 1);
            EXPECT_EQ(TrdCliCancel(), 1u);
            sent(1);
            EXPECT_EQ(TrdCliCancel(), 0u) << "the cancel waits";
            CharMsgSetConnForTest(nullptr);
        },
        &plain, &why))
        << why;
    std::vector<GamePeerSent> records;
    ASSERT_TRUE(GamePeerSplitSends(
        plain, 0, [](uint32_t code) { return GamePeerTradeLayout(true, code); }, &records, &why))
        << why;
    ASSERT_EQ(records.size(), expected.size()) << "nothing else was sent";
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(records[i].code, CharMsgCode(expected[i].bytes.data())) << "request " << i;
        EXPECT_EQ(records[i].record, expected[i].bytes) << "request " << i;
    }
}

TEST(TrdCliWire, ResultsWhileClosedOrOutsideTheirRangeAndBrokenFieldsAreDropped) {
    TrdScope scope;
    std::vector<std::vector<uint32_t>> sent;
    static std::vector<std::vector<uint32_t>> *s_sent;
    s_sent = &sent;
    CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
        std::vector<uint32_t> words(size / 4);
        std::memcpy(words.data(), record, words.size() * 4);
        s_sent->push_back(words);
    });
    LogCapture log;
    // Closed: a result does nothing, even for a request that waits.
    EXPECT_EQ(TrdCliCancel(), 1u);
    EXPECT_EQ(TrdCliOfferItem(kTrdSword, 2), 1u);
    for (uint32_t result : {0u, 1u, 2u, 3u})
        ASSERT_EQ(TrdServer(1, {result}), 1);
    EXPECT_TRUE(scope.Take().empty());
    EXPECT_EQ(TrdCliIsBusy(), 1u);
    // Open: results above 3 and a value message whose first field is not 0.
    ASSERT_EQ(TrdServer(5, {1}), 1);
    scope.Take();
    for (uint32_t result : {4u, 0x80u, 0xFFu})
        ASSERT_EQ(TrdServer(1, {result}), 1);
    ASSERT_EQ(TrdServer(2, {1, 42}), 1);
    EXPECT_TRUE(scope.Take().empty());
    EXPECT_EQ(TrdCliIsBusy(), 1u);
    EXPECT_NE(log.Take().find("TrdCliOnMsg1"), std::string::npos);
    // The waiting item is confirmed after all.
    ASSERT_EQ(TrdServer(1, {0}), 1);
    uint32_t money;
    EXPECT_THAT(TrdItems(true, &money), TrdOffer(TrdPairs{{kTrdSword, 2}}));
    // A withdrawal whose entry changed meanwhile removes nothing.
    EXPECT_EQ(TrdCliWithdrawItem(kTrdSword), 1u);
    scope.context->myOffer.items[0].quantity = 7;
    scope.Take();
    ASSERT_EQ(TrdServer(1, {0}), 1);
    EXPECT_EQ(scope.Take(), (TrdUis{kDone}));
    EXPECT_EQ(scope.context->myOffer.items.count, 1u);
    EXPECT_EQ(sent, (std::vector<std::vector<uint32_t>>{{2, kTrdSword, 2}, {5, kTrdSword, 2}}));
}

TEST(TrdCliState, ResetClearsTheSessionAndKeepsThePartnerName) {
    TrdScope scope;
    CharMsgSetSendProbeForTest([](uint32_t, const MsgRecord *) {});
    ASSERT_EQ(TrdServer(5, {1}), 1);
    ASSERT_EQ(TrdServer(4, {900, 1}), 1);
    ASSERT_EQ(TrdServer(3, {10}), 1);
    EXPECT_EQ(TrdCliOfferMoney(5), 1u);
    TrdCliSetPartnerName(u"Vendral");
    TrdCliSetPartnerName(scope.context->partnerName);  // its own name again
    TrdCliReset();
    EXPECT_EQ(scope.context->flags, 0u);
    EXPECT_EQ(TrdCliIsBusy(), 0u);
    EXPECT_EQ(scope.context->pendingValue, 0u);
    uint32_t money;
    EXPECT_TRUE(TrdItems(false, &money).empty());
    EXPECT_EQ(money, 0u);
    EXPECT_EQ(TrdCliIsPartnerName(u"Vendral"), 1u);
    TrdCliSetPartnerName(nullptr);
    EXPECT_EQ(TrdCliIsPartnerName(u"Vendral"), 0u);
    EXPECT_EQ(TrdCliIsPartnerName(nullptr), 0u);
}

}  // namespace
