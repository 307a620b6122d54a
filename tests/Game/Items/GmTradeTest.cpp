// The trade window over the landed trade client on the product skins'
// headless screen: the server's answers enter through the trade client's
// handlers, the window's requests are read as the client messages the
// trade client sends. The carts and the gold edit are small stand-ins that
// tell the window what a player would.
#include <cstring>
#include <vector>

#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Trade/TrdCliApi.h"
#include "Client/Trade/TrdCliInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Game/Items/GmTradeApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_trade_test {

// Runs the trade window as a small state machine: a request goes out, stays pending until the
// server answers, and only then changes the state. Tests act through Click and Cart, answer
// through Server or the trade client's handlers, and compare State with the numbers in g_sent.
// ViewProc plays the window's parent and collects its notifications and the chat lines. The
// globals are emptied in SetUp, since they outlast each fixture.
constexpr uint32_t kOwn = 10, kOwnPlayer = 4, kPartner = 7;
constexpr uint32_t kSword = 700, kShield = 701;

using Words = std::vector<uint32_t>;
std::vector<Words> g_sent;
std::vector<uint32_t> g_chat;  // channel-10 lines seen
// Codes the trade window reported to its parent, in order of arrival.
std::vector<uint32_t> g_notes;
uint32_t g_amount = 0;

// The gold edit's stand-in: its amount is the test's.
uintptr_t GoldEditProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Message 71 is how the window reads the amount, so setting g_amount before a submit decides
    // the gold in the offer.
    if (msg->id == 71 && out)
        *static_cast<uint32_t *>(out) = g_amount;
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefProc;
    return FrDefProc(msg, value, out);
}

// Records what it sees and still passes every message on to the default procedure. Only the two
// trade codes from child 71 are kept, so other notifications don't disturb the comparisons on
// g_notes.
uintptr_t ViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->childId == 71 && (n->code == kTradeNotifyClosed || n->code == kTradeNotifyView))
            g_notes.push_back(n->code);
    }
    if (msg->id == UI_MSG_CHAT_TEXT)
        if (const ChCliChatTextMsg *m = UiArg<UI_MSG_CHAT_TEXT>(value); m && m->channel == 10)
            g_chat.push_back(m->text ? m->text[0] : 0);
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

// Keeps the window and the fake world of one test together. The trade services are global too and
// must be taken back after the frames that use them are destroyed.
class Trade : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        TrdCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwn, kOwnPlayer), nullptr);
        g_sent.clear();
        g_chat.clear();
        g_notes.clear();
        // A test that wants gold in its offer sets the amount itself before submitting.
        g_amount = 0;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            Words words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent.push_back(words);
        });
        TradeSetServices(&kServices);
        parent = MakeParent(ViewProc);
        // The parent asks for chat text so that ViewProc can count the lines printed at the end of
        // a trade.
        FrRegisterMsg(parent, UI_MSG_CHAT_TEXT);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        TradeSetServices(nullptr);
        CharMsgSetSendProbeForTest(nullptr);
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
        g_chFake = nullptr;
    }
    // First tells the trade client that a trade is open, unless the test wants none, then creates
    // the window. Mode 0 starts on the sheet and mode 1 on the prompt. The record is a local, so
    // the window has to read it during creation.
    HFrame Open(uint32_t mode, bool tradeOpen = true) {
        if (tradeOpen)
            TrdCliOnMsg0(0x80000001u);
        const uint32_t record[2] = {mode, kPartner};
        window = FrCreate(parent, 0, 71, DlgTradeProc, reinterpret_cast<uintptr_t>(record), nullptr);
        Place(window, {0, 0}, {400, 500});
        // Emptied after creation, so tests count only what their own steps send.
        g_sent.clear();
        return window;
    }
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> out;
        for (const Words &w : g_sent)
            out.push_back(w.empty() ? 0 : w[0]);
        return out;
    }
    Words State() const {
        // Filled with 99 so that a message left unanswered can't pass for a real state. The pair
        // is the current state and the request still waiting.
        uint32_t s[2] = {99, 99};
        FrSendMsg(window, kTradeMsgState, 0, s);
        return {s[0], s[1]};
    }
    void Click(uint32_t id) { CtlMsg70(Child(id)); }
    // Speaks for the player's cart: code 6 offers the item and code 7 takes it back.
    void Cart(uint32_t code, uint32_t item, uint32_t count = 1) {
        const uint32_t entry[2] = {item, count};
        FrNotifyParent(Child(kTradeCartPlayer), code, reinterpret_cast<uintptr_t>(entry), nullptr);
    }
    // Answers the request that is waiting; 0 means it succeeded.
    static void Server(uint32_t result) { TrdCliOnMsg1(result); }
    // Offers the sword, then submits the gold the edit holds.
    void OfferAndSubmit() {
        Cart(6, kSword);
        // Each step is answered before the next, as the window sends nothing new while a request
        // is pending.
        Server(0);
        Click(kTradeModify);
        Server(0);
        // A failed ASSERT leaves only this helper, so the caller would go on with the failure
        // already recorded.
        ASSERT_EQ(State(), (Words{kTradeStateSubmitted, kTradeNone}));
    }

    // The carts and the gold display get plain control procedures and do nothing of their own;
    // only the edit has to answer a question.
    static constexpr TradeServices kServices = {.cart = CtlDefProc, .gold = CtlDefProc, .goldEdit = GoldEditProc};
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    CPropContext *context = nullptr;
    HFrame parent = 0, window = 0;
};

TEST_F(Trade, RemovingAfterSubmittingRetractsFirstThenRemoves) {
    Open(0);
    OfferAndSubmit();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{2, 3}));
    g_sent.clear();
    // A submitted offer can't be changed directly. The window first sends 6 to retract it and
    // remembers the removal; the state stays submitted until the answer comes.
    Cart(7, kSword);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{6}));
    EXPECT_EQ(State(), (Words{kTradeStateSubmitted, kTradeRequestRetract}));
    // Nothing else goes while the retract waits.
    Click(kTradeModify);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{6}));
    Server(0);
    ASSERT_EQ(Codes(), (std::vector<uint32_t>{6, 5}));
    // The held-back removal goes out by itself once the retract succeeds, with the item and the
    // count the cart gave.
    EXPECT_EQ(g_sent[1], (Words{5, kSword, 1}));
    Server(0);
    EXPECT_EQ(State(), (Words{kTradeStateEditing, kTradeNone}));
    EXPECT_TRUE(FrIsEnabled(Child(kTradeGoldPlayer)));
    EXPECT_TRUE(FrIsEnabled(Child(kTradeModify)));
}

TEST_F(Trade, LoweringTheGoldInTheSubmittedOfferRetractsRaisingDoesNot) {
    Open(0);
    g_amount = 500;
    OfferAndSubmit();
    g_sent.clear();
    // The offer stands at 500. Typing 600 leaves it alone, while 400 falls below what was promised
    // and takes it back with message 6.
    FrNotifyParent(Child(kTradeGoldPlayer), 6, 600, nullptr);
    EXPECT_TRUE(g_sent.empty());
    FrNotifyParent(Child(kTradeGoldPlayer), 6, 400, nullptr);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{6}));
    Server(0);
    EXPECT_EQ(State(), (Words{kTradeStateEditing, kTradeNone}));
    // Unlike the removal of an item, nothing follows the retract: the new amount waits for the
    // next submit.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{6}));
}

TEST_F(Trade, APartnerChangeAfterAcceptingReturnsToSubmitted) {
    Open(0);
    OfferAndSubmit();
    // The player's own submit is not enough; accepting needs the partner's offer as well.
    EXPECT_FALSE(FrIsEnabled(Child(kTradeAccept)));
    TrdCliOnMsg3(250);  // the partner submits
    EXPECT_TRUE(FrIsEnabled(Child(kTradeAccept)));
    g_sent.clear();
    Click(kTradeAccept);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{7}));
    Server(0);
    EXPECT_EQ(State(), (Words{kTradeStateAccepted, kTradeNone}));
    TrdCliOnMsg7();  // the partner changes his offer
    // Only the acceptance is lost. The player's own offer stays submitted, and accepting is
    // blocked again until the partner submits anew.
    EXPECT_EQ(State(), (Words{kTradeStateSubmitted, kTradeNone}));
    EXPECT_FALSE(FrIsEnabled(Child(kTradeAccept)));
    EXPECT_TRUE(FrIsVisible(Child(kTradePartnerModifying)));
}

TEST_F(Trade, EveryCloseSendsOneCancelAndWaitsForItsAnswer) {
    Open(0);
    FrClose(window);
    // The second close and the button press find a cancel already waiting and add no message.
    FrClose(window);
    Click(kTradeCancel);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{1}));
    ASSERT_TRUE(FrIsValid(window));
    EXPECT_EQ(State(), (Words{kTradeStateEditing, kTradeRequestCancel}));
    Server(0);
    // The answer itself ends the window, with no frame in between, and the parent is told once.
    EXPECT_FALSE(FrIsValid(window));
    EXPECT_EQ(g_notes, (std::vector<uint32_t>{kTradeNotifyClosed}));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{1}));
}

TEST_F(Trade, ACancelWithNoOpenTradeClosesAtOnce) {
    // The trade client answers such a cancel with success and sends nothing:
    // no answer will come.
    Open(1, false);
    FrClose(window);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_FALSE(FrIsValid(window));
}

TEST_F(Trade, ThePromptBecomesTheSheetOnView) {
    Open(1);
    // Starts at 9, so the 0 below has to come from the window.
    uint32_t past = 9;
    FrSendMsg(window, kTradeMsgPastPrompt, 0, &past);
    EXPECT_EQ(past, 0u);
    EXPECT_EQ(Child(kTradeModify), 0u);
    // Swaps the prompt's controls for the sheet's inside the same frame. The window handle and the
    // partner given at creation stay valid, which the last check confirms.
    FrSendMsg(window, kTradeMsgView, 0, nullptr);
    FrSendMsg(window, kTradeMsgPastPrompt, 0, &past);
    EXPECT_EQ(past, 1u);
    EXPECT_EQ(Child(kTradeView), 0u);
    EXPECT_NE(Child(kTradeModify), 0u);
    EXPECT_EQ(g_notes, (std::vector<uint32_t>{kTradeNotifyView}));
    uint32_t partner = 0;
    FrSendMsg(window, kTradeMsgPartner, 0, &partner);
    EXPECT_EQ(partner, kPartner);
}

TEST_F(Trade, AOneSidedTradePrintsOneLine) {
    Open(0);
    TrdCliOnMsg3(250);  // only the partner offers: gold
    // Emptied just before the end message, so only the line about the ended trade is counted.
    g_chat.clear();
    FrSendUiMsg(UI_MSG_TRADE_ENDED, 0, nullptr);
    EXPECT_TRUE(FramesUntil([] { return !g_chat.empty(); }));
    // The wait above stops at the first line. One more frame gives a second line the chance to
    // appear, without which the count of 1 would prove little.
    Frame();
    EXPECT_EQ(g_chat.size(), 1u);
    EXPECT_FALSE(FrIsValid(window));
}

}  // namespace gm_trade_test
