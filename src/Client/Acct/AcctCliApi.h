// The account client: what the game server says about the player's account
// rather than the character (features, promotions, unlocked content) and the
// player's stored templates. This header is the folder's public face; other
// folders include nothing else of it.
//
// Thread rules: the game's event context's thread only; every query works on
// the current CPropContext's account context (slot 10).
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Client/Acct/AcctCliTemplate.h"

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
// text. A description, when asked for, comes from the same build (empty
// past the table).
void AcctCliGetPvpItemText(uint32_t itemId, uint32_t flags, const char16_t **text, uint32_t *length,
                           const char16_t **description = nullptr);
