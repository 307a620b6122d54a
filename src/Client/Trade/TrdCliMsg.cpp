// The trade unit: its layouts (client codes 0-7, server codes 0-9), the
// receive stubs and send operations, the channel registration and the
// handlers of the ten server messages. Every field is outside input: a
// message that breaks a handler's rule is logged at level 2 and dropped.
#include <iterator>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Msg/CharMsgRead.h"
#include "Client/Trade/TrdCliInt.h"

namespace {

// Server messages. Code 0's layouts leave their code word zero.
constexpr MsgFieldDesc kTrdRecv0[] = {0, kCharMsgInt32};
// The result is one byte on the wire, so the handler can see 0 to 255 and has to check the range
// itself.
constexpr MsgFieldDesc kTrdRecv1[] = {1, kCharMsgInt8};
constexpr MsgFieldDesc kTrdRecv2[] = {2, kCharMsgInt8, kCharMsgInt32};
constexpr MsgFieldDesc kTrdRecv3[] = {3, kCharMsgInt32};
// The fields after the code are the handler's parameters in order. The quantity is an int8 field,
// so TrdCliOnMsg4 receives 0 to 255.
constexpr MsgFieldDesc kTrdRecv4[] = {4, kCharMsgInt32, kCharMsgInt8};
constexpr MsgFieldDesc kTrdRecv5[] = {5, kCharMsgInt32};
constexpr MsgFieldDesc kTrdRecv6[] = {6};
constexpr MsgFieldDesc kTrdRecv7[] = {7};
constexpr MsgFieldDesc kTrdRecv8[] = {8};
constexpr MsgFieldDesc kTrdRecv9[] = {9};

// Client messages.
constexpr MsgFieldDesc kTrdSend0[] = {0, kCharMsgInt32};
constexpr MsgFieldDesc kTrdSend1[] = {1};
constexpr MsgFieldDesc kTrdSend2[] = {2, kCharMsgInt32, kCharMsgInt8};
constexpr MsgFieldDesc kTrdSend3[] = {3, kCharMsgInt32};
constexpr MsgFieldDesc kTrdSend4[] = {4};
constexpr MsgFieldDesc kTrdSend5[] = {5, kCharMsgInt32, kCharMsgInt8};
constexpr MsgFieldDesc kTrdSend6[] = {6};
constexpr MsgFieldDesc kTrdSend7[] = {7};

// The trade stubs run their handlers; tests drive the handlers through the
// wire.
struct TrdMsgProbe {
    template <typename Handler, typename... Fields>
    static bool Take(Handler, Fields...) {
        return false;
    }
};

// Pasting one code into all the names ties a layout, its length and its handler together, so a row
// cannot pair the layout of one message with the handler of another.
#define TRD_RECV(code) \
    { kTrdRecv##code, uint32_t(std::size(kTrdRecv##code)), \
      CharMsgReadStub<TrdMsgProbe, kTrdRecv##code, uint32_t(std::size(kTrdRecv##code)), TrdCliOnMsg##code> }
// Rows stand in code order. TrdCliMsgRegisterChannel relies on it when it takes row 9 as the row
// of code 9.
constexpr MsgLayout kTrdRecvTable[] = {
    TRD_RECV(0), TRD_RECV(1), TRD_RECV(2), TRD_RECV(3), TRD_RECV(4),
    TRD_RECV(5), TRD_RECV(6), TRD_RECV(7), TRD_RECV(8), TRD_RECV(9),
};
#undef TRD_RECV

// Client messages are only sent, so their rows have no handler.
#define TRD_SEND(code) \
    { kTrdSend##code, uint32_t(std::size(kTrdSend##code)), nullptr }
constexpr MsgLayout kTrdSendTable[] = {
    TRD_SEND(0), TRD_SEND(1), TRD_SEND(2), TRD_SEND(3), TRD_SEND(4), TRD_SEND(5), TRD_SEND(6), TRD_SEND(7),
};
#undef TRD_SEND
static_assert(std::size(kTrdRecvTable) == 10 && std::size(kTrdSendTable) == 8);

// Builds and sends one client message whose layout is known at compile time, so the buffer size is
// fixed and a wrong number of arguments does not compile.
template <const auto &Layout, typename... Words>
void TrdSendWords(Words... words) {
    // The layout's first element is the code, hence the 1: kTrdSend2 has three elements and takes
    // two words, the item id and the quantity.
    static_assert(sizeof...(Words) + 1 == std::size(Layout));
    // The code goes first; the fold below then appends the words from left to right, which must be
    // the layout's field order.
    CharMsgBuilder<CharMsgFixedBytes(Layout)> b(Layout[0]);
    (b.U32(uint32_t(words)), ...);
    CharMsgSend(b);
}

// The payload lives on this function's stack, so a receiver must read it during the post and not
// keep the pointer.
void TrdPostItem(uint32_t code, uint32_t itemId) {
    const uint32_t payload[1] = {itemId};
    TrdCliPostUi(code, reinterpret_cast<uintptr_t>(payload));
}

// asked: the partner asked (server message 0), answered at once.
void TrdOpen(uint32_t asked, uint32_t value) {
    TrdCliGetContext()->flags |= kTradeOpen;
    // Only a request from the partner is answered, with the value it carried; message 5 opens the
    // session without a reply.
    if (asked)
        TrdCliMsgSend0(value);
    const uint32_t payload[2] = {asked, value};
    TrdCliPostUi(UI_MSG_TRADE_STARTED, UiWord<UI_MSG_TRADE_STARTED>(payload));
}

// Empties the offer by truncating the array, where TrdCliReset destroys it.
void TrdOfferEmpty(TradeOffer *offer) {
    offer->money = 0;
    ArrayTruncate(&offer->items, 0);
}

// The session ends: every item of the own offer goes back, the window
// hears code, then the session state goes; the waiting request's value and
// the partner name stay.
void TrdSessionEnd(uint32_t code) {
    TrdCliContext *context = TrdCliGetContext();
    // The posts may reach windows that read the offer: a copy is walked.
    CArray<TradeItem> items = context->myOffer.items;
    for (const TradeItem &item : items)
        TrdPostItem(UI_MSG_TRADE_ITEM_WITHDRAWN, item.itemId);
    TrdCliPostUi(code, 0);
    // The posts can run other code, so the record is fetched again before it is changed. Clearing
    // only now also lets windows still read the offer while they handle the posts.
    context = TrdCliGetContext();
    context->flags = 0;
    context->pending = kTradePendingNone;
    TrdOfferEmpty(&context->myOffer);
    TrdOfferEmpty(&context->partnerOffer);
}

// Applies the waiting request once the server has accepted it. An accepted cancel or message 7
// changes no offer here; for message 7 the flag set at sending simply stays, which is what allows
// TrdCliSend4.
void TrdResultDone(TrdCliContext *context) {
    switch (context->pending) {
    case kTradePendingOffer:
        // The item enters the own offer only now, and before the post, so a window that reads the
        // offer on the message finds it there.
        ArrayPush(&context->myOffer.items, TradeItem{context->pendingValue, context->pendingQuantity});
        TrdPostItem(UI_MSG_TRADE_ITEM_OFFERED, context->pendingValue);
        context->pendingValue = context->pendingQuantity = 0;
        break;
    case kTradePendingWithdraw: {
        CArray<TradeItem> &items = context->myOffer.items;
        for (uint32_t i = 0; i < items.count; ++i) {
            // One item id can stand in several entries, so the quantity must match too. With
            // entries (5, 1), (9, 2), (5, 3) and a waiting withdrawal of (5, 3), the first entry
            // is passed over and the third is removed.
            if (items[i].itemId != context->pendingValue || items[i].quantity != context->pendingQuantity)
                continue;
            // Closes the gap and keeps the order of the rest. Removing entry 0 of 3 moves two
            // elements down and leaves a count of 2; for the last entry nothing moves.
            ArrayMoveElements(&items, i, i + 1, items.count - i - 1);
            ArrayTruncate(&items, items.count - 1);
            // Posted before the values are zeroed below, since the message takes its item id from
            // them.
            TrdPostItem(UI_MSG_TRADE_ITEM_WITHDRAWN, context->pendingValue);
            break;
        }
        context->pendingValue = context->pendingQuantity = 0;
        break;
    }
    case kTradePendingMoney:
        context->myOffer.money = context->pendingValue;
        context->pendingValue = 0;
        break;
    case kTradePending4:
        // Once message 4 is accepted, a further TrdCliSend4 needs a new TrdCliSend7, and money may
        // be offered again.
        context->flags &= ~(kTradeMoneySent | kTradeSent7);
        break;
    case kTradePending6:
        // Opens the way for another TrdCliOfferMoney; the flag of message 7 is left alone.
        context->flags &= ~kTradeMoneySent;
        break;
    default:
        break;
    }
    // Cleared before the final post, so a window that reacts to it by starting the next action is
    // not refused as busy.
    context->pending = kTradePendingNone;
    TrdCliPostUi(UI_MSG_TRADE_REQUEST_DONE, 0);
}

// Takes back what the action set when it sent. The offers need no repair because they change only
// on success, and a refused message 4 or 6 keeps its flags, so it can be sent again.
void TrdResultFailed(TrdCliContext *context) {
    switch (context->pending) {
    case kTradePending7:
        context->flags &= ~kTradeSent7;
        break;
    case kTradePendingOffer:
    case kTradePendingWithdraw:
        context->pendingValue = context->pendingQuantity = 0;
        break;
    case kTradePendingMoney:
        // Without this, a refused money offer would block every later one until a 4 or 6 succeeds
        // or the session ends.
        context->flags &= ~kTradeMoneySent;
        context->pendingValue = 0;
        break;
    default:
        break;
    }
    context->pending = kTradePendingNone;
    TrdCliPostUi(UI_MSG_TRADE_REQUEST_FAILED, 0);
}

}  // namespace

void TrdCliMsgRegisterChannel() {
    // The connection layer unregisters protocol 0 when it shuts down: the
    // tables go in again then, and only then.
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    // Code 9 stands for the whole table. Comparing the handler as well tells this unit's layout
    // from a different one under the same code; no channel at all counts as not registered.
    const MsgLayout *present = channel ? MsgChannelRecvLayout(channel, kTrdRecv9[0]) : nullptr;
    const bool registered = present && present->handler == kTrdRecvTable[9].handler;
    if (channel)
        MsgChannelRelease(channel);
    if (!registered)
        MsgChannelRegister(kCharMsgProtocol, 0, kTrdSendTable, uint32_t(std::size(kTrdSendTable)), kTrdRecvTable,
                           uint32_t(std::size(kTrdRecvTable)));
}

// ---------------------------------------------------------------------------
// Sends
// ---------------------------------------------------------------------------
void TrdCliMsgSend0(uint32_t value) {
    TrdSendWords<kTrdSend0>(value);
}
void TrdCliMsgSend1() {
    TrdSendWords<kTrdSend1>();
}
void TrdCliMsgSend2(uint32_t itemId, uint32_t quantity) {
    TrdSendWords<kTrdSend2>(itemId, quantity);
}
void TrdCliMsgSend3(uint32_t money) {
    TrdSendWords<kTrdSend3>(money);
}
void TrdCliMsgSend4() {
    TrdSendWords<kTrdSend4>();
}
void TrdCliMsgSend5(uint32_t itemId, uint32_t quantity) {
    TrdSendWords<kTrdSend5>(itemId, quantity);
}
void TrdCliMsgSend6() {
    TrdSendWords<kTrdSend6>();
}
void TrdCliMsgSend7() {
    TrdSendWords<kTrdSend7>();
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------
void TrdCliOnMsg0(uint32_t value) {
    TrdOpen(1, value);
}

void TrdCliOnMsg5(uint32_t value) {
    TrdOpen(0, value);
}

void TrdCliOnMsg1(uint32_t result) {
    TrdCliContext *context = TrdCliGetContext();
    // A result outside a session, or above 3, is dropped before it can touch the waiting request.
    if (!(context->flags & kTradeOpen) || result > 3) {
        LogRateLimited(2, __FILE__, __LINE__, "TrdCliOnMsg1: result %u with the session %s dropped", result,
                       context->flags & kTradeOpen ? "open" : "closed");
        return;
    }
    switch (result) {
    case 0:
        TrdResultDone(context);
        break;
    case 1:
        TrdResultFailed(context);
        break;
    case 2:
        // Result 2 ends the session as server message 9 does, but windows hear a different code.
        TrdSessionEnd(UI_MSG_TRADE_CLOSED);
        break;
    default:
        // Only result 3 gets here. It is a notice alone, and the waiting request goes on waiting.
        TrdCliPostUi(UI_MSG_TRADE_NOTICE, 0);
        break;
    }
}

void TrdCliOnMsg2(uint32_t zero, uint32_t value) {
    if (zero != 0) {
        LogRateLimited(2, __FILE__, __LINE__, "TrdCliOnMsg2: first field %u not 0, dropped", zero);
        return;
    }
    const uint32_t payload[1] = {value};
    TrdCliPostUi(UI_MSG_TRADE_VALUE, UiWord<UI_MSG_TRADE_VALUE>(payload));
}

void TrdCliOnMsg3(uint32_t money) {
    // Replaces the amount, while TrdCliOnMsg4 adds an entry for each item it receives.
    TrdCliGetContext()->partnerOffer.money = money;
    TrdCliPostUi(UI_MSG_TRADE_PARTNER_MONEY, 0);
}

void TrdCliOnMsg4(uint32_t itemId, uint32_t quantity) {
    ArrayPush(&TrdCliGetContext()->partnerOffer.items, TradeItem{itemId, quantity});
}

void TrdCliOnMsg6() {
    TrdCliPostUi(UI_MSG_TRADE_SERVER6, 0);
}

void TrdCliOnMsg7() {
    TrdCliContext *context = TrdCliGetContext();
    TrdOfferEmpty(&context->partnerOffer);
    // The difference from message 8: TrdCliSend4 is refused from here until TrdCliSend7 is sent
    // again.
    context->flags &= ~kTradeSent7;
    TrdCliPostUi(UI_MSG_TRADE_PARTNER_OFFER_CLEARED, 0);
}

void TrdCliOnMsg8() {
    TrdOfferEmpty(&TrdCliGetContext()->partnerOffer);
    TrdCliPostUi(UI_MSG_TRADE_PARTNER_OFFER_CLEARED, 0);
}

void TrdCliOnMsg9() {
    TrdSessionEnd(UI_MSG_TRADE_ENDED);
}
