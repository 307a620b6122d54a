// The account client: what the game server says about the player's account
// rather than the character (features, promotions, unlocked content) and the
// player's stored templates. This header is the folder's public face; other
// folders include nothing else of it.
//
// Thread rules: the game's event context's thread only; every query works on
// the current CPropContext's account context (slot 10).
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Client/Acct/AcctCliTemplate.h"

// UI messages (value argument 0; data a pointer to 32-bit words unless said).
inline constexpr uint32_t UI_MSG_ACCOUNT_FEATURE = 0x10000001;  // {feature id, quantity, used}
inline constexpr uint32_t UI_MSG_PROMOTION_ENDED = 0x10000143;  // {promotion id}
// {promotion id, seconds, seconds to the deadline, deadline}
inline constexpr uint32_t UI_MSG_PROMOTION = 0x10000144;
inline constexpr uint32_t UI_MSG_CHAT_NOTICE = 0x10000145;      // {promotion id, seconds left, 0}
inline constexpr uint32_t UI_MSG_ACCOUNT_TEXT = 0x100000C3;     // the text (char16_t *)
inline constexpr uint32_t UI_MSG_UNLOCK_CLEARED = 0x100000A4;   // {bit}
inline constexpr uint32_t UI_MSG_UNLOCK_SET = 0x100000BB;       // {bit, value 1, value 2, value 3}
inline constexpr uint32_t UI_MSG_UNLOCKS = 0x100000BC;          // none
inline constexpr uint32_t UI_MSG_PVP_ITEM_UNLOCK_REMOVED = 0x100000A5;  // {item id}
// {item id, text (char16_t *), text length, first word of the item's table record}
// as four pointer-sized words.
inline constexpr uint32_t UI_MSG_PVP_ITEM_UNLOCK = 0x100000BD;
inline constexpr uint32_t UI_MSG_PVP_ITEM_UNLOCKS = 0x100000F9;  // none
inline constexpr uint32_t UI_MSG_SKILL_UNLOCK_CLEARED = 0x100000A6;  // {bit}
inline constexpr uint32_t UI_MSG_SKILL_UNLOCK = 0x100000C0;          // {bit}
inline constexpr uint32_t UI_MSG_SKILL_UNLOCKS = 0x100000C1;         // none

// Registers the account client's context (slot 10); call at start-up before
// the first context is made. Further calls do nothing.
void AcctCliModuleRegister();
// Adds the account unit's fifteen receive layouts (codes 16 to 30, no send
// table) to the game protocol; again after the protocol lost its tables,
// otherwise once.
void AcctMsgRegisterChannel();

// Called by the mission client when a game starts (nothing to do) and ends:
// the features, the promotions and a pending PvP item batch go; the unlock
// sets, the PvP item store and the templates stay.
void AcctCliGameStart();
void AcctCliGameEnd();

// 0 when the id has no record.
uint32_t AcctCliGetFeatureQuantity(int32_t featureId);
// Quantity minus used while used is below quantity, else 0.
uint32_t AcctCliGetFeatureAvailable(int32_t featureId);
// The first promotion's id; 10 when there is none.
int32_t AcctCliGetPromotionId();

// The committed PvP item and skill unlock bit sets (bit n: bit n % 32 of
// word n / 32; past the last word clear). Read-only for the caller.
const CBitArray *AcctCliGetPvpItemUnlocks();
const CBitArray *AcctCliGetSkillUnlocks();
// Nonzero once a batch of PvP items has been committed.
uint32_t AcctCliPvpItemUnlocksReady();
// The display text of a PvP item with its unlocked values, or the table's
// defaults while it is not unlocked. The text is the PvP item module's
// buffer, valid until its next call; an item past the table gets an empty
// text.
void AcctCliGetPvpItemText(uint32_t itemId, uint32_t flags, const char16_t **text, uint32_t *length);
