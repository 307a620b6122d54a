// The trade cart: the items one side offers in a trade, a one-line summary
// above seven item slots. The trade window makes two (its own cart and the
// partner's, locked from the start by style 0x1000) and mirrors the
// server's state into them with the control messages below; the player
// fills the own cart by dragging items of the carried bags onto it and
// empties slots by a press with the modifier bit 0 or by dragging them out.
// The cart tells its parent code 6 {item, quantity} after the player added
// an item and code 7 {item, quantity} after an item left with notification.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Engine/Frame/FrApi.h"

// The row layout of a frame list (CtlFrameList arrange callback, message
// 82): every row side by side from the left edge at the top of the list,
// each at its measured size. The cart's slots and the stylist's portrait
// rows are laid out with it.
void GmCartArrangeRows(HFrame list, const CArray<HFrame> *rows, const FrArrangedMsg *arranged);

uintptr_t GmTradeCartProc(const FrameMsg *msg, uintptr_t value, void *out);
// A cart slot: the item image control with pressing, dragging and dropping.
uintptr_t GmTradeCartSlotProc(const FrameMsg *msg, uintptr_t value, void *out);

inline constexpr uint32_t kGmTradeCartLocked = 0x1000;  // style: no change from the player
inline constexpr uint32_t kGmTradeCartCapacity = 7;
enum GmTradeCartChild : uint32_t {
    kGmTradeCartSummary = 0,
    kGmTradeCartSlots = 1,
    kGmTradeCartQuantity = 2,  // the quantity dialog while one is open
};

// Control messages of the cart (the trade window's).
enum GmTradeCartMsg : uint32_t {
    kGmTradeCartAddItem = 70,      // const uint32_t[2] {item, quantity}: an item the server reports
    kGmTradeCartConfirm = 71,      // the player's last addition confirmed
    kGmTradeCartClearAll = 72,     // every item leaves, notified
    kGmTradeCartRemoveLast = 73,   // the last item leaves unnotified (the server refused it)
    kGmTradeCartSetLocked = 74,    // locked (non-zero) or not
    kGmTradeCartFreeze = 75,       // removals frozen (non-zero) or not
};
VD_UI_PAYLOAD(kGmTradeCartAddItem, const uint32_t *)
VD_UI_PAYLOAD(kGmTradeCartConfirm, UiNoData)
VD_UI_PAYLOAD(kGmTradeCartClearAll, UiNoData)
VD_UI_PAYLOAD(kGmTradeCartRemoveLast, UiNoData)
VD_UI_PAYLOAD(kGmTradeCartSetLocked, uint32_t)
VD_UI_PAYLOAD(kGmTradeCartFreeze, uint32_t)

// Notifications to the parent, each with a GmTradeCartItem.
inline constexpr uint32_t kGmTradeCartNotifyAdded = 6;
inline constexpr uint32_t kGmTradeCartNotifyRemoved = 7;
struct GmTradeCartItem {
    uint32_t item, quantity;
};

// A slot's questions to the cart (its notification codes through the slot
// list; data: the item, out: the answer word).
enum GmTradeCartAsk : uint32_t {
    kGmTradeCartAskLocked = 6,
    kGmTradeCartAskMayAdd = 7,
    kGmTradeCartAskDrop = 8,  // with an item: add it; without: remove the slot's
};
// The drag kind of an item taken out of a cart; the inventory's are 5, 6.
inline constexpr uint32_t kGmTradeCartDragKind = 7;
inline constexpr uint32_t kGmTradeCartDropAccept = 3;
inline constexpr uint32_t kGmTradeCartDropLeaves = 5;

// The slot's state word bits (the item image's flags).
inline constexpr uint32_t kGmTradeCartSlotBase = 0x20, kGmTradeCartSlotHighlight = 0x800,
                          kGmTradeCartSlotDragged = 0x1000;
inline constexpr float kGmTradeCartSlotWidth = 52.0f, kGmTradeCartSlotHeight = 64.0f;
