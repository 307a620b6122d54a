// The trade client's context record and the unit's handlers, for the
// module's own files and its tests.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Client/Trade/TrdCliApi.h"

inline constexpr uint32_t kTrdCliPropSlot = 22;

// TradeFlags.
inline constexpr uint32_t kTradeOpen = 1u << 0;       // a session is open
inline constexpr uint32_t kTradeMoneySent = 1u << 1;  // a money offer went out
inline constexpr uint32_t kTradeSent7 = 1u << 2;      // client message 7 went out

// TradePending: the request that awaits server message 1.
enum TradePending : uint32_t {
    kTradePendingNone = 0,
    kTradePendingCancel = 1,    // client message 1
    kTradePending7 = 2,         // client message 7
    kTradePendingOffer = 3,     // client message 2
    kTradePending4 = 4,         // client message 4
    kTradePendingWithdraw = 5,  // client message 5
    kTradePending6 = 6,         // client message 6
    kTradePendingMoney = 7,     // client message 3
};

struct TradeOffer {
    uint32_t money = 0;
    CArray<TradeItem> items{4};
};

// Slot 22: zero at creation.
struct TrdCliContext {
    uint32_t flags = 0;
    uint32_t pending = kTradePendingNone;
    uint32_t pendingValue = 0;     // the item id, or the money, of the waiting request
    uint32_t pendingQuantity = 0;  // the quantity of a waiting item request
    TradeOffer myOffer;
    TradeOffer partnerOffer;
    char16_t *partnerName = nullptr;  // owned, null = none
};

// The current context's record; fatal when there is none.
TrdCliContext *TrdCliGetContext();
void TrdCliPostUi(uint32_t code, uintptr_t data);

// Handlers, one a server code (int8 fields arrive zero-extended).
void TrdCliOnMsg0(uint32_t value);
void TrdCliOnMsg1(uint32_t result);
void TrdCliOnMsg2(uint32_t zero, uint32_t value);
void TrdCliOnMsg3(uint32_t money);
void TrdCliOnMsg4(uint32_t itemId, uint32_t quantity);
void TrdCliOnMsg5(uint32_t value);
void TrdCliOnMsg6();
void TrdCliOnMsg7();
void TrdCliOnMsg8();
void TrdCliOnMsg9();

// Send operations, one a client code (an int8 field sends its low byte).
void TrdCliMsgSend0(uint32_t value);
void TrdCliMsgSend1();
void TrdCliMsgSend2(uint32_t itemId, uint32_t quantity);
void TrdCliMsgSend3(uint32_t money);
void TrdCliMsgSend4();
void TrdCliMsgSend5(uint32_t itemId, uint32_t quantity);
void TrdCliMsgSend6();
void TrdCliMsgSend7();

#if VD_TEST_BUILD
// UI messages go to sink in place of the frame system; null restores it.
void TrdCliSetUiSinkForTest(void (*sink)(uint32_t code, uintptr_t data));
#endif
