// The trade client: the one trade session the player can have with another
// player. It keeps whether a session is open, the request that waits for
// the server's answer (one at a time: every action refuses with 0 while one
// waits), the player's offer as the server confirmed it, the partner's offer
// and the partner's name. Its state lives in slot 22 of the current context;
// its messages form their own small table on the game protocol (client
// codes 0-7, server codes 0-9).
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"

// One offered item, in the order the offer gained it.
struct TradeItem {
    uint32_t itemId;
    uint32_t quantity;
};

// Start-up: the context slot, then the unit's tables on the game protocol
// (again after the protocol lost its tables, otherwise once).
void TrdCliModuleRegister();
void TrdCliMsgRegisterChannel();

// ---------------------------------------------------------------------------
// Actions: each sends one client message and waits for the server's result;
// 1 when sent, 0 when refused (a request waits, or the condition fails).
// ---------------------------------------------------------------------------
// 1 also when no session is open (nothing sent then).
uint32_t TrdCliCancel();
uint32_t TrdCliSend7();
uint32_t TrdCliOfferItem(uint32_t itemId, uint32_t quantity);
// Only after a TrdCliSend7 that the server has not refused.
uint32_t TrdCliSend4();
// Only an item of the own offer (its first entry).
uint32_t TrdCliWithdrawItem(uint32_t itemId);
// Only after a money offer.
uint32_t TrdCliSend6();
// Only once until TrdCliSend6 or TrdCliSend4 succeeds.
uint32_t TrdCliOfferMoney(uint32_t money);

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
uint32_t TrdCliIsBusy();
uint32_t TrdCliIsOpen();
// The offer's money, item count and items (valid until the next change).
void TrdCliGetMyOffer(uint32_t *money, uint32_t *count, const TradeItem **items);
void TrdCliGetPartnerOffer(uint32_t *money, uint32_t *count, const TradeItem **items);
// A copy of the name, terminator included; null releases it.
void TrdCliSetPartnerName(const char16_t *name);
// 1 when a partner name is stored and equals name exactly.
uint32_t TrdCliIsPartnerName(const char16_t *name);

// Clears both offers, the flags and the waiting request; keeps the partner
// name. The leave-game reset calls it.
void TrdCliReset();
