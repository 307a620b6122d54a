// The player trade window (game window 71 "DlgTrade"): the prompt when
// another player asks, then the sheet with both carts, both golds and the
// modify, cancel and accept buttons. The trade client keeps the trade; the
// window runs one request at a time over its answers.
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// FrCreate's param points to {mode, partner player number}; a non-zero
// mode shows the prompt.
uintptr_t DlgTradeProc(const FrameMsg *msg, uintptr_t value, void *out);

enum DlgTradeChild : uint32_t {
    kTradeModify = 0,
    kTradeCancel = 1,
    kTradeAccept = 2,
    kTradePartnerOffer = 3,
    kTradePartnerModifying = 4,
    kTradeWarnModified = 5,
    kTradePlayerOffer = 6,
    kTradeCartPartner = 7,
    kTradeCartPlayer = 8,
    kTradeGoldPartner = 9,
    kTradeGoldPlayer = 10,
    kTradeConfirm = 11,
    kTradePrompt = 12,
    kTradeDecline = 13,
    kTradeView = 14,
};
// The window's states and requests, as its control message 73 reports them
// {state, request} (for the tests and the game view's logs).
enum DlgTradeState : uint32_t {
    kTradeStatePrompt = 0,
    kTradeStateEditing = 1,
    kTradeStateSubmitted = 2,
    kTradeStateAccepted = 3,
    kTradeStateLocked = 4,
    kTradeStateClosing = 5,
};
enum DlgTradeRequest : uint32_t {
    kTradeNone = 0,
    kTradeRequestCancel = 1,
    kTradeRequestAccept = 2,
    kTradeRequestReopen = 3,
    kTradeRequestAdd = 4,
    kTradeRequestRemove = 5,
    kTradeRequestSubmit = 6,
    kTradeRequestRetract = 7,
};
enum DlgTradeMsg : uint32_t {
    kTradeMsgView = 70,     // presses "BtnView" while the prompt shows
    kTradeMsgPastPrompt = 71,  // out uint32_t: 1 past the prompt
    kTradeMsgPartner = 72,  // out uint32_t: the partner's player number
    kTradeMsgState = 73,    // out uint32_t[2]: {state, request}
};
VD_UI_PAYLOAD(kTradeMsgView, UiNoData)
VD_UI_PAYLOAD(kTradeMsgPastPrompt, UiNoData)
VD_UI_PAYLOAD(kTradeMsgPartner, UiNoData)
VD_UI_PAYLOAD(kTradeMsgState, UiNoData)
enum DlgTradeNotify : uint32_t {
    kTradeNotifyClosed = 6,  // the trade sheet closed, or a trade completed
    kTradeNotifyView = 7,    // the player chose to view the trade
};

// What the window embeds from the floors above, registered by the program;
// a null procedure leaves an empty frame in its place.
struct TradeServices {
    FrProc cart;      // the trade cart: messages 70 .. 75, notifications 6 and 7
    FrProc gold;      // the gold display: message 70 the amount
    FrProc goldEdit;  // the gold edit: 70 listen, 71 out the amount, notification 6
};
void TradeSetServices(const TradeServices *services);
