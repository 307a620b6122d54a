// The vendor windows' requests by name, over the player's commands
// (ChCliCmd.h): each sends nothing while there is no controlled character
// that can act (agent flag 0x10 set), as the command beneath it.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// Client message 80 {kind, gold given, ids given, gold received, ids
// received}, or 83 with a quantity byte per entry when either list has
// quantities (a list without them sends 1 for each entry; the given
// quantities are dropped when each equals its item's own). Quantities go
// out as their low byte. REQUIRES: counts <= 16.
void ChCliVendorTransact(uint32_t kind, uint32_t goldGiven, uint32_t givenCount, const uint32_t *given,
                         const uint32_t *givenQuantities, uint32_t goldReceived, uint32_t receivedCount,
                         const uint32_t *received, const uint32_t *receivedQuantities);
// Client message 82 {kind, flag (1: price check only), gold offered, ids
// offered, gold wanted, ids wanted}. REQUIRES: counts <= 16.
void ChCliVendorRequestQuote(uint32_t kind, uint32_t flag, uint32_t goldOffered, uint32_t offeredCount,
                             const uint32_t *offered, uint32_t goldWanted, uint32_t wantedCount, const uint32_t *wanted);
// Client message 81 {kind}; the command's result (1 sent).
uint32_t ChCliVendorCancelQuote(uint32_t kind);
// Client message 84 {kind, name of at most 121 characters}; 1 sent.
uint32_t ChCliVendorSetAccountName(uint32_t kind, const char16_t *name);
// Client message 62 {price, the seven-word tabard design}.
void ChCliVendorBuyTabard(uint32_t price, const uint32_t record[7]);
// Client message 58 {price, service, up to 4 words}.
void ChCliGuildBuyService(uint32_t service, uint32_t price, uint32_t count, const uint32_t *words);
// Client message 59 {a, faction, amount}; the command's result.
uint32_t ChCliGuildDonateFaction(uint32_t a, uint32_t faction, uint32_t amount);
// Client message 60 {fee, name, tag}.
void ChCliGuildRegister(uint32_t fee, const char16_t *name, const char16_t *tag);
