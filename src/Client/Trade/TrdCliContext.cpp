// The trade client's context (slot 22), its actions and queries.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Client/Trade/TrdCliInt.h"
#include "Engine/Frame/FrApi.h"

namespace {

#if VD_TEST_BUILD
// Builds, frees and serves the trade record held in slot 22, and sends the player's trade
// requests. An action checks that no request waits, notes the request in pending with its values,
// then sends its message; the handler of server message 1 later applies or undoes what was noted.
// Queries read the same record, and TrdCliModuleRegister must have run before a context is made
// for it to hold one. In test builds this sink, when set, takes the UI messages.
void (*g_trdUiSink)(uint32_t, uintptr_t) = nullptr;
#endif

void *TrdCliContextCreate() {
    return new TrdCliContext;
}

// The partner name is a raw pointer that the record owns, so deleting the record alone would leak
// its block.
void TrdCliContextDestroy(void *value) {
    auto *context = static_cast<TrdCliContext *>(value);
    if (context->partnerName)
        MemFree(context->partnerName);
    delete context;
}

// Every action waits for the previous one's result.
TrdCliContext *TrdIdle() {
    TrdCliContext *context = TrdCliGetContext();
    // Null means that a request waits, not that the context is missing; TrdCliGetContext has
    // already asserted on that.
    return context->pending == kTradePendingNone ? context : nullptr;
}

// Hands out the array's own storage, not a copy, so a later push or removal can leave the caller's
// pointer stale.
void TrdReadOffer(const TradeOffer &offer, uint32_t *money, uint32_t *count, const TradeItem **items) {
    *money = offer.money;
    *count = offer.items.count;
    *items = offer.items.data;
}

}  // namespace

void TrdCliModuleRegister() {
    // Start-up runs on one thread, before the first context is made.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    PropRegisterCreate(kTrdCliPropSlot, TrdCliContextCreate);
    PropRegisterDestroy(kTrdCliPropSlot, TrdCliContextDestroy);
}

TrdCliContext *TrdCliGetContext() {
    auto *context = static_cast<TrdCliContext *>(PropGet(kTrdCliPropSlot));
    ASSERTMSG(context, "trade client used without its context");
    return context;
}

void TrdCliPostUi(uint32_t code, uintptr_t data) {
#if VD_TEST_BUILD
    if (g_trdUiSink) {
        g_trdUiSink(code, data);
        return;
    }
#endif
    FrSendUiMsg(code, data, nullptr);
}

uint32_t TrdCliCancel() {
    TrdCliContext *context = TrdCliGetContext();
    // Tested before the waiting request, which is why TrdIdle is not used: with no session open
    // the answer is 1 even while a request waits.
    if (!(context->flags & kTradeOpen))
        return 1;
    if (context->pending != kTradePendingNone)
        return 0;
    context->pending = kTradePendingCancel;
    TrdCliMsgSend1();
    return 1;
}

uint32_t TrdCliSend7() {
    TrdCliContext *context = TrdIdle();
    if (!context)
        return 0;
    context->pending = kTradePending7;
    // Set when the message goes, not when it is confirmed; TrdResultFailed takes it back on a
    // refusal.
    context->flags |= kTradeSent7;
    TrdCliMsgSend7();
    return 1;
}

uint32_t TrdCliOfferItem(uint32_t itemId, uint32_t quantity) {
    TrdCliContext *context = TrdIdle();
    if (!context)
        return 0;
    context->pending = kTradePendingOffer;
    // Server message 1 carries only a result code, so the item must be remembered here for
    // TrdResultDone to add it to the offer.
    context->pendingValue = itemId;
    context->pendingQuantity = quantity;
    TrdCliMsgSend2(itemId, quantity);
    return 1;
}

uint32_t TrdCliSend4() {
    TrdCliContext *context = TrdIdle();
    if (!context || !(context->flags & kTradeSent7))
        return 0;
    context->pending = kTradePending4;
    TrdCliMsgSend4();
    return 1;
}

uint32_t TrdCliWithdrawItem(uint32_t itemId) {
    TrdCliContext *context = TrdIdle();
    if (!context)
        return 0;
    for (const TradeItem &item : context->myOffer.items) {
        if (item.itemId != itemId)
            continue;
        context->pending = kTradePendingWithdraw;
        context->pendingValue = itemId;
        // The entry's full quantity is withdrawn, never a part of it. TrdResultDone finds the
        // entry again by this id and quantity together.
        context->pendingQuantity = item.quantity;
        TrdCliMsgSend5(itemId, item.quantity);
        return 1;
    }
    return 0;
}

uint32_t TrdCliSend6() {
    TrdCliContext *context = TrdIdle();
    if (!context || !(context->flags & kTradeMoneySent))
        return 0;
    context->pending = kTradePending6;
    TrdCliMsgSend6();
    return 1;
}

uint32_t TrdCliOfferMoney(uint32_t money) {
    TrdCliContext *context = TrdIdle();
    if (!context || (context->flags & kTradeMoneySent))
        return 0;
    // Blocks a second money offer from now on; a refused offer clears the flag again.
    context->flags |= kTradeMoneySent;
    context->pending = kTradePendingMoney;
    context->pendingValue = money;
    TrdCliMsgSend3(money);
    return 1;
}

uint32_t TrdCliIsBusy() {
    return TrdCliGetContext()->pending != kTradePendingNone ? 1 : 0;
}

uint32_t TrdCliIsOpen() {
    // The masked bit is returned as it is. It reads as 1 only because kTradeOpen is bit 0.
    return TrdCliGetContext()->flags & kTradeOpen;
}

void TrdCliGetMyOffer(uint32_t *money, uint32_t *count, const TradeItem **items) {
    TrdReadOffer(TrdCliGetContext()->myOffer, money, count, items);
}

void TrdCliGetPartnerOffer(uint32_t *money, uint32_t *count, const TradeItem **items) {
    TrdReadOffer(TrdCliGetContext()->partnerOffer, money, count, items);
}

void TrdCliSetPartnerName(const char16_t *name) {
    TrdCliContext *context = TrdCliGetContext();
    // The name may be the stored one: copied before the old block goes.
    char16_t *copy = name ? StrDupW(name) : nullptr;
    if (context->partnerName)
        MemFree(context->partnerName);
    context->partnerName = copy;
}

uint32_t TrdCliIsPartnerName(const char16_t *name) {
    const TrdCliContext *context = TrdCliGetContext();
    // A null on either side gives 0, so two nulls do not count as equal.
    return context->partnerName && name && StrCompareW(context->partnerName, name) == 0 ? 1 : 0;
}

void TrdCliReset() {
    // The leave-game reset reaches every module, also in a context made
    // before this one registered its slot.
    auto *context = static_cast<TrdCliContext *>(PropGet(kTrdCliPropSlot));
    // PropGet is called directly because TrdCliGetContext would assert on the missing record that
    // is allowed here.
    if (!context)
        return;
    // Unlike TrdSessionEnd, this posts no UI messages and also clears the waiting request's
    // values.
    context->flags = 0;
    context->pending = kTradePendingNone;
    context->pendingValue = 0;
    context->pendingQuantity = 0;
    context->myOffer.money = 0;
    ArrayDestroy(&context->myOffer.items);
    context->partnerOffer.money = 0;
    ArrayDestroy(&context->partnerOffer.items);
}

#if VD_TEST_BUILD
void TrdCliSetUiSinkForTest(void (*sink)(uint32_t code, uintptr_t data)) {
    g_trdUiSink = sink;
}
#endif
